// The weapon pages before a round: the five weapon modes, owned ones played and the others bought
// with coins, a tile for the weapon still to come and, until the player votes, the weapon vote.
#pragma once

#include "game/frontend/CustomiseBaseLayer.h"

// The single-player page (state 2, and state 1 before the first round): play starts a round. Main
// thread only.
class WeaponSelectSingleLayer : public CustomiseBaseLayer {
public:
    static WeaponSelectSingleLayer* create(kovra::Node* parent);

    bool initWithParent(kovra::Node* parent) override;
    // Buying shotgun, lazorz or uzis may award an item.
    void successfulPurchase(StoreItemData item) override;
    // Nothing for the tile to come and the vote (the vote asks when it becomes selected), buy for a
    // mode not owned, play for an owned one.
    void assignBuyLabel(StoreItem* tile) override;
    // Play: the mode is worn and saved, and the round (or match) asked for. Buy: the confirmation.
    void pressedBuyButton() override;
    // From state 2 on both weapon pages, the match page too.
    void goBack() override;
    virtual void setAnalyticsScene();

    void votedOption1();
    void votedOption2();
    // The vote is stored, thanked for and its tile taken away.
    void postVoting();

    int playTarget = 0; // the state play leads to

protected:
    // The page's look: window colour, header and its colours.
    void dress(kovra::Color3B windowColour, const char* headerIcon, kovra::Color3B headerMain);

private:
    void askForVote();

    bool voteTileSelected = false; // the vote is asked for when its tile becomes selected
};

// The match page (state 3): purple, and play hosts a match.
class WeaponSelectMultiLayer : public WeaponSelectSingleLayer {
public:
    static WeaponSelectMultiLayer* create(kovra::Node* parent);

    bool initWithParent(kovra::Node* parent) override;
    void setAnalyticsScene() override;
};

// The GET COINS page: two one-time gifts of coins, one for liking the maker's page on one social
// network and one for following its feed on another, each a tile while it is unclaimed.
#pragma once

#include "game/frontend/CustomiseBaseLayer.h"

struct FreeCoinOffer;

// Selecting a tile shows the play button; pressing it asks "FREE COIN OFFER!", whose OK claims: the
// offer's key is written, the coins paid, the maker's page opened, and 2 s later the player is
// thanked and the tile goes. A claim checks again that the offer is unclaimed, so two offer popups
// for one offer pay once. Back leads to the customise home page. Main thread only.
class CustomiseIAPLayer : public CustomiseBaseLayer {
public:
    // The offers' item indexes on their tiles.
    static constexpr int kSocialPageItem = 5;
    static constexpr int kFeedItem = 6;
    static constexpr int kOfferCoins = 25;
    static constexpr float kThanksDelay = 2.0f;

    bool initWithParent(kovra::Node* parent) override;
    // The play button for a selected offer, nothing without a selection.
    void assignBuyLabel(StoreItem* tile) override;
    // The offer popup for the selected offer while it is unclaimed.
    void pressedBuyButton() override;

    void claimFB();
    void claimTW();
    void postFBclaim(float dt);
    void postTWclaim(float dt);

private:
    void claim(const FreeCoinOffer& offer, kovra::SEL_SCHEDULE thanks);
    // The thanks popup, the coin sound and counter, and the offer's tile removed (nothing selected).
    void thank(const FreeCoinOffer& offer);
    static StoreItemData offerRow(const FreeCoinOffer& offer);
};

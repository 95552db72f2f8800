// The game's menu: one layer holding what every menu page shares (background, preview figure, logo,
// coin counter, pose strips) and the page machine that shows one page at a time.
#pragma once

#include "engine/math/Rect.h"
#include "engine/math/Size.h"
#include "engine/scene/Layer.h"
#include "game/frontend/PoseStripRow.h"
#include "game/shell/FrontEndLayer.h"
#include "game/shell/FrontEndStates.h"

#include <vector>

class AppDelegate;
class DoubleLabel;
class EquipperNode;

namespace kovra {
class DrawNode;
class Scene;
class Sprite;
namespace skel {
class SkeletonAnimation;
}
} // namespace kovra

// Lives under kFrontEndLayerTag in a scene of its own, built by createScene at launch and whenever a
// round or a match returns to the menus; it opens on the application object's frontEndStartPage.
// Pages ask for a change with changeState (from, to); it is carried out 0.25 s later, and requests
// made meanwhile are dropped. Main thread only.
class FrontEndScene : public kovra::Layer, public FrontEndLayer {
public:
    // A new scene holding a new front end under kFrontEndLayerTag; null when it cannot be built.
    static kovra::Scene* createScene();
    static FrontEndScene* create();
    bool init() override;
    // The first entry builds the start page, now that this is the running scene.
    void onEnter() override;

    // The page-change request: ignored while one is pending.
    void changeState(int from, int to);
    // The second half of a change: builds the page, starts a round or a match, or explains why not.
    void finishChangeScene(float dt);
    // "C  " and the balance; the coin icon covers the C, and on a store page the counter is placed
    // again as the page placed it.
    void updateCoinsLabel();
    // Sizes the counter to the reference label and places it by the anchor sprite, for store pages.
    void updateCoinsLabelCentering(kovra::Sprite* anchor, DoubleLabel* reference);
    void showStrips(bool shown);
    // The game service's dashboard, where a player signs in.
    void openDashboard();
    void checkAlertsSettings() override;
    // Moves the pose strips by one frame.
    void stripUpdate(float dt);

    kovra::Size visibleSize;
    AppDelegate* app = nullptr;
    kovra::Layer* currentPage = nullptr;              // a child; null before the first page
    EquipperNode* outfitHelper = nullptr;             // a child
    kovra::skel::SkeletonAnimation* figure = nullptr; // the preview figure the store pages dress; null
                                                      // when its skeleton cannot be read
    float figureX = 0.0f;
    float figureY = 0.0f;
    kovra::Rect figureBox;
    DoubleLabel* coinsLabel = nullptr;  // hidden until a page shows it
    kovra::Sprite* coinIcon = nullptr;  // over the counter's first letter
    std::vector<kovra::Sprite*> strips; // both backings, then each upper tile and its lower partner
    float stripSpeed = 0.0f;            // points per second
    float stripRowLength = 0.0f;
    kovra::Sprite* logo = nullptr;
    kovra::DrawNode* logoLines = nullptr;
    bool changePending = false;
    int targetState = 0;
    int fromState = 0;

private:
    FrontEndScene() = default;

    // ---- Building (init) ----
    void addFigure();
    void addLogo();
    void addCoinCounter();
    void addPoseStrips();
    // The backings; the lower one's height, which the tiles are sized by.
    float addStripBackings();

    // ---- The coin counter ----
    // "C  " and the balance, the coin over the C.
    void showBalance();
    float coinsRightLimit() const;
    kovra::Rect counterBox() const;
    void keepCounterOffHeader(DoubleLabel* header);

    // ---- The page machine ----
    // Everything a change does but start a round: a log line, a popup, a match or a new page.
    void carryOutChange();
    // Swaps the state's page in; a page that cannot be built leaves the shown one (logged).
    void buildPage(int state);
    // On every page built: the pre-bonus popup while a bonus round is due, else the timer check that
    // may make one due (and show the popup itself).
    void checkBonusRound();
    // False (logged) when the round cannot be built.
    bool startSinglePlayerRound();
    void showNotLoggedInPopup();

    bool startPageBuilt = false;
    PoseStripRow upperRow;
    PoseStripRow lowerRow;
};

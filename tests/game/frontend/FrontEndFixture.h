// For the front end's tests: a launched game on its menu, with the page shown, its buttons and tiles
// found by tag and place, touches at their design points, the game service and analytics faked, and the save
// read back.
#pragma once

#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/skeleton/Attachment.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "engine/skeleton/Slot.h"
#include "game/frontend/CustomiseBaseLayer.h"
#include "game/frontend/FrontEndScene.h"
#include "game/frontend/FrontEndServices.h"
#include "game/frontend/StoreItem.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/DoubleLabel.h"
#include "game/shell/FrontEndStates.h"
#include "game/shell/KovraPopup.h"
#include "game/shell/SceneTags.h"
#include "game/shell/ShootButton.h"
#include "tests/support/FakeGameService.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/GameHarness.h"
#include "tests/support/LayerPopups.h"
#include "tests/support/PixelProbes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra::test {

// The front end's page changes finish 0.25 s after the request; this is past it.
inline constexpr float kPageChange = 0.3f;
// From a round's end until its game-over panel has faded in and takes touches.
inline constexpr float kGameOverPanelSeconds = 4.5f;

inline int savedInteger(const char* key) {
    return UserDefault::getInstance()->getIntegerForKey(key);
}

inline void saveInteger(const char* key, int value) {
    UserDefault::getInstance()->setIntegerForKey(key, value);
    UserDefault::getInstance()->flush();
}

// The attachment a slot of the figure shows; "" for none.
inline std::string attachmentIn(const skel::SkeletonAnimation* figure, const char* slot) {
    const skSlot* found = figure != nullptr ? figure->findSlot(slot) : nullptr;
    return found != nullptr && found->attachment != nullptr ? found->attachment->name : "";
}

// A launched game on the front end (started by SetUp unless a test sets it up itself first), at the
// "hd" frame unless another is given.
class FrontEndTest : public GameTest {
protected:
    explicit FrontEndTest(FrameSize frame = kFrameHd) : GameTest(frame) {}

    void SetUp() override {
        FrontEndServices::record() = {};
        installFakes();
    }
    void TearDown() override { FrontEndServices::record() = {}; }

    void launch() { game.launch(); }
    // The program ends and starts again over the same home, signed out.
    void relaunch() {
        game.restart();
        installFakes();
        game.launch();
    }

    FrontEndServiceRecord& services() { return FrontEndServices::record(); }
    // The game service signs the player in; the wrapper hears it at the next frame.
    void signIn() {
        gameService->signIn();
        game.step();
    }
    // The identifiers of the achievements reported to the service, in order.
    const std::vector<std::string>& reportedAchievements() const {
        return gameService->achievements.subjects;
    }
    // The analytics sink's lines that start with the word ("screen" or "event"), without it.
    std::vector<std::string> analyticsLines(const std::string& word) const {
        std::vector<std::string> found;
        for (const std::string& line : analytics->lines) {
            if (line.rfind(word + " ", 0) == 0) {
                found.push_back(line.substr(word.size() + 1));
            }
        }
        return found;
    }
    std::vector<std::string> screens() const { return analyticsLines("screen"); }
    std::vector<std::string> events() const { return analyticsLines("event"); }
    AppDelegate& app() { return game.app(); }

    FrontEndScene* frontEnd() const {
        Scene* scene = game.runningScene();
        return scene != nullptr ? dynamic_cast<FrontEndScene*>(scene->getChildByTag(kFrontEndLayerTag))
                                : nullptr;
    }
    Layer* page() const { return frontEnd() != nullptr ? frontEnd()->currentPage : nullptr; }
    template <class Page> Page* pageAs() const { return dynamic_cast<Page*>(page()); }
    CustomiseBaseLayer* storePage() const { return pageAs<CustomiseBaseLayer>(); }

    // The page's child with the tag.
    ShootButton* button(int tag) const {
        return page() != nullptr ? dynamic_cast<ShootButton*>(page()->getChildByTag(tag)) : nullptr;
    }
    // Taps the middle of the node and lets the page change finish.
    void shoot(const Node* node) {
        ASSERT_NE(node, nullptr);
        game.tap(onScreen(node));
        game.advance(kPageChange);
    }
    // Asks for a change as a page does and lets it finish.
    void changeTo(int state) {
        frontEnd()->changeState(frontEnd()->currentState, state);
        game.advance(kPageChange);
    }

    // The tile showing the item, or null.
    StoreItem* tileOf(int itemIndex) const {
        for (StoreItem* tile : storePage()->tiles) {
            if (tile->isVisible() && tile->itemIndex == itemIndex) {
                return tile;
            }
        }
        return nullptr;
    }
    void tapItem(int itemIndex) {
        StoreItem* tile = tileOf(itemIndex);
        ASSERT_NE(tile, nullptr) << "no tile shows item " << itemIndex;
        game.tap(onScreen(tile));
    }
    // Taps the store page's action button.
    void pressAction() {
        ShootButton* action = storePage()->buyButton;
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isVisible());
        game.tap(onScreen(action));
    }

    // The popups of a layer (the front end when none is named), in the order they were added.
    std::vector<KovraPopup*> popups(const Node* layer = nullptr) const {
        return popupsOn(layer != nullptr ? layer : frontEnd());
    }
    std::vector<std::string> popupTitles() const {
        std::vector<std::string> titles;
        for (const KovraPopup* popup : popups()) {
            titles.push_back(popup->titleLabel->mainLabel->getString());
        }
        return titles;
    }
    // Presses the shown popup's button (the OK or option 1, else NO or option 2) and lets it close;
    // whether one was shown.
    bool pressShownPopup(const Node* layer, bool first = true) {
        for (KovraPopup* popup : popups(layer)) {
            if (popup->isVisible()) {
                game.tap(
                    popup->convertToWorldSpace((first ? popup->okButton : popup->noButton)->getPosition()));
                game.advance(0.2f);
                return true;
            }
        }
        return false;
    }
    void pressPopup(bool first = true) {
        if (!pressShownPopup(nullptr, first)) {
            ADD_FAILURE() << "no popup is shown";
        }
    }

    RecordingAnalytics* analytics = nullptr;               // the game's analytics sink
    FakeGameService* gameService = nullptr;                // the game service
    RecordingGameServiceViews* gameServiceViews = nullptr; // the views it was asked to show

private:
    void installFakes() {
        analytics = installFake<RecordingAnalytics>(game.app().platform.analytics);
        gameService = installFake<FakeGameService>(game.app().platform.gameService);
        gameServiceViews = installFake<RecordingGameServiceViews>(game.app().platform.gameServiceViews);
    }
};

} // namespace kovra::test

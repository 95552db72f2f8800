// The overlay host: views stay up across scene changes, take every touch and Escape while up (its release
// too), show one at a time in order; toasts expire, stand where they hide nothing the screen shows nor
// one another, and those that find no room wait in line. One Escape over a panel of the game closes
// only it.
#include "app/native/overlay/SystemOverlayHost.h"

#include "app/native/overlay/OverlayButton.h"
#include "app/native/overlay/OverlayStyle.h"
#include "app/native/overlay/OverlayView.h"
#include "app/native/overlay/ScreenContents.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/platform/Application.h"
#include "engine/platform/GLView.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "game/frontend/CustomiseIAPLayer.h"
#include "game/frontend/SettingsLayer.h"
#include "tests/app/native/NoticeLineWatch.h"
#include "tests/app/native/OverlayTesting.h"
#include "tests/game/frontend/FrontEndFixture.h"
#include "tests/support/GameHarness.h"
#include "tests/support/PixelProbes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace kovra::test {
namespace {

// The box of a text shown (a toast's when notices is set), in world points; empty when none shows it.
Rect textBox(const std::string& text, bool notices) {
    const std::vector<ScreenContents::Text> texts = ScreenContents::ofScreen(notices).texts();
    const auto found = std::find_if(texts.begin(), texts.end(), [&](const ScreenContents::Text& shown) {
        return (shown.layer == ScreenContents::kNotice) == notices && shown.name == "label \"" + text + "\"";
    });
    return found != texts.end() ? found->box : Rect();
}

Rect toastTextBox(const std::string& text) {
    return textBox(text, true);
}

class ProbeView : public OverlayView {
public:
    // The panel takes the shares of the window's width and height given, else the views' usual ones.
    static ProbeView* create(const std::string& title, std::vector<std::string>* trace,
                             std::optional<float> panelShare = std::nullopt) {
        auto* view = new ProbeView();
        view->_trace = trace;
        if (panelShare) {
            view->initWithTitle(title, overlay::kPanelTint, *panelShare, *panelShare);
        } else {
            view->initWithTitle(title);
        }
        view->addText("Some words on the panel");
        view->addButton("OK", [view] {
            view->_trace->push_back(view->getTitle() + " OK");
            view->close();
        });
        view->addButton("STAY", [view] { view->_trace->push_back(view->getTitle() + " STAY"); });
        view->autorelease();
        return view;
    }
    void cancel() override {
        _trace->push_back(getTitle() + " cancelled");
        OverlayView::cancel();
    }

private:
    std::vector<std::string>* _trace = nullptr;
};

// A scene whose layer records every touch and key that reaches it.
class RecordingLayer : public Layer {
public:
    bool init() override {
        Layer::init();
        auto* touches = EventListenerTouchOneByOne::create();
        touches->setSwallowTouches(true);
        touches->onTouchBegan = [this](Touch*, Event*) {
            ++touchesSeen;
            return true;
        };
        getEventDispatcher()->addEventListenerWithSceneGraphPriority(touches, this);
        auto* keys = EventListenerKeyboard::create();
        keys->onKeyPressed = [this](EventKeyboard::KeyCode, Event*) {
            ++keysSeen;
        };
        keys->onKeyReleased = [this](EventKeyboard::KeyCode, Event*) {
            ++releasesSeen;
        };
        getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
        return true;
    }
    int touchesSeen = 0;
    int keysSeen = 0;
    int releasesSeen = 0;
};

class SystemOverlayHostTest : public GameTest {
protected:
    explicit SystemOverlayHostTest(FrameSize frame = kFrameHd) : GameTest(frame) {}

    void SetUp() override {
        game.launch();
        layer = makeNode<RecordingLayer>();
        game.runNode(layer);
    }
    ProbeView* present(const std::string& title, std::optional<float> panelShare = std::nullopt) {
        ProbeView* view = ProbeView::create(title, &trace, panelShare);
        SystemOverlayHost::shared()->present(view);
        game.step();
        return view;
    }
    void tapButton(OverlayView* view, const std::string& text) { tapOverlayButton(game, text, view); }

    RecordingLayer* layer = nullptr;
    std::vector<std::string> trace;
};

TEST_F(SystemOverlayHostTest, AViewTakesEveryTouchAndKeyAndTheSceneGetsThemAgainOnceItCloses) {
    game.tap({20, 20});
    EXPECT_EQ(layer->touchesSeen, 1);
    ProbeView* view = present("FIRST");
    game.tap({20, 20});
    game.pressKey(EventKeyboard::KeyCode::KEY_A);
    EXPECT_EQ(layer->touchesSeen, 1);
    EXPECT_EQ(layer->keysSeen, 0);
    tapButton(view, "STAY");
    EXPECT_EQ(trace, std::vector<std::string>{"FIRST STAY"});
    EXPECT_EQ(layer->touchesSeen, 1) << "a button's touch does not fall through either";
    tapButton(view, "OK");
    EXPECT_EQ(SystemOverlayHost::shared()->getCurrentView(), nullptr);
    game.tap({20, 20});
    game.pressKey(EventKeyboard::KeyCode::KEY_A);
    EXPECT_EQ(layer->touchesSeen, 2);
    EXPECT_EQ(layer->keysSeen, 1);
}

TEST_F(SystemOverlayHostTest, ATouchThatLeavesTheButtonDoesNotPressIt) {
    ProbeView* view = present("FIRST");
    const Vec2 centre = view->findButton("STAY")->worldCentre();
    game.down(0, centre);
    game.step();
    game.move(0, {5, 5});
    game.step();
    game.up(0, {5, 5});
    game.step();
    EXPECT_TRUE(trace.empty());
}

// The release comes after the press closed the view: the scene must not see it either.
TEST_F(SystemOverlayHostTest, EscapeCancelsTheViewAndNeitherItsPressNorItsReleaseReachTheScene) {
    present("FIRST");
    game.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);
    EXPECT_EQ(trace, std::vector<std::string>{"FIRST cancelled"});
    EXPECT_EQ(layer->keysSeen, 0);
    EXPECT_EQ(layer->releasesSeen, 0);
    EXPECT_EQ(SystemOverlayHost::shared()->getCurrentView(), nullptr);
    game.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);
    EXPECT_EQ(layer->keysSeen, 1);
    EXPECT_EQ(layer->releasesSeen, 1);
}

// A key held while a button closes the view is still the view's when it comes up.
TEST_F(SystemOverlayHostTest, AKeyPressedOverAViewIsReleasedToNothingAfterTheViewCloses) {
    GLView* view = Director::getInstance()->getOpenGLView();
    ProbeView* probe = present("FIRST");
    view->handleKeyEvent(EventKeyboard::KeyCode::KEY_A, true);
    tapButton(probe, "OK");
    view->handleKeyEvent(EventKeyboard::KeyCode::KEY_A, false);
    EXPECT_EQ(layer->releasesSeen, 0);
    view->handleKeyEvent(EventKeyboard::KeyCode::KEY_A, true);
    view->handleKeyEvent(EventKeyboard::KeyCode::KEY_A, false);
    EXPECT_EQ(layer->keysSeen, 1);
    EXPECT_EQ(layer->releasesSeen, 1) << "only that one release was held back";
}

TEST_F(SystemOverlayHostTest, TheViewStaysUpAndModalWhenTheSceneIsReplaced) {
    ProbeView* view = present("FIRST");
    const Color4B covered = game.pixel({5, 5});
    auto* next = makeNode<RecordingLayer>();
    game.runNode(next);
    game.step();
    EXPECT_EQ(SystemOverlayHost::shared()->getCurrentView(), view);
    EXPECT_EQ(game.pixel({5, 5}), covered) << "the dimmed backdrop is still drawn over the new scene";
    game.tap({20, 20});
    EXPECT_EQ(next->touchesSeen, 0);
    tapButton(view, "OK");
    EXPECT_EQ(trace, std::vector<std::string>{"FIRST OK"});
}

TEST_F(SystemOverlayHostTest, ViewsShowOneAtATimeInOrderAndAWaitingOneCanBeWithdrawn) {
    SystemOverlayHost* host = SystemOverlayHost::shared();
    ProbeView* first = present("FIRST");
    ProbeView* second = present("SECOND");
    ProbeView* third = present("THIRD");
    EXPECT_EQ(host->getCurrentView(), first);
    EXPECT_EQ(host->getWaitingCount(), 2u);
    host->dismiss(second);
    tapButton(first, "OK");
    EXPECT_EQ(host->getCurrentView(), third);
    EXPECT_EQ(host->find<ProbeView>(), third);
    tapButton(third, "OK");
    EXPECT_EQ(trace, (std::vector<std::string>{"FIRST OK", "THIRD OK"}));
    EXPECT_EQ(host->getCurrentView(), nullptr);
}

TEST_F(SystemOverlayHostTest, ToastsStackTakeNoTouchesAndExpire) {
    SystemOverlayHost* host = SystemOverlayHost::shared();
    host->toast("Got 25 coins!");
    game.advance(1.0f);
    host->toast("Saved");
    EXPECT_EQ(host->getToastTexts(), (std::vector<std::string>{"Got 25 coins!", "Saved"}));
    game.tap({20, 20});
    EXPECT_EQ(layer->touchesSeen, 1);
    game.advance(SystemOverlayHost::kToastSeconds - 0.9f);
    EXPECT_EQ(host->getToastTexts(), std::vector<std::string>{"Saved"});
    game.advance(1.0f);
    EXPECT_TRUE(host->getToastTexts().empty());
}

// Forty at once on an empty screen, long and short by turns: as many show as find room, none over
// another, and those that wait follow in line as the first ones go; each shows once, for its full
// seconds.
TEST_F(SystemOverlayHostTest, ToastsStandInLineAndFollowAsPlacesFree) {
    SystemOverlayHost* host = SystemOverlayHost::shared();
    std::vector<std::string> texts;
    for (int i = 0; i < 40; ++i) {
        texts.push_back((i % 2 == 0 ? "ACHIEVEMENT EARNED: PAINTBALL TWICE " : "Saved ") + std::to_string(i));
        host->toast(texts.back());
    }
    const Rect area = ScreenContents::visibleArea();
    NoticeLineWatch watch;
    EXPECT_TRUE(watch.watchOut(game, texts.size() * SystemOverlayHost::kToastSeconds, [&area](bool) {
        const std::vector<Rect> plates = shownNoticePlates();
        for (auto plate = plates.begin(); plate != plates.end(); ++plate) {
            EXPECT_TRUE(area.containsPoint(plate->origin) &&
                        area.containsPoint(Vec2(plate->getMaxX(), plate->getMaxY())));
            EXPECT_TRUE(std::none_of(plate + 1, plates.end(), [&plate](const Rect& other) {
                return other.intersectsRect(*plate);
            })) << "one toast over another";
        }
    })) << "a toast held";
    watch.expectEachShownOnce(texts);
    EXPECT_GT(watch.mostShownAtOnce(), 1u);
    EXPECT_LT(watch.mostShownAtOnce(), texts.size());
}

// ---- One Escape, one step back ----

// The game's pages under its real panels, over the fake game service.
class EscapeOverPanelsTest : public FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        app().platform.gameServiceViews.reset();
        gameServiceViews = nullptr;
        launch();
    }
    void shootSettingsButton(int tag) { shoot(pageAs<SettingsLayer>()->buttonWithTag(tag)); }
};

struct PanelCase {
    const char* panel;
    int page; // the page the panel opens over
    std::function<void()> open;
};

TEST_F(EscapeOverPanelsTest, OneEscapeClosesThePanelAndLeavesThePageUnderIt) {
    const PanelCase cases[] = {
        {"the service's dashboard, signed out", kStateSettings,
         [this] {
             shootSettingsButton(SettingsLayer::kLeaderboards);
         }},
        // Signed in from here on.
        {"the service's ranks", kStateSettings,
         [this] {
             signIn();
             shootSettingsButton(SettingsLayer::kLeaderboards);
         }},
        {"the service's achievements", kStateSettings,
         [this] {
             shootSettingsButton(SettingsLayer::kAchievements);
         }},
        {"the alerts panel", kStateSettings,
         [] {
             Application::getInstance()->openURL("app-settings:");
         }},
        {"the link question", kStateGetCoins,
         [this] {
             tapItem(CustomiseIAPLayer::kSocialPageItem);
             pressAction();
             game.step();
             pressPopup();
         }},
        {"the share panel", kStateCustomiseHome,
         [this] {
             app().platform.share->show({"I just scored 12 points", "https://kovra.games/", ""});
         }},
    };
    for (const PanelCase& c : cases) {
        SCOPED_TRACE(c.panel);
        changeTo(c.page);
        ASSERT_EQ(frontEnd()->currentState, c.page);
        c.open();
        ASSERT_TRUE(game.stepUntil([] { return shownOverlayView() != nullptr; }, 2.0f));
        game.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);
        game.advance(kPageChange);
        EXPECT_EQ(shownOverlayView(), nullptr);
        EXPECT_EQ(frontEnd()->currentState, c.page) << "the page under the panel stays";
        game.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);
        game.advance(kPageChange);
        EXPECT_NE(frontEnd()->currentState, c.page) << "the next Escape is the page's";
    }
}

// ---- How a view reads ----

// Over a bright page the panel shows its own colour alone, and its letters have a dark outline round
// their light faces.
TEST_F(SystemOverlayHostTest, APanelHidesThePageUnderItAndItsLettersAreOutlined) {
    const Size window = Director::getInstance()->getVisibleSize();
    layer->addChild(LayerColor::create(Color4B(0, 255, 0, 255)), -1);
    present("OUTLINED TITLE");
    const Color4F panel = overlay::shade(overlay::kPanelTint, -0.1f);
    const Color4B inside = game.pixel({window.width * 0.16f, window.height / 2});
    EXPECT_NEAR(inside.r, panel.r * 255, 3);
    EXPECT_NEAR(inside.g, panel.g * 255, 3) << "no green from the page";
    EXPECT_NEAR(inside.b, panel.b * 255, 3);
    const Rect title = textBox("OUTLINED TITLE", false);
    ASSERT_GT(title.size.width, 0.0f);
    int faces = 0;
    int outlines = 0;
    for (float x = title.getMinX(); x < title.getMaxX(); x += 1.0f) {
        const Color4B p = game.pixel({x, title.getMidY()});
        faces += p.r > 200 && p.g > 200 && p.b > 200 ? 1 : 0;
        outlines += colourDistance(p, overlay::kOutlineColour) < 60 ? 1 : 0;
    }
    EXPECT_GT(faces, 10);
    EXPECT_GT(outlines, 10);
}

// ---- Where toasts stand ----

Label* addTitle(Node* layer, const std::string& text, Vec2 where) {
    Label* title = Label::createWithBMFont("mainFont.fnt", text);
    title->setScale(0.6f);
    title->setPosition(where);
    layer->addChild(title);
    return title;
}

TEST_F(SystemOverlayHostTest, AToastStandsClearOfTheTextsOnTheScreenAndMovesWhenOneComesUnderIt) {
    const Size window = Director::getInstance()->getVisibleSize();
    const Label* header = addTitle(layer, "HEADER", {window.width / 2, window.height * 0.92f});
    game.step();
    SystemOverlayHost::shared()->toast("Got 25 coins!");
    game.step();
    const Rect toast = toastTextBox("Got 25 coins!");
    ASSERT_GT(toast.size.width, 0.0f);
    EXPECT_FALSE(toast.intersectsRect(worldBox(header)));
    EXPECT_GT(toast.getMidY(), window.height / 2) << "as high as it is clear";

    const Label* below = addTitle(layer, "A PAGE COMES", {toast.getMidX(), toast.getMidY()});
    game.step();
    const Rect moved = toastTextBox("Got 25 coins!");
    EXPECT_FALSE(moved.intersectsRect(worldBox(below)));
    EXPECT_FALSE(moved.intersectsRect(worldBox(header)));
}

// A screen full of what a player reads leaves a toast no place: it waits, its seconds not running, and
// shows for them once the screen has room (at its top, in the middle).
TEST_F(SystemOverlayHostTest, OnAScreenWithNoRoomLeftAToastWaitsForRoom) {
    const Size window = Director::getInstance()->getVisibleSize();
    std::vector<Label*> titles;
    for (float y = 0.0f; y < window.height; y += window.height / 16) {
        for (float x = 0.0f; x < window.width; x += window.width / 8) {
            titles.push_back(addTitle(layer, "WWW", {x, y}));
        }
    }
    game.step();
    SystemOverlayHost* host = SystemOverlayHost::shared();
    host->toast("Saved");
    game.step();
    EXPECT_EQ(toastTextBox("Saved").size.width, 0.0f) << "over no text";
    game.advance(SystemOverlayHost::kToastSeconds + 0.5f);
    EXPECT_EQ(host->getToastTexts(), std::vector<std::string>{"Saved"}) << "its seconds do not run";
    for (Label* title : titles) {
        title->removeFromParent();
    }
    game.step();
    const Rect toast = toastTextBox("Saved");
    EXPECT_NEAR(toast.getMidX(), window.width / 2, 4.0f) << "the ink of a short word is not quite centred";
    EXPECT_GT(toast.getMinY(), 0.85f * window.height);
    game.advance(SystemOverlayHost::kToastSeconds - 0.4f);
    EXPECT_EQ(host->getToastTexts(), std::vector<std::string>{"Saved"}) << "for its full seconds";
    game.advance(1.0f);
    EXPECT_TRUE(host->getToastTexts().empty());
}

// ---- A toast over a system view ----

// At every frame size: a toast never stands over a view's panel, which a player reads whole; where the
// panel leaves it no room, it waits for the view to close and then shows for its full seconds.
class ToastOverViewTest : public SystemOverlayHostTest, public testing::WithParamInterface<FrameSize> {
protected:
    ToastOverViewTest() : SystemOverlayHostTest(GetParam()) {}
};

TEST_P(ToastOverViewTest, AToastKeepsClearOfAViewsPanelAndWaitsForItWhenThereIsNoRoom) {
    SystemOverlayHost* host = SystemOverlayHost::shared();
    ProbeView* usual = present("USUAL PANEL");
    host->toast("Saved");
    game.step();
    const Rect shown = toastTextBox("Saved");
    EXPECT_FALSE(shown.size.width > 0.0f && shown.intersectsRect(worldBox(usual->getPanel())))
        << "the toast at (" << shown.getMinX() << ", " << shown.getMinY() << ") over the panel";
    tapButton(usual, "OK");
    game.advance(SystemOverlayHost::kToastSeconds + 0.5f);
    ASSERT_TRUE(host->getToastTexts().empty());

    present("ALL BUT THE EDGES", 0.96f);
    host->toast("Saved");
    game.step();
    EXPECT_EQ(toastTextBox("Saved").size.width, 0.0f) << "no room: it waits, not over the panel";
    game.advance(SystemOverlayHost::kToastSeconds + 0.5f);
    EXPECT_EQ(host->getToastTexts(), std::vector<std::string>{"Saved"}) << "its seconds do not run";
    game.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);
    game.step();
    EXPECT_GT(toastTextBox("Saved").size.width, 0.0f) << "shown once the view has gone";
    game.advance(SystemOverlayHost::kToastSeconds - 0.4f);
    EXPECT_EQ(host->getToastTexts(), std::vector<std::string>{"Saved"}) << "for its full seconds";
    game.advance(1.0f);
    EXPECT_TRUE(host->getToastTexts().empty());
}

INSTANTIATE_TEST_SUITE_P(FrameSizes, ToastOverViewTest, testing::ValuesIn(kAllFrameSizes),
                         FrameSizeTestName());

// ---- A toast over the game's popup ----

// At every frame size: the achievement's banner that a purchase brings comes while ITEM BOUGHT! shows.
// It never stands over the popup, nor over what shows beside it (the page's corner buttons, half under
// the popup); with no room, it waits for the popup to go and then shows for its full seconds.
class ToastOverPopupTest : public FrontEndTest, public testing::WithParamInterface<FrameSize> {
protected:
    ToastOverPopupTest() : FrontEndTest(GetParam()) {}

    void SetUp() override {
        FrontEndTest::SetUp();
        launch();
    }
    // The box of the notices' texts shown now; empty when none shows.
    static Rect noticeBox() {
        const ScreenContents shown = ScreenContents::ofScreen(true);
        Rect box;
        for (const ScreenContents::Text& text : shown.texts()) {
            if (text.layer == ScreenContents::kNotice) {
                box = box.size.width > 0.0f ? box.unionWithRect(text.box) : text.box;
            }
        }
        return box;
    }
    const KovraPopup* shownPopup() const {
        for (const KovraPopup* popup : popups()) {
            if (popup->isVisible()) {
                return popup;
            }
        }
        return nullptr;
    }
};

TEST_P(ToastOverPopupTest, AToastKeepsClearOfAShownPopupAndWaitsForItWhenThereIsNoRoom) {
    const std::string banner = "ACHIEVEMENT EARNED: FIRST BUY";
    changeTo(kStateCustomiseHats);
    const std::vector<StoreItemData>& items = storePage()->items;
    const auto forSale =
        std::find_if(items.begin(), items.begin() + std::min<std::size_t>(9, items.size()),
                     [](const StoreItemData& item) { return !item.isOwned() && item.price > 0; });
    ASSERT_NE(forSale, items.end());
    const StoreItemData item = *forSale;
    app().addToCoins(item.price + 40 - app().coins, false);
    tapItem(item.itemIndex);
    pressAction();
    pressPopup();
    game.step();
    const KovraPopup* bought = shownPopup();
    ASSERT_NE(bought, nullptr);
    ASSERT_EQ(bought->titleLabel->mainLabel->getString(), "ITEM BOUGHT!");
    const Rect panel = worldBox(bought);
    SystemOverlayHost::shared()->toast(banner);
    bool shownOverPopup = false;
    for (int frame = 0; frame < 30; ++frame) {
        game.step();
        const Rect box = noticeBox();
        if (box.size.width > 0.0f) {
            shownOverPopup = true;
            EXPECT_FALSE(box.intersectsRect(panel))
                << "the banner at (" << box.getMinX() << ", " << box.getMinY() << ") over the popup";
            for (const ShootButton* corner : {storePage()->backButton, storePage()->buyButton}) {
                EXPECT_FALSE(corner->isVisible() && box.intersectsRect(worldBox(corner)))
                    << "the banner over a button that shows beside the popup";
            }
        }
    }
    EXPECT_EQ(SystemOverlayHost::shared()->getToastTexts(), std::vector<std::string>{banner});
    pressPopup();
    game.step();
    EXPECT_GT(noticeBox().size.width, 0.0f) << "shown once the popup has gone";
    if (!shownOverPopup) {
        game.advance(SystemOverlayHost::kToastSeconds - 0.4f);
        EXPECT_EQ(SystemOverlayHost::shared()->getToastTexts(), std::vector<std::string>{banner})
            << "its seconds ran only once it showed";
    }
    game.advance(SystemOverlayHost::kToastSeconds);
    EXPECT_TRUE(SystemOverlayHost::shared()->getToastTexts().empty());
}

INSTANTIATE_TEST_SUITE_P(FrameSizes, ToastOverPopupTest, testing::ValuesIn(kAllFrameSizes),
                         FrameSizeTestName());

} // namespace
} // namespace kovra::test

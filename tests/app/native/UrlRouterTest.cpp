// Opening addresses: the allowlist, the internal panels, the confirmation panel and its fallbacks.
#include "app/native/UrlRouter.h"

#include "app/native/desktop/Clipboard.h"
#include "app/native/desktop/UrlLauncher.h"
#include "app/native/overlay/OverlayButton.h"
#include "app/native/overlay/SystemOverlayHost.h"
#include "app/native/overlay/UrlConfirmView.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/platform/Application.h"
#include "tests/app/native/OverlayTesting.h"
#include "tests/support/GameHarness.h"

#include <gtest/gtest.h>

namespace kovra::test {
namespace {

// Answers every address with the test's answer, one frame later.
class ScriptedLauncher : public UrlLauncher {
public:
    // The answer is posted to MainThreadQueue, so the router hears it only after a frame step, not
    // during open. result is copied when open is called, so changing it affects only later opens.
    void open(const std::string& url, Answer answer) override {
        opened.push_back(url);
        MainThreadQueue::shared().post([answer, result = this->result] { answer(result); });
    }

    // These are addresses handed to the desktop, in order; empty means nothing left the game.
    std::vector<std::string> opened;
    bool result = true;
};

class UrlRouterTest : public GameTest {
protected:
    void SetUp() override { game.launch(); }

    // Each call builds a new ScriptedLauncher that the router owns. launcher keeps a raw pointer
    // to the latest one, so it is valid only while that router lives, and a second call repoints
    // it. The allowlist holds two hosts, and the default mode is Portal.
    UrlRouter router(PlatformConfig::OpenUrls mode = PlatformConfig::OpenUrls::Portal) {
        auto scripted = std::make_unique<ScriptedLauncher>();
        launcher = scripted.get();
        return UrlRouter({"kovra.games", "www.facebook.com"}, mode, std::move(scripted), clipboard);
    }
    // This is null when no view is shown or when the shown view is not a confirmation.
    UrlConfirmView* confirmation() const {
        return dynamic_cast<UrlConfirmView*>(SystemOverlayHost::shared()->getCurrentView());
    }
    void tapButton(const std::string& text) { tapOverlayButton(game, text); }

    SdlClipboard clipboard;
    ScriptedLauncher* launcher = nullptr;
};

struct RefusalRow {
    std::string url;
    // A non-empty reason is a piece of text the refusal must contain, not the whole refusal.
    std::string reason; // empty: allowed
};

// Hosts match without regard to case, and a query or fragment may follow. A host that only begins
// with an allowed one, an explicit port, or a user before @ is refused. Spaces, semicolons,
// quotes, newline and DEL are refused too. The last row is 20 characters of prefix plus 500, so
// 520 exceeds 512.
TEST_F(UrlRouterTest, OnlyHttpsAddressesOfTheAllowlistsHostsPass) {
    UrlRouter urls = router();
    const RefusalRow rows[] = {
        {"https://kovra.games/", ""},
        {"https://KOVRA.games/feedback?from=game#top", ""},
        {"https://www.facebook.com/kovragames", ""},
        {"http://kovra.games/", "only https"},
        {"file:///etc/passwd", "only https"},
        {"javascript:alert(1)", "only https"},
        {"https://evil.example/", "not on the allowlist"},
        {"https://kovra.games.evil.example/", "not on the allowlist"},
        {"https://kovra.games:8443/", "not on the allowlist"},
        {"https://kovra.games@evil.example/", "names a user"},
        {"https://kovra.games/a b", "unsafe character"},
        {"https://kovra.games/a;rm", "unsafe character"},
        {"https://kovra.games/\"x\"", "unsafe character"},
        {"https://kovra.games/\n", "unsafe character"},
        {"https://kovra.games/\x7f", "unsafe character"},
        {"https://kovra.games/" + std::string(500, 'a'), "longer than 512"},
    };
    for (const RefusalRow& row : rows) {
        const std::string why = urls.refusal(row.url);
        if (row.reason.empty()) {
            EXPECT_EQ(why, "") << row.url;
        } else {
            EXPECT_NE(why.find(row.reason), std::string::npos) << row.url << ": " << why;
        }
    }
}

// A refused address returns false and logs once per call. Even after a frame step no overlay
// appears and the launcher is never called.
TEST_F(UrlRouterTest, ARefusedAddressIsLoggedAndShowsNothing) {
    UrlRouter urls = router();
    EXPECT_FALSE(urls.open("javascript:alert(1)"));
    EXPECT_FALSE(urls.open("https://evil.example/"));
    game.step();
    EXPECT_EQ(SystemOverlayHost::shared()->getCurrentView(), nullptr);
    EXPECT_EQ(game.logs().count("openURL: refused"), 2);
    EXPECT_TRUE(launcher->opened.empty());
}

// open returns true at once, but the confirmation shows only after a step. After OPEN, a further
// step lets the posted answer run; the address then reaches the launcher and the view closes.
TEST_F(UrlRouterTest, AnAllowedAddressAsksFirstThenGoesToTheDesktop) {
    UrlRouter urls = router();
    ASSERT_TRUE(urls.open("https://kovra.games/"));
    game.step();
    ASSERT_NE(confirmation(), nullptr);
    EXPECT_EQ(confirmation()->getTexts(), std::vector<std::string>{"https://kovra.games/"});
    EXPECT_TRUE(launcher->opened.empty()) << "nothing leaves before OPEN";
    tapButton("OPEN");
    game.step();
    EXPECT_EQ(launcher->opened, std::vector<std::string>{"https://kovra.games/"});
    EXPECT_EQ(SystemOverlayHost::shared()->getCurrentView(), nullptr);
}

// The launcher answers false, so after OPEN and a step the confirmation stays without its OPEN
// button. COPY LINK fills the clipboard, shows a toast and closes the view without needing a step.
TEST_F(UrlRouterTest, WhenTheDesktopCannotOpenItOnlyCopyingIsOffered) {
    UrlRouter urls = router();
    launcher->result = false;
    urls.open("https://kovra.games/");
    game.step();
    tapButton("OPEN");
    game.step();
    ASSERT_NE(confirmation(), nullptr);
    EXPECT_EQ(confirmation()->findButton("OPEN"), nullptr);
    tapButton("COPY LINK");
    EXPECT_EQ(clipboard.getText(), "https://kovra.games/");
    EXPECT_EQ(SystemOverlayHost::shared()->getToastTexts(), std::vector<std::string>{"Link copied"});
    EXPECT_EQ(SystemOverlayHost::shared()->getCurrentView(), nullptr);
}

TEST_F(UrlRouterTest, SetToCopyOrOffNothingLeavesTheGame) {
    UrlRouter copying = router(PlatformConfig::OpenUrls::Copy);
    copying.open("https://kovra.games/");
    game.step();
    ASSERT_NE(confirmation(), nullptr);
    EXPECT_EQ(confirmation()->findButton("OPEN"), nullptr);
    EXPECT_NE(confirmation()->findButton("COPY LINK"), nullptr);
    // Escape dismisses the Copy confirmation before the Off router is built.
    game.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);

    UrlRouter off = router(PlatformConfig::OpenUrls::Off);
    // In Off mode open returns false and logs, and no confirmation is built.
    EXPECT_FALSE(off.open("https://kovra.games/"));
    EXPECT_EQ(game.logs().count("opening addresses is turned off"), 1);
    EXPECT_TRUE(launcher->opened.empty());
}

TEST_F(UrlRouterTest, InternalSchemesOpenTheirPanelsAndNeverReachTheDesktop) {
    UrlRouter urls = router();
    int settingsOpened = 0;
    urls.setInternalHandler("app-settings", [&settingsOpened] { ++settingsOpened; });
    // The internal handler runs within open, so the count is checked without a frame step.
    EXPECT_TRUE(urls.open("app-settings:"));
    EXPECT_EQ(settingsOpened, 1);
    // A scheme with no handler registered returns false and is logged, naming the address.
    EXPECT_FALSE(urls.open("gamecenter:")) << "no game-service panel is registered";
    EXPECT_EQ(game.logs().count("nothing here opens \"gamecenter:\""), 1);
    EXPECT_TRUE(launcher->opened.empty());
}

TEST_F(UrlRouterTest, TheGamesOpenUrlGoesThroughTheRouter) {
    // Application::openURL answers as the router does: an allowed address shows the confirmation
    // after a step, and a refused one returns false.
    ASSERT_TRUE(Application::getInstance()->openURL("https://kovra.games/"));
    game.step();
    EXPECT_NE(confirmation(), nullptr);
    EXPECT_FALSE(Application::getInstance()->openURL("https://evil.example/"));
}

} // namespace
} // namespace kovra::test

// The game, headless through the harness, against a real game service on a free loopback port: the
// service runs in the test process (or as its program), the game reaches it as the platform settings
// say, and the test waits in real time, drawing frames, for what the network brings.
#pragma once

#include "app/native/overlay/OverlayButton.h"
#include "app/native/overlay/OverlayView.h"
#include "app/native/overlay/SystemOverlayHost.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/GameCenterIos.h"
#include "tests/support/GameHarness.h"
#include "tests/support/WaitUntil.h"
#include "tests/svc/server/TestClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace kovra::test {

class LiveServiceTest : public GameTest {
protected:
    explicit LiveServiceTest(FrameSize frame = kFrameHd) : GameTest(frame) {}

    // The game reaches the service on the port and never starts one itself.
    void useService(std::uint16_t port, const std::string& alias = "Alpha") {
        game.setEnvironment("KOVRA_SERVICE", "127.0.0.1:" + std::to_string(port));
        game.setEnvironment("KOVRA_SERVICE_AUTOSTART", "0");
        game.setEnvironment("KOVRA_ALIAS", alias);
    }

    // Launches against the in-process service; true once signed in.
    bool launchSignedIn(const std::string& alias = "Alpha") {
        useService(server->port(), alias);
        game.launch();
        return waitUntil([this] { return wrapper().isLoggedIn(); });
    }

    // Frames, with a little real time between them, until done() holds or the time is up.
    bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kPatience) {
        return test::waitUntil(
            done, [this] { game.step(); }, limit);
    }

    GameCenterIos& wrapper() { return *GameCenterIos::shared(); }
    GameServiceClient& service() { return *game.app().platform.gameService; }

    // The view up in the overlay, when it is of the type.
    template <class View> View* shown() const {
        SystemOverlayHost* host = SystemOverlayHost::existing();
        return host != nullptr ? dynamic_cast<View*>(host->getCurrentView()) : nullptr;
    }
    // The view of the type the wrapper was just asked to show, once its answers have arrived and been
    // drawn; null, and a failure, when it does not show or load.
    template <class View> View* shownWhenLoaded() {
        game.step();
        View* view = shown<View>();
        if (view == nullptr || !waitUntil([view] { return view->isLoaded(); })) {
            ADD_FAILURE() << "the view did not show or load";
            return nullptr;
        }
        game.step();
        return view;
    }
    void tapButton(const OverlayView* view, std::string_view text) {
        const OverlayButton* button = view->findButton(text);
        ASSERT_NE(button, nullptr) << text;
        game.tap(button->worldCentre());
    }

    // Another player on the service, through the protocol, with a best score on the board.
    void otherPlayerScores(const std::string& alias, const std::string& boardId, std::int64_t score) {
        svc::test::TestClient other(server->port());
        ASSERT_TRUE(other.signInAs(alias));
        other.send(svc::ReportScore{boardId, score, 0});
        EXPECT_TRUE(other.expect<svc::Ok>());
    }

    std::unique_ptr<svc::test::RunningServer> server = std::make_unique<svc::test::RunningServer>();
};

} // namespace kovra::test

// The game's native application controller: its launch sequence, lifecycle messages, advertising
// flow, reminders and rating prompt.
#pragma once

#include "app/native/ApplicationController.h"
#include "app/native/PlatformState.h"
#include "engine/platform/Application.h"
#include "game/shell/AdService.h"
#include "game/shell/PlatformController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

class AppDelegate;

namespace kovra {
class Clipboard;
class ForegroundHttpFetch;
class PlatformConfig;
class RatingPrompt;
class UrlRouter;
} // namespace kovra

// Builds the platform services the application object has not been given, from the platform settings,
// then runs the game and carries the lifecycle messages to it in the game's order. It answers the
// advertising clients: a finished rewarded video makes a reward due, and the reward goes to the round
// whose offer started the video. Main thread only.
class AppController : public kovra::ApplicationController, public PlatformController {
public:
    // The interstitial client's location of the game-over screen.
    static constexpr std::string_view kGameOverLocation = "Game Over";
    // Coins credited for a video whose round has gone.
    static constexpr int kVideoRewardCoins = 25;

    // Hands the application object the game's screens it opens (the front end, the match scene).
    explicit AppController(AppDelegate& app);
    ~AppController() override;

    // Starts what needs no GL context on threads of its own: the audio manager (the OpenAL devices)
    // and the decoding of the first screen's art for a frame of this size.
    void willCreateSurface(int width, int height) override;
    // Audio mode 2 (music only while no other program plays; on Linux it always may), the platform
    // services (the analytics among them, opened before the game so its first screen is kept), the
    // first interstitial, the application object's start-up, then the rating prompt.
    bool didFinishLaunching() override;
    // The notification permission, pending reminders cancelled, the bonus timer checked.
    void didBecomeActive() override;
    // HTTP answers wait from now on; the application object pauses a round, stops the frame loop and
    // writes the save out; then the reminders are scheduled.
    void didEnterBackground() override;
    // The frame loop restarts, the waiting HTTP answers come at the next frame, and the rating prompt
    // hears of the return.
    void willEnterForeground() override;
    void willTerminate() override;

    // ---- Advertising ----

    bool hasAdmobInterstitial() override;
    void showAdmobInterstitial() override;
    void createAndLoadAdmobInterstitial();
    // At the game-over location, the running round goes on after its interstitial.
    void dismissInterstitialResponse(std::string_view location);
    bool isRewardDue() const { return !_dueRewards.empty(); }

    // ---- Reminders ----

    void checkNotificationPermissions();
    // Schedules the two bonus reminders when alerts are on and permitted and no bonus round is due
    // (nor announced); never for a save on which no bonus round has ended.
    void beginNotification();
    void cancelNotification();
    // The bonus timer's check, which may make the round due.
    void checkBonusRound();
    void didRegisterUserNotificationSettings(bool alertsGranted) override;

private:
    void installPlatformServices(const kovra::PlatformConfig& config);
    void installUrlRouter(const kovra::PlatformConfig& config);
    void installRatingPrompt(const kovra::PlatformConfig& config);
    void applyNotificationPermission(bool alertsAllowed);
    void refreshAlertsSwitch();
    void onAdEvent(const AdEvent& event);
    void dueReward(std::uint64_t offerToken);
    // Hands each due reward to the round whose offer started its video, or credits the coins when
    // that round has gone; with no round running they stay due.
    void handOverReward();
    void creditRewardOfGoneRound();
    bool presentRatingPrompt();
    void waitForRatingMoment(bool waiting);
    // A callback that runs only while this controller exists.
    std::function<void(bool)> whileAlive(void (AppController::*step)(bool));

    AppDelegate& _app;
    std::thread _audioStart; // makes the audio manager while the surface is made; joined at launch
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    kovra::Application::UrlOpener _hostOpener; // the host's, given back at the end
    std::unique_ptr<kovra::Clipboard> _clipboard;
    kovra::ForegroundHttpFetch* _http = nullptr; // the application object's, from launch on
    kovra::PlatformState _platformState;         // the alerts permission last seen, across launches
    bool _grantToApply = false; // a newly granted permission, to switch alerts on once it is kept
    std::unique_ptr<kovra::UrlRouter> _urls;
    std::unique_ptr<kovra::RatingPrompt> _rating; // null when the prompt is switched off
    bool _waitingForRatingMoment = false;
    std::vector<std::uint64_t> _dueRewards;  // the offers whose rewards are due, in the order they came
    std::set<std::uint64_t> _rewardedOffers; // a second reward for one offer is ignored
};

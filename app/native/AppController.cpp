// The game's launch sequence, lifecycle, advertising flow, reminders' permission and rating prompt.
#include "app/native/AppController.h"

#include "app/native/ForegroundHttpFetch.h"
#include "app/native/PlatformBackEnds.h"
#include "app/native/PlatformConfig.h"
#include "app/native/RatingPrompt.h"
#include "app/native/UrlRouter.h"
#include "app/native/desktop/Clipboard.h"
#include "app/native/desktop/PortalUrlLauncher.h"
#include "app/native/overlay/NotificationStatusView.h"
#include "app/native/overlay/RatingView.h"
#include "app/native/overlay/SystemOverlayHost.h"
#include "engine/audio/linux/KAAudioManager.h"
#include "engine/core/Log.h"
#include "engine/core/Scheduler.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "game/frontend/GameScenes.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/BonusSchedule.h"
#include "game/shell/FirstScreenAssets.h"
#include "game/shell/FrontEndLayer.h"
#include "game/shell/MakerLinks.h"
#include "game/shell/PlayLayer.h"
#include "game/shell/SaveKeys.h"

#include <algorithm>
#include <utility>

using namespace kovra;

namespace {

// Effects always; music only when no other program plays audio.
constexpr int kAudioModeMusicUnlessOthersPlay = 2;
// The sound name each bonus reminder carries; the delivery listener set in installPlatformServices
// plays it as a game effect when a reminder arrives, and a reminder with an empty sound plays
// nothing.
constexpr const char* kReminderSound = "shotgunReload";

} // namespace

// The state file sits under the writable path. The controller registers itself on the application
// object, and the destructor clears that only while it still points here.
AppController::AppController(AppDelegate& app)
    : _app(app), _clipboard(std::make_unique<SdlClipboard>()),
      _platformState(FileUtils::getInstance()->getWritablePath() + std::string(PlatformState::kFileName)) {
    _app.platformController = this;
    installGameScenes(_app);
}

// The audio thread is joined so it cannot outlive the controller, and the per-frame rating retry,
// which captures this, is unscheduled. The host's opener is put back only when installUrlRouter
// took it, and before _urls is destroyed, so no opener is left calling a freed router.
AppController::~AppController() {
    if (_audioStart.joinable()) {
        _audioStart.join();
    }
    waitForRatingMoment(false);
    if (_urls) {
        Application::setUrlOpener(_hostOpener);
    }
    if (_app.platformController == this) {
        _app.platformController = nullptr;
    }
}

std::function<void(bool)> AppController::whileAlive(void (AppController::*step)(bool)) {
    // The callback holds only a weak reference to _alive; once the controller is destroyed that
    // bool is freed, lock() yields null and the step is skipped.
    return [this, step, alive = std::weak_ptr<bool>(_alive)](bool value) {
        if (alive.lock()) {
            (this->*step)(value);
        }
    };
}

// ---- Launch and lifecycle ----

// The manager is made with the game's mode on the thread, and the title page's track loaded into it,
// so that the first frame only starts it; the class lock keeps the main thread from making a second
// manager meanwhile.
void AppController::willCreateSurface(int width, int height) {
    // A thread that is still joinable was started and not yet joined at launch, so a second
    // surface call before launch starts no second one.
    if (!_audioStart.joinable()) {
        // The track is worked out on the main thread and captured by value; an empty path preloads
        // nothing.
        const std::string track = firstScreenTrackPath(static_cast<float>(width), static_cast<float>(height));
        _audioStart = std::thread([track] {
            KAAudioManager::configure(kAudioModeMusicUnlessOthersPlay);
            KAAudioManager* manager = KAAudioManager::sharedManager();
            if (!track.empty()) {
                manager->preloadBackgroundMusic(track);
            }
        });
    }
    // The art decoding starts on every call, whether or not the audio thread was started.
    decodeFirstScreenArtAhead(static_cast<float>(width), static_cast<float>(height));
}

bool AppController::didFinishLaunching() {
    // The join comes before the main thread touches sharedManager, so it gets the manager the
    // thread configured, or makes the first one itself when no thread ran.
    if (_audioStart.joinable()) {
        _audioStart.join();
    }
    KAAudioManager::sharedManager()->setMode(kAudioModeMusicUnlessOthersPlay);
    const PlatformConfig config = PlatformConfig::load(FileUtils::getInstance()->getWritablePath());
    // The services come first: the router's handlers use the clipboard, game-service views and
    // notifications, and the interstitial load needs the ads client.
    installPlatformServices(config);
    installUrlRouter(config);
    _dueRewards.clear();
    createAndLoadAdmobInterstitial();
    _app.run();
    // The prompt is installed after run(), so a presenter call from appLaunched finds whatever the
    // running game has set up.
    installRatingPrompt(config);
    return true;
}

void AppController::installPlatformServices(const PlatformConfig& config) {
    // Back ends come from the config, and fillMissing supplies the rest. The HTTP client is then
    // wrapped and handed back to the platform, which owns it; _http is only a borrowed pointer to
    // the wrapper.
    installLinuxBackEnds(_app.platform, config, *_clipboard, FileUtils::getInstance()->getWritablePath());
    _app.platform.fillMissing();
    auto http = std::make_unique<ForegroundHttpFetch>(std::move(_app.platform.http));
    _http = http.get();
    _app.platform.http = std::move(http);
    // Both listeners check _alive, so an event arriving after destruction is dropped.
    _app.platform.ads->setListener([this, alive = std::weak_ptr<bool>(_alive)](const AdEvent& event) {
        if (alive.lock()) {
            onAdEvent(event);
        }
    });
    _app.platform.notifications->setDeliveryListener(
        [this, alive = std::weak_ptr<bool>(_alive)](const Reminder& reminder) {
            if (alive.lock() && !reminder.sound.empty()) {
                _app.playSfx(reminder.sound.c_str());
            }
        });
}

// The host's opener (which starts the desktop's program with the address as one argument) stays as the
// portal's fallback; the router takes its place.
void AppController::installUrlRouter(const PlatformConfig& config) {
    // setUrlOpener returns the opener it replaces, and that becomes the fallback; null is
    // installed until the router is ready.
    _hostOpener = Application::setUrlOpener(nullptr);
    std::unique_ptr<UrlLauncher> launcher;
    // Only the portal mode gets a launcher; other modes pass the router a null one.
    if (config.openUrls() == PlatformConfig::OpenUrls::Portal) {
        launcher = std::make_unique<PortalUrlLauncher>(_hostOpener);
    }
    _urls = std::make_unique<UrlRouter>(config.urlAllowlist(), config.openUrls(), std::move(launcher),
                                        *_clipboard);
    _urls->setInternalHandler("gamecenter", [this] { _app.platform.gameServiceViews->showStatus(); });
    _urls->setInternalHandler("app-settings", [this] {
        if (SystemOverlayHost* host = SystemOverlayHost::shared()) {
            host->present(NotificationStatusView::create(
                *_app.platform.notifications, whileAlive(&AppController::applyNotificationPermission)));
        }
    });
    // The final opener captures the router's raw pointer, which stays valid because the destructor
    // restores the host's opener before _urls goes.
    Application::setUrlOpener([router = _urls.get()](const std::string& url) { return router->open(url); });
}

void AppController::installRatingPrompt(const PlatformConfig& config) {
    // With rating off, _rating stays null, and willEnterForeground checks for that.
    if (!config.rating()) {
        return;
    }
    _rating = std::make_unique<RatingPrompt>(FileUtils::getInstance()->getWritablePath() +
                                                 std::string(RatingPrompt::kFileName),
                                             RatingPrompt::Policy{});
    _rating->setPresenter([this] { return presentRatingPrompt(); });
    _rating->appLaunched(true);
}

void AppController::didBecomeActive() {
    // The permission is read before reminders are cancelled and the bonus timer is checked.
    checkNotificationPermissions();
    cancelNotification();
    checkBonusRound();
}

void AppController::didEnterBackground() {
    // HTTP answers are held before the application object handles the background, and reminders
    // are scheduled last, from the state it leaves.
    if (_http != nullptr) {
        _http->setWindowShown(false);
    }
    _app.applicationDidEnterBackground();
    beginNotification();
}

void AppController::willEnterForeground() {
    if (_http != nullptr) {
        _http->setWindowShown(true);
    }
    _app.applicationWillEnterForeground();
    if (_rating) {
        _rating->appEnteredForeground(true);
    }
}

void AppController::willTerminate() {}

// ---- Rating prompt ----

// Never over a round being played: the prompt waits, checked each frame, for a moment without one.
bool AppController::presentRatingPrompt() {
    // A round blocks the prompt only until it is over, and so does a missing overlay host.
    // Returning false reports the prompt as not shown, and the per-frame retry calls this again.
    const PlayLayer* round = AppDelegate::findPlayLayer();
    SystemOverlayHost* host = SystemOverlayHost::shared();
    if ((round != nullptr && !round->gameOver) || host == nullptr) {
        waitForRatingMoment(true);
        return false;
    }
    waitForRatingMoment(false);
    std::function<void()> sendFeedback;
    // An empty refusal means the router would open the feedback address; otherwise sendFeedback
    // stays empty and the view gets no feedback action.
    if (_urls && _urls->refusal(std::string(kFeedbackUrl)).empty()) {
        sendFeedback = [] {
            Application::getInstance()->openURL(std::string(kFeedbackUrl));
        };
    }
    host->present(RatingView::create(*_rating, *_app.platform.analytics, std::move(sendFeedback)));
    return true;
}

void AppController::waitForRatingMoment(bool waiting) {
    // A repeated state does nothing. With no Director yet, the flag is not changed, so a later
    // call can still schedule.
    if (waiting == _waitingForRatingMoment || !Director::hasInstance()) {
        return;
    }
    _waitingForRatingMoment = waiting;
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    if (waiting) {
        // This is only reached from presentRatingPrompt, which the prompt calls, so _rating exists
        // here.
        scheduler->schedulePerFrame([this](float) { _rating->retryPending(); }, this, 0, false);
    } else {
        scheduler->unscheduleUpdate(this);
    }
}

// ---- Advertising ----

bool AppController::hasAdmobInterstitial() {
    // This is false when no ads client is installed.
    return _app.platform.ads && _app.platform.ads->isReady(AdSlot::Interstitial);
}

void AppController::showAdmobInterstitial() {
    const PlayLayer* round = AppDelegate::findPlayLayer();
    // With no round running, the offer token is 0.
    _app.platform.ads->show(AdSlot::Interstitial, round != nullptr ? round->getOfferToken() : 0);
}

void AppController::createAndLoadAdmobInterstitial() {
    _app.platform.ads->loadInterstitial();
}

void AppController::dismissInterstitialResponse(std::string_view location) {
    // Any other location is ignored.
    if (location != kGameOverLocation) {
        return;
    }
    if (PlayLayer* round = AppDelegate::findPlayLayer()) {
        round->didDismissAd(0);
    }
}

void AppController::onAdEvent(const AdEvent& event) {
    switch (event.kind) {
    case AdEvent::Kind::InterstitialDismissed:
        // The next interstitial is requested as soon as one is dismissed, so hasAdmobInterstitial
        // can be true again later.
        createAndLoadAdmobInterstitial();
        dismissInterstitialResponse(kGameOverLocation);
        break;
    case AdEvent::Kind::VideoCompleted:
        // A completed video only makes its reward due; it is handed over at VideoHidden.
        // RewardGranted does both at once. For example, token 7 completes, so due is [7]; hidden,
        // it is paid and recorded; a later RewardGranted for 7 is then ignored.
        if (!event.skipped) {
            dueReward(event.offerToken);
        }
        break;
    case AdEvent::Kind::VideoHidden:
        handOverReward();
        break;
    case AdEvent::Kind::RewardGranted:
        dueReward(event.offerToken);
        handOverReward();
        break;
    }
}

void AppController::dueReward(std::uint64_t offerToken) {
    // An offer already paid is refused, and one already due is not queued twice.
    if (_rewardedOffers.count(offerToken) != 0) {
        log("Advertising: the offer already paid its reward; another is ignored");
        return;
    }
    if (std::find(_dueRewards.begin(), _dueRewards.end(), offerToken) == _dueRewards.end()) {
        _dueRewards.push_back(offerToken);
    }
}

void AppController::handOverReward() {
    PlayLayer* round = AppDelegate::findPlayLayer();
    if (round == nullptr) {
        return;
    }
    // The list is emptied before the loop, and each offer is recorded as paid as it is handed
    // over. For example, with due [3, 5] and the running round's token 5, offer 3 is credited 25
    // coins and offer 5 calls watchedVideo.
    const std::vector<std::uint64_t> due = std::exchange(_dueRewards, {});
    for (const std::uint64_t offer : due) {
        _rewardedOffers.insert(offer);
        if (round->getOfferToken() == offer) {
            round->watchedVideo(false);
        } else {
            creditRewardOfGoneRound();
        }
    }
}

// The round that made the offer has gone: the coins are credited and no panel is touched.
void AppController::creditRewardOfGoneRound() {
    // The coins are credited even when there is no overlay host to show the toast.
    _app.addToCoins(kVideoRewardCoins, true);
    if (SystemOverlayHost* host = SystemOverlayHost::shared()) {
        host->toast("Got " + std::to_string(kVideoRewardCoins) + " coins!");
    }
}

// ---- Reminders ----

void AppController::checkNotificationPermissions() {
    // The answer may come later, so it goes through whileAlive.
    _app.platform.notifications->checkPermission(whileAlive(&AppController::applyNotificationPermission));
}

// Alerts go on only when the permission is newly granted: refused, or never seen, at the last look,
// which may have been in an earlier launch. A player's "off" stays off while the permission holds. The
// grant switches alerts on once it is kept for the next launch, at whichever look its write works;
// while it cannot be kept the switch is left alone, or every launch would see the permission as new
// and turn alerts on again.
void AppController::applyNotificationPermission(bool alertsAllowed) {
    // For example, if the last look stored refused and the answer is now allowed, _grantToApply is
    // true. If the write succeeds, the switch goes on and the flag clears; if the write fails, the
    // flag stays set for the next answer. If the stored value was already allowed, it stays false.
    _grantToApply = alertsAllowed && (_grantToApply || !_platformState.alertsPermitted());
    if (_platformState.setAlertsPermitted(alertsAllowed) && _grantToApply) {
        _grantToApply = false;
        UserDefault::getInstance()->setBoolForKey(std::string(kAlertsKey).c_str(), true);
        UserDefault::getInstance()->flush();
    }
    // The game's copy and the settings switch are updated whatever the write did.
    _app.alertsPermitted = alertsAllowed;
    log(alertsAllowed ? "Notifications Enabled ios 8" : "Notifications not Enabled ios 8");
    refreshAlertsSwitch();
}

// The settings page's alerts switch follows the permission read again.
void AppController::refreshAlertsSwitch() {
    // The switch is refreshed only while the front-end layer exists.
    if (FrontEndLayer* menu = AppDelegate::findFrontEndLayer()) {
        menu->checkAlertsSettings();
    }
}

void AppController::beginNotification() {
    const bool alertsOn = UserDefault::getInstance()->getBoolForKey(std::string(kAlertsKey).c_str(), false);
    // Any one of these conditions schedules nothing.
    if (!alertsOn || !_app.alertsPermitted || _app.bonusRoundDue || _app.preBonusPopupShown) {
        return;
    }
    const std::int64_t untilBonus = _app.timeUntilBonus();
    // An untilBonus at or above kNoBonusTime schedules no reminders.
    if (untilBonus >= kNoBonusTime) {
        return;
    }
    _app.platform.notifications->schedule({
        {untilBonus, "Your 'Double Coins Round' is ready!", kReminderSound},
        {untilBonus + kSecondReminderDelay, "Don't forget your 'Double Coins Round'!", kReminderSound},
    });
}

void AppController::checkBonusRound() {
    // The result is discarded; the call is made for its effect on the bonus state.
    _app.timeUntilBonus();
}

void AppController::cancelNotification() {
    Notifications& notifications = *_app.platform.notifications;
    // cancelAll is called only when a reminder is pending.
    if (notifications.hasPending()) {
        notifications.cancelAll();
    }
}

void AppController::didRegisterUserNotificationSettings(bool alertsGranted) {
    // The answer is only logged; the permission itself is applied through
    // applyNotificationPermission.
    log(alertsGranted ? "Yuuuuup" : "Nuuuuup");
}

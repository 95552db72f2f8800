// The platform facade: analytics, video readiness, alerts and internet time over the services.
#include "game/shell/CrossPlat.h"

#include "engine/core/RandomHelper.h"
#include "engine/platform/UserDefault.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/BonusSchedule.h"
#include "game/shell/PlatformController.h"
#include "game/shell/PlatformServices.h"
#include "game/shell/PlayLayer.h"
#include "game/shell/SaveKeys.h"

namespace {

// The constructor draws the first network from 0 to kVideoProviders - 1 inclusive, the same three
// slots that hasVideoAd asks about.
constexpr int kVideoProviders = 3;

// Lets the analytics calls below pass an empty string wherever the caller gave null.
const char* orEmpty(const char* text) {
    return text != nullptr ? text : "";
}

// The Save request hands its seconds here. The seconds and the seconds times kBonusCheckMultiple
// are written as decimal strings under the two keys, then the save is flushed so both land
// together.
void storeInternetTime(std::int64_t seconds) {
    kovra::UserDefault* store = kovra::UserDefault::getInstance();
    store->setStringForKey(std::string(kBonusEndTimeKey).c_str(), std::to_string(seconds));
    store->setStringForKey(std::string(kBonusEndTimeCheckKey).c_str(),
                           std::to_string(seconds * kBonusCheckMultiple));
    store->flush();
}

// The Check request hands its seconds here. Nothing happens without the application object, or
// when either the saved time or the answer is 0.
void checkInternetTime(std::int64_t now) {
    AppDelegate* app = AppDelegate::get();
    if (app == nullptr) {
        return;
    }
    const std::int64_t saved = app->getSavedInternetTime();
    if (saved == 0 || now == 0) {
        return;
    }
    // Due once now has passed the saved time by the wait. For example, saved 1000, wait 600 and
    // now 1700 give 1000 - 1700 + 600 = -100, which enables the bonus round. Now 1500 gives 100,
    // so nothing happens.
    if (saved - now + app->getWaitTime() <= 0) {
        app->enableBonusRound();
    }
}

} // namespace

// _internetTime is built from the parameter's http client and time-service URL.
CrossPlat::CrossPlat(PlatformServices& services)
    : videoProvider(kovra::RandomHelper::random_int(0, kVideoProviders - 1)), _services(services),
      _internetTime(*services.http, services.timeServiceUrl) {}

// ---- Analytics ----

void CrossPlat::sendAnalyticsEvent(const char* category, const char* action, const char* label, int value) {
    _services.analytics->event(orEmpty(category), orEmpty(action), orEmpty(label), value);
}

void CrossPlat::setAnalyticsScreen(const char* name) {
    _services.analytics->screen(orEmpty(name));
}

// ---- Rewarded video ----

bool CrossPlat::hasVideoAd() {
    AdService& ads = *_services.ads;
    // Short-circuits in slot order, so a ready Video0 answers without asking the other two slots.
    return ads.isReady(AdSlot::Video0) || ads.isReady(AdSlot::Video1) || ads.isReady(AdSlot::Video2);
}

bool CrossPlat::showVideoAdAdColony() {
    if (!_services.ads->isReady(AdSlot::Video1)) {
        return false;
    }
    // Without a running round the offer goes out as token 0. The result is whatever the ad
    // service's show returns.
    const PlayLayer* round = AppDelegate::findPlayLayer();
    return _services.ads->show(AdSlot::Video1, round != nullptr ? round->getOfferToken() : 0);
}

// ---- Alerts ----

void CrossPlat::setAlertsOn(bool on) {
    if (on) {
        // The answer comes back later through this callback, which looks the application up at
        // that time. The answer is dropped if the application or its platform controller is
        // missing then.
        _services.notifications->requestPermission([](bool granted) {
            AppDelegate* app = AppDelegate::get();
            if (app != nullptr && app->platformController != nullptr) {
                app->platformController->didRegisterUserNotificationSettings(granted);
            }
        });
    }
    // The choice is stored whatever the permission answer turns out to be; on false nothing is
    // asked.
    kovra::UserDefault* store = kovra::UserDefault::getInstance();
    store->setBoolForKey(std::string(kAlertsKey).c_str(), on);
    store->flush();
}

// ---- Internet time ----

void CrossPlat::saveInternetTimeAsynch() {
    // Both requests return at once. The function passed here receives the seconds later.
    _internetTime.request(InternetTime::Kind::Save, &storeInternetTime);
}

void CrossPlat::getInternetTimeAsynch() {
    _internetTime.request(InternetTime::Kind::Check, &checkInternetTime);
}

// The front end's services: analytics through the platform facade, the rest stand-ins that record
// and log.
#include "game/frontend/FrontEndServices.h"

#include "engine/core/Log.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/CrossPlat.h"

namespace {

std::string text(const char* value) {
    return value != nullptr ? value : "";
}

CrossPlat* crossPlat() {
    AppDelegate* app = AppDelegate::get();
    return app != nullptr ? app->crossPlat.get() : nullptr;
}

} // namespace

namespace FrontEndServices {

FrontEndServiceRecord& record() {
    static FrontEndServiceRecord calls;
    return calls;
}

bool isLoggedIn() {
    return record().signedIn;
}

void showDashboard() {
    ++record().dashboardShows;
    if (!record().signedIn) {
        record().signedIn = true;
        kovra::log("Game service: signed in from the dashboard");
    }
}

void hostMatch() {
    ++record().matchesHosted;
    kovra::log("Game service: a match was asked for; online matches are not available yet");
}

void postAchievement(const char* identifier, double percent) {
    record().achievements.push_back({text(identifier), percent});
}

void setAnalyticsScreen(const char* screen) {
    if (CrossPlat* facade = crossPlat()) {
        facade->setAnalyticsScreen(screen);
    }
}

void sendAnalyticsEvent(const char* category, const char* action, const char* label, int value) {
    if (CrossPlat* facade = crossPlat()) {
        facade->sendAnalyticsEvent(category, action, label, value);
    }
}

void checkFreeItem(int weaponMode, int reason, kovra::Node* parent) {
    record().freeItemChecks.push_back({weaponMode, reason, parent});
    kovra::log("Awards: weapon mode %d bought; award items are not built yet", weaponMode);
}

} // namespace FrontEndServices

// The front end's services: the game-service wrapper, the award items and the platform facade's
// analytics.
#include "game/frontend/FrontEndServices.h"

#include "game/shell/AchievementManager.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/CrossPlat.h"
#include "game/shell/GameCenterIos.h"

#include <string>

namespace {

// A null identifier becomes an empty string, since building a std::string from a null pointer is
// undefined.
std::string text(const char* value) {
    return value != nullptr ? value : "";
}

// Null when there is no application object or it holds no facade; the analytics calls below then
// do nothing.
CrossPlat* crossPlat() {
    AppDelegate* app = AppDelegate::get();
    return app != nullptr ? app->crossPlat.get() : nullptr;
}

} // namespace

namespace FrontEndServices {

FrontEndServiceRecord& record() {
    // A function-local static, made on first use and shared by every caller for the rest of the
    // program.
    static FrontEndServiceRecord calls;
    return calls;
}

bool isLoggedIn() {
    return GameCenterIos::shared()->isLoggedIn();
}

// Unlike the other game-service calls, this one is a static of GameCenterIos and needs no shared
// instance.
std::string logInMessage() {
    return GameCenterIos::logInMessage();
}

void showDashboard() {
    GameCenterIos::shared()->showDashboard();
}

void showScores() {
    GameCenterIos::shared()->showScores();
}

void showAchievements() {
    GameCenterIos::shared()->showAchievements();
}

void hostMatch() {
    // Counted before the matchmaker is asked, so the record counts requests whatever the service
    // then does.
    ++record().matchesHosted;
    GameCenterIos::shared()->hostMatch();
}

void postAchievement(const char* identifier, double percent) {
    GameCenterIos::shared()->postAchievement(text(identifier), percent);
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
    AchievementManager::getInstance()->checkFreeItem(weaponMode, reason, parent);
}

} // namespace FrontEndServices

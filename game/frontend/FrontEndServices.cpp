// The front end's services as stand-ins that record and log.
#include "game/frontend/FrontEndServices.h"

#include "engine/core/Log.h"
#include "game/shell/AppDelegate.h"

namespace {

std::string text(const char* value) {
    return value != nullptr ? value : "";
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

void showScores() {
    ++record().scoresShows;
}

void showAchievements() {
    ++record().achievementsShows;
}

void hostMatch() {
    ++record().matchesHosted;
    kovra::log("Game service: a match was asked for; online matches are not available yet");
}

void postAchievement(const char* identifier, double percent) {
    record().achievements.push_back({text(identifier), percent});
}

void checkBonusRound(FrontEndScene&) {
    const AppDelegate* app = AppDelegate::get();
    if (app != nullptr && app->bonusRoundDue) {
        ++record().preBonusPopupRequests;
        return;
    }
    ++record().bonusTimerChecks;
}

void showPostBonusRoundPopup(FrontEndScene&) {
    ++record().postBonusRounds;
    kovra::log("Bonus round: the round after a bonus round closed it; the bonus timer is not built yet");
}

void setAnalyticsScreen(const char* screen) {
    record().screens.push_back(text(screen));
}

void sendAnalyticsEvent(const char* category, const char* action, const char* label, int value) {
    record().events.push_back({text(category), text(action), text(label), value});
}

void checkFreeItem(int weaponMode, int reason, kovra::Node* parent) {
    record().freeItemChecks.push_back({weaponMode, reason, parent});
    kovra::log("Awards: weapon mode %d bought; award items are not built yet", weaponMode);
}

} // namespace FrontEndServices

// No game-service views: log lines.
#include "game/shell/GameServiceViews.h"

#include "engine/core/Log.h"

namespace {

// Writes one log line per view request, naming the view.
void logNoView(const char* view) {
    kovra::log("[GameCenter] no game-service views here; the %s is not shown", view);
}

} // namespace

void NullGameServiceViews::showDashboard() {
    logNoView("dashboard");
}

// No view appears, so the presented callback is never run.
void NullGameServiceViews::showSignIn(std::function<void()>) {
    logNoView("sign-in view");
}

void NullGameServiceViews::showAchievements() {
    logNoView("achievements view");
}

void NullGameServiceViews::showLeaderboards() {
    logNoView("leaderboard view");
}

void NullGameServiceViews::showStatus() {
    logNoView("status view");
}

void NullGameServiceViews::showAchievementBanner(std::string_view achievementId) {
    // The id is printed with %.*s and its size, because a string_view need not end in a null
    // character.
    kovra::log("[GameCenter] achievement %.*s completed", static_cast<int>(achievementId.size()),
               achievementId.data());
}

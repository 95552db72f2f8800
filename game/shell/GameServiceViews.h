// The game service's own views, shown over the game: the dashboard, the sign-in view, the achievements
// and the leaderboards, the service's status, and the banner of a completed achievement.
#pragma once

#include <functional>
#include <string_view>

// Main thread only.
class GameServiceViews {
public:
    virtual ~GameServiceViews() = default;

    // The signed-in player's page: name, code, and the ways to the other views.
    virtual void showDashboard() = 0;
    // The view that asks a new player for a name; `presented` runs once it is on screen.
    virtual void showSignIn(std::function<void()> presented) = 0;
    virtual void showAchievements() = 0;
    virtual void showLeaderboards() = 0;
    // Where the service is, why it cannot be reached, and a way to try again.
    virtual void showStatus() = 0;
    // A short notice that the achievement was completed.
    virtual void showAchievementBanner(std::string_view achievementId) = 0;
};

// No views: each request is a log line.
class NullGameServiceViews : public GameServiceViews {
public:
    void showDashboard() override;
    void showSignIn(std::function<void()> presented) override;
    void showAchievements() override;
    void showLeaderboards() override;
    void showStatus() override;
    void showAchievementBanner(std::string_view achievementId) override;
};

// The game service's views on Linux: panels of the system overlay host, and the completion banner as
// one of its notices.
#pragma once

#include "game/shell/GameServiceViews.h"

class GameServiceClient;

namespace kovra {

// Each view shows what the service holds; a view of a kind already up or waiting is not added again.
// Main thread only.
class OverlayGameServiceViews : public GameServiceViews {
public:
    explicit OverlayGameServiceViews(GameServiceClient& service) : _service(service) {}

    void showDashboard() override;
    void showSignIn(std::function<void()> presented) override;
    void showAchievements() override;
    void showLeaderboards() override;
    void showStatus() override;
    void showAchievementBanner(std::string_view achievementId) override;

private:
    GameServiceClient& _service;
};

} // namespace kovra

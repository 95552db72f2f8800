// The matchmaker on Linux: a panel of the system overlay host.
#pragma once

#include "game/shell/MatchmakerViews.h"

class GameServiceClient;

namespace kovra {

// One matchmaker at a time: presenting again while one is up or waiting replaces it. Main thread only.
class OverlayMatchmakerViews : public MatchmakerViews {
public:
    explicit OverlayMatchmakerViews(GameServiceClient& service) : _service(service) {}

    void present(std::function<void()> presented, std::function<void()> cancelled) override;
    void showActivePlayers(std::uint32_t players) override;
    void dismiss() override;

private:
    GameServiceClient& _service;
};

} // namespace kovra

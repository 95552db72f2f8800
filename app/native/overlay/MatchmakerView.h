// The matchmaker: shown while the game service looks for players for a match, with how many players
// are about and a way out.
#pragma once

#include "app/native/overlay/GameServiceView.h"

#include <cstdint>
#include <functional>

namespace kovra {

// `presented` runs at the frame after the view is first on screen; CANCEL or Escape closes it and runs
// `cancelled`. Neither runs once the view is gone.
class MatchmakerView : public GameServiceView {
public:
    static constexpr std::string_view kTitle = "KOVRA ONLINE";
    static constexpr std::string_view kFinding = "FINDING PLAYERS...";

    bool build(GameServiceClient& service, std::function<void()> presented, std::function<void()> cancelled);

    void showActivePlayers(std::uint32_t players);

    void onEnter() override;
    void cancel() override;

private:
    static constexpr std::size_t kPlayersLine = 1;

    std::function<void()> _presented;
    std::function<void()> _cancelled;
};

} // namespace kovra

// Music tracks ended as quick page changes end them, for the music tests and the music timing alike.
#pragma once

#include "engine/audio/linux/KAStreamingPlayer.h"
#include "engine/audio/linux/OpenALDevice.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>

namespace kovra::test {

// Players of the file made, played and ended at random moments of their first 50 ms, eight at a time.
inline void endPlayersAtRandomMoments(const std::string& path, OpenALDevice& device, int players,
                                      std::minstd_rand& random) {
    using Clock = std::chrono::steady_clock;
    constexpr std::size_t kAtOnce = 8;
    std::uniform_int_distribution<int> lifeMicroseconds(0, 50000);
    std::deque<std::pair<Clock::time_point, std::unique_ptr<KAStreamingPlayer>>> alive;
    for (int started = 0; started < players || !alive.empty();) {
        if (started < players && alive.size() < kAtOnce) {
            auto player = std::make_unique<KAStreamingPlayer>(path, &device);
            player->play();
            ++started;
            alive.emplace_back(Clock::now() + std::chrono::microseconds(lifeMicroseconds(random)),
                               std::move(player));
            continue;
        }
        std::erase_if(alive, [](const auto& player) { return player.first <= Clock::now(); });
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

} // namespace kovra::test

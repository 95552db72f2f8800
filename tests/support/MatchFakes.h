// For tests of matches: the game service with a scripted match half, and the matchmaker as a record of
// what the wrapper asked of it.
#pragma once

#include "game/shell/MatchMessages.h"
#include "game/shell/MatchmakerViews.h"
#include "tests/support/FakeGameService.h"
#include "tests/support/FakeMatchService.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kovra::test {

inline constexpr std::uint64_t kMatch = 41;
inline const MatchMember kAlpha{"paaaaaaaaaaaa", "Alpha"};
inline const MatchMember kBravo{"pbbbbbbbbbbbb", "Bravo"};
inline const MatchMember kCharlie{"pcccccccccccc", "Charlie"};

// An avatar record of a player dressed in the defaults but for the weapon.
inline std::vector<std::uint8_t> avatarOf(const std::string& alias, int weapon = 1, int wins = 0) {
    return encodeMatchAvatar(EquippedItems{.weapon = weapon}, wins, alias);
}

class MatchingGameService : public FakeGameService {
public:
    MatchService& matches() override { return fake; }
    FakeMatchService fake;
};

// Presented at the next frame, cancelled when the test says.
class RecordingMatchmakerViews : public NullMatchmakerViews {
public:
    void present(std::function<void()> presented, std::function<void()> cancelled) override {
        shown.push_back("present");
        _cancelled = std::move(cancelled);
        NullMatchmakerViews::present(std::move(presented), nullptr);
    }
    void showActivePlayers(std::uint32_t players) override {
        shown.push_back("players " + std::to_string(players));
    }
    void dismiss() override {
        shown.push_back("dismiss");
        _cancelled = nullptr;
        NullMatchmakerViews::dismiss();
    }
    void cancel() {
        if (auto cancelled = std::exchange(_cancelled, nullptr)) {
            cancelled();
        }
    }

    std::vector<std::string> shown;

private:
    std::function<void()> _cancelled;
};

} // namespace kovra::test

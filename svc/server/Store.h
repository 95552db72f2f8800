// What the service keeps about players: one small interface, so that a larger deployment can put
// another back end behind it (PostgreSQL for players, a sorted-set store for boards) without
// touching the session code. Every call returns false when the back end failed (and logged).
#pragma once

#include "svc/proto/Messages.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kovra::svc {

using PlayerId = std::int64_t;

struct PlayerRecord {
    PlayerId pid = 0;
    std::string alias;
    std::string code; // 8 base32 characters, shown to the player
};

struct AchievementOutcome {
    double percent = 0;          // the stored maximum
    bool newlyCompleted = false; // this report took it to 100
};

struct RankRecord {
    std::int32_t rank = 0; // 0: no score
    std::int64_t score = 0;
    std::uint32_t players = 0; // entries on the board
};

struct BoardRow {
    PlayerId pid = 0;
    std::string alias;
    std::int64_t score = 0;
};

class Store {
public:
    virtual ~Store() = default;

    // Fixed when the store was created.
    virtual const ServerId& serverId() const = 0;
    // A write failed for want of space, and none has succeeded since.
    virtual bool full() const = 0;

    virtual bool findPlayer(const PublicKey& key, std::optional<PlayerRecord>& found) = 0;
    virtual bool createPlayer(const PublicKey& key, const std::string& alias, std::int64_t nowMs,
                              PlayerRecord& created) = 0;
    virtual bool setAlias(PlayerId pid, const std::string& alias) = 0;
    virtual bool touchPlayers(const std::vector<PlayerId>& pids, std::int64_t nowMs) = 0;
    virtual bool countActiveSince(std::int64_t sinceMs, std::uint32_t& count) = 0;

    // Keeps the highest percent.
    virtual bool reportAchievement(PlayerId pid, const std::string& id, double percent, std::int64_t nowMs,
                                   AchievementOutcome& outcome) = 0;
    virtual bool listAchievements(PlayerId pid, std::vector<AchEntry>& entries) = 0;
    virtual bool resetAchievements(PlayerId pid) = 0;

    // Keeps the best value and the time it was first reached.
    virtual bool reportScore(PlayerId pid, const std::string& board, std::int64_t value,
                             std::int64_t nowMs) = 0;
    // Rank 1 is the highest best; an equal best reached earlier ranks higher.
    virtual bool rank(PlayerId pid, const std::string& board, RankRecord& record) = 0;
    virtual bool top(const std::string& board, std::uint32_t fromRank, std::uint32_t count,
                     std::vector<BoardRow>& rows) = 0;
};

} // namespace kovra::svc

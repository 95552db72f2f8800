// The store on SQLite: one file, <data>/service.db, in WAL mode with synchronous=NORMAL, so that a
// killed process never leaves it damaged. Every query is a prepared statement; schema changes are
// numbered migrations recorded in the meta table.
#pragma once

#include "svc/server/ServerLog.h"
#include "svc/server/Store.h"

#include <memory>
#include <string>

struct sqlite3;

namespace kovra::svc {

class SqliteStore final : public Store {
public:
    // Opens or creates the database (mode 0600) and brings its schema up to date; null, with a log
    // line, on failure or when the file comes from a newer version of the service. A page limit
    // above 0 caps the file at that many pages (or at its size when it is larger already).
    static std::unique_ptr<Store> open(const std::string& path, ServerLog& log, std::int64_t maxPages = 0);
    ~SqliteStore() override;

    static constexpr int kSchemaVersion = 1;

    const ServerId& serverId() const override { return _serverId; }
    bool full() const override { return _full; }
    bool findPlayer(const PublicKey& key, std::optional<PlayerRecord>& found) override;
    bool createPlayer(const PublicKey& key, const std::string& alias, std::int64_t nowMs,
                      PlayerRecord& created) override;
    bool setAlias(PlayerId pid, const std::string& alias) override;
    bool touchPlayers(const std::vector<PlayerId>& pids, std::int64_t nowMs) override;
    bool countActiveSince(std::int64_t sinceMs, std::uint32_t& count) override;
    bool reportAchievement(PlayerId pid, const std::string& id, double percent, std::int64_t nowMs,
                           AchievementOutcome& outcome) override;
    bool listAchievements(PlayerId pid, std::vector<AchEntry>& entries) override;
    bool resetAchievements(PlayerId pid) override;
    bool reportScore(PlayerId pid, const std::string& board, std::int64_t value, std::int64_t nowMs) override;
    bool rank(PlayerId pid, const std::string& board, RankRecord& record) override;
    bool top(const std::string& board, std::uint32_t fromRank, std::uint32_t count,
             std::vector<BoardRow>& rows) override;

    class Statement;

private:
    SqliteStore(sqlite3* db, ServerLog& log);
    bool migrate();
    bool loadServerId();
    bool prepare();
    bool exec(const char* sql);
    bool fail(const char* what);
    // Whether the last failure was for want of room on the disk or under the page limit.
    bool outOfRoom() const;
    // The outcome of a write: a success ends a full-storage episode, a failure is reported.
    bool wrote(bool ok, const char* what);
    bool written();

    sqlite3* _db;
    ServerLog& _log;
    ServerId _serverId{};
    bool _full = false;  // logged once when it starts, once when it ends
    bool _ready = false; // opened: from now on a failure is a request's, not the start's
    struct Statements;
    std::unique_ptr<Statements> _statements;
};

} // namespace kovra::svc

// The SQLite store: schema, migrations and the prepared statements behind each operation.
#include "svc/server/SqliteStore.h"

#include "svc/proto/SignInProof.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <span>
#include <string_view>

namespace kovra::svc {

// ---- A prepared statement, reset after each use ----

class SqliteStore::Statement {
public:
    // Persistent preparation tells SQLite the statement will be reused many times. On failure the
    // handle is set to null, which valid() reports; sqlite3_finalize in the destructor accepts
    // null.
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &_statement, nullptr) != SQLITE_OK) {
            _statement = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool valid() const { return _statement != nullptr; }

    // Binds the values to ?1, ?2, … in order.
    template <class... Values> Statement& with(const Values&... values) {
        sqlite3_reset(_statement);
        sqlite3_clear_bindings(_statement);
        int index = 1;
        (bind(index++, values), ...);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return sqlite3_step(_statement); }
    // True when the statement ran to its end.
    bool run() {
        const int result = step();
        sqlite3_reset(_statement);
        return result == SQLITE_DONE;
    }
    std::int64_t integer(int column) const { return sqlite3_column_int64(_statement, column); }
    double real(int column) const { return sqlite3_column_double(_statement, column); }
    std::string text(int column) const {
        const auto* bytes = sqlite3_column_text(_statement, column);
        return bytes != nullptr ? std::string(reinterpret_cast<const char*>(bytes)) : std::string();
    }
    // The span points into SQLite's memory and is valid only until the next step, reset or
    // finalize. loadServerId therefore copies it out before calling done().
    std::span<const std::uint8_t> blob(int column) const {
        const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(_statement, column));
        return {bytes, static_cast<std::size_t>(sqlite3_column_bytes(_statement, column))};
    }
    void done() { sqlite3_reset(_statement); }

private:
    void bind(int index, std::int64_t value) { sqlite3_bind_int64(_statement, index, value); }
    void bind(int index, double value) { sqlite3_bind_double(_statement, index, value); }
    // SQLITE_TRANSIENT makes SQLite copy the bytes at bind time, so the argument may be destroyed
    // before step() runs.
    void bind(int index, const std::string& value) {
        sqlite3_bind_text(_statement, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    }
    template <std::size_t N> void bind(int index, const std::array<std::uint8_t, N>& value) {
        sqlite3_bind_blob(_statement, index, value.data(), static_cast<int>(N), SQLITE_TRANSIENT);
    }

    sqlite3_stmt* _statement = nullptr;
};

// Every operation's statement is prepared once, when the store opens, and then reused. This needs
// the tables to exist, which is why prepare() runs after migrate().
struct SqliteStore::Statements {
    explicit Statements(sqlite3* db)
        : findPlayer(db, "SELECT pid, alias, code FROM players WHERE pubkey = ?1"),
          createPlayer(db, "INSERT INTO players(pubkey, alias, code, created_ms, last_seen_ms) "
                           "VALUES(?1, ?2, ?3, ?4, ?4)"),
          setAlias(db, "UPDATE players SET alias = ?2 WHERE pid = ?1"),
          touch(db, "UPDATE players SET last_seen_ms = ?2 WHERE pid = ?1"),
          countActive(db, "SELECT COUNT(*) FROM players WHERE last_seen_ms >= ?1"),
          achievement(db, "SELECT percent FROM achievements WHERE pid = ?1 AND ach_id = ?2"),
          reportAchievement(
              db, "INSERT INTO achievements(pid, ach_id, percent, updated_ms) VALUES(?1, ?2, ?3, ?4) "
                  "ON CONFLICT(pid, ach_id) DO UPDATE SET percent = excluded.percent, "
                  "updated_ms = excluded.updated_ms WHERE excluded.percent > achievements.percent"),
          listAchievements(
              db, "SELECT ach_id, percent, updated_ms FROM achievements WHERE pid = ?1 ORDER BY ach_id"),
          resetAchievements(db, "DELETE FROM achievements WHERE pid = ?1"),
          reportScore(db, "INSERT INTO scores(pid, board_id, best, achieved_ms) VALUES(?1, ?2, ?3, ?4) "
                          "ON CONFLICT(pid, board_id) DO UPDATE SET best = excluded.best, "
                          "achieved_ms = excluded.achieved_ms WHERE excluded.best > scores.best"),
          ownScore(db, "SELECT best, achieved_ms FROM scores WHERE pid = ?1 AND board_id = ?2"),
          ahead(db, "SELECT COUNT(*) FROM scores WHERE board_id = ?1 AND (best > ?2 OR (best = ?2 AND "
                    "(achieved_ms < ?3 OR (achieved_ms = ?3 AND pid < ?4))))"),
          boardSize(db, "SELECT COUNT(*) FROM scores WHERE board_id = ?1"),
          top(db,
              "SELECT s.pid, p.alias, s.best FROM scores s JOIN players p ON p.pid = s.pid "
              "WHERE s.board_id = ?1 ORDER BY s.best DESC, s.achieved_ms ASC, s.pid ASC LIMIT ?2 OFFSET ?3"),
          begin(db, "BEGIN IMMEDIATE"), commit(db, "COMMIT"), rollback(db, "ROLLBACK") {}

    // One unprepared statement is enough to fail the whole set, and with it the opening of the
    // store.
    bool valid() const {
        for (const Statement* statement :
             {&findPlayer, &createPlayer, &setAlias, &touch, &countActive, &achievement, &reportAchievement,
              &listAchievements, &resetAchievements, &reportScore, &ownScore, &ahead, &boardSize, &top,
              &begin, &commit, &rollback}) {
            if (!statement->valid()) {
                return false;
            }
        }
        return true;
    }

    Statement findPlayer, createPlayer, setAlias, touch, countActive, achievement, reportAchievement,
        listAchievements, resetAchievements, reportScore, ownScore, ahead, boardSize, top, begin, commit,
        rollback;
};

namespace {

// Step n brings the schema from version n to n + 1.
constexpr std::array<const char*, SqliteStore::kSchemaVersion> kMigrations = {
    "CREATE TABLE players("
    "  pid INTEGER PRIMARY KEY, pubkey BLOB UNIQUE NOT NULL,"
    "  alias TEXT NOT NULL, code TEXT UNIQUE NOT NULL,"
    "  created_ms INTEGER NOT NULL, last_seen_ms INTEGER NOT NULL);"
    "CREATE TABLE achievements("
    "  pid INTEGER NOT NULL REFERENCES players(pid), ach_id TEXT NOT NULL,"
    "  percent REAL NOT NULL, updated_ms INTEGER NOT NULL, PRIMARY KEY(pid, ach_id));"
    "CREATE TABLE scores("
    "  pid INTEGER NOT NULL REFERENCES players(pid), board_id TEXT NOT NULL,"
    "  best INTEGER NOT NULL, achieved_ms INTEGER NOT NULL, PRIMARY KEY(pid, board_id));"
    "CREATE INDEX scores_rank ON scores(board_id, best DESC, achieved_ms ASC);",
};

// A clash on a unique column draws a fresh code and tries again, up to this many times in all.
constexpr int kCodeAttempts = 8;

// Each random byte picks one of the 32 characters by its value modulo 32, giving kPlayerCodeBytes
// characters.
std::string randomPlayerCode() {
    static constexpr std::string_view kBase32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    std::array<std::uint8_t, kPlayerCodeBytes> bytes{};
    randomBytes(bytes);
    std::string code;
    for (std::uint8_t byte : bytes) {
        code += kBase32[byte % kBase32.size()];
    }
    return code;
}

// The file exists with mode 0600 before SQLite opens it; SQLite gives its -wal and -shm files the
// same mode.
bool precreate(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    ::fchmod(fd, 0600);
    ::close(fd);
    return true;
}

} // namespace

// ---- Opening ----

std::unique_ptr<Store> SqliteStore::open(const std::string& path, ServerLog& log, std::int64_t maxPages) {
    // The file is created with mode 0600 first; NOMUTEX leaves it to the caller never to use the
    // connection from two threads at once.
    sqlite3* db = nullptr;
    if (!precreate(path) || sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                            nullptr) != SQLITE_OK) {
        log.write("error: cannot open the database %s%s", path.c_str(), kNotStarted);
        sqlite3_close(db);
        return nullptr;
    }
    std::unique_ptr<SqliteStore> store(new SqliteStore(db, log));
    // The page limit is applied last, after the schema and the server id have already been
    // written.
    const std::string limit = "PRAGMA max_page_count=" + std::to_string(maxPages) + ";";
    // WAL and foreign_keys are per-connection settings, so they are set on every open, before any
    // migration runs. The store's destructor closes the connection on each early return.
    if (!store->exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;") ||
        !store->migrate() || !store->loadServerId() || !store->prepare() ||
        (maxPages > 0 && !store->exec(limit.c_str()))) {
        return nullptr;
    }
    // Only from here on does fail() stop appending the not-started notice to its log lines.
    store->_ready = true;
    return store;
}

SqliteStore::SqliteStore(sqlite3* db, ServerLog& log) : _db(db), _log(log) {}

// The statements are finalized before closing, because sqlite3_close refuses to close a connection
// that still has prepared statements.
SqliteStore::~SqliteStore() {
    _statements.reset();
    sqlite3_close(_db);
}

// sqlite3_exec runs every semicolon-separated statement in the text in turn. Like fail(), this
// returns false on error.
bool SqliteStore::exec(const char* sql) {
    return sqlite3_exec(_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK || fail("a schema statement");
}

// A full disk fails every write until space is freed: that is said once, not per request. Before
// the store is ready, a failure keeps the service from starting, and the line says so.
bool SqliteStore::fail(const char* what) {
    if (!outOfRoom()) {
        _log.write("error: database: %s failed: %s%s", what, sqlite3_errmsg(_db), _ready ? "" : kNotStarted);
    } else if (!_full) {
        _full = true;
        _log.write("error: the storage is full (%s failed: %s)%s", what, sqlite3_errstr(SQLITE_FULL),
                   _ready ? "; writes fail until there is room" : kNotStarted);
    }
    return false;
}

// SQLite calls some writes that found no room I/O errors (growing the shared-memory index of an
// existing database, for one); the system's error tells them apart.
bool SqliteStore::outOfRoom() const {
    const int code = sqlite3_errcode(_db);
    const int cause = sqlite3_system_errno(_db);
    return code == SQLITE_FULL || (code == SQLITE_IOERR && (cause == ENOSPC || cause == EDQUOT));
}

bool SqliteStore::wrote(bool ok, const char* what) {
    return ok ? written() : fail(what);
}

// Any successful write ends an out-of-room run: _full is cleared and a single line is logged.
bool SqliteStore::written() {
    if (_full) {
        _full = false;
        _log.write("the storage takes writes again");
    }
    return true;
}

bool SqliteStore::migrate() {
    // BEGIN IMMEDIATE takes the write lock before the version is read, so reading the version, the
    // migration steps and the new version all happen in one transaction.
    if (!exec("BEGIN IMMEDIATE; CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value BLOB);")) {
        return false;
    }
    Statement version(_db, "SELECT CAST(value AS INTEGER) FROM meta WHERE key = 'schema_version'");
    // A missing row or a missing version counts as 0. For example, a new file reads 0, runs
    // kMigrations[0] and records 1.
    int current = version.valid() && version.step() == SQLITE_ROW ? static_cast<int>(version.integer(0)) : 0;
    version.done();
    if (current > kSchemaVersion) {
        _log.write("error: the database has schema %d, newer than this service (%d)%s", current,
                   kSchemaVersion, kNotStarted);
        exec("ROLLBACK");
        return false;
    }
    // Each step's SQL runs in order from the stored version up to kSchemaVersion. Any failing step
    // rolls everything back, so the file keeps its old schema.
    for (; current < kSchemaVersion; ++current) {
        if (!exec(kMigrations[static_cast<std::size_t>(current)])) {
            exec("ROLLBACK");
            return false;
        }
    }
    Statement record(_db, "INSERT OR REPLACE INTO meta(key, value) VALUES('schema_version', ?1)");
    if (!record.valid() || !record.with(static_cast<std::int64_t>(kSchemaVersion)).run()) {
        exec("ROLLBACK");
        return fail("recording the schema version");
    }
    return exec("COMMIT");
}

bool SqliteStore::loadServerId() {
    Statement read(_db, "SELECT value FROM meta WHERE key = 'server_id'");
    // A stored id of the wrong length is treated as absent and replaced by a new random one.
    if (read.valid() && read.step() == SQLITE_ROW && read.blob(0).size() == _serverId.size()) {
        std::span<const std::uint8_t> stored = read.blob(0);
        std::copy(stored.begin(), stored.end(), _serverId.begin());
        read.done();
        return true;
    }
    read.done();
    Statement write(_db, "INSERT OR REPLACE INTO meta(key, value) VALUES('server_id', ?1)");
    return randomBytes(_serverId) && write.valid() &&
           (write.with(_serverId).run() || fail("storing the server id"));
}

bool SqliteStore::prepare() {
    _statements = std::make_unique<Statements>(_db);
    return _statements->valid() || fail("preparing the statements");
}

// ---- Players ----

bool SqliteStore::findPlayer(const PublicKey& key, std::optional<PlayerRecord>& found) {
    // A missing player is a success that leaves found untouched; only an error code other than ROW
    // or DONE is a failure.
    Statement& query = _statements->findPlayer.with(key);
    const int result = query.step();
    if (result == SQLITE_ROW) {
        found = PlayerRecord{query.integer(0), query.text(1), query.text(2)};
    }
    query.done();
    return result == SQLITE_ROW || result == SQLITE_DONE || fail("finding a player");
}

bool SqliteStore::createPlayer(const PublicKey& key, const std::string& alias, std::int64_t nowMs,
                               PlayerRecord& created) {
    for (int attempt = 0; attempt < kCodeAttempts; ++attempt) {
        const std::string code = randomPlayerCode();
        // pid is declared INTEGER PRIMARY KEY, so the new row's rowid is its pid. ?4 is bound once
        // and used for both created_ms and last_seen_ms.
        if (_statements->createPlayer.with(key, alias, code, nowMs).run()) {
            created = PlayerRecord{sqlite3_last_insert_rowid(_db), alias, code};
            return written();
        }
        // Only a unique-constraint failure leads to another attempt with a new code; any other
        // error stops the loop at once.
        if (sqlite3_extended_errcode(_db) != SQLITE_CONSTRAINT_UNIQUE) {
            break;
        }
    }
    return fail("creating a player");
}

bool SqliteStore::setAlias(PlayerId pid, const std::string& alias) {
    // An UPDATE that matches no row still runs to DONE, so an unknown pid returns true.
    return wrote(_statements->setAlias.with(pid, alias).run(), "renaming a player");
}

bool SqliteStore::touchPlayers(const std::vector<PlayerId>& pids, std::int64_t nowMs) {
    // All the updates go into one transaction, giving a single commit for the batch. A failed
    // update rolls back every update before it. An empty list just begins and commits.
    if (!_statements->begin.run()) {
        return fail("starting a transaction");
    }
    for (PlayerId pid : pids) {
        if (!_statements->touch.with(pid, nowMs).run()) {
            _statements->rollback.run();
            return fail("marking players seen");
        }
    }
    return wrote(_statements->commit.run(), "committing");
}

bool SqliteStore::countActiveSince(std::int64_t sinceMs, std::uint32_t& count) {
    Statement& query = _statements->countActive.with(sinceMs);
    const bool found = query.step() == SQLITE_ROW;
    // COUNT(*) always yields a row, so a missing row means the query failed.
    count = found ? static_cast<std::uint32_t>(query.integer(0)) : 0;
    query.done();
    return found || fail("counting active players");
}

// ---- Achievements ----

bool SqliteStore::reportAchievement(PlayerId pid, const std::string& id, double percent, std::int64_t nowMs,
                                    AchievementOutcome& outcome) {
    // The old percent is read before the upsert, to work out newlyCompleted; when there is no row
    // it reads -1.
    Statement& query = _statements->achievement.with(pid, id);
    const int result = query.step();
    const double before = result == SQLITE_ROW ? query.real(0) : -1.0;
    query.done();
    if ((result != SQLITE_ROW && result != SQLITE_DONE) ||
        !_statements->reportAchievement.with(pid, id, percent, nowMs).run()) {
        return fail("reporting an achievement");
    }
    // For example, a stored 80 and a report of 100 give percent 100 and newlyCompleted true.
    // Reporting 100 again then gives false, because before is already 100.
    outcome.percent = std::max(before, percent);
    outcome.newlyCompleted = before < 100.0 && percent >= 100.0;
    return written();
}

bool SqliteStore::listAchievements(PlayerId pid, std::vector<AchEntry>& entries) {
    // Rows are appended in ach_id order; the vector is not cleared first.
    Statement& query = _statements->listAchievements.with(pid);
    int result = SQLITE_ROW;
    while ((result = query.step()) == SQLITE_ROW) {
        entries.push_back(AchEntry{query.text(0), query.real(1), query.integer(2)});
    }
    query.done();
    return result == SQLITE_DONE || fail("listing achievements");
}

bool SqliteStore::resetAchievements(PlayerId pid) {
    return wrote(_statements->resetAchievements.with(pid).run(), "resetting achievements");
}

// ---- Scores ----

bool SqliteStore::reportScore(PlayerId pid, const std::string& board, std::int64_t value,
                              std::int64_t nowMs) {
    // The upsert replaces the row only when the new best is strictly higher. An equal score
    // therefore keeps the earlier achieved_ms, which is what breaks ties in rank() and top().
    return wrote(_statements->reportScore.with(pid, board, value, nowMs).run(), "reporting a score");
}

bool SqliteStore::rank(PlayerId pid, const std::string& board, RankRecord& record) {
    // The board size is read first, so that a player with no score still gets the board's size,
    // with rank 0.
    Statement& size = _statements->boardSize.with(board);
    const bool counted = size.step() == SQLITE_ROW;
    record = RankRecord{0, 0, counted ? static_cast<std::uint32_t>(size.integer(0)) : 0};
    size.done();
    Statement& own = _statements->ownScore.with(pid, board);
    const int result = own.step();
    const std::int64_t best = result == SQLITE_ROW ? own.integer(0) : 0;
    const std::int64_t achieved = result == SQLITE_ROW ? own.integer(1) : 0;
    own.done();
    if (!counted || (result != SQLITE_ROW && result != SQLITE_DONE)) {
        return fail("looking a rank up");
    }
    // DONE here means the player has no score on this board. That is a success, with rank and
    // score left at 0.
    if (result == SQLITE_DONE) {
        return true;
    }
    // This counts the rows that sort ahead in the same order top() uses: higher best, then earlier
    // time, then lower pid. For example, with scores 70, 50 at t=5 and 50 at t=10, the last one
    // has 2 rows ahead and gets rank 3.
    Statement& ahead = _statements->ahead.with(board, best, achieved, pid);
    const bool found = ahead.step() == SQLITE_ROW;
    record.rank = found ? static_cast<std::int32_t>(ahead.integer(0) + 1) : 0;
    record.score = best;
    ahead.done();
    return found || fail("looking a rank up");
}

bool SqliteStore::top(const std::string& board, std::uint32_t fromRank, std::uint32_t count,
                      std::vector<BoardRow>& rows) {
    // Rank r is at offset r - 1, so fromRank 11 with count 10 reads ranks 11 to 20. Rows are
    // appended to the vector, and the join supplies each player's alias.
    Statement& query = _statements->top.with(board, static_cast<std::int64_t>(count),
                                             static_cast<std::int64_t>(fromRank) - 1);
    int result = SQLITE_ROW;
    while ((result = query.step()) == SQLITE_ROW) {
        rows.push_back(BoardRow{query.integer(0), query.text(1), query.integer(2)});
    }
    query.done();
    return result == SQLITE_DONE || fail("reading a board");
}

} // namespace kovra::svc

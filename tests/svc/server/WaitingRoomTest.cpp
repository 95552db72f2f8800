// The waiting room's choice of the place a newcomer takes once it is full, step by step on a stepped
// clock, and under floods and crowds played out on that clock as the service meets them.
#include "svc/server/WaitingRoom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <queue>
#include <span>
#include <string>

namespace kovra::svc {
namespace {

SourceKey addressNumbered(std::uint32_t number) {
    return {(192u << 24) | number, SourceKey::kIPv4};
}

// The /64 numbered within the /48 2001:db8:5::/48, and that site.
SourceKey networkNumbered(std::uint64_t number) {
    return {0x20010db800050000ull | number, SourceKey::kIPv6Source};
}
const SourceKey kRoomSite{0x20010db800050000ull, SourceKey::kIPv6Site};

// A newcomer from the source and site, or, when `greets` is set, that earlier newcomer's HELLO.
struct Step {
    std::int64_t atMs;
    SourceKey source;
    SourceKey site;
    SessionId leaving; // 0: none
    const char* why;
    SessionId greets = 0;
};

// Each step's newcomer enters with the next id, in the place the room names.
void expectSteps(WaitingRoom& room, std::size_t size, std::span<const Step> steps) {
    SessionId id = 0;
    for (const Step& step : steps) {
        if (step.greets != 0) {
            room.greet(step.greets, step.atMs);
            continue;
        }
        const std::optional<SessionId> leaving = room.leaverFor(step.source, step.site, size, step.atMs);
        EXPECT_EQ(leaving.value_or(0), step.leaving) << "newcomer " << id + 1 << ": " << step.why;
        if (leaving) {
            room.giveUp(*leaving, step.atMs);
        }
        room.enter(++id, step.source, step.site, step.atMs);
    }
}

// A room turning over faster than a player signs in: once it is full, a newcomer takes the place of
// the longest-waiting connection of the source holding the most (its own, when it would hold the
// most), the first to hold that many among ties. A site over its share gives a place of its own at
// any time. Every connection gone, nothing is kept.
TEST(WaitingRoom, ARoomTurningOverFastTakesFromTheSourceHoldingTheMost) {
    const SourceKey a = addressNumbered(1);
    const Step steps[] = {
        {0, a, {}, 0, "a room with places"},
        {0, a, {}, 0, "a room with places"},
        {0, a, {}, 0, "one source holds half the room while it has places"},
        {0, networkNumbered(6), kRoomSite, 0, "a room with places"},
        {0, networkNumbered(7), kRoomSite, 0, "a room with places"},
        {0, addressNumbered(2), {}, 0, "the room is full"},
        {0, addressNumbered(3), {}, 1, "the source holding the most gives its longest-waiting"},
        {0, a, {}, 2, "that source's newcomer would hold the most: its own gives"},
        {0, networkNumbered(8), kRoomSite, 3, "a still holds the most"},
        {0, networkNumbered(9), kRoomSite, 4, "the site's fourth: its first to hold a place gives"},
        {0, addressNumbered(4), {}, 5, "every source holds one: the first to hold it gives"},
        {0, networkNumbered(6), kRoomSite, 6, "every source holds one"},
    };
    WaitingRoom room(3, 64);
    expectSteps(room, 6, steps);
    room.leave(100);
    EXPECT_EQ(room.size(), 6u);
    for (SessionId left = 1; left <= std::size(steps); ++left) {
        room.leave(left);
    }
    EXPECT_EQ(room.size(), 0u);
    EXPECT_EQ(room.groups(), 0u) << "no source or site is kept once its last connection has left";
}

// Two players behind one address have said HELLO beside silent connections of their own sources: the
// silent go first, however young, while the greeted hold half the room or less; past that, a greeted
// place of the source holding the most greeted ones goes.
TEST(WaitingRoom, APlayerWhoSaidHelloOutlivesTheSilent) {
    const SourceKey players = addressNumbered(10);
    const Step steps[] = {
        {0, players, {}, 0, "a player"},
        {0, players, {}, 0, "its neighbour"},
        {100, addressNumbered(1), {}, 0, "silent"},
        {100, addressNumbered(2), {}, 0, "silent"},
        {150, {}, {}, 0, "", 1},
        {150, {}, {}, 0, "", 2},
        {200, addressNumbered(3), {}, 3, "silent, and younger than the players: the first silent source"},
        {200, addressNumbered(4), {}, 4, "the next"},
        {200, {}, {}, 0, "", 6},
        {200, addressNumbered(5), {}, 1, "three greeted of four: the players' source holds the most of them"},
        {250, addressNumbered(6), {}, 5, "two greeted of four: a silent place again"},
    };
    WaitingRoom room(1024, 4);
    expectSteps(room, 4, steps);
}

// A place that has not taken its next step in the time a distant player takes goes before the others,
// a greeted one first: its SIGN_IN did not come within kNextStepMs of its HELLO, or its HELLO within
// kNextStepMs of connecting.
TEST(WaitingRoom, APlaceThatDidNotTakeItsNextStepInTimeGoesFirst) {
    constexpr std::int64_t kLate = WaitingRoom::kNextStepMs;
    const SourceKey crowd = addressNumbered(10);
    const Step steps[] = {
        {0, addressNumbered(1), {}, 0, "silent"},
        {0, addressNumbered(2), {}, 0, "to say HELLO"},
        {0, {}, {}, 0, "", 2},
        {kLate / 2, crowd, {}, 0, "a crowd"},
        {kLate / 2, crowd, {}, 0, "a crowd"},
        {kLate, addressNumbered(3), {}, 2, "greeted that long ago"},
        {kLate, addressNumbered(4), {}, 1, "silent that long"},
        {kLate, addressNumbered(5), {}, 3, "none late: the crowd's, the source holding the most"},
    };
    WaitingRoom room(1024, 64);
    expectSteps(room, 4, steps);
}

// A source over its share (the places a source may need, or the room divided among the sources
// present, whichever is more) gives its longest-waiting place whatever the others have waited: a
// flood from one address pushes out its own first, down to its share; then the longest-waiting goes.
TEST(WaitingRoom, ASourceOverItsShareGivesFirstWhateverThePace) {
    constexpr std::size_t kRoom = 16;
    constexpr std::size_t kPerSource = 3;
    WaitingRoom room(1024, kPerSource);
    SessionId id = 0;
    for (std::uint32_t i = 0; i < 4; ++i) {
        room.enter(++id, addressNumbered(100 + i), {}, 0);
    }
    const SourceKey flood = addressNumbered(1);
    const SessionId firstOfFlood = id + 1;
    while (room.size() < kRoom) {
        room.enter(++id, flood, {}, 0);
    }
    const std::int64_t later = 10 * WaitingRoom::kNextStepMs;
    EXPECT_EQ(room.leaverFor(flood, {}, kRoom, later), firstOfFlood) << "the flood's own newcomer";
    // Five sources present and more: a share of 3 places, as many as a source may need.
    for (SessionId taken = firstOfFlood; taken < firstOfFlood + 9; ++taken) {
        const SourceKey newcomer = addressNumbered(200 + static_cast<std::uint32_t>(taken));
        EXPECT_EQ(room.leaverFor(newcomer, {}, kRoom, later), taken)
            << "the flood's, not the longest-waiting";
        room.leave(taken);
        room.enter(++id, newcomer, {}, later);
    }
    EXPECT_EQ(room.leaverFor(addressNumbered(300), {}, kRoom, later), 1u)
        << "the flood down to its share: the longest-waiting";
}

// A room of eight turned over by single connections, one every 125 ms, so that each place is given up
// a second after it was taken. Then a crowd that arrives together holds the most places, and two
// crowds the two most: while their places are younger than half that second, the newcomers take the
// longest-waiting place of the next source, the flood's; past it, the crowd's own.
TEST(WaitingRoom, AYoungCrowdIsPassedOverForTheNextSourceUntilItHasWaitedHalfThePace) {
    constexpr std::size_t kRoom = 8;
    constexpr std::int64_t kEveryMs = 125;
    WaitingRoom room(1024, 64);
    std::deque<SessionId> flood;
    SessionId id = 0;
    std::uint32_t source = 0;
    std::int64_t now = 0;
    const auto arrive = [&](const SourceKey& from) {
        const std::optional<SessionId> leaving = room.leaverFor(from, {}, kRoom, now);
        if (leaving) {
            room.giveUp(*leaving, now);
        }
        room.enter(++id, from, {}, now);
        return leaving.value_or(0);
    };
    for (; now < 100 * kEveryMs; now += kEveryMs) {
        flood.push_back(id + 1);
        const SessionId left = arrive(addressNumbered(++source));
        if (left != 0) {
            ASSERT_EQ(left, flood.front()) << "every source holds one: the longest-waiting goes";
            flood.pop_front();
        }
    }
    const SessionId firstOfCrowd = id + 1;
    for (int i = 0; i < 3; ++i) {
        arrive(addressNumbered(1000));
        flood.pop_front();
    }
    for (int i = 0; i < 2; ++i) {
        arrive(addressNumbered(2000));
        flood.pop_front();
    }
    now += 400;
    EXPECT_EQ(arrive(addressNumbered(++source)), flood.front()) << "two crowds 400 ms in: the flood's";
    now += 200;
    EXPECT_EQ(arrive(addressNumbered(++source)), firstOfCrowd) << "600 ms in: the largest crowd's own";
}

// A site over its share gives a place of its own /64 holding the most, not its longest-waiting place,
// a player's who said HELLO; every /64 holding one, its longest-waiting silent place goes.
TEST(WaitingRoom, ASiteOverItsShareThinsItsBusiestNetworkAndKeepsTheGreeted) {
    const Step steps[] = {
        {0, networkNumbered(1), kRoomSite, 0, "a player"},
        {0, {}, {}, 0, "", 1},
        {10, networkNumbered(2), kRoomSite, 0, "silent"},
        {10, networkNumbered(2), kRoomSite, 0, "silent"},
        {10, networkNumbered(3), kRoomSite, 0, "silent: the site holds its share"},
        {20, networkNumbered(4), kRoomSite, 2, "the /64 holding the most"},
        {20, networkNumbered(5), kRoomSite, 3, "every /64 holds one: the longest-waiting silent place"},
        {20, addressNumbered(1), {}, 0, "not of the site: the room has places"},
    };
    WaitingRoom room(4, 64);
    expectSteps(room, 64, steps);
}

// ---- Floods and players played out on a stepped clock ----

constexpr std::int64_t kUsPerMs = 1000;
constexpr std::int64_t kUsPerSecond = 1000 * kUsPerMs;
// Connections that never sign in are closed this long after connecting.
constexpr std::int64_t kSignInDeadlineUs = 5 * kUsPerSecond;
// The game client's attempts: the first, then after 1 s and 2 s.
constexpr std::int64_t kBackOffUs[] = {1 * kUsPerSecond, 2 * kUsPerSecond};
constexpr int kAttempts = 3;
// The seats an address may hold on loopback, and the places an IPv6 site may hold.
constexpr std::size_t kPerSource = 64;
constexpr std::size_t kPerSite = 1024;

// A flood that never signs in: from that many sources in turn (0: the crowd's own address; of one
// IPv6 site, the /64s of 2001:db8:5::/48), silent or saying HELLO the moment it connects, each
// connection staying until the service closes it; its connections taken one by one as they come, or
// all those of a stretch at once at its end, as a loop kept from its turns takes them.
struct Flood {
    double perSecond;
    std::uint32_t sources;
    bool saysHello = false;
    bool ofOneSite = false;
    std::int64_t takenEveryMs = 0;
};

// Players of one kind, and how many of them must get in, and at the first attempt.
struct Players {
    const char* who;
    int count;
    std::int64_t roundTripMs;
    bool behindOneAddress; // else on addresses of their own, one every 75 ms
    int mustGetIn;
    int mustAtFirst;
    bool onTheFloodsSite = false; // on /64s of their own of the flood's site
};

struct Shape {
    const char* name;
    std::size_t room;
    Flood flood;
    std::vector<Players> players;
};

// Twenty players on addresses of their own, 50 and 150 ms away in turn, in every shape.
constexpr Players kSolo50{"solo players 50 ms away", 10, 50, false, 10, 10};
constexpr Players kSolo150{"solo players 150 ms away", 10, 150, false, 10, 10};

// One player: connects, says HELLO a round trip later and SIGN_IN a round trip after that, and has
// signed in if it still holds its place; pushed out before, it tries again after the client's back-off.
struct Player {
    std::size_t kind;
    SourceKey source;
    SourceKey site;
    std::int64_t roundTripUs = 0;
    int attempts = 0;
    SessionId place = 0;
    bool in = false;
};

// The service's door as the room sees it: arrivals at their times, a sign-in deadline for the flood,
// and players who sign in at their round trip's pace. Ids are a slot and a generation, as the service's.
class SteppedDoor {
public:
    explicit SteppedDoor(std::size_t room) : _room(kPerSite, kPerSource), _size(room) {}

    SessionId arrive(const SourceKey& source, const SourceKey& site, std::int64_t nowUs) {
        expireFlood(nowUs);
        const std::int64_t nowMs = nowUs / kUsPerMs;
        if (const std::optional<SessionId> leaving = _room.leaverFor(source, site, _size, nowMs)) {
            _room.giveUp(*leaving, nowMs);
            gone(*leaving);
        }
        const SessionId id = nextId();
        _room.enter(id, source, site, nowMs);
        _present[slotOf(id)] = id;
        return id;
    }
    void arriveFlooding(const SourceKey& source, const SourceKey& site, bool saysHello, std::int64_t nowUs) {
        const SessionId id = arrive(source, site, nowUs);
        if (saysHello) {
            _room.greet(id, nowUs / kUsPerMs);
        }
        _flood.push_back({id, nowUs});
    }
    bool present(SessionId id) const { return _present[slotOf(id)] == id; }
    void greet(SessionId id, std::int64_t nowUs) { _room.greet(id, nowUs / kUsPerMs); }
    void leave(SessionId id) {
        _room.leave(id);
        gone(id);
    }

private:
    struct Flooding {
        SessionId id;
        std::int64_t sinceUs;
    };

    void gone(SessionId id) {
        _present[slotOf(id)] = 0;
        _free.push_back(slotOf(id));
    }
    void expireFlood(std::int64_t nowUs) {
        while (!_flood.empty() && nowUs - _flood.front().sinceUs >= kSignInDeadlineUs) {
            if (present(_flood.front().id)) {
                leave(_flood.front().id);
            }
            _flood.pop_front();
        }
    }
    SessionId nextId() {
        std::uint32_t slot = static_cast<std::uint32_t>(_present.size());
        if (_free.empty()) {
            _present.push_back(0);
            _generations.push_back(0);
        } else {
            slot = _free.back();
            _free.pop_back();
        }
        return makeSessionId(slot, ++_generations[slot]);
    }

    WaitingRoom _room;
    std::size_t _size;
    std::vector<SessionId> _present; // by slot: the id holding it, 0 when none
    std::vector<std::uint32_t> _generations;
    std::vector<std::uint32_t> _free;
    std::deque<Flooding> _flood; // oldest first
};

const SourceKey kCrowdAddress = addressNumbered(0xfffff);

std::vector<Player> playersOf(const Shape& shape) {
    std::vector<Player> players;
    for (std::size_t kind = 0; kind < shape.players.size(); ++kind) {
        const Players& of = shape.players[kind];
        for (int i = 0; i < of.count; ++i) {
            const auto own =
                static_cast<std::uint32_t>(0x100000 + 0x1000 * kind + static_cast<std::size_t>(i));
            Player player{kind, of.behindOneAddress ? kCrowdAddress : addressNumbered(own), {}};
            if (of.onTheFloodsSite) {
                player.source = networkNumbered(own);
                player.site = kRoomSite;
            }
            player.roundTripUs = of.roundTripMs * kUsPerMs;
            players.push_back(player);
        }
    }
    return players;
}

// The flood runs until the room is full, then the players arrive: those behind one address together,
// the others one every 75 ms; played on the clock until every player's last attempt has ended.
// For each kind of player, how many got in and how many at the first attempt.
std::vector<std::pair<int, int>> playOut(const Shape& shape) {
    SteppedDoor door(shape.room);
    std::vector<Player> players = playersOf(shape);
    // Events of the players: an attempt begins, HELLO is sent, or SIGN_IN is (seated, or found pushed out).
    enum class Stage { Connect, Hello, SignIn };
    struct Event {
        std::int64_t atUs;
        std::size_t player;
        Stage stage;
        bool operator>(const Event& other) const { return atUs > other.atUs; }
    };
    std::priority_queue<Event, std::vector<Event>, std::greater<>> events;
    const std::int64_t arrivalUs =
        static_cast<std::int64_t>(static_cast<double>(shape.room) / shape.flood.perSecond * kUsPerSecond) +
        kUsPerSecond;
    std::vector<std::int64_t> order(shape.players.size(), 0);
    for (std::size_t i = 0; i < players.size(); ++i) {
        const std::size_t kind = players[i].kind;
        const std::int64_t spacingUs = shape.players[kind].behindOneAddress ? 0 : 75 * kUsPerMs;
        events.push({arrivalUs + order[kind]++ * spacingUs, i, Stage::Connect});
    }
    const auto tryAgain = [&](const Event& event) {
        if (const int attempts = players[event.player].attempts; attempts < kAttempts) {
            events.push({event.atUs + kBackOffUs[attempts - 1], event.player, Stage::Connect});
        }
    };
    const auto floodGapUs = static_cast<std::int64_t>(kUsPerSecond / shape.flood.perSecond);
    std::uint32_t floodSource = 0;
    std::int64_t endUs = arrivalUs;
    for (std::size_t kind = 0; kind < shape.players.size(); ++kind) {
        const Players& of = shape.players[kind];
        const std::int64_t lastArrivalUs = of.behindOneAddress ? 0 : of.count * 75 * kUsPerMs;
        const std::int64_t attemptsUs =
            kAttempts * 2 * of.roundTripMs * kUsPerMs + kBackOffUs[0] + kBackOffUs[1];
        endUs = std::max(endUs, arrivalUs + lastArrivalUs + attemptsUs + kUsPerSecond / 2);
    }
    for (std::int64_t nowUs = 0; nowUs < endUs; nowUs += floodGapUs) {
        while (!events.empty() && events.top().atUs <= nowUs) {
            const Event event = events.top();
            events.pop();
            Player& player = players[event.player];
            if (event.stage == Stage::Connect) {
                ++player.attempts;
                player.place = door.arrive(player.source, player.site, event.atUs);
                events.push({event.atUs + player.roundTripUs, event.player, Stage::Hello});
            } else if (!door.present(player.place)) {
                tryAgain(event);
            } else if (event.stage == Stage::Hello) {
                door.greet(player.place, event.atUs);
                events.push({event.atUs + player.roundTripUs, event.player, Stage::SignIn});
            } else {
                player.in = true;
                door.leave(player.place);
            }
        }
        const Flood& flood = shape.flood;
        const SourceKey from = flood.ofOneSite      ? networkNumbered(floodSource)
                               : flood.sources == 0 ? kCrowdAddress
                                                    : addressNumbered(floodSource);
        floodSource = flood.sources == 0 ? 0 : (floodSource + 1) % flood.sources;
        const std::int64_t everyUs = flood.takenEveryMs * kUsPerMs;
        const std::int64_t takenUs = everyUs > 0 ? nowUs - nowUs % everyUs + everyUs : nowUs;
        door.arriveFlooding(from, flood.ofOneSite ? kRoomSite : SourceKey{}, flood.saysHello, takenUs);
    }
    std::vector<std::pair<int, int>> outcome(shape.players.size());
    for (const Player& player : players) {
        outcome[player.kind].first += player.in;
        outcome[player.kind].second += player.in && player.attempts == 1;
    }
    return outcome;
}

void expectPlayersIn(std::span<const Shape> shapes) {
    for (const Shape& shape : shapes) {
        const std::vector<std::pair<int, int>> outcome = playOut(shape);
        for (std::size_t kind = 0; kind < shape.players.size(); ++kind) {
            const Players& of = shape.players[kind];
            EXPECT_GE(outcome[kind].first, of.mustGetIn) << shape.name << ": " << of.who << " in";
            EXPECT_GE(outcome[kind].second, of.mustAtFirst)
                << shape.name << ": " << of.who << " at the first attempt";
        }
    }
}

constexpr Players kCrowd{"a crowd of 60 behind one address, 150 ms away", 60, 150, true, 60, 60};

// A flood spread over more sources than the room holds, turning it over in 3.3 s down to 0.4 s: sixty
// players behind one address, arriving together, get in at the first attempt, and the players on
// addresses of their own beside them. Crowds larger than the seats an address may hold (64 on
// loopback) get in that many at a time.
TEST(WaitingRoom, ACrowdBehindOneAddressGetsInUnderAFloodSpreadOverManySources) {
    const Shape shapes[] = {
        {"65,536 sources, 5,000 a second", 16384, {5000, 65536}, {kSolo50, kSolo150, kCrowd}},
        {"65,536 sources, 16,500 a second", 16384, {16500, 65536}, {kSolo50, kSolo150, kCrowd}},
        {"a room of 4,096, 65,536 sources, 6,000 a second", 4096, {6000, 65536}, {kSolo50, kSolo150, kCrowd}},
        {"a room of 4,096, 65,536 sources, 10,000 a second",
         4096,
         {10000, 65536},
         {kSolo50, kSolo150, kCrowd}},
        {"a crowd of 300, a room of 4,096, 6,000 a second",
         4096,
         {6000, 65536},
         {kSolo50, kSolo150, {"a crowd of 300", 300, 150, true, 192, 64}}},
    };
    expectPlayersIn(shapes);
}

// Floods that come from few sources, or from the crowd's own address, turning the room over in 0.1 to
// 2.6 s: the flood's own places go first, and every player gets in at the first attempt.
TEST(WaitingRoom, PlayersGetInUnderFloodsFromFewSources) {
    const Shape shapes[] = {
        {"the crowd's own address, 100 a second", 256, {100, 0}, {kSolo50, kSolo150, kCrowd}},
        {"the crowd's own address, the room turned over in 0.2 s",
         4096,
         {20000, 0},
         {kSolo50, kSolo150, kCrowd}},
        {"one source, the room turned over in 0.4 s", 4096, {10000, 1}, {kSolo50, kSolo150, kCrowd}},
        {"2,000 sources, the room turned over in 0.1 s", 4096, {40000, 2000}, {kSolo50, kSolo150}},
    };
    expectPlayersIn(shapes);
}

// A flood from sources of two places each whose connections are taken 100 ms' worth at a time, all of
// them young once taken: the flood's sources give their places still, not the players'.
TEST(WaitingRoom, AFloodTakenAllAtOnceThinsItsOwnSources) {
    constexpr Players kSlow600{"players 600 ms away", 20, 600, false, 20, 20};
    const Shape shapes[] = {
        {"2,000 sources, 40,000 a second",
         4096,
         {40000, 2000, false, false, 100},
         {kSolo50, kSolo150, kSlow600}},
    };
    expectPlayersIn(shapes);
}

// Players who spend 1.2 and 1.8 s signing in (round trips of 600 and 900 ms) beside floods from 256
// sources of 16 places each that turn the room over faster than that, and from 65,536 sources: the
// flood's sources give their places, not the players.
TEST(WaitingRoom, SlowPlayersGetInBesideFloodsThatTurnTheRoomOverFaster) {
    constexpr Players kSlow600{"players 600 ms away", 20, 600, false, 20, 20};
    constexpr Players kSlow900{"players 900 ms away", 20, 900, false, 20, 20};
    const Shape shapes[] = {
        {"256 sources, 3,700 a second", 4096, {3700, 256}, {kSolo50, kSolo150, kSlow600}},
        {"256 sources, 3,000 a second", 4096, {3000, 256}, {kSolo50, kSolo150, kSlow900}},
        {"65,536 sources, 3,000 a second", 4096, {3000, 65536}, {kSolo50, kSolo150, kSlow600, kSlow900}},
    };
    expectPlayersIn(shapes);
}

// Floods whose connections say HELLO the moment they connect: they turn over their own greeted
// places, not the silent players just connected beside them, nor the players who have said HELLO.
// A flood that goes on to sign in badly is this one to the room: a failed SIGN_IN leaves its place as
// it was.
TEST(WaitingRoom, AFloodThatSaysHelloWinsNothingBySayingIt) {
    constexpr Players kSlow600{"players 600 ms away", 20, 600, false, 20, 20};
    const Shape shapes[] = {
        {"65,536 sources, 5,000 a second", 4096, {5000, 65536, true}, {kSolo50, kSolo150, kCrowd}},
        {"2,000 sources, 20,000 a second", 4096, {20000, 2000, true}, {kSolo50, kSolo150, kSlow600}},
        {"the crowd's own address, 20,000 a second", 4096, {20000, 0, true}, {kSolo50, kSolo150, kCrowd}},
    };
    expectPlayersIn(shapes);
}

// A flood from the /64s of one IPv6 site holds the site's share of the room: players on other /64s
// of that site get in at the first attempt, as do those elsewhere.
TEST(WaitingRoom, PlayersOnOtherNetworksOfAFloodedSiteGetIn) {
    const Players siteNeighbours[] = {
        {"on other /64s of the site, 150 ms away", 10, 150, false, 10, 10, true},
        {"on other /64s of the site, 50 ms away", 10, 50, false, 10, 10, true}};
    const Shape shapes[] = {
        {"4,096 /64s, 5,000 a second",
         16384,
         {5000, 4096, false, true},
         {kSolo50, kSolo150, siteNeighbours[0], siteNeighbours[1]}},
        {"64 /64s, 5,000 a second",
         16384,
         {5000, 64, false, true},
         {kSolo50, kSolo150, siteNeighbours[0], siteNeighbours[1]}},
    };
    expectPlayersIn(shapes);
}

} // namespace
} // namespace kovra::svc

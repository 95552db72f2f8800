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

struct Step {
    std::int64_t atMs;
    SourceKey source;
    SourceKey site;
    SessionId leaving; // 0: none
    const char* why;
};

// Each step's newcomer enters with the next id, in the place the room names.
void expectSteps(WaitingRoom& room, std::size_t size, std::span<const Step> steps) {
    SessionId id = 0;
    for (const Step& step : steps) {
        const std::optional<SessionId> leaving = room.leaverFor(step.source, step.site, size, step.atMs);
        EXPECT_EQ(leaving.value_or(0), step.leaving) << "newcomer " << id + 1 << ": " << step.why;
        if (leaving) {
            room.leave(*leaving);
        }
        room.enter(++id, step.source, step.site, step.atMs);
    }
}

// A room turning over faster than a player signs in: once it is full, a newcomer takes the place of
// the longest-waiting connection of the source holding the most (its own, when it would hold the
// most), the first to hold that many among ties. A site over its share gives its longest-waiting
// place at any time. Every connection gone, nothing is kept.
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
        {0, networkNumbered(9), kRoomSite, 4, "the site's fourth: its longest-waiting gives"},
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

// Two players behind one address have said HELLO beside two silent connections of two sources that
// have waited longer than a player takes to sign in: a newcomer from a fresh source takes the
// longest-waiting place, not a player's, though the players' address holds the most.
TEST(WaitingRoom, APlaceThatWaitedLongEnoughGoesBeforeACrowdBehindOneAddress) {
    const SourceKey players = addressNumbered(10);
    const std::int64_t later = WaitingRoom::kLongEnoughMs + 100;
    const Step steps[] = {
        {0, addressNumbered(1), {}, 0, "silent"},
        {0, addressNumbered(2), {}, 0, "silent"},
        {100, players, {}, 0, "a player"},
        {100, players, {}, 0, "its neighbour"},
        {later, addressNumbered(3), {}, 1, "the longest-waiting place"},
        {later, players, {}, 2, "a third player: the next longest-waiting"},
        {later, addressNumbered(4), {}, 3, "the players' address holds the most but no more than its share"},
        {later + 50, addressNumbered(5), {}, 4, "the other player's place waited long enough too"},
        {later + 60,
         addressNumbered(6),
         {},
         5,
         "the rest are young: the first of those holding the most gives"},
    };
    WaitingRoom room(1024, 4);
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
    const std::int64_t later = 10 * WaitingRoom::kLongEnoughMs;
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

// ---- Floods and crowds on a stepped clock ----

constexpr std::int64_t kUsPerMs = 1000;
constexpr std::int64_t kUsPerSecond = 1000 * kUsPerMs;
// Connections that never sign in are closed this long after connecting.
constexpr std::int64_t kSignInDeadlineUs = 5 * kUsPerSecond;
// The game client's attempts: the first, then after 1 s and 2 s.
constexpr std::int64_t kBackOffUs[] = {1 * kUsPerSecond, 2 * kUsPerSecond};
constexpr int kAttempts = 3;

struct Shape {
    const char* name;
    std::size_t room;
    double floodPerSecond;
    std::uint32_t floodSources; // 0: the flood comes from the crowd's own address
    int crowd;                  // players behind one address, arriving together
    int soloPlayers;            // players on addresses of their own, one every 75 ms
};

struct Outcome {
    int crowdIn = 0;
    int soloIn = 0;
    int soloAtFirst = 0;
};

// One player: connects, and holds its place for two round trips (HELLO, then SIGN_IN) before it is
// seated and leaves the room; pushed out before that, it tries again after the client's back-off.
struct Player {
    SourceKey source;
    std::int64_t roundTripUs = 0;
    int attempts = 0;
    SessionId place = 0;
    bool in = false;
};

// The service's door as the room sees it: arrivals at their times, a sign-in deadline for the flood,
// and players who sign in at their round trip's pace. Ids are a slot and a generation, as the service's.
class SteppedDoor {
public:
    explicit SteppedDoor(std::size_t room, std::size_t perSource) : _room(1024, perSource), _size(room) {}

    SessionId arrive(const SourceKey& source, std::int64_t nowUs) {
        expireFlood(nowUs);
        if (const std::optional<SessionId> leaving = _room.leaverFor(source, {}, _size, nowUs / kUsPerMs)) {
            leave(*leaving);
        }
        const SessionId id = nextId();
        _room.enter(id, source, {}, nowUs / kUsPerMs);
        _present[slotOf(id)] = id;
        return id;
    }
    void arriveSilent(const SourceKey& source, std::int64_t nowUs) {
        _silent.push_back({arrive(source, nowUs), nowUs});
    }
    bool present(SessionId id) const { return _present[slotOf(id)] == id; }
    void leave(SessionId id) {
        _room.leave(id);
        _present[slotOf(id)] = 0;
        _free.push_back(slotOf(id));
    }

private:
    struct Silent {
        SessionId id;
        std::int64_t sinceUs;
    };

    void expireFlood(std::int64_t nowUs) {
        while (!_silent.empty() && nowUs - _silent.front().sinceUs >= kSignInDeadlineUs) {
            if (present(_silent.front().id)) {
                leave(_silent.front().id);
            }
            _silent.pop_front();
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
    std::deque<Silent> _silent; // the flood's connections, oldest first
};

// The flood runs until the room is full, then the crowd arrives together (150 ms round trips) and the
// solo players one after another (50 and 150 ms in turn); played for 10 s of the clock from then,
// past every player's last attempt.
Outcome playOut(const Shape& shape) {
    constexpr std::size_t kPerSource = 64; // the seats an address may hold on loopback
    const SourceKey crowdAddress = addressNumbered(0xfffff);
    SteppedDoor door(shape.room, kPerSource);
    std::vector<Player> players;
    for (int i = 0; i < shape.crowd; ++i) {
        players.push_back({crowdAddress, 150 * kUsPerMs});
    }
    for (int i = 0; i < shape.soloPlayers; ++i) {
        players.push_back(
            {addressNumbered(0x100000 + static_cast<std::uint32_t>(i)), (i % 2 ? 150 : 50) * kUsPerMs});
    }
    // Events of the players: an attempt begins, or the one begun ends (seated, or found pushed out).
    struct Event {
        std::int64_t atUs;
        std::size_t player;
        bool begins;
        bool operator>(const Event& other) const { return atUs > other.atUs; }
    };
    std::priority_queue<Event, std::vector<Event>, std::greater<>> events;
    const std::int64_t arrivalUs =
        static_cast<std::int64_t>(static_cast<double>(shape.room) / shape.floodPerSecond * kUsPerSecond) +
        kUsPerSecond;
    for (std::size_t i = 0; i < players.size(); ++i) {
        const bool solo = i >= static_cast<std::size_t>(shape.crowd);
        const auto order = static_cast<std::int64_t>(i - (solo ? shape.crowd : 0));
        events.push({arrivalUs + (solo ? order * 75 * kUsPerMs : 0), i, true});
    }
    const auto floodGapUs = static_cast<std::int64_t>(kUsPerSecond / shape.floodPerSecond);
    std::uint32_t floodSource = 0;
    const std::int64_t endUs = arrivalUs + 10 * kUsPerSecond;
    for (std::int64_t nowUs = 0; nowUs < endUs; nowUs += floodGapUs) {
        while (!events.empty() && events.top().atUs <= nowUs) {
            const Event event = events.top();
            events.pop();
            Player& player = players[event.player];
            if (event.begins) {
                ++player.attempts;
                player.place = door.arrive(player.source, event.atUs);
                events.push({event.atUs + 2 * player.roundTripUs, event.player, false});
            } else if (door.present(player.place)) {
                player.in = true;
                door.leave(player.place);
            } else if (player.attempts < kAttempts) {
                events.push({event.atUs + kBackOffUs[player.attempts - 1], event.player, true});
            }
        }
        const SourceKey from = shape.floodSources == 0 ? crowdAddress : addressNumbered(floodSource);
        floodSource = shape.floodSources == 0 ? 0 : (floodSource + 1) % shape.floodSources;
        door.arriveSilent(from, nowUs);
    }
    Outcome outcome;
    for (std::size_t i = 0; i < players.size(); ++i) {
        const bool solo = i >= static_cast<std::size_t>(shape.crowd);
        (solo ? outcome.soloIn : outcome.crowdIn) += players[i].in;
        outcome.soloAtFirst += solo && players[i].in && players[i].attempts == 1;
    }
    return outcome;
}

// A flood spread over more sources than the room holds, at 5,000 and 10,000 connects a second, turns
// the room over in seconds: sixty players behind one address, arriving together, all get in within the
// game client's three attempts, and the players on addresses of their own beside them at the first.
TEST(WaitingRoom, ACrowdBehindOneAddressGetsInUnderAFloodSpreadOverManySources) {
    const Shape shapes[] = {
        {"65,536 sources, 5,000 a second", 16384, 5000, 65536, 60, 20},
        {"65,536 sources, 10,000 a second", 16384, 10000, 65536, 60, 20},
    };
    for (const Shape& shape : shapes) {
        const Outcome outcome = playOut(shape);
        EXPECT_EQ(outcome.crowdIn, shape.crowd) << shape.name;
        EXPECT_EQ(outcome.soloAtFirst, shape.soloPlayers) << shape.name;
    }
}

// Floods that turn the room over faster than a player signs in, or come from the crowd's own address:
// the flood's own places go first, and the players on addresses of their own get in at the first
// attempt; the crowd behind a slow flood from its own address too.
TEST(WaitingRoom, PlayersOnAddressesOfTheirOwnGetInUnderFastFloods) {
    const Shape shapes[] = {
        {"the crowd's own address, 100 a second", 256, 100, 0, 60, 20},
        {"the crowd's own address, the room turned over in 0.2 s", 4096, 20000, 0, 60, 20},
        {"2,000 sources, the room turned over in 0.1 s", 4096, 40000, 2000, 0, 20},
    };
    for (const Shape& shape : shapes) {
        const Outcome outcome = playOut(shape);
        EXPECT_EQ(outcome.soloAtFirst, shape.soloPlayers) << shape.name;
    }
    EXPECT_EQ(playOut(shapes[0]).crowdIn, shapes[0].crowd) << "the room outlasts their sign-ins";
}

} // namespace
} // namespace kovra::svc

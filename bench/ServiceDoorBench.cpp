// The service's door in-process: a place given up by the room's largest source, a newcomer to a full
// room of many sources beside a crowd, and the busiest source's seats looked up with the remembered
// table empty and full.
#include "svc/server/AddressLimits.h"
#include "svc/server/WaitingRoom.h"

#include <benchmark/benchmark.h>

namespace {

using kovra::svc::AddressLimits;
using kovra::svc::SessionId;
using kovra::svc::SourceKey;
using kovra::svc::WaitingRoom;

SourceKey ipv4Numbered(std::uint32_t number) {
    return {(10u << 24) | number, SourceKey::kIPv4};
}

// A source holding range(0) places beside 100 holding one each: each iteration the largest gives up
// its longest-waiting place and takes one more, as a one-source flood does for every newcomer.
void BM_RoomPlaceOfTheLargestSource(benchmark::State& state) {
    const auto held = static_cast<SessionId>(state.range(0));
    WaitingRoom room(1024, 64);
    const SourceKey largest = ipv4Numbered(0);
    SessionId next = 1;
    for (std::uint32_t i = 1; i <= 100; ++i) {
        room.enter(next++, ipv4Numbered(i), {}, 0);
    }
    SessionId oldest = next;
    for (SessionId i = 0; i < held; ++i) {
        room.enter(next++, largest, {}, 0);
    }
    for (auto _ : state) {
        room.leave(oldest++);
        room.enter(next++, largest, {}, 0);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RoomPlaceOfTheLargestSource)->Arg(1000)->Arg(10000)->Arg(50000);

// A room of range(0) places, one for each source but for a crowd of 60 that has just arrived behind one
// address, a fifth of the places greeted: each iteration a newcomer from a source new to the room finds
// it full, the place the room names is given up, and the newcomer takes one and says HELLO, as a flood
// from many sources does. The clock moves on a microsecond each, so that the crowd stays young.
void BM_RoomNewcomerBesideACrowd(benchmark::State& state) {
    const auto room = static_cast<std::size_t>(state.range(0));
    WaitingRoom waiting(1024, 64);
    SessionId next = 1;
    std::uint32_t generation = 1;
    std::uint32_t source = 1;
    for (; next <= room - 60; ++next) {
        waiting.enter(next, ipv4Numbered(source++), {}, 0);
        if (next % 5 == 0) {
            waiting.greet(next, 0);
        }
    }
    for (; next <= room; ++next) {
        waiting.enter(next, ipv4Numbered(0), {}, 1000);
    }
    std::int64_t nowUs = 1000000;
    for (auto _ : state) {
        const SourceKey newcomer = ipv4Numbered(source++);
        const SessionId leaving = *waiting.leaverFor(newcomer, {}, room, nowUs / 1000);
        waiting.giveUp(leaving, nowUs / 1000);
        // The newcomer takes the slot given up, as the service's sessions do.
        const SessionId id = kovra::svc::makeSessionId(kovra::svc::slotOf(leaving), ++generation);
        waiting.enter(id, newcomer, {}, nowUs / 1000);
        waiting.greet(id, nowUs / 1000);
        ++nowUs;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RoomNewcomerBesideACrowd)->Arg(1000)->Arg(100000)->Arg(1000000);

// 256 sources seated, one seat each, and range(0) sources remembered for a failed sign-in each.
void BM_MostSeatsBesideRememberedSources(benchmark::State& state) {
    AddressLimits limits(kovra::svc::RateLimits{});
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(state.range(0)); ++i) {
        const SourceKey source = ipv4Numbered(100000 + i);
        AddressLimits::SourceState* const hold = limits.connected(source, {});
        limits.signInFailed(source, nullptr, 0);
        limits.disconnected(hold, false, 0);
    }
    for (std::uint32_t i = 0; i < 256; ++i) {
        limits.connected(ipv4Numbered(i), {});
        limits.seated(ipv4Numbered(i));
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(limits.mostSeats());
    }
}
BENCHMARK(BM_MostSeatsBesideRememberedSources)->Arg(0)->Arg(AddressLimits::kMostRemembered);

} // namespace

// Scheduler cost per frame and per target: per-frame updates at priority 0, and repeating timers,
// against a hand-written loop that calls the same updates directly.
#include "engine/core/Scheduler.h"

#include "bench/BenchReport.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr float kStep = 1.0f / 60.0f;

// Never released: the vector that holds the targets destroys them.
struct Target : kovra::Ref {
    void update(float dt) { sum += dt; }
    void tick(float elapsed) { sum += elapsed; }

    float sum = 0.0f;
};

// Targets per second, and its inverse shown as the time per target.
// Times one update per iteration after add has scheduled every target; the untimed first update
// primes the timers.
template <class Add> void runFrames(benchmark::State& state, Add add) {
    std::vector<Target> targets(static_cast<size_t>(state.range(0)));
    kovra::Scheduler scheduler;
    for (Target& target : targets) {
        add(scheduler, &target);
    }
    scheduler.update(kStep);
    for (auto _ : state) {
        scheduler.update(kStep);
    }
    benchmark::DoNotOptimize(targets.back().sum);
    kovra::bench::reportPerItem(state, "per_target");
}

// N per-frame entries in the zero list.
void BM_SchedulerPerFrameUpdates(benchmark::State& state) {
    runFrames(state, [](kovra::Scheduler& scheduler, Target* target) {
        scheduler.scheduleUpdate(target, 0, false);
    });
}

// N targets with one timer each, firing every frame.
void BM_SchedulerTimers(benchmark::State& state) {
    runFrames(state, [](kovra::Scheduler& scheduler, Target* target) {
        scheduler.schedule(schedule_selector(Target::tick), target, 0.0f, kovra::kRepeatForever, 0.0f, false);
    });
}

// The same updates called directly, without a scheduler.
void BM_HandWrittenUpdateLoop(benchmark::State& state) {
    std::vector<Target> targets(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        for (Target& target : targets) {
            target.update(kStep);
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(targets.back().sum);
    kovra::bench::reportPerItem(state, "per_target");
}

} // namespace

BENCHMARK(BM_SchedulerPerFrameUpdates)->Arg(1000)->Arg(10000);
BENCHMARK(BM_SchedulerTimers)->Arg(1000)->Arg(10000);
BENCHMARK(BM_HandWrittenUpdateLoop)->Arg(1000)->Arg(10000);

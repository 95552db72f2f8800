// Reporting shared by the benchmarks: the time per item of a run that handles range(0) items.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

namespace kovra::bench {

// Adds items/s and a counter named `label` holding the time spent per item.
inline void reportPerItem(benchmark::State& state, const std::string& label) {
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters[label] =
        benchmark::Counter(static_cast<double>(state.range(0)),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace kovra::bench

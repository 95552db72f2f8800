// Vector of retained objects: pushBack and erase cost per element, against a hand-written retaining loop.
#include "engine/core/Vector.h"

#include "bench/BenchReport.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

struct Item : kovra::Ref {};

// Objects made once per run, outside the timed loop; released at the end.
class Items {
public:
    explicit Items(int64_t count) {
        _items.reserve(static_cast<size_t>(count));
        for (int64_t i = 0; i < count; ++i) {
            _items.push_back(new Item);
        }
    }
    ~Items() {
        for (Item* item : _items) {
            item->release();
        }
    }
    const std::vector<Item*>& all() const { return _items; }

private:
    std::vector<Item*> _items;
};

// Elements per second, and its inverse shown as the time per element.
void fill(kovra::Vector<Item*>& vector, const Items& items) {
    for (Item* item : items.all()) {
        vector.pushBack(item);
    }
}

// pushBack of every object, then clear: one retain and one release per element.
void BM_VectorPushBackClear(benchmark::State& state) {
    const Items items(state.range(0));
    kovra::Vector<Item*> vector(state.range(0));
    for (auto _ : state) {
        fill(vector, items);
        benchmark::DoNotOptimize(vector.back());
        vector.clear();
    }
    kovra::bench::reportPerItem(state, "per_element");
}

// pushBack of every object, then erase by index from the back until empty.
void BM_VectorPushBackEraseBack(benchmark::State& state) {
    const Items items(state.range(0));
    kovra::Vector<Item*> vector(state.range(0));
    for (auto _ : state) {
        fill(vector, items);
        while (!vector.empty()) {
            vector.erase(vector.size() - 1);
        }
    }
    kovra::bench::reportPerItem(state, "per_element");
}

// pushBack of every object, then eraseObject in insertion order: the lookup and the move of the
// rest make this quadratic, as it is for a node removing its children one by one.
void BM_VectorPushBackEraseObject(benchmark::State& state) {
    const Items items(state.range(0));
    kovra::Vector<Item*> vector(state.range(0));
    for (auto _ : state) {
        fill(vector, items);
        for (Item* item : items.all()) {
            vector.eraseObject(item);
        }
    }
    kovra::bench::reportPerItem(state, "per_element");
}

// The same work as BM_VectorPushBackClear written by hand over a std::vector.
void BM_HandWrittenPushBackClear(benchmark::State& state) {
    const Items items(state.range(0));
    std::vector<Item*> vector;
    vector.reserve(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        for (Item* item : items.all()) {
            item->retain();
            vector.push_back(item);
        }
        benchmark::DoNotOptimize(vector.back());
        for (Item* item : vector) {
            item->release();
        }
        vector.clear();
    }
    kovra::bench::reportPerItem(state, "per_element");
}

} // namespace

BENCHMARK(BM_VectorPushBackClear)->Arg(1000)->Arg(10000);
BENCHMARK(BM_VectorPushBackEraseBack)->Arg(1000)->Arg(10000);
BENCHMARK(BM_VectorPushBackEraseObject)->Arg(1000)->Arg(10000);
BENCHMARK(BM_HandWrittenPushBackClear)->Arg(1000)->Arg(10000);

// Action stepping cost per action: N nodes each running one MoveBy, advanced by the action manager
// once per frame, against a hand-written loop that moves the same nodes directly.
#include "engine/scene/ActionManager.h"

#include "bench/BenchReport.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr float kStep = 1.0f / 60.0f;
constexpr float kLongDuration = 1.0e6f; // never finishes within a run

// Nodes made by the director's rules; the pool releases them when the benchmark ends.
std::vector<kovra::Node*> makeNodes(int64_t count) {
    kovra::Director::getInstance();
    std::vector<kovra::Node*> nodes;
    nodes.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        nodes.push_back(kovra::Node::create());
    }
    return nodes;
}

void BM_ActionManagerMoveBy(benchmark::State& state) {
    kovra::AutoreleasePool pool("action bench");
    const std::vector<kovra::Node*> nodes = makeNodes(state.range(0));
    auto* manager = new kovra::ActionManager();
    for (kovra::Node* node : nodes) {
        manager->addAction(kovra::MoveBy::create(kLongDuration, kovra::Vec2(100, 50)), node, false);
    }
    manager->update(kStep); // the first step of every action only starts its clock
    for (auto _ : state) {
        manager->update(kStep);
    }
    benchmark::DoNotOptimize(nodes.back()->getPosition());
    kovra::bench::reportPerItem(state, "per_action");
    manager->release();
}

// The same moves without actions: each node's position computed from its elapsed time.
void BM_HandWrittenMoves(benchmark::State& state) {
    kovra::AutoreleasePool pool("action bench");
    const std::vector<kovra::Node*> nodes = makeNodes(state.range(0));
    const kovra::Vec2 delta(100, 50);
    float elapsed = 0.0f;
    for (auto _ : state) {
        elapsed += kStep;
        const float t = elapsed / kLongDuration;
        for (kovra::Node* node : nodes) {
            node->setPosition(kovra::Vec2(delta.x * t, delta.y * t));
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(nodes.back()->getPosition());
    kovra::bench::reportPerItem(state, "per_action");
}

} // namespace

BENCHMARK(BM_ActionManagerMoveBy)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_HandWrittenMoves)->Arg(1000)->Arg(10000)->Arg(100000);

// Per-operation cost of the matrix product and of transforming a point: the node-transform hot path.
#include "engine/math/Mat4.h"

#include <benchmark/benchmark.h>

namespace {

// Times one matrix product and one point transform per iteration under Google Benchmark, both
// against the same translated, rotated and scaled matrix from sampleTransform, so neither case
// works on an identity.
kovra::Mat4 sampleTransform() {
    kovra::Mat4 m;
    m.translate(120.0f, 80.0f, 0.0f);
    m.rotateZ(0.3f);
    m.scale(1.5f, 0.75f, 1.0f);
    return m;
}

void BM_Mat4Multiply(benchmark::State& state) {
    const kovra::Mat4 parent = sampleTransform();
    kovra::Mat4 child = sampleTransform();
    kovra::Mat4 world;
    for (auto _ : state) {
        // Marking the input as possibly changed on each iteration keeps the product from being
        // computed once and hoisted out of the loop.
        benchmark::DoNotOptimize(child);
        kovra::Mat4::multiply(parent, child, &world);
        benchmark::DoNotOptimize(world);
    }
}
BENCHMARK(BM_Mat4Multiply);

void BM_Mat4TransformPoint(benchmark::State& state) {
    const kovra::Mat4 m = sampleTransform();
    kovra::Vec3 point(10.0f, 20.0f, 0.0f);
    kovra::Vec3 result;
    for (auto _ : state) {
        benchmark::DoNotOptimize(point);
        m.transformPoint(point, &result);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_Mat4TransformPoint);

} // namespace

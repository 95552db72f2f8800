// Decoding a 1024 × 1024 RGBA PNG with alpha, as a sprite sheet is loaded: milliseconds per
// decode, premultiplying included.
#include "engine/platform/Image.h"
#include "engine/platform/ImageWriter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// Gradients in red, green and alpha with noise in blue: neither flat enough to compress away nor
// pure noise, so inflating and unfiltering cost what they cost for real art.
std::vector<unsigned char> makeSheet(int side) {
    std::vector<unsigned char> rgba(static_cast<std::size_t>(side) * side * 4);
    uint32_t noise = 1;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            unsigned char* pixel = &rgba[(static_cast<std::size_t>(y) * side + x) * 4];
            noise = noise * 1664525u + 1013904223u;
            pixel[0] = static_cast<unsigned char>(x * 255 / (side - 1));
            pixel[1] = static_cast<unsigned char>(y * 255 / (side - 1));
            pixel[2] = static_cast<unsigned char>(noise >> 24);
            pixel[3] = static_cast<unsigned char>((x + y) * 255 / (2 * (side - 1)));
        }
    }
    return kovra::encodePng(rgba.data(), side, side, 4);
}

void BM_DecodeRgbaPng(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const std::vector<unsigned char> png = makeSheet(side);
    for (auto _ : state) {
        kovra::Image image;
        if (!image.initWithImageData(png.data(), static_cast<ssize_t>(png.size()))) {
            state.SkipWithError("the sheet did not decode");
            break;
        }
        benchmark::DoNotOptimize(image.getData());
    }
    state.SetBytesProcessed(state.iterations() * side * side * 4);
}

} // namespace

BENCHMARK(BM_DecodeRgbaPng)->Arg(1024)->Unit(benchmark::kMillisecond);

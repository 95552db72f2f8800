// Loading a 1024 × 1024 RGBA sheet with alpha as a texture on the headless EGL surface: the upload
// alone, and the PNG decode followed by the upload, in milliseconds each.
#include "bench/HeadlessSurface.h"
#include "engine/core/Configuration.h"
#include "engine/platform/GPUInfoQuery.h"
#include "engine/platform/Image.h"
#include "engine/platform/ImageWriter.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/Texture2D.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

// The context is made once and the programs built before any timing, since the first upload would
// otherwise pay for compiling them.
bool haveGLContext() {
    static const std::unique_ptr<kovra::EglHeadlessSurface> surface = [] {
        auto made = kovra::bench::createHeadlessSurface(64, 64, "TextureBench");
        if (made != nullptr) {
            kovra::Configuration::getInstance()->gatherGPUInfo(kovra::queryGPUInfo());
            kovra::GLProgramCache::getInstance();
        }
        return made;
    }();
    return surface != nullptr;
}

// Diagonal and vertical gradients under xorshift noise, with an alpha ramp across the sheet.
std::vector<unsigned char> encodedSheet(int side) {
    std::vector<unsigned char> rgba(static_cast<std::size_t>(side) * side * 4);
    uint32_t state = 0x9E3779B9u;
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const int x = static_cast<int>(i / 4) % side;
        const int y = static_cast<int>(i / 4) / side;
        const int noise = static_cast<int>(state & 31u);
        rgba[i] = static_cast<unsigned char>(((x + y) * 223 / (2 * side) + noise) & 0xFF);
        rgba[i + 1] = static_cast<unsigned char>((y * 223 / side + noise) & 0xFF);
        rgba[i + 2] = static_cast<unsigned char>(state >> 24);
        rgba[i + 3] = static_cast<unsigned char>(x * 255 / (side - 1));
    }
    return kovra::encodePng(rgba.data(), side, side, 4);
}

bool upload(kovra::Image& image) {
    kovra::Texture2D texture;
    if (!texture.initWithImage(&image)) {
        return false;
    }
    KV_GL(Finish());
    return true;
}

void BM_TextureUpload(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const std::vector<unsigned char> png = encodedSheet(side);
    kovra::Image image;
    if (!haveGLContext() || !image.initWithImageData(png.data(), static_cast<ssize_t>(png.size()))) {
        state.SkipWithError("no GL context or the sheet did not decode");
        return;
    }
    for (auto _ : state) {
        if (!upload(image)) {
            state.SkipWithError("the upload failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * side * side * 4);
}

void BM_TextureFromPng(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const std::vector<unsigned char> png = encodedSheet(side);
    if (!haveGLContext()) {
        state.SkipWithError("no GL context");
        return;
    }
    for (auto _ : state) {
        kovra::Image image;
        if (!image.initWithImageData(png.data(), static_cast<ssize_t>(png.size())) || !upload(image)) {
            state.SkipWithError("the sheet did not decode or upload");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * side * side * 4);
}

} // namespace

BENCHMARK(BM_TextureUpload)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextureFromPng)->Arg(1024)->Unit(benchmark::kMillisecond);

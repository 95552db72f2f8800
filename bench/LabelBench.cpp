// Setting the text of bitmap-font labels: every frame each of range(0) labels gets a new 64-character
// text and is laid out (letters placed, wrapped at range(1) points when not 0, quads written), in
// microseconds per label.
#include "bench/HeadlessSurface.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/Configuration.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/GPUInfoQuery.h"
#include "engine/platform/ImageWriter.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"

#include "bench/BenchReport.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kFontName = "bench.fnt";

// Two texts of 64 characters, so that every set is a change.
const std::string kTexts[] = {
    "Score 12345 - wins: 7 / losses: 3 - PAGE 1/2 - In progress now!!",
    "POSITION: NA - 100C - coins 98765 pts. - Round 12 of 40 - GO GO!",
};

// Cells of 10 × 20 pixels for printable ASCII on a white page, written to a temporary asset root.
std::string writeFont() {
    std::string folder = (std::filesystem::temp_directory_path() / "kovra-labelbench-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        return {};
    }
    std::string text = "common lineHeight=20 base=16 scaleW=256 scaleH=128 pages=1\n"
                       "page id=0 file=\"bench.png\"\n";
    for (int code = 32; code <= 126; ++code) {
        const int cell = code - 32;
        text += "char id=" + std::to_string(code) + " x=" + std::to_string(cell % 25 * 10) +
                " y=" + std::to_string(cell / 25 * 20) +
                " width=10 height=20 xoffset=0 yoffset=0 xadvance=10\n";
    }
    std::ofstream(folder + "/" + kFontName) << text;
    const std::vector<unsigned char> white(256 * 128 * 4, 0xFF);
    const std::vector<unsigned char> png = kovra::encodePng(white.data(), 256, 128, 4);
    std::ofstream(folder + "/bench.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return folder;
}

// The GL context, the director and the font's asset root, made once before any timing.
bool haveLabelSetUp() {
    static const std::unique_ptr<kovra::EglHeadlessSurface> surface = [] {
        auto made = kovra::bench::createHeadlessSurface(64, 64, "LabelBench");
        const std::string root = writeFont();
        if (made == nullptr || root.empty()) {
            return std::unique_ptr<kovra::EglHeadlessSurface>();
        }
        ::setenv("KOVRA_ASSETS", root.c_str(), 1);
        kovra::FileUtils::destroyInstance();
        kovra::Configuration::getInstance()->gatherGPUInfo(kovra::queryGPUInfo());
        kovra::GLProgramCache::getInstance();
        kovra::Director::getInstance();
        return made;
    }();
    return surface != nullptr;
}

void BM_LabelSetString(benchmark::State& state) {
    if (!haveLabelSetUp()) {
        state.SkipWithError("no GL context or font");
        return;
    }
    const auto count = static_cast<size_t>(state.range(0));
    const auto maxLineWidth = static_cast<int>(state.range(1));
    std::vector<kovra::Label*> labels;
    for (size_t i = 0; i < count; ++i) {
        kovra::Label* label =
            kovra::Label::createWithBMFont(kFontName, "", kovra::TextHAlignment::CENTER, maxLineWidth);
        if (label == nullptr) {
            state.SkipWithError("the font did not load");
            break;
        }
        label->retain();
        labels.push_back(label);
    }
    kovra::PoolManager::getInstance()->getCurrentPool()->clear();
    size_t frame = 0;
    for (auto _ : state) {
        const std::string& text = kTexts[frame++ % 2];
        for (kovra::Label* label : labels) {
            label->setString(text);
            benchmark::DoNotOptimize(label->getContentSize());
        }
    }
    for (kovra::Label* label : labels) {
        label->release();
    }
    kovra::bench::reportPerItem(state, "per label");
}

} // namespace

BENCHMARK(BM_LabelSetString)->Args({500, 0})->Args({500, 160})->Unit(benchmark::kMicrosecond);

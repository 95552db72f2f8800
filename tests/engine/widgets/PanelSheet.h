// A small sprite sheet made in memory for nine-slice tests: a 30 × 30 panel of nine 10 × 10 cells
// of distinct colours, stored once upright, once rotated a quarter turn clockwise, and once as a
// frame trimmed from 40 × 40.
#pragma once

#include "engine/core/Value.h"
#include "engine/math/Color.h"
#include "engine/platform/Image.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/SpriteFrameCache.h"

#include <array>
#include <cstddef>
#include <vector>

namespace kovra::test {

constexpr int kPanelSide = 30;
constexpr int kPanelCell = 10;

// The colour of the panel's cell by row (0 at the top) and column (0 at the left).
inline Color4B panelCell(int row, int column) {
    static const std::array<Color4B, 9> colours = {
        Color4B(255, 0, 0, 255),   Color4B(0, 255, 0, 255),   Color4B(0, 0, 255, 255),
        Color4B(255, 255, 0, 255), Color4B(0, 255, 255, 255), Color4B(255, 0, 255, 255),
        Color4B(128, 0, 0, 255),   Color4B(0, 128, 0, 255),   Color4B(0, 0, 128, 255),
    };
    return colours[static_cast<std::size_t>(row * 3 + column)];
}

// Adds the frames "panel", "panel-rotated" and "panel-trimmed" to the shared cache (names already
// there are kept).
inline void addPanelSheet() {
    constexpr int width = 64;
    constexpr int height = 32;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4, 0);
    const auto put = [&pixels](int x, int y, Color4B colour) {
        unsigned char* pixel = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
        pixel[0] = colour.r;
        pixel[1] = colour.g;
        pixel[2] = colour.b;
        pixel[3] = colour.a;
    };
    for (int y = 0; y < kPanelSide; ++y) {
        for (int x = 0; x < kPanelSide; ++x) {
            const Color4B colour = panelCell(y / kPanelCell, x / kPanelCell);
            put(x, y, colour);
            // Turned clockwise: the image's top row becomes the stored area's right column.
            put(32 + (kPanelSide - 1 - y), x, colour);
        }
    }
    auto* image = new Image();
    auto* texture = new Texture2D();
    image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), width, height, 8, true);
    texture->initWithImage(image, PixelFormat::RGBA8888);
    image->release();

    const auto frame = [](const char* rect, bool rotated, const char* sourceSize) {
        ValueMap entry;
        entry["frame"] = Value(rect);
        entry["offset"] = Value("{0,0}");
        entry["rotated"] = Value(rotated);
        entry["sourceSize"] = Value(sourceSize);
        return Value(entry);
    };
    ValueMap frames;
    frames["panel"] = frame("{{0,0},{30,30}}", false, "{30,30}");
    frames["panel-rotated"] = frame("{{32,0},{30,30}}", true, "{30,30}");
    frames["panel-trimmed"] = frame("{{0,0},{30,30}}", false, "{40,40}");
    ValueMap metadata;
    metadata["format"] = Value(2);
    ValueMap sheet;
    sheet["frames"] = Value(frames);
    sheet["metadata"] = Value(metadata);
    SpriteFrameCache::getInstance()->addSpriteFramesWithDictionary(sheet, texture);
    texture->release();
}

} // namespace kovra::test

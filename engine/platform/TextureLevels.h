// What the texture-container readers share: which formats the GPU takes, and mip levels kept as the
// file stores them or decoded in software.
#pragma once

#include "engine/platform/Image.h"

#include <cstddef>
#include <vector>

namespace kovra {

// Whether the GPU, as the configuration reports it, takes the compressed format; uncompressed
// formats are always taken here.
bool gpuTakesFormat(PixelFormat format);

// The format an image of `format` ends up in: the format itself when the GPU takes it, else what the
// software decoders give: RGB888 for ETC, RGBA8888 for the other compressed formats.
PixelFormat getDevicePixelFormat(PixelFormat format);

// Whether the sides are within 1 to the largest image side; refuses `out` when not.
bool checkSides(uint32_t width, uint32_t height, DecodedImage& out);

// One mip level as a container stores it.
struct StoredLevel {
    int width;
    int height;
    const unsigned char* bytes;
    std::size_t size; // exactly the level's blocks
};

// Walks the levels of `format` that start at `bytes`: width × height first, each next one halved
// (not below 1), ending after the 1 × 1 level or after `count` levels, whichever comes first; a
// count of 0 walks until the bytes are used up. Each level's size comes from the format's blocks.
// False, with `out` refused, for sides outside 1 to the largest image side, or when a level passes
// the end of the bytes or there is none.
bool walkLevels(PixelFormat format, uint32_t width, uint32_t height, const unsigned char* bytes,
                std::size_t size, int count, std::vector<StoredLevel>& levels, DecodedImage& out);

// Fills `out` with the levels in the format the GPU gets (getDevicePixelFormat): one copy of the
// stored bytes when it takes `stored`, else the levels decoded in software; one buffer, a slot each.
bool takeLevels(const std::vector<StoredLevel>& levels, PixelFormat stored, DecodedImage& out);

// Fills `out` with the compressed levels decoded in software into `decoded` (RGBA8888, or RGB888 for
// ETC), zero-filled first, since S3TC and ATC leave the pixels short of a whole block alone.
bool decodeLevels(const std::vector<StoredLevel>& levels, PixelFormat stored, PixelFormat decoded,
                  DecodedImage& out);

} // namespace kovra

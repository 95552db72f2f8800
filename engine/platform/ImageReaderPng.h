// PNG decoding through libpng, from memory.
#pragma once

#include "engine/platform/Image.h"

#include <cstddef>

namespace kovra {

// Decodes a PNG file. Grey stays one byte a pixel (I8) and grey with alpha two (AI88); palettes and
// transparency chunks become RGB or RGBA, 16-bit samples are cut to 8 bits and smaller ones widened.
// RGBA comes out premultiplied, every other layout straight. False, with `out` left empty, for
// anything libpng rejects, for sides above the largest image side and for data that ends early.
bool readPng(const unsigned char* bytes, std::size_t size, DecodedImage& out);

} // namespace kovra

// TIFF decoding through libtiff, from memory.
#pragma once

#include "engine/platform/Image.h"

#include <cstddef>

namespace kovra {

// Decodes the first image of a TIFF file to premultiplied RGBA8888, top row first. False, with
// `out` left empty, when libtiff cannot open or read the image or a side is above the largest
// image side.
bool readTiff(const unsigned char* bytes, std::size_t size, DecodedImage& out);

} // namespace kovra

// JPEG decoding through libjpeg, from memory.
#pragma once

#include "engine/platform/Image.h"

#include <cstddef>

namespace kovra {

// Decodes a JPEG file: greyscale to I8, every other colour space to RGB888 (those libjpeg cannot
// convert fail). False, with `out` left empty, for library errors, sides above the largest image
// side and data that ends before the last row.
bool readJpeg(const unsigned char* bytes, std::size_t size, DecodedImage& out);

} // namespace kovra

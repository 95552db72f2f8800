// S3TC textures in DDS files.
#pragma once

#include "engine/platform/Image.h"

#include <cstddef>

namespace kovra {

// DXT1, DXT3 or DXT5 levels as stored, or decoded to RGBA8888 where the GPU lacks S3TC. Any other
// compression is refused.
bool readDds(const unsigned char* bytes, std::size_t size, DecodedImage& out);

} // namespace kovra

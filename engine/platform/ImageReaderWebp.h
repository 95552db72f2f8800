// WebP decoding through libwebp, from memory.
#pragma once

#include "engine/platform/Image.h"

#include <cstddef>

namespace kovra {

// Decodes a still WebP file, lossy or lossless, to premultiplied RGBA8888 (as PNG gives it).
// False, with `out` left empty, for anything libwebp rejects, animations included.
bool readWebp(const unsigned char* bytes, std::size_t size, DecodedImage& out);

} // namespace kovra

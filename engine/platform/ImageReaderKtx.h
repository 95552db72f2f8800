// ATC textures in KTX files.
#pragma once

#include "engine/platform/Image.h"

#include <cstddef>

namespace kovra {

// ATC RGB, explicit-alpha or interpolated-alpha levels as stored, or decoded to RGBA8888 where the
// GPU lacks ATC. Only little-endian KTX 1.1 files of one 2D texture are read; each level's size field
// must match its blocks.
bool readKtx(const unsigned char* bytes, std::size_t size, DecodedImage& out);

} // namespace kovra

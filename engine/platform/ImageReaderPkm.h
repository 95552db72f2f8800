// ETC1 textures in PKM files.
#pragma once

#include "engine/platform/Image.h"

#include <cstddef>

namespace kovra {

// Decodes the one level in software to RGB888, whether or not the GPU takes ETC1.
bool readPkm(const unsigned char* bytes, std::size_t size, DecodedImage& out);

} // namespace kovra

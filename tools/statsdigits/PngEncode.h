// PNG encoding of an RGBA canvas for build-time image generators.
#pragma once

#include "tools/statsdigits/GlyphRaster.h"

#include <string>
#include <vector>

namespace kovra::tools {

// The canvas as an 8-bit RGBA PNG with straight alpha; empty when libpng fails.
std::vector<unsigned char> encodePng(const RgbaCanvas& canvas);

// Writes the bytes to the file; false when it can't be written whole.
bool writeFile(const std::string& path, const std::vector<unsigned char>& bytes);
bool writeFile(const std::string& path, const std::string& text);

} // namespace kovra::tools

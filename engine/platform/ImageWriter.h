// PNG and JPEG encoding of 8-bit pixels into memory, for saved pictures.
#pragma once

#include <vector>

namespace kovra {

// Encodes rows of RGB (3 channels) or RGBA (4) bytes, top row first, as an 8-bit PNG with the
// bytes as given. Empty on failure.
std::vector<unsigned char> encodePng(const unsigned char* pixels, int width, int height, int channels);

// Encodes rows of RGB bytes, top row first, as a baseline JPEG at quality 100. Empty on failure.
std::vector<unsigned char> encodeJpeg(const unsigned char* rgb, int width, int height);

} // namespace kovra

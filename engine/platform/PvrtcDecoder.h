// A software decoder of PVRTC (version 1) levels, 4 and 2 bits per pixel.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kovra {

// Decodes a whole level of width × height pixels into RGBA8888, rows top first. The level holds at
// least 2 × 2 blocks (of 4 × 4 pixels, or 8 × 4 in 2-bit mode) and its block counts must be powers of
// two, as the format's twiddled block order needs. False, writing nothing, for other sides or when
// `encodedSize` is short of the blocks.
bool PVRTDecompressPVRTC(const uint8_t* encoded, std::size_t encodedSize, int width, int height,
                         uint8_t* decoded, bool twoBitMode);

} // namespace kovra

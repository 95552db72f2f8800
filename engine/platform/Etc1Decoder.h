// ETC1: the PKM file header and a software decoder of ETC1 blocks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kovra {

constexpr std::size_t ETC_PKM_HEADER_SIZE = 16;

// The 16-byte PKM header: "PKM 10", format 0 (ETC1 RGB), and encoded sides that round the real
// sides up to whole blocks (at least the side and less than 4 more). False for fewer bytes.
bool etc1_pkm_is_valid(const uint8_t* header, std::size_t size);
// The real sides; the header must be at least 16 bytes.
uint32_t etc1_pkm_get_width(const uint8_t* header);
uint32_t etc1_pkm_get_height(const uint8_t* header);

// Bytes of the blocks that cover width × height.
std::size_t etc1_get_encoded_data_size(uint32_t width, uint32_t height);

// Decodes the blocks of width × height into pixels of 3 bytes (RGB) or 2 (RGB565, little-endian,
// red in the high bits), rows `stride` bytes apart, writing only pixels inside the sides. Returns 0,
// or -1 for another pixel size, a stride short of a row or fewer encoded bytes than the blocks need.
int etc1_decode_image(const uint8_t* encoded, std::size_t encodedSize, uint8_t* decoded, uint32_t width,
                      uint32_t height, uint32_t pixelSize, uint32_t stride);

} // namespace kovra

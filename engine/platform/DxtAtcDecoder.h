// Software decoders for S3TC (DXT1, DXT3, DXT5) and ATC blocks, which share one 4 × 4 block frame.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kovra {

enum class S3TCDecodeFlag { DXT1 = 1, DXT3 = 3, DXT5 = 5 };
enum class ATITCDecodeFlag { ATC_RGB = 1, ATC_EXPLICIT_ALPHA = 3, ATC_INTERPOLATED_ALPHA = 5 };

// Decodes one level into width × height RGBA pixels, rows top first. Only whole 4 × 4 blocks are
// decoded: a level under 4 rows is left alone, as are the right and bottom pixels short of a block,
// which keep what the caller put there. The encoded blocks are read in rows of ceil(width / 4).
// False, writing nothing, when `encodedSize` is short of the level's blocks.
bool s3tc_decode(const uint8_t* encoded, std::size_t encodedSize, uint8_t* decoded, int width, int height,
                 S3TCDecodeFlag flag);
bool atitc_decode(const uint8_t* encoded, std::size_t encodedSize, uint8_t* decoded, int width, int height,
                  ATITCDecodeFlag flag);

} // namespace kovra

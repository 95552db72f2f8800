// ETC1 textures in PKM files: a 16-byte header, then the blocks of one level.
#include "engine/platform/ImageReaderPkm.h"

#include "engine/platform/Etc1Decoder.h"
#include "engine/platform/TextureLevels.h"

namespace kovra {

bool readPkm(const unsigned char* bytes, std::size_t size, DecodedImage& out) {
    if (!etc1_pkm_is_valid(bytes, size)) {
        return out.refuse("not a valid PKM header");
    }
    std::vector<StoredLevel> levels;
    if (!walkLevels(PixelFormat::ETC, etc1_pkm_get_width(bytes), etc1_pkm_get_height(bytes),
                    bytes + ETC_PKM_HEADER_SIZE, size - ETC_PKM_HEADER_SIZE, 1, levels, out) ||
        !decodeLevels(levels, PixelFormat::ETC, PixelFormat::RGB888, out)) {
        return false;
    }
    out.premultiplied = true;
    return true;
}

} // namespace kovra

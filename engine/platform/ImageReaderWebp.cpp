// WebP decoding through libwebp, from memory.
#include "engine/platform/ImageReaderWebp.h"

#include <webp/decode.h>

namespace kovra {

bool readWebp(const unsigned char* bytes, std::size_t size, DecodedImage& out) {
    WebPDecoderConfig config;
    if (WebPInitDecoderConfig(&config) == 0 || WebPGetFeatures(bytes, size, &config.input) != VP8_STATUS_OK) {
        return false;
    }
    if (!out.allocate(config.input.width, config.input.height, 4, PixelFormat::RGBA8888)) {
        return false;
    }
    // Premultiplied, as PNG decoding gives RGBA; opaque pixels are the same either way.
    config.output.colorspace = MODE_rgbA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = out.data;
    config.output.u.RGBA.stride = out.width * 4;
    config.output.u.RGBA.size = out.size;
    if (WebPDecode(bytes, size, &config) != VP8_STATUS_OK) {
        out.release();
        return false;
    }
    out.premultiplied = true;
    return true;
}

} // namespace kovra

// WebP decoding through libwebp, from memory.
#include "engine/platform/ImageReaderWebp.h"

#include "engine/core/Limits.h"
#include "engine/platform/WebpLibrary.h"

#include <cstdint>

namespace kovra {

// Decodes a WebP file through libwebp: it reads the features to learn the size, checks the pixel
// count against the file size, allocates out, and has libwebp decode straight into that buffer.
bool readWebp(const unsigned char* bytes, std::size_t size, DecodedImage& out) {
    const WebpFunctions* webp = WebpLibrary::load();
    if (webp == nullptr) {
        return false;
    }
    WebPDecoderConfig config;
    if (webp->WebPInitDecoderConfigInternal(&config, WEBP_DECODER_ABI_VERSION) == 0 ||
        webp->WebPGetFeaturesInternal(bytes, size, &config.input, WEBP_DECODER_ABI_VERSION) !=
            VP8_STATUS_OK) {
        return false;
    }
    // Computed in 64 bits so that width times height cannot overflow before the check.
    const uint64_t pixels =
        static_cast<uint64_t>(config.input.width) * static_cast<uint64_t>(config.input.height);
    if (!out.paidFor(pixels, "pixels", size, limits::kMaxWebpPixelsPerByte) ||
        !out.allocate(config.input.width, config.input.height, 4, PixelFormat::RGBA8888)) {
        return false;
    }
    // Premultiplied, as PNG decoding gives RGBA; opaque pixels are the same either way.
    config.output.colorspace = MODE_rgbA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = out.data;
    // The stride and size tell libwebp the exact bounds of out's buffer, four bytes per pixel.
    config.output.u.RGBA.stride = out.width * 4;
    config.output.u.RGBA.size = out.size;
    if (webp->WebPDecode(bytes, size, &config) != VP8_STATUS_OK) {
        // Released so that a failed decode leaves out empty.
        out.release();
        return false;
    }
    out.premultiplied = true;
    return true;
}

} // namespace kovra

// Fuzzes image decoding from memory: PNG, JPEG, TIFF and WebP, bare or wrapped in KVZ or gzip, the
// texture containers (decoded in software: no GPU is asked) and TGA, which takes whatever else
// comes. Any input decodes or fails cleanly; a decoded image holds exactly the bytes its size,
// format and levels need, and small ones encode again.
#include "engine/platform/ImageWriter.h"
#include "fuzz/ImageChecks.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Encoding is slow next to decoding; larger pictures would make the fuzzer crawl.
constexpr std::size_t kMaxPixelsToEncode = 4096;

void encodeAgain(const kovra::Image& image) {
    const auto pixels =
        static_cast<std::size_t>(image.getWidth()) * static_cast<std::size_t>(image.getHeight());
    const kovra::PixelFormat format = image.getRenderFormat();
    if (pixels > kMaxPixelsToEncode ||
        (format != kovra::PixelFormat::RGBA8888 && format != kovra::PixelFormat::RGB888)) {
        return;
    }
    const int channels = format == kovra::PixelFormat::RGBA8888 ? 4 : 3;
    if (kovra::encodePng(image.getData(), image.getWidth(), image.getHeight(), channels).empty()) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kovra::Image image;
    if (!image.initWithImageData(data, static_cast<ssize_t>(size))) {
        return 0;
    }
    kovra::fuzz::checkDecodedImage(image);
    encodeAgain(image);
    return 0;
}

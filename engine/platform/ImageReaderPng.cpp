// PNG decoding through libpng, from memory.
#include "engine/platform/ImageReaderPng.h"

#include "engine/core/Limits.h"

#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace kovra {
namespace {

constexpr std::size_t kSignatureSize = 8;

// The bytes still to be handed to libpng.
struct PngSource {
    const unsigned char* bytes;
    std::size_t size;
    std::size_t offset;
};

void readFromSource(png_structp png, png_bytep target, png_size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->size - source->offset) {
        png_error(png, "pngReaderCallback failed");
    }
    std::memcpy(target, source->bytes + source->offset, length);
    source->offset += length;
}

// Every libpng error jumps back to readPng, which fails; warnings are not failures.
[[noreturn]] void onPngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// One byte per sample, palettes and transparency chunks turned into colour and alpha channels.
void requestEightBitSamples(png_structp png, png_infop info) {
    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) {
        png_set_tRNS_to_alpha(png);
    }
    if (bitDepth == 16) {
        png_set_strip_16(png);
    }
    if (bitDepth < 8) {
        png_set_packing(png);
    }
    png_set_interlace_handling(png);
}

PixelFormat formatOfColorType(int colorType) {
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
        return PixelFormat::I8;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return PixelFormat::AI88;
    case PNG_COLOR_TYPE_RGB:
        return PixelFormat::RGB888;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return PixelFormat::RGBA8888;
    default:
        return PixelFormat::NONE;
    }
}

static_assert(std::endian::native == std::endian::little, "a pixel word holds R in its low byte, A in its high");

// c × (a + 1) / 256: alpha 255 keeps the colour, alpha 0 clears it. A pixel at a time as one word,
// red and blue in one product (each at most 255 × 256, so neither reaches the other's byte): every
// image is premultiplied as it is decoded, and byte by byte this cost more than decoding it.
void premultiply(unsigned char* pixels, std::size_t size) {
    constexpr std::uint32_t kRedBlue = 0x00FF00FF;
    constexpr std::uint32_t kGreen = 0x0000FF00;
    constexpr std::uint32_t kAlpha = 0xFF000000;
    for (std::size_t i = 0; i + sizeof(std::uint32_t) <= size; i += sizeof(std::uint32_t)) {
        std::uint32_t rgba;
        std::memcpy(&rgba, pixels + i, sizeof rgba);
        const std::uint32_t alphaPlusOne = (rgba >> 24) + 1u;
        const std::uint32_t redBlue = ((rgba & kRedBlue) * alphaPlusOne >> 8) & kRedBlue;
        const std::uint32_t green = ((rgba & kGreen) * alphaPlusOne >> 8) & kGreen;
        rgba = redBlue | green | (rgba & kAlpha);
        std::memcpy(pixels + i, &rgba, sizeof rgba);
    }
}

} // namespace

bool readPng(const unsigned char* bytes, std::size_t size, DecodedImage& out) {
    if (size < kSignatureSize || png_sig_cmp(bytes, 0, kSignatureSize) != 0) {
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    PngSource source{bytes, size, 0};
    // Only plain data lives across the jump: no destructor may be skipped by it.
    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_free(png, rows);
        png_destroy_read_struct(&png, &info, nullptr);
        out.release();
        return false;
    }
    if (info == nullptr) {
        png_error(png, "no info structure");
    }
    png_set_read_fn(png, &source, readFromSource);
    png_set_user_limits(png, limits::kMaxImageSide, limits::kMaxImageSide);
    // The pixels need no chunk beyond the header, palette, transparency and data; every other chunk is
    // passed over in small reads. Kept, a text or metadata chunk would be allocated whole at the length
    // it declares, up to 2 GiB, before libpng finds whether the file holds that much (past its cap it
    // only warns).
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(png, info);
    // Every row, with its filter byte, comes out of the deflated data, which the file must hold.
    const uint64_t filteredBytes =
        static_cast<uint64_t>(png_get_image_height(png, info)) * (png_get_rowbytes(png, info) + 1);
    if (!out.paidFor(filteredBytes, "bytes of rows", size, limits::kMaxDeflateRatio)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    requestEightBitSamples(png, info);
    png_read_update_info(png, info);

    const auto width = static_cast<int>(png_get_image_width(png, info));
    const auto height = static_cast<int>(png_get_image_height(png, info));
    const int channels = png_get_channels(png, info);
    const PixelFormat format = formatOfColorType(png_get_color_type(png, info));
    if (format == PixelFormat::NONE ||
        png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * channels ||
        !out.allocate(width, height, channels, format)) {
        png_error(png, "unsupported layout");
    }
    rows = static_cast<png_bytep*>(png_malloc(png, sizeof(png_bytep) * static_cast<std::size_t>(height)));
    for (int y = 0; y < height; ++y) {
        rows[y] = out.data + static_cast<std::size_t>(y) * width * channels;
    }
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    png_free(png, rows);
    png_destroy_read_struct(&png, &info, nullptr);

    out.premultiplied = format == PixelFormat::RGBA8888;
    if (out.premultiplied) {
        premultiply(out.data, out.size);
    }
    return true;
}

} // namespace kovra

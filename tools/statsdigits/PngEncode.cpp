// PNG encoding into memory with libpng, and whole-file writes.
#include "tools/statsdigits/PngEncode.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace kovra::tools {
namespace {

// libpng's write callback: the io pointer is the vector given to png_set_write_fn, and each chunk
// is appended in order.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Memory output has nothing to flush.
void flushNothing(png_structp) {}

// Runs the libpng calls that may jump back on error; false when they did.
bool writeRows(png_structp png, png_infop info, const RgbaCanvas& canvas, std::vector<png_bytep>& rows) {
    // libpng's default error handler jumps back here with a nonzero result, so any failure in the
    // calls below returns false.
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(canvas.width), static_cast<png_uint_32>(canvas.height),
                 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Level 9 is zlib's strongest compression, trading speed for a smaller file.
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    return true;
}

bool writeBytes(const std::string& path, const void* bytes, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    // The close result counts too, since buffered data can fail to reach the file only when it is
    // closed.
    const bool written = std::fwrite(bytes, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

} // namespace

std::vector<unsigned char> encodePng(const RgbaCanvas& canvas) {
    std::vector<unsigned char> out;
    // A canvas with no pixels yields empty bytes, the same as a libpng failure.
    if (canvas.width <= 0 || canvas.height <= 0) {
        return out;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    // The info struct is only made when the write struct exists, so one null check covers both
    // failed creations.
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return out;
    }
    // One pointer per row into the canvas, stride width*4; e.g. width 64 gives rows 256 bytes
    // apart.
    std::vector<png_bytep> rows(static_cast<std::size_t>(canvas.height));
    const std::size_t stride = static_cast<std::size_t>(canvas.width) * 4;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        // libpng only reads the rows; its interface is not const-correct.
        rows[row] = const_cast<png_bytep>(canvas.pixels.data() + row * stride);
    }
    png_set_write_fn(png, &out, appendBytes, flushNothing);
    if (!writeRows(png, info, canvas, rows)) {
        // Bytes appended before the error are dropped so callers only ever see a whole PNG or
        // nothing.
        out.clear();
    }
    png_destroy_write_struct(&png, &info);
    return out;
}

bool writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    return writeBytes(path, bytes.data(), bytes.size());
}

bool writeFile(const std::string& path, const std::string& text) {
    return writeBytes(path, text.data(), text.size());
}

} // namespace kovra::tools

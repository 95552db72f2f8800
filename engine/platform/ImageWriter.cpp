// PNG and JPEG encoding of 8-bit pixels into memory, for saved pictures.
#include "engine/platform/ImageWriter.h"

#include "engine/core/Limits.h"
#include "engine/platform/JpegLibrary.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <new>
#include <vector>

namespace kovra {
namespace {

// Encodes 8-bit pixel rows into a growing byte vector, as PNG with libpng or as JPEG with a loaded
// libjpeg. Each encoder routes library errors to a handler that longjmps back to the setjmp in its
// write function, which destroys the library state and returns false. The output callbacks grow
// the caller's vector and raise that same error when memory runs out. The public functions check
// their inputs first and return an empty vector on any failure, discarding partial output.
constexpr int kJpegQuality = 100;
// Size of the first JPEG output block, 64 KiB, which growSink doubles each time the library fills
// the vector.
constexpr std::size_t kJpegFirstBlock = 64 * 1024;

// Both sides must be positive and at most kMaxImageSide.
bool validSize(int width, int height) {
    return width > 0 && height > 0 && width <= limits::kMaxImageSide && height <= limits::kMaxImageSide;
}

// Grows the output by `count` bytes; false when memory runs out. The callers below are called
// from C code, which no exception may cross.
bool growBy(std::vector<unsigned char>& bytes, std::size_t count) {
    try {
        bytes.resize(bytes.size() + count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// ---- PNG ----

[[noreturn]] void onPngWriteError(png_structp png, png_const_charp) {
    // Returns to the setjmp in writePngRows, because a libpng error handler must not return.
    png_longjmp(png, 1);
}

// Warnings are dropped and do not stop the write.
void onPngWriteWarning(png_structp, png_const_charp) {}

// libpng's write callback, which appends length bytes to the vector registered through
// png_set_write_fn.
void appendPngBytes(png_structp png, png_bytep data, png_size_t length) {
    auto& bytes = *static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    const std::size_t start = bytes.size();
    if (!growBy(bytes, length)) {
        // Unwinds through onPngWriteError to the setjmp in writePngRows, which then returns false.
        png_error(png, "out of memory");
    }
    std::copy(data, data + length, bytes.begin() + static_cast<std::ptrdiff_t>(start));
}

// There is nothing to flush, because the bytes are already in memory.
void flushPngBytes(png_structp) {}

bool writePngRows(const unsigned char* pixels, int width, int height, int channels,
                  std::vector<unsigned char>& encoded) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngWriteError, onPngWriteWarning);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // Only plain data lives across the jump: the output vector belongs to the caller.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    // Checked after the setjmp so that a missing info structure fails through the same cleanup
    // path.
    if (info == nullptr) {
        png_error(png, "no info structure");
    }
    png_set_write_fn(png, &encoded, appendPngBytes, flushPngBytes);
    // 8 bits per channel; 4 channels write RGBA and anything else writes RGB, since encodePng
    // allows only 3 and 4.
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Bytes per row; for example, 640 RGBA pixels give 2560.
    const std::size_t stride = static_cast<std::size_t>(width) * channels;
    for (int y = 0; y < height; ++y) {
        png_write_row(png, pixels + static_cast<std::size_t>(y) * stride);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// ---- JPEG ----

struct JpegWriteErrors {
    jpeg_error_mgr manager; // first: the library hands back a pointer to it
    std::jmp_buf jump;
};

// The library's destination, writing into the caller's vector.
struct JpegSink {
    jpeg_destination_mgr manager; // first: the library hands back a pointer to it
    std::vector<unsigned char>* bytes;
};

[[noreturn]] void onJpegWriteError(j_common_ptr info) {
    // Casts info->err back to JpegWriteErrors, which works because manager is its first member,
    // then jumps to the setjmp in writeJpegRows.
    std::longjmp(reinterpret_cast<JpegWriteErrors*>(info->err)->jump, 1);
}

// Library messages are dropped.
void onJpegWriteOutput(j_common_ptr) {}

JpegSink& sinkOf(j_compress_ptr encoder) {
    return *reinterpret_cast<JpegSink*>(encoder->dest);
}

// Grows the empty vector to its first block and gives the library all of it.
void startSink(j_compress_ptr encoder) {
    JpegSink& sink = sinkOf(encoder);
    if (!growBy(*sink.bytes, kJpegFirstBlock)) {
        onJpegWriteError(reinterpret_cast<j_common_ptr>(encoder));
    }
    sink.manager.next_output_byte = sink.bytes->data();
    sink.manager.free_in_buffer = sink.bytes->size();
}

// Called when the whole buffer is full: doubles it.
boolean growSink(j_compress_ptr encoder) {
    JpegSink& sink = sinkOf(encoder);
    const std::size_t used = sink.bytes->size();
    // For example, 65536 used bytes grow the vector to 131072, and the library writes from offset
    // 65536 with 65536 free; the pointer is taken again because the resize may move the data.
    if (!growBy(*sink.bytes, used)) {
        onJpegWriteError(reinterpret_cast<j_common_ptr>(encoder));
    }
    sink.manager.next_output_byte = sink.bytes->data() + used;
    sink.manager.free_in_buffer = sink.bytes->size() - used;
    return TRUE;
}

void finishSink(j_compress_ptr encoder) {
    JpegSink& sink = sinkOf(encoder);
    // Trims what the library left unwritten, so 131072 bytes with 1000 free leave 130072.
    sink.bytes->resize(sink.bytes->size() - sink.manager.free_in_buffer);
}

bool writeJpegRows(const unsigned char* rgb, int width, int height, std::vector<unsigned char>& encoded) {
    const JpegFunctions* jpeg = JpegLibrary::load();
    if (jpeg == nullptr) {
        return false;
    }
    jpeg_compress_struct encoder{};
    JpegWriteErrors errors{};
    encoder.err = jpeg->jpeg_std_error(&errors.manager);
    errors.manager.error_exit = onJpegWriteError;
    errors.manager.output_message = onJpegWriteOutput;
    JpegSink sink{};
    sink.manager.init_destination = startSink;
    sink.manager.empty_output_buffer = growSink;
    sink.manager.term_destination = finishSink;
    sink.bytes = &encoded;
    // Only plain data lives across the jump: the output vector belongs to the caller.
    if (setjmp(errors.jump) != 0) {
        jpeg->jpeg_destroy_compress(&encoder);
        return false;
    }
    // Created after the setjmp so that a failure here lands in the same cleanup.
    jpeg->jpeg_CreateCompress(&encoder, JPEG_LIB_VERSION, sizeof(encoder));
    encoder.dest = &sink.manager;
    encoder.image_width = static_cast<JDIMENSION>(width);
    encoder.image_height = static_cast<JDIMENSION>(height);
    encoder.input_components = 3;
    encoder.in_color_space = JCS_RGB;
    jpeg->jpeg_set_defaults(&encoder);
    // TRUE limits the quantisation tables to baseline values.
    jpeg->jpeg_set_quality(&encoder, kJpegQuality, TRUE);
    jpeg->jpeg_start_compress(&encoder, TRUE);
    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    // The library advances next_scanline after each written row, which ends the loop at
    // image_height.
    while (encoder.next_scanline < encoder.image_height) {
        // The library's row type is not const, but it only reads input rows.
        JSAMPROW row = const_cast<unsigned char*>(rgb + encoder.next_scanline * stride);
        jpeg->jpeg_write_scanlines(&encoder, &row, 1);
    }
    jpeg->jpeg_finish_compress(&encoder);
    jpeg->jpeg_destroy_compress(&encoder);
    return true;
}

} // namespace

std::vector<unsigned char> encodePng(const unsigned char* pixels, int width, int height, int channels) {
    std::vector<unsigned char> encoded;
    if (pixels == nullptr || !validSize(width, height) || (channels != 3 && channels != 4) ||
        !writePngRows(pixels, width, height, channels, encoded)) {
        // Any partial output a failed write left in encoded is dropped.
        return {};
    }
    return encoded;
}

std::vector<unsigned char> encodeJpeg(const unsigned char* rgb, int width, int height) {
    std::vector<unsigned char> encoded;
    if (rgb == nullptr || !validSize(width, height) || !writeJpegRows(rgb, width, height, encoded)) {
        // Any partial output a failed write left in encoded is dropped.
        return {};
    }
    return encoded;
}

} // namespace kovra

// JPEG decoding through libjpeg, from memory.
#include "engine/platform/ImageReaderJpeg.h"

#include "engine/core/Limits.h"
#include "engine/platform/JpegLibrary.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>

#include <jerror.h>

namespace kovra {
namespace {

// A progressive file may carry thousands of tiny scans, each a pass over the whole image; more
// than this is taken as an attack on the decoding time.
constexpr int kMaxScans = 500;
// Nor may its scans pass over the picture's blocks more often than this all told: the encoders'
// progressions pass 6 (grey) to 10 times (colour), and a scan that repeats over data already whole
// costs a few bytes, a few hundred of them tens of seconds.
constexpr uint64_t kMaxPasses = 32;

// The library's error manager, with the jump back to readJpeg and what its warnings told, and the
// blocks the scans may still pass over.
struct JpegErrors {
    jpeg_error_mgr manager; // first: the library hands back a pointer to it
    std::jmp_buf jump;
    bool inputEnded;
    uint64_t blockVisitsLeft;
    int chargedScan;
};

JpegErrors& errorsOf(j_common_ptr info) {
    return *reinterpret_cast<JpegErrors*>(info->err);
}

[[noreturn]] void onJpegError(j_common_ptr info) {
    std::longjmp(errorsOf(info).jump, 1);
}

// The library pads a scan whose data ends early, at the end of the file or at a marker, and only
// warns; note it to fail.
void onJpegMessage(j_common_ptr info, int level) {
    const int code = info->err->msg_code;
    if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) {
        errorsOf(info).inputEnded = true;
    }
}

void onJpegOutput(j_common_ptr) {}

uint64_t blocksOf(const jpeg_component_info& component) {
    return static_cast<uint64_t>(component.width_in_blocks) * component.height_in_blocks;
}

uint64_t blocksOfPicture(const jpeg_decompress_struct& decoder) {
    uint64_t blocks = 0;
    for (int i = 0; i < decoder.num_components; ++i) {
        blocks += blocksOf(decoder.comp_info[i]);
    }
    return blocks;
}

// Called before each step of reading; a scan's blocks are charged once, when it has begun.
void onJpegProgress(j_common_ptr info) {
    if (!info->is_decompressor) {
        return;
    }
    const auto* decoder = reinterpret_cast<j_decompress_ptr>(info);
    JpegErrors& errors = errorsOf(info);
    if (decoder->input_scan_number > kMaxScans) {
        onJpegError(info);
    }
    if (decoder->input_scan_number == errors.chargedScan) {
        return;
    }
    errors.chargedScan = decoder->input_scan_number;
    for (int i = 0; i < decoder->comps_in_scan; ++i) {
        const uint64_t blocks = blocksOf(*decoder->cur_comp_info[i]);
        if (blocks > errors.blockVisitsLeft) {
            onJpegError(info);
        }
        errors.blockVisitsLeft -= blocks;
    }
}

// One row of inks as RGB. Adobe's tools store inks inverted and say so with their marker.
void inksToRgb(const JSAMPLE* inks, unsigned char* rgb, int width, bool inverted) {
    for (int x = 0; x < width; ++x, inks += 4, rgb += 3) {
        const int black = inverted ? inks[3] : 255 - inks[3];
        for (int channel = 0; channel < 3; ++channel) {
            const int ink = inverted ? inks[channel] : 255 - inks[channel];
            rgb[channel] = static_cast<unsigned char>(ink * black / 255);
        }
    }
}

bool refuseCutShort(const JpegFunctions& jpeg, jpeg_decompress_struct& decoder, DecodedImage& out) {
    jpeg.jpeg_destroy_decompress(&decoder);
    return out.refuse("the data ends before the picture is whole");
}

} // namespace

bool readJpeg(const unsigned char* bytes, std::size_t size, DecodedImage& out) {
    const JpegFunctions* jpeg = JpegLibrary::load();
    if (jpeg == nullptr) {
        return false;
    }
    jpeg_decompress_struct decoder{};
    JpegErrors errors{};
    decoder.err = jpeg->jpeg_std_error(&errors.manager);
    errors.manager.error_exit = onJpegError;
    errors.manager.emit_message = onJpegMessage;
    errors.manager.output_message = onJpegOutput;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = onJpegProgress;
    // Only plain data lives across the jump: no destructor may be skipped by it.
    if (setjmp(errors.jump) != 0) {
        jpeg->jpeg_destroy_decompress(&decoder);
        out.release();
        return false;
    }
    jpeg->jpeg_CreateDecompress(&decoder, JPEG_LIB_VERSION, sizeof(decoder));
    // Whole-image buffers (progressive files) stay under the cap of any other unpacked data.
    decoder.mem->max_memory_to_use = static_cast<long>(limits::kMaxInflatedSize);
    decoder.progress = &progress;
    jpeg->jpeg_mem_src(&decoder, bytes, static_cast<unsigned long>(size));
    jpeg->jpeg_read_header(&decoder, TRUE);
    // Before the library sets aside anything for the picture: arithmetic-coded scans and ones cut
    // short are padded, so the file's size is what bounds the pixels.
    if (!out.paidFor(static_cast<uint64_t>(decoder.image_width) * decoder.image_height, "pixels", size,
                     limits::kMaxJpegPixelsPerByte)) {
        jpeg->jpeg_destroy_decompress(&decoder);
        return false;
    }
    errors.blockVisitsLeft = kMaxPasses * blocksOfPicture(decoder);
    const bool grey = decoder.jpeg_color_space == JCS_GRAYSCALE;
    // libjpeg turns YCCK into CMYK but CMYK into nothing else: the inks are converted here.
    const bool inks = decoder.jpeg_color_space == JCS_CMYK || decoder.jpeg_color_space == JCS_YCCK;
    decoder.out_color_space = grey ? JCS_GRAYSCALE : inks ? JCS_CMYK : JCS_RGB;
    if (decoder.image_width > limits::kMaxImageSide || decoder.image_height > limits::kMaxImageSide) {
        onJpegError(reinterpret_cast<j_common_ptr>(&decoder));
    }
    // A file of several scans is read whole here.
    jpeg->jpeg_start_decompress(&decoder);
    if (errors.inputEnded) {
        return refuseCutShort(*jpeg, decoder, out);
    }
    const auto width = static_cast<int>(decoder.output_width);
    const auto height = static_cast<int>(decoder.output_height);
    const int components = inks ? 3 : decoder.output_components;
    if (!out.allocate(width, height, components, grey ? PixelFormat::I8 : PixelFormat::RGB888)) {
        onJpegError(reinterpret_cast<j_common_ptr>(&decoder));
    }
    // From the library's pool, which goes with the decoder even when an error jumps back.
    JSAMPARRAY inkRow = inks ? (*decoder.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&decoder),
                                                            JPOOL_IMAGE, decoder.output_width * 4, 1)
                             : nullptr;
    const std::size_t stride = static_cast<std::size_t>(width) * components;
    while (decoder.output_scanline < decoder.output_height) {
        JSAMPROW row = out.data + decoder.output_scanline * stride;
        JSAMPROW target = inks ? inkRow[0] : row;
        if (jpeg->jpeg_read_scanlines(&decoder, &target, 1) != 1) {
            onJpegError(reinterpret_cast<j_common_ptr>(&decoder));
        }
        if (errors.inputEnded) {
            return refuseCutShort(*jpeg, decoder, out);
        }
        if (inks) {
            inksToRgb(target, row, width, decoder.saw_Adobe_marker);
        }
    }
    jpeg->jpeg_destroy_decompress(&decoder);
    out.premultiplied = false;
    return true;
}

} // namespace kovra

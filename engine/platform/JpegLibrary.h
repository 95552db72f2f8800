// libjpeg opened at the first JPEG read or written: the game's own images are PNG.
#pragma once

#include "engine/platform/SharedLibrary.h"

#include <cstdio>

#include <jpeglib.h>

namespace kovra {

// Every libjpeg entry point the engine calls, listed once. jpeg_create_* are macros over
// jpeg_Create*, which are called with the version and structure size the same way.
#define KOVRA_JPEG_FUNCTIONS(X)                                                                              \
    X(jpeg_CreateCompress)                                                                                   \
    X(jpeg_CreateDecompress)                                                                                 \
    X(jpeg_destroy_compress)                                                                                 \
    X(jpeg_destroy_decompress)                                                                               \
    X(jpeg_finish_compress)                                                                                  \
    X(jpeg_mem_src)                                                                                          \
    X(jpeg_read_header)                                                                                      \
    X(jpeg_read_scanlines)                                                                                   \
    X(jpeg_set_defaults)                                                                                     \
    X(jpeg_set_quality)                                                                                      \
    X(jpeg_start_compress)                                                                                   \
    X(jpeg_start_decompress)                                                                                 \
    X(jpeg_std_error)                                                                                        \
    X(jpeg_write_scanlines)

struct JpegFunctions {
    static constexpr const char* kFiles[] = {"libjpeg.so.62"};
    static constexpr const char* kLoss = "libjpeg is unavailable, so no JPEG image is read or written";

    KOVRA_LIBRARY_FUNCTIONS(KOVRA_JPEG_FUNCTIONS)
};

using JpegLibrary = LazyLibrary<JpegFunctions>;

} // namespace kovra

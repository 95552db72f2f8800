// libtiff opened at the first TIFF image read: the game's own images are PNG.
#pragma once

#include "engine/platform/SharedLibrary.h"

#include <tiffio.h>

namespace kovra {

// Every libtiff entry point the engine calls, listed once.
#define KOVRA_TIFF_FUNCTIONS(X)                                                                              \
    X(TIFFClientOpenExt)                                                                                     \
    X(TIFFClose)                                                                                             \
    X(TIFFGetField)                                                                                          \
    X(TIFFOpenOptionsAlloc)                                                                                  \
    X(TIFFOpenOptionsFree)                                                                                   \
    X(TIFFOpenOptionsSetErrorHandlerExtR)                                                                    \
    X(TIFFOpenOptionsSetMaxSingleMemAlloc)                                                                   \
    X(TIFFOpenOptionsSetWarningHandlerExtR)                                                                  \
    X(TIFFReadRGBAImageOriented)

// The description LazyLibrary is built from: the files to open, the message for when none opens,
// and the entry points listed above.
struct TiffFunctions {
    // A single file name, tied to libtiff's major version 6.
    static constexpr const char* kFiles[] = {"libtiff.so.6"};
    // The text for when the library is missing; it names TIFF reads as the only thing lost.
    static constexpr const char* kLoss = "libtiff is unavailable, so no TIFF image is read";

    // Expands the list above through KOVRA_LIBRARY_FUNCTIONS, so a newly called libtiff function
    // goes into KOVRA_TIFF_FUNCTIONS, not here.
    KOVRA_LIBRARY_FUNCTIONS(KOVRA_TIFF_FUNCTIONS)
};

using TiffLibrary = LazyLibrary<TiffFunctions>;

} // namespace kovra

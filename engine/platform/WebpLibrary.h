// libwebp opened at the first WebP image read: the game's own images are PNG.
#pragma once

#include "engine/platform/SharedLibrary.h"

#include <webp/decode.h>

namespace kovra {

// Every libwebp entry point the engine calls, listed once. The header's inline helpers call the
// *Internal ones, which are called here the same way, with the header's ABI version.
#define KOVRA_WEBP_FUNCTIONS(X)                                                                              \
    X(WebPDecode)                                                                                            \
    X(WebPGetFeaturesInternal)                                                                               \
    X(WebPInitDecoderConfigInternal)

struct WebpFunctions {
    static constexpr const char* kFiles[] = {"libwebp.so.7"};
    static constexpr const char* kLoss = "libwebp is unavailable, so no WebP image is read";

    KOVRA_LIBRARY_FUNCTIONS(KOVRA_WEBP_FUNCTIONS)
};

using WebpLibrary = LazyLibrary<WebpFunctions>;

} // namespace kovra

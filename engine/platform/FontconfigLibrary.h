// fontconfig opened at the first system font looked up by name.
#pragma once

#include "engine/platform/SharedLibrary.h"

#include <fontconfig/fontconfig.h>

namespace kovra {

// Every fontconfig entry point the engine calls, listed once.
#define KOVRA_FONTCONFIG_FUNCTIONS(X)                                                                        \
    X(FcConfigSubstitute)                                                                                    \
    X(FcDefaultSubstitute)                                                                                   \
    X(FcFontMatch)                                                                                           \
    X(FcInit)                                                                                                \
    X(FcNameParse)                                                                                           \
    X(FcPatternDestroy)                                                                                      \
    X(FcPatternGetString)                                                                                    \
    X(FcStrCmpIgnoreCase)

struct FontconfigFunctions {
    // libfontconfig.so.1 is the library's runtime name with its major version, which is installed
    // with the library itself and not only with its development files.
    static constexpr const char* kFiles[] = {"libfontconfig.so.1"};
    // These words say what the engine goes without when fontconfig is not there: a system font can
    // no longer be matched by family name, and only a file name finds one.
    static constexpr const char* kLoss =
        "fontconfig is unavailable, so system fonts are found by file name only";

    // The entry points come from the single list above, so adding a fontconfig name there is all
    // it takes for it to appear in this struct.
    KOVRA_LIBRARY_FUNCTIONS(KOVRA_FONTCONFIG_FUNCTIONS)
};

using FontconfigLibrary = LazyLibrary<FontconfigFunctions>;

} // namespace kovra

// FreeType opened at the first outline or system font: the first screen's text is bitmap fonts.
#pragma once

#include "engine/platform/SharedLibrary.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

namespace kovra {

// Every FreeType entry point the engine calls, listed once.
#define KOVRA_FREETYPE_FUNCTIONS(X)                                                                          \
    X(FT_Done_Face)                                                                                          \
    X(FT_Done_FreeType)                                                                                      \
    X(FT_Done_Glyph)                                                                                         \
    X(FT_Get_Char_Index)                                                                                     \
    X(FT_Get_Glyph)                                                                                          \
    X(FT_Get_Kerning)                                                                                        \
    X(FT_Glyph_Get_CBox)                                                                                     \
    X(FT_Glyph_Stroke)                                                                                       \
    X(FT_Glyph_StrokeBorder)                                                                                 \
    X(FT_Glyph_To_Bitmap)                                                                                    \
    X(FT_Init_FreeType)                                                                                      \
    X(FT_Load_Glyph)                                                                                         \
    X(FT_New_Face)                                                                                           \
    X(FT_New_Memory_Face)                                                                                    \
    X(FT_Outline_Render)                                                                                     \
    X(FT_Outline_Translate)                                                                                  \
    X(FT_Render_Glyph)                                                                                       \
    X(FT_Select_Charmap)                                                                                     \
    X(FT_Set_Char_Size)                                                                                      \
    X(FT_Stroker_Done)                                                                                       \
    X(FT_Stroker_New)                                                                                        \
    X(FT_Stroker_Set)

struct FreeTypeFunctions {
    // libfreetype.so.6 is FreeType 2's runtime library name; the 6 is the library's binary
    // interface number, not FreeType's release number.
    static constexpr const char* kFiles[] = {"libfreetype.so.6"};
    // Unlike fontconfig, which leaves lookup by file name, losing FreeType leaves no way to draw
    // outline or system fonts. Bitmap fonts, which the first screen uses, do not go through it, so
    // the engine can start without it.
    static constexpr const char* kLoss = "FreeType is unavailable, so no outline or system font is drawn";

    // Entries are FreeType's own symbol names, declared by the headers included above.
    // FT_FREETYPE_H covers faces, char maps, sizes and glyph loading. FT_GLYPH_H covers
    // FT_Get_Glyph, FT_Glyph_Get_CBox, FT_Glyph_To_Bitmap and FT_Done_Glyph. FT_OUTLINE_H covers
    // FT_Outline_Render and FT_Outline_Translate. FT_STROKER_H covers the FT_Stroker calls with
    // FT_Glyph_Stroke and FT_Glyph_StrokeBorder.
    KOVRA_LIBRARY_FUNCTIONS(KOVRA_FREETYPE_FUNCTIONS)
};

using FreeTypeLibrary = LazyLibrary<FreeTypeFunctions>;

} // namespace kovra

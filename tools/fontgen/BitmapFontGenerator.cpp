// The bitmap-font generator: FreeType rendering, row layout, the page PNG and the text description.
#include "tools/fontgen/BitmapFontGenerator.h"

#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/core/StringUtils.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/ImageWriter.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

namespace kovra::fontgen {
namespace {

constexpr char32_t kFirstPrintable = U' ';
constexpr char32_t kLastPrintable = U'~';

// Owns the library and the face, so that every early return frees them.
struct FaceHandle {
    ~FaceHandle() {
        if (face != nullptr) {
            FT_Done_Face(face);
        }
        if (library != nullptr) {
            FT_Done_FreeType(library);
        }
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

// A rendered glyph before it is placed: its metrics and coverage rows.
struct RenderedGlyph {
    BitmapFontGlyph glyph;
    std::vector<unsigned char> coverage; // width × height bytes
};

int roundedPixels(FT_Pos value) {
    return static_cast<int>((value + 32) >> 6);
}

int ceilPixels(FT_Pos value) {
    return static_cast<int>((value + 63) >> 6);
}

std::u32string charactersOf(const BitmapFontOptions& options) {
    if (!options.characters.empty()) {
        return options.characters;
    }
    std::u32string printable;
    for (char32_t code = kFirstPrintable; code <= kLastPrintable; ++code) {
        printable.push_back(code);
    }
    return printable;
}

bool openFace(const BitmapFontOptions& options, FaceHandle& handle) {
    if (FT_Init_FreeType(&handle.library) != 0 ||
        FT_New_Face(handle.library, options.facePath.c_str(), 0, &handle.face) != 0 ||
        FT_Set_Pixel_Sizes(handle.face, 0, static_cast<FT_UInt>(options.pixelSize)) != 0) {
        log("BitmapFontGenerator: cannot open the face %s at %d pixels", options.facePath.c_str(),
            options.pixelSize);
        return false;
    }
    return true;
}

// Nothing for a code point the face lacks or cannot render.
std::optional<RenderedGlyph> renderGlyph(FT_Face face, char32_t code, int base) {
    if (FT_Get_Char_Index(face, code) == 0 || FT_Load_Char(face, code, FT_LOAD_RENDER) != 0) {
        return std::nullopt;
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    const bool hasPixels = bitmap.width > 0 && bitmap.rows > 0;
    if (hasPixels && (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.pitch <= 0)) {
        return std::nullopt;
    }
    RenderedGlyph rendered;
    rendered.glyph.id = code;
    rendered.glyph.xAdvance = roundedPixels(slot->advance.x);
    if (!hasPixels) {
        return rendered;
    }
    rendered.glyph.width = static_cast<int>(bitmap.width);
    rendered.glyph.height = static_cast<int>(bitmap.rows);
    rendered.glyph.xOffset = slot->bitmap_left;
    rendered.glyph.yOffset = base - slot->bitmap_top;
    rendered.coverage.resize(static_cast<std::size_t>(bitmap.width) * bitmap.rows);
    for (unsigned int row = 0; row < bitmap.rows; ++row) {
        std::copy_n(bitmap.buffer + static_cast<std::size_t>(row) * static_cast<std::size_t>(bitmap.pitch),
                    bitmap.width,
                    rendered.coverage.begin() + static_cast<std::ptrdiff_t>(row * bitmap.width));
    }
    return rendered;
}

int nextPowerOfTwo(int value) {
    int power = 1;
    while (power < value) {
        power *= 2;
    }
    return power;
}

// Places the glyphs left to right in rows; returns the page height, or 0 when a glyph does not fit.
int layOutRows(std::vector<RenderedGlyph>& glyphs, const BitmapFontOptions& options) {
    int x = options.spacing;
    int y = options.spacing;
    int rowHeight = 0;
    for (RenderedGlyph& rendered : glyphs) {
        BitmapFontGlyph& glyph = rendered.glyph;
        if (glyph.width == 0) {
            continue;
        }
        if (glyph.width + 2 * options.spacing > options.pageWidth) {
            return 0;
        }
        if (x + glyph.width + options.spacing > options.pageWidth) {
            x = options.spacing;
            y += rowHeight + options.spacing;
            rowHeight = 0;
        }
        glyph.x = x;
        glyph.y = y;
        x += glyph.width + options.spacing;
        rowHeight = std::max(rowHeight, glyph.height);
    }
    const int height = nextPowerOfTwo(y + rowHeight + options.spacing);
    return height <= limits::kMaxImageSide ? height : 0;
}

std::vector<unsigned char> paintPage(const std::vector<RenderedGlyph>& glyphs,
                                     const BitmapFontOptions& options, int pageHeight) {
    const auto width = static_cast<std::size_t>(options.pageWidth);
    std::vector<unsigned char> pixels(width * static_cast<std::size_t>(pageHeight) * 4, 0);
    for (const RenderedGlyph& rendered : glyphs) {
        const BitmapFontGlyph& glyph = rendered.glyph;
        for (int row = 0; row < glyph.height; ++row) {
            for (int column = 0; column < glyph.width; ++column) {
                unsigned char* pixel = &pixels[((static_cast<std::size_t>(glyph.y + row) * width) +
                                                static_cast<std::size_t>(glyph.x + column)) *
                                               4];
                pixel[0] = options.color.r;
                pixel[1] = options.color.g;
                pixel[2] = options.color.b;
                pixel[3] = rendered.coverage[static_cast<std::size_t>(row * glyph.width + column)];
            }
        }
    }
    return encodePng(pixels.data(), options.pageWidth, pageHeight, 4);
}

std::string describe(const BitmapFont& font, const BitmapFontOptions& options, const char* faceName) {
    // "info face" and "common lineHeight" open their lines: readers classify lines by those prefixes.
    std::string text = StringUtils::format(
        "info face=\"%s\" size=%d bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 "
        "padding=0,0,0,0 spacing=%d,%d\n",
        faceName, options.pixelSize, options.spacing, options.spacing);
    text += StringUtils::format("common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0\n",
                                font.lineHeight, font.base, font.pageWidth, font.pageHeight);
    text += StringUtils::format("page id=0 file=\"%s\"\n", font.pageFileName.c_str());
    text += StringUtils::format("chars count=%zu\n", font.glyphs.size());
    for (const BitmapFontGlyph& glyph : font.glyphs) {
        text += StringUtils::format(
            "char id=%u x=%d y=%d width=%d height=%d xoffset=%d yoffset=%d xadvance=%d page=0 chnl=15\n",
            glyph.id, glyph.x, glyph.y, glyph.width, glyph.height, glyph.xOffset, glyph.yOffset,
            glyph.xAdvance);
    }
    return text;
}

} // namespace

std::optional<BitmapFont> generateBitmapFont(const BitmapFontOptions& options) {
    if (options.pixelSize <= 0 || options.pageWidth <= 0 || options.pageWidth > limits::kMaxImageSide ||
        options.spacing < 0) {
        log("BitmapFontGenerator: refused options for the face %s", options.facePath.c_str());
        return std::nullopt;
    }
    FaceHandle handle;
    if (!openFace(options, handle)) {
        return std::nullopt;
    }

    BitmapFont font;
    font.pageFileName = options.pageFileName;
    font.pageWidth = options.pageWidth;
    font.lineHeight = ceilPixels(handle.face->size->metrics.height);
    font.base = ceilPixels(handle.face->size->metrics.ascender);

    std::vector<RenderedGlyph> glyphs;
    for (const char32_t code : charactersOf(options)) {
        if (std::optional<RenderedGlyph> rendered = renderGlyph(handle.face, code, font.base)) {
            glyphs.push_back(std::move(*rendered));
        }
    }
    font.pageHeight = layOutRows(glyphs, options);
    if (font.pageHeight == 0) {
        log("BitmapFontGenerator: the glyphs of %s at %d pixels do not fit a page %d wide",
            options.facePath.c_str(), options.pixelSize, options.pageWidth);
        return std::nullopt;
    }
    font.png = paintPage(glyphs, options, font.pageHeight);
    if (font.png.empty()) {
        log("BitmapFontGenerator: cannot encode the page of %s", options.facePath.c_str());
        return std::nullopt;
    }
    for (const RenderedGlyph& rendered : glyphs) {
        font.glyphs.push_back(rendered.glyph);
    }
    const char* family = handle.face->family_name != nullptr ? handle.face->family_name : "";
    font.description = describe(font, options, family);
    return font;
}

bool writeBitmapFont(const BitmapFont& font, const std::string& folder, const std::string& fntFileName) {
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    std::error_code error;
    if (!folder.empty() && !std::filesystem::create_directories(folder, error) && error) {
        log("BitmapFontGenerator: cannot make the folder %s", folder.c_str());
        return false;
    }
    return writeFileAtomically(prefix + fntFileName, font.description.data(), font.description.size()) &&
           writeFileAtomically(prefix + font.pageFileName, font.png.data(), font.png.size());
}

} // namespace kovra::fontgen

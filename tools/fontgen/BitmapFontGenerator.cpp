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

// The default range runs from space through tilde: 95 code points.
constexpr char32_t kFirstPrintable = U' ';
constexpr char32_t kLastPrintable = U'~';

// Owns the library and the face, so that every early return frees them.
struct FaceHandle {
    // The face is freed before the library that created it; either may be null when opening
    // stopped early.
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

// FreeType positions are 26.6 fixed point, and adding half a pixel (32) before the shift rounds to
// nearest: 640 gives 10, and 672 (10.5) gives 11.
int roundedPixels(FT_Pos value) {
    return static_cast<int>((value + 32) >> 6);
}

// Rounds up instead: 650 (about 10.16 pixels) gives 11.
int ceilPixels(FT_Pos value) {
    return static_cast<int>((value + 63) >> 6);
}

std::u32string charactersOf(const BitmapFontOptions& options) {
    // An empty character list means printable ASCII; a given list is used as it is, duplicates
    // included.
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
    // The || chain stops at the first failing call, and whatever was created is already in the
    // handle, so its destructor frees it. A pixel width of 0 tells FreeType to match the height.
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
std::optional<BitmapFontCell> renderGlyph(FT_Face face, char32_t code, int base, const Color3B& color) {
    // Index 0 is the face's missing-glyph slot, so a code point the face lacks is dropped rather
    // than rendered as that box.
    if (FT_Get_Char_Index(face, code) == 0 || FT_Load_Char(face, code, FT_LOAD_RENDER) != 0) {
        return std::nullopt;
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    const bool hasPixels = bitmap.width > 0 && bitmap.rows > 0;
    // The copy below reads one coverage byte per pixel with rows going downwards, so only 8-bit
    // grey bitmaps with a positive pitch are taken.
    if (hasPixels && (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.pitch <= 0)) {
        return std::nullopt;
    }
    BitmapFontCell rendered;
    rendered.glyph.id = code;
    rendered.glyph.xAdvance = roundedPixels(slot->advance.x);
    // Blank glyphs such as the space keep only their advance; their zero width makes the layout
    // skip them.
    if (!hasPixels) {
        return rendered;
    }
    rendered.glyph.width = static_cast<int>(bitmap.width);
    rendered.glyph.height = static_cast<int>(bitmap.rows);
    rendered.glyph.xOffset = slot->bitmap_left;
    // The offset from the line's top to the bitmap's top: a base of 20 and a bitmap_top of 15 give
    // 5.
    rendered.glyph.yOffset = base - slot->bitmap_top;
    rendered.rgba.reserve(static_cast<std::size_t>(bitmap.width) * bitmap.rows * 4);
    for (unsigned int row = 0; row < bitmap.rows; ++row) {
        // Rows are stepped by pitch, which can exceed the width because of row padding.
        const unsigned char* coverage =
            bitmap.buffer + static_cast<std::size_t>(row) * static_cast<std::size_t>(bitmap.pitch);
        for (unsigned int column = 0; column < bitmap.width; ++column) {
            // Every pixel gets the one colour, with the glyph's coverage as its alpha.
            rendered.rgba.insert(rendered.rgba.end(), {color.r, color.g, color.b, coverage[column]});
        }
    }
    return rendered;
}

// The smallest power of two that is at least value: 100 gives 128, 128 stays 128, and 0 or less
// gives 1.
int nextPowerOfTwo(int value) {
    int power = 1;
    while (power < value) {
        power *= 2;
    }
    return power;
}

// Places the cells left to right in rows; returns the page height, or 0 when a cell does not fit.
int layOutRows(std::vector<BitmapFontCell>& cells, int spacing, int pageWidth) {
    int x = spacing;
    int y = spacing;
    int rowHeight = 0;
    for (BitmapFontCell& cell : cells) {
        BitmapFontGlyph& glyph = cell.glyph;
        // Blank cells take no room and keep whatever x and y they already had.
        if (glyph.width == 0) {
            continue;
        }
        // A cell wider than the page minus both margins fits in no row.
        if (glyph.width + 2 * spacing > pageWidth) {
            return 0;
        }
        // Wrap: the next row starts below the tallest cell of this one.
        if (x + glyph.width + spacing > pageWidth) {
            x = spacing;
            y += rowHeight + spacing;
            rowHeight = 0;
        }
        glyph.x = x;
        glyph.y = y;
        x += glyph.width + spacing;
        rowHeight = std::max(rowHeight, glyph.height);
    }
    // The height is rounded up to a power of two: a last row at y 70 that is 20 tall, with spacing
    // 2, gives 92 and so 128.
    const int height = nextPowerOfTwo(y + rowHeight + spacing);
    return height <= limits::kMaxImageSide ? height : 0;
}

// Widens the page by powers of two until the cells fit on a page no taller than wide; returns the
// width and sets the height, or 0 when no page holds them.
int layOutSquarish(std::vector<BitmapFontCell>& cells, int spacing, int& pageHeight) {
    int widest = 0;
    for (const BitmapFontCell& cell : cells) {
        widest = std::max(widest, cell.glyph.width);
    }
    // Starts at the smallest power of two that holds the widest cell with its margins, then
    // doubles. Each try re-places every cell, so a failed narrower layout leaves nothing behind,
    // and pageHeight keeps the last try's value when no width fits.
    for (int width = nextPowerOfTwo(widest + 2 * spacing); width <= limits::kMaxImageSide; width *= 2) {
        pageHeight = layOutRows(cells, spacing, width);
        if (pageHeight != 0 && pageHeight <= width) {
            return width;
        }
    }
    return 0;
}

bool cellsAreWhole(const std::vector<BitmapFontCell>& cells) {
    return std::all_of(cells.begin(), cells.end(), [](const BitmapFontCell& cell) {
        const BitmapFontGlyph& glyph = cell.glyph;
        // Each cell's pixels must be exactly width*height*4 bytes, for example 480 for 10 by 12,
        // because paintPage copies that many from it.
        return glyph.width >= 0 && glyph.height >= 0 &&
               cell.rgba.size() ==
                   static_cast<std::size_t>(glyph.width) * static_cast<std::size_t>(glyph.height) * 4;
    });
}

std::vector<unsigned char> paintPage(const std::vector<BitmapFontCell>& cells, int pageWidth,
                                     int pageHeight) {
    const auto width = static_cast<std::size_t>(pageWidth);
    // Zero-filled, so everything between the cells is transparent black.
    std::vector<unsigned char> pixels(width * static_cast<std::size_t>(pageHeight) * 4, 0);
    for (const BitmapFontCell& cell : cells) {
        const BitmapFontGlyph& glyph = cell.glyph;
        const auto rowBytes = static_cast<std::size_t>(glyph.width) * 4;
        for (int row = 0; row < glyph.height; ++row) {
            const auto top = static_cast<std::size_t>(glyph.y + row);
            // Copied one row at a time, because a page row is wider than a cell row.
            std::copy_n(cell.rgba.data() + static_cast<std::size_t>(row) * rowBytes, rowBytes,
                        pixels.data() + (top * width + static_cast<std::size_t>(glyph.x)) * 4);
        }
    }
    return encodePng(pixels.data(), pageWidth, pageHeight, 4);
}

// The spacing is written twice, once for the horizontal gap and once for the vertical one, both
// taken from the single option.
std::string describe(const BitmapFont& font, const BitmapFontPageOptions& options) {
    // "info face" and "common lineHeight" open their lines: readers classify lines by those prefixes.
    std::string text = StringUtils::format(
        "info face=\"%s\" size=%d bold=%d italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 "
        "padding=0,0,0,0 spacing=%d,%d\n",
        options.faceName.c_str(), options.pixelSize, options.bold ? 1 : 0, options.spacing, options.spacing);
    text += StringUtils::format("common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0\n",
                                font.lineHeight, font.base, font.pageWidth, font.pageHeight);
    text += StringUtils::format("page id=0 file=\"%s\"\n", font.pageFileName.c_str());
    // The count includes blank glyphs, which also get a char line.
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
    // Unlike assembleBitmapFont, this refuses a page width of 0, so generated fonts are always
    // laid out at a fixed width.
    if (options.pixelSize <= 0 || options.pageWidth <= 0 || options.pageWidth > limits::kMaxImageSide ||
        options.spacing < 0) {
        log("BitmapFontGenerator: refused options for the face %s", options.facePath.c_str());
        return std::nullopt;
    }
    FaceHandle handle;
    if (!openFace(options, handle)) {
        return std::nullopt;
    }

    BitmapFontPageOptions page;
    // family_name may be null, in which case the name is left empty.
    page.faceName = handle.face->family_name != nullptr ? handle.face->family_name : "";
    page.pixelSize = options.pixelSize;
    // The line height and base round the face's metrics up to whole pixels.
    page.lineHeight = ceilPixels(handle.face->size->metrics.height);
    page.base = ceilPixels(handle.face->size->metrics.ascender);
    page.pageFileName = options.pageFileName;
    page.spacing = options.spacing;
    page.pageWidth = options.pageWidth;

    std::vector<BitmapFontCell> cells;
    // Code points the face lacks or cannot render are dropped here without a log line.
    for (const char32_t code : charactersOf(options)) {
        if (std::optional<BitmapFontCell> rendered =
                renderGlyph(handle.face, code, page.base, options.color)) {
            cells.push_back(std::move(*rendered));
        }
    }
    return assembleBitmapFont(std::move(cells), page);
}

std::optional<BitmapFont> assembleBitmapFont(std::vector<BitmapFontCell> cells,
                                             const BitmapFontPageOptions& options) {
    // This public entry checks the cells itself, because they need not come from renderGlyph.
    if (options.spacing < 0 || options.pageWidth < 0 || options.pageWidth > limits::kMaxImageSide ||
        !cellsAreWhole(cells)) {
        log("BitmapFontGenerator: refused glyphs or options for the page %s", options.pageFileName.c_str());
        return std::nullopt;
    }
    BitmapFont font;
    font.pageFileName = options.pageFileName;
    font.lineHeight = options.lineHeight;
    font.base = options.base;
    // A positive width is kept and only the height is derived; 0 asks for the squarish search.
    if (options.pageWidth > 0) {
        font.pageWidth = options.pageWidth;
        font.pageHeight = layOutRows(cells, options.spacing, options.pageWidth);
    } else {
        font.pageWidth = layOutSquarish(cells, options.spacing, font.pageHeight);
    }
    if (font.pageWidth == 0 || font.pageHeight == 0) {
        log("BitmapFontGenerator: the glyphs of %s at %d pixels do not fit the page %s",
            options.faceName.c_str(), options.pixelSize, options.pageFileName.c_str());
        return std::nullopt;
    }
    font.png = paintPage(cells, font.pageWidth, font.pageHeight);
    // An empty encoding is taken as a failure.
    if (font.png.empty()) {
        log("BitmapFontGenerator: cannot encode the page %s", options.pageFileName.c_str());
        return std::nullopt;
    }
    // Glyphs keep the order in which they were rendered, blank ones included.
    for (const BitmapFontCell& cell : cells) {
        font.glyphs.push_back(cell.glyph);
    }
    font.description = describe(font, options);
    return font;
}

bool writeBitmapFont(const BitmapFont& font, const std::string& folder, const std::string& fntFileName) {
    // Adds a slash unless the folder is empty or already ends in one: "out" gives "out/".
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    std::error_code error;
    // create_directories also returns false when the folder already exists, so only a set error
    // counts as a failure.
    if (!folder.empty() && !std::filesystem::create_directories(folder, error) && error) {
        log("BitmapFontGenerator: cannot make the folder %s", folder.c_str());
        return false;
    }
    // The description is written first; if that fails, the page is not attempted.
    return writeFileAtomically(prefix + fntFileName, font.description.data(), font.description.size()) &&
           writeFileAtomically(prefix + font.pageFileName, font.png.data(), font.png.size());
}

} // namespace kovra::fontgen

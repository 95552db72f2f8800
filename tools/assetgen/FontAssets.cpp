// The bitmap fonts: sizes and looks per font, each glyph cell painted from its plain and dilated
// coverage, and the pages packed and described by the font generator.
#include "tools/assetgen/FontAssets.h"

#include "tools/assetgen/AssetManifest.h"
#include "tools/assetgen/Bitmap.h"
#include "tools/assetgen/OutlinedGlyphs.h"
#include "tools/fontgen/BitmapFontGenerator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kovra::assetgen {
namespace {

constexpr const char* kFacePath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr char32_t kFirstCharacter = U' ';
constexpr char32_t kLastCharacter = U'~';
// DejaVu Sans Bold's capitals stand this high; the face shading runs from their top to the baseline.
constexpr float kCapHeightPerEm = 0.73f;
// An outline thinner than a pixel vanishes in the antialiasing.
constexpr float kThinnestOutline = 1.0f;

// Sizes in master pixels; every folder renders natively at its scale.
struct FontMetrics {
    float lineHeight;
    float emSize;
    float outline;  // added around the face
    float tracking; // added to every advance
};

// The main font and its overlay share one set, so their cells and metrics are the same.
constexpr FontMetrics kLabelMetrics{112.0f, 84.0f, 9.0f, 2.0f};
// The outline is baked into each letter, so the advance keeps neighbours' outlines off the faces.
constexpr FontMetrics kPriceMetrics{40.0f, 32.0f, 2.5f, 2.5f};

struct FontStyle {
    std::string_view name;
    const FontMetrics* metrics;
    Rgba outline; // transparent: the outline only sizes the cell
    Rgba faceTop; // shading from the capitals' top down to the baseline
    Rgba faceBottom;
};

const std::array<FontStyle, 3> kStyles{{
    {kFontNames[0], &kLabelMetrics, Rgba::grey(1.0f), Rgba::grey(1.0f), Rgba::grey(1.0f)},
    {kFontNames[1], &kLabelMetrics, Rgba::grey(1.0f, 0.0f), Rgba::grey(1.0f), Rgba::grey(0.85f)},
    {kFontNames[2], &kPriceMetrics, Rgba::hex(0x1B1B2F), Rgba::grey(1.0f), Rgba::grey(1.0f)},
}};

// One font at one folder's scale, in that folder's pixels.
struct FontSize {
    int lineHeight;
    int base;
    float emSize;
    float outline;
    float tracking;
};

int rounded(float value) {
    return static_cast<int>(std::lround(value));
}

std::optional<FontSize> prepareSize(OutlinedGlyphs& face, const FontMetrics& metrics, float scale) {
    FontSize size{};
    size.lineHeight = rounded(metrics.lineHeight * scale);
    size.emSize = metrics.emSize * scale;
    size.outline = std::max(metrics.outline * scale, kThinnestOutline);
    size.tracking = metrics.tracking * scale;
    if (!face.setSize(size.emSize, size.outline)) {
        return std::nullopt;
    }
    // The lowest descender and its outline end on the line's bottom edge.
    size.base = size.lineHeight - rounded(face.descender() + size.outline);
    return size;
}

// The cell is the dilated glyph's box in every style, so that the fonts of one metrics set line up;
// the face shades from the capitals' top down to the baseline.
fontgen::BitmapFontCell paintCell(char32_t code, const OutlinedGlyph& glyph, const FontStyle& style,
                                  const FontSize& size) {
    fontgen::BitmapFontCell cell;
    cell.glyph.id = code;
    cell.glyph.width = glyph.width;
    cell.glyph.height = glyph.height;
    cell.glyph.xAdvance = rounded(glyph.advance + size.tracking);
    if (glyph.width == 0) {
        return cell;
    }
    cell.glyph.xOffset = glyph.left;
    cell.glyph.yOffset = size.base - glyph.top;

    const float capHeight = kCapHeightPerEm * size.emSize;
    const float capTop = static_cast<float>(size.base) - capHeight;
    Bitmap pixels(glyph.width, glyph.height);
    for (int y = 0; y < glyph.height; ++y) {
        const float lineY = static_cast<float>(cell.glyph.yOffset + y) + 0.5f;
        const Rgba face =
            style.faceTop.mix(style.faceBottom, std::clamp((lineY - capTop) / capHeight, 0.0f, 1.0f));
        for (int x = 0; x < glyph.width; ++x) {
            pixels.blend(x, y, style.outline, glyph.dilatedAt(x, y));
            pixels.blend(x, y, face, glyph.faceAt(x, y));
        }
    }
    cell.rgba = pixels.toStraightRgba8();
    return cell;
}

// The printable characters of one metrics set at one folder's size.
struct SizedGlyphs {
    FontSize size;
    std::vector<OutlinedGlyph> glyphs; // from the first printable character on
};

std::optional<SizedGlyphs> renderGlyphs(OutlinedGlyphs& face, const FontMetrics& metrics, float scale) {
    std::optional<FontSize> size = prepareSize(face, metrics, scale);
    if (!size) {
        return std::nullopt;
    }
    SizedGlyphs sized{*size, {}};
    for (char32_t code = kFirstCharacter; code <= kLastCharacter; ++code) {
        std::optional<OutlinedGlyph> glyph = face.render(code);
        if (!glyph) {
            return std::nullopt;
        }
        sized.glyphs.push_back(std::move(*glyph));
    }
    return sized;
}

std::optional<fontgen::BitmapFont> assembleFont(const SizedGlyphs& sized, const FontStyle& style) {
    std::vector<fontgen::BitmapFontCell> cells;
    for (std::size_t i = 0; i < sized.glyphs.size(); ++i) {
        cells.push_back(
            paintCell(kFirstCharacter + static_cast<char32_t>(i), sized.glyphs[i], style, sized.size));
    }
    fontgen::BitmapFontPageOptions page;
    page.faceName = std::string(style.name);
    page.pixelSize = rounded(sized.size.emSize);
    page.bold = true;
    page.lineHeight = sized.size.lineHeight;
    page.base = sized.size.base;
    page.pageFileName = std::string(style.name) + ".png";
    return fontgen::assembleBitmapFont(std::move(cells), page);
}

// The generator names the page in its log line when the cells do not fit.
bool writeFont(AssetWriter& writer, const SizedGlyphs& sized, const FontStyle& style,
               std::string_view folder) {
    const std::optional<fontgen::BitmapFont> font = assembleFont(sized, style);
    const std::string stem = std::string(folder) + "/";
    return font && writer.writeText(stem + std::string(style.name) + ".fnt", font->description) &&
           writer.writeBytes(stem + font->pageFileName, font->png);
}

} // namespace

bool writeFontAssets(AssetWriter& writer) {
    const std::unique_ptr<OutlinedGlyphs> face = OutlinedGlyphs::open(kFacePath);
    if (!face) {
        return false;
    }
    for (const Resolution& resolution : kResolutions) {
        // Styles that share metrics follow each other and share their glyphs.
        std::optional<SizedGlyphs> sized;
        const FontMetrics* sizedMetrics = nullptr;
        for (const FontStyle& style : kStyles) {
            if (style.metrics != sizedMetrics) {
                sized = renderGlyphs(*face, *style.metrics, resolution.scale);
                sizedMetrics = style.metrics;
            }
            if (!sized || !writeFont(writer, *sized, style, resolution.folder)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace kovra::assetgen

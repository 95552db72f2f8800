// FreeType rendering of glyphs as drawn and dilated. The dilation is the union of the outline moved
// around a circle of the outline's radius: unlike the stroker's offset border, it stays whole where a
// counter smaller than the outline closes up (as in "$").
#include "tools/assetgen/OutlinedGlyphs.h"

#include "engine/core/Log.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>

namespace kovra::assetgen {
namespace {

constexpr double kTwoPi = 6.283185307179586;
// Neighbouring copies around the circle are at most this far apart (pixels), which keeps the
// rounded corners within a few hundredths of a pixel of a true circle.
constexpr double kCopySpacing = 1.0;
constexpr int kFewestCopies = 8;

// Parts of a glyph stacked one over the other (the dots of i and j) keep at least this far apart
// (pixels): closer, the antialiasing joins them, and the more so where the text is drawn smaller.
constexpr double kLeastStackedGap = 2.0;

// 26.6 fixed point.
FT_Pos toSubpixels(double pixels) {
    return static_cast<FT_Pos>(std::lround(pixels * 64.0));
}

float toPixels(FT_Pos subpixels) {
    return static_cast<float>(subpixels) / 64.0f;
}

// Coverage that rendered spans are merged into by their maximum; rows top down.
struct Plane {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> alpha;

    Plane(int planeWidth, int planeHeight)
        : width(planeWidth), height(planeHeight),
          alpha(static_cast<std::size_t>(planeWidth) * static_cast<std::size_t>(planeHeight), 0) {}

    uint8_t& at(int x, int y) {
        return alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(x)];
    }
};

// FreeType counts scanlines upwards from the plane's bottom edge.
void mergeSpans(int scanline, int count, const FT_Span* spans, void* user) {
    auto* plane = static_cast<Plane*>(user);
    const int row = plane->height - 1 - scanline;
    if (row < 0 || row >= plane->height) {
        return;
    }
    for (const FT_Span* span = spans; span != spans + count; ++span) {
        const int end = std::min(span->x + static_cast<int>(span->len), plane->width);
        for (int x = std::max(0, static_cast<int>(span->x)); x < end; ++x) {
            uint8_t& alpha = plane->at(x, row);
            alpha = std::max(alpha, span->coverage);
        }
    }
}

// The points of each contour of the outline: from the first to one past the last.
struct ContourSpan {
    int first;
    int end;
};

std::vector<ContourSpan> contoursOf(const FT_Outline& outline) {
    std::vector<ContourSpan> contours;
    int first = 0;
    for (int c = 0; c < outline.n_contours; ++c) {
        const int end = outline.contours[c] + 1;
        if (end <= first || end > outline.n_points) {
            return {};
        }
        contours.push_back({first, end});
        first = end;
    }
    return contours;
}

FT_BBox boxOf(const FT_Outline& outline, ContourSpan contour) {
    FT_BBox box{outline.points[contour.first].x, outline.points[contour.first].y,
                outline.points[contour.first].x, outline.points[contour.first].y};
    for (int p = contour.first; p < contour.end; ++p) {
        box.xMin = std::min(box.xMin, outline.points[p].x);
        box.xMax = std::max(box.xMax, outline.points[p].x);
        box.yMin = std::min(box.yMin, outline.points[p].y);
        box.yMax = std::max(box.yMax, outline.points[p].y);
    }
    return box;
}

// A contour that lies wholly over another, across the same columns and closer than the least gap,
// rises until the gap is there.
void keepStackedPartsApart(FT_Outline& outline) {
    const std::vector<ContourSpan> contours = contoursOf(outline);
    const FT_Pos least = toSubpixels(kLeastStackedGap);
    for (const ContourSpan upper : contours) {
        const FT_BBox top = boxOf(outline, upper);
        FT_Pos rise = 0;
        for (const ContourSpan lower : contours) {
            const FT_BBox under = boxOf(outline, lower);
            const bool stacked = under.yMax < top.yMin && under.xMin < top.xMax && top.xMin < under.xMax;
            if (stacked) {
                rise = std::max(rise, least - (top.yMin - under.yMax));
            }
        }
        for (int p = upper.first; p < upper.end && rise > 0; ++p) {
            outline.points[p].y += rise;
        }
    }
}

// Renders the outline moved by (dx, dy), 26.6, into the plane; the outline is put back after.
bool renderInto(FT_Library library, FT_Outline& outline, FT_Pos dx, FT_Pos dy, Plane& plane) {
    FT_Outline_Translate(&outline, dx, dy);
    FT_Raster_Params params{};
    params.source = &outline;
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    params.gray_spans = mergeSpans;
    params.user = &plane;
    params.clip_box = {0, 0, plane.width, plane.height};
    const bool rendered = FT_Outline_Render(library, &outline, &params) == 0;
    FT_Outline_Translate(&outline, -dx, -dy);
    return rendered;
}

// The outline's copies around the circle, on top of the face itself.
bool renderDilated(FT_Library library, FT_Outline& outline, FT_Pos dx, FT_Pos dy, double radius,
                   Plane& plane) {
    const int copies = std::max(kFewestCopies, static_cast<int>(std::ceil(kTwoPi * radius / kCopySpacing)));
    bool rendered = renderInto(library, outline, dx, dy, plane);
    for (int copy = 0; copy < copies && rendered; ++copy) {
        const double angle = kTwoPi * copy / copies;
        rendered = renderInto(library, outline, dx + toSubpixels(radius * std::cos(angle)),
                              dy + toSubpixels(radius * std::sin(angle)), plane);
    }
    return rendered;
}

std::vector<uint8_t> cropped(const Plane& plane, int x, int y, int width, int height) {
    std::vector<uint8_t> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int row = y; row < y + height; ++row) {
        const auto start = plane.alpha.begin() + static_cast<std::ptrdiff_t>(row) * plane.width + x;
        pixels.insert(pixels.end(), start, start + width);
    }
    return pixels;
}

// Cuts both planes to the dilated coverage's extent; the planes' top-left corner is (left, top).
void cropInto(OutlinedGlyph& glyph, const Plane& face, const Plane& dilated, int left, int top) {
    int minX = dilated.width;
    int minY = dilated.height;
    int maxX = -1;
    int maxY = -1;
    for (int y = 0; y < dilated.height; ++y) {
        for (int x = 0; x < dilated.width; ++x) {
            if (dilated.alpha[static_cast<std::size_t>(y * dilated.width + x)] != 0) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    }
    if (maxX < 0) {
        return;
    }
    glyph.left = left + minX;
    glyph.top = top - minY;
    glyph.width = maxX - minX + 1;
    glyph.height = maxY - minY + 1;
    glyph.face = cropped(face, minX, minY, glyph.width, glyph.height);
    glyph.dilated = cropped(dilated, minX, minY, glyph.width, glyph.height);
}

} // namespace

std::unique_ptr<OutlinedGlyphs> OutlinedGlyphs::open(const std::string& facePath) {
    std::unique_ptr<OutlinedGlyphs> glyphs(new OutlinedGlyphs());
    glyphs->_facePath = facePath;
    if (FT_Init_FreeType(&glyphs->_library) != 0 ||
        FT_New_Face(glyphs->_library, facePath.c_str(), 0, &glyphs->_face) != 0) {
        log("OutlinedGlyphs: cannot open the face %s", facePath.c_str());
        return nullptr;
    }
    return glyphs;
}

OutlinedGlyphs::~OutlinedGlyphs() {
    if (_face != nullptr) {
        FT_Done_Face(_face);
    }
    if (_library != nullptr) {
        FT_Done_FreeType(_library);
    }
}

bool OutlinedGlyphs::setSize(float emPixels, float outlinePixels) {
    if (emPixels <= 0.0f || outlinePixels < 0.0f ||
        FT_Set_Char_Size(_face, 0, toSubpixels(emPixels), 72, 72) != 0) {
        log("OutlinedGlyphs: the face %s refuses %.2f pixels", _facePath.c_str(),
            static_cast<double>(emPixels));
        return false;
    }
    _outline = outlinePixels;
    return true;
}

float OutlinedGlyphs::descender() const {
    return -toPixels(_face->size->metrics.descender);
}

std::optional<OutlinedGlyph> OutlinedGlyphs::render(char32_t code) const {
    const FT_UInt index = FT_Get_Char_Index(_face, code);
    if (index == 0 || FT_Load_Glyph(_face, index, FT_LOAD_NO_BITMAP) != 0 ||
        _face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        log("OutlinedGlyphs: the face %s has no outline for U+%04X", _facePath.c_str(),
            static_cast<unsigned>(code));
        return std::nullopt;
    }
    OutlinedGlyph glyph;
    glyph.advance = toPixels(_face->glyph->advance.x);
    FT_Outline& outline = _face->glyph->outline;
    if (outline.n_contours == 0) {
        return glyph;
    }
    keepStackedPartsApart(outline);
    // A box of whole pixels that holds the face and room for the outline on every side.
    FT_BBox box;
    FT_Outline_Get_CBox(&outline, &box);
    const int room = static_cast<int>(std::ceil(_outline)) + 1;
    const int left = static_cast<int>(std::floor(toPixels(box.xMin))) - room;
    const int bottom = static_cast<int>(std::floor(toPixels(box.yMin))) - room;
    const int top = static_cast<int>(std::ceil(toPixels(box.yMax))) + room;
    const int right = static_cast<int>(std::ceil(toPixels(box.xMax))) + room;
    Plane face(right - left, top - bottom);
    Plane dilated(right - left, top - bottom);
    const FT_Pos dx = -left * 64;
    const FT_Pos dy = -bottom * 64;
    if (!renderInto(_library, outline, dx, dy, face) ||
        !renderDilated(_library, outline, dx, dy, static_cast<double>(_outline), dilated)) {
        log("OutlinedGlyphs: the face %s cannot render U+%04X", _facePath.c_str(),
            static_cast<unsigned>(code));
        return std::nullopt;
    }
    cropInto(glyph, face, dilated, left, top);
    return glyph;
}

} // namespace kovra::assetgen

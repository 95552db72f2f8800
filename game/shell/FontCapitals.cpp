// The capitals' height, read from the font's page.
#include "game/shell/FontCapitals.h"

#include "engine/math/AffineTransform.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/GLView.h"
#include "engine/platform/GlyphCoverage.h"
#include "engine/platform/Image.h"
#include "engine/platform/SystemFont.h"
#include "engine/scene/Director.h"
#include "engine/scene/FontFNT.h"
#include "engine/scene/Label.h"
#include "game/shell/DoubleLabel.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>

using namespace kovra;

namespace {

// A capital with a flat top and a flat foot.
constexpr uint32_t kCapital = 'H';
// A row is inked where its coverage reaches this alpha.
constexpr unsigned char kHalfCovered = 128;

// A pixel of the letter's face: at least half covered and light. A font that bakes a dark outline
// around its light letters (the prices') draws the outline round the face; what a player reads is
// the face inside it. The page is decoded premultiplied: a light pixel's channels average at least
// half its alpha.
bool onFace(const unsigned char* pixel) {
    const unsigned alpha = pixel[3];
    return alpha >= kHalfCovered && 2u * (pixel[0] + pixel[1] + pixel[2]) >= 3u * alpha;
}

// In the page's pixels; each page is read once (the same name may stand for another folder's font).
int capitalPixels(const std::string& fontFile) {
    static std::unordered_map<std::string, int> measured; // by the page's full path
    BMFontConfiguration* font = FNTConfigLoadFile(fontFile);
    if (font == nullptr) {
        return 0;
    }
    const auto glyph = font->getFontDefDictionary().find(kCapital);
    if (glyph == font->getFontDefDictionary().end()) {
        return 0;
    }
    const std::string pagePath = FileUtils::getInstance()->fullPathForFilename(font->getAtlasName());
    if (const auto known = measured.find(pagePath); known != measured.end()) {
        return known->second;
    }
    Image page;
    const bool read = page.initWithImageFile(pagePath) && page.getRenderFormat() == PixelFormat::RGBA8888;
    // The glyph's rectangle comes from the file: faceRows checks it against the page.
    const auto [first, end] = read ? faceRows(page, glyph->second.rect) : std::pair{0, 0};
    return measured.emplace(pagePath, end - first).first->second;
}

// The share of an outline face's size (its pixels per em) that its capitals stand: its H's rows at
// least half covered, drawn large enough to measure. Each face is read once.
float outlineCapitalShare(const std::string& face) {
    constexpr int kMeasuredSize = 100;
    static std::unordered_map<std::string, float> measured; // by the face's name or file
    if (const auto known = measured.find(face); known != measured.end()) {
        return known->second;
    }
    const std::unique_ptr<SystemFont> font = SystemFont::create(face, kMeasuredSize);
    GlyphCoverage coverage;
    int rows = 0;
    if (font != nullptr && font->renderGlyph(kCapital, 0.0f, coverage)) {
        for (int y = 0; y < coverage.height; ++y) {
            const auto row = coverage.pixels.begin() + static_cast<long>(y) * coverage.width;
            rows += std::any_of(row, row + coverage.width, [](unsigned char c) { return c >= kHalfCovered; })
                        ? 1
                        : 0;
        }
    }
    return measured.emplace(face, static_cast<float>(rows) / kMeasuredSize).first->second;
}

} // namespace

std::pair<int, int> faceRows(const Image& page, const Rect& area) {
    const int left = std::max(0, static_cast<int>(area.getMinX()));
    const int right = std::min(page.getWidth(), static_cast<int>(area.getMaxX()));
    const int top = std::max(0, static_cast<int>(area.getMinY()));
    const int bottom = std::min(page.getHeight(), static_cast<int>(area.getMaxY()));
    int first = -1;
    int last = -1;
    for (int y = top; y < bottom; ++y) {
        const unsigned char* row = page.getData() + (static_cast<std::size_t>(y) * page.getWidth()) * 4;
        for (int x = left; x < right; ++x) {
            if (onFace(row + static_cast<std::size_t>(x) * 4)) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
        }
    }
    return first < 0 ? std::pair{0, 0} : std::pair{first, last + 1};
}

float capitalPixels(const Label* label) {
    const GLView* view = Director::getInstance()->getOpenGLView();
    const AffineTransform toWorld = label->getNodeToWorldAffineTransform();
    return view != nullptr ? capitalHeight(label) * std::hypot(toWorld.c, toWorld.d) * view->getScaleY()
                           : 0.0f;
}

float capitalPixels(const DoubleLabel* label) {
    return label->overlayLabel != nullptr ? capitalPixels(label->overlayLabel) : 0.0f;
}

float readableFactor(const DoubleLabel* label) {
    return factorToLeastCapitals(capitalPixels(label));
}

// The page's pixels are the label's points at the content scale; an outline face's size is in points.
float capitalHeight(const Label* label) {
    const std::string& font = label->getBMFontFilePath();
    if (!font.empty()) {
        return static_cast<float>(capitalPixels(font)) / Director::getInstance()->getContentScaleFactor();
    }
    // A distance-field label draws its letters at the field's size and scales itself to its own.
    const _ttfConfig& ttf = label->getTTFConfig();
    if (!ttf.fontFilePath.empty()) {
        const float size = ttf.distanceFieldEnabled ? Label::DistanceFieldFontSize /
                                                          Director::getInstance()->getContentScaleFactor()
                                                    : static_cast<float>(ttf.fontSize);
        return outlineCapitalShare(ttf.fontFilePath) * size;
    }
    return label->getString().empty()
               ? 0.0f
               : outlineCapitalShare(label->getSystemFontName()) * label->getSystemFontSize();
}

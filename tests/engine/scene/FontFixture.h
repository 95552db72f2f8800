// An asset root in a temporary folder for font tests, with a director over the shared headless GL
// context, and a hand-made font of fixed cells whose layout can be worked out by hand.
#pragma once

#include "engine/core/AutoreleasePool.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/ImageWriter.h"
#include "engine/platform/SystemFont.h"
#include "engine/scene/FontAtlasCache.h"
#include "engine/scene/FontFNT.h"
#include "tests/engine/scene/SceneFixture.h"
#include "tests/support/TempAssetRoot.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kovra::test {

// The grid font: cells of kGridWidth × kGridHeight pixels with an advance of kGridWidth, no
// offsets, line height kGridHeight, cut from an opaque white page. It holds printable ASCII but '#'
// (so that texts can name a missing letter) and U+4E00 to U+4E03; 'W' is 14 pixels wide, wider
// than its advance; the pair ('A', 'V') kerns by -2.
constexpr int kGridWidth = 10;
constexpr int kGridHeight = 20;

// A PNG of one colour.
inline void writePage(const TempAssetRoot& assets, const std::string& relative, int width, int height,
                      const Color4B& color) {
    std::vector<unsigned char> pixels;
    for (int i = 0; i < width * height; ++i) {
        pixels.insert(pixels.end(), {color.r, color.g, color.b, color.a});
    }
    const std::vector<unsigned char> png = encodePng(pixels.data(), width, height, 4);
    assets.write(relative, std::string(png.begin(), png.end()));
}

// Writes the grid font as name (a ".fnt" in the root) and its page; later lines of `extra`
// override the grid's.
inline void writeGridFont(const TempAssetRoot& assets, const std::string& name,
                          const std::string& extra = "") {
    std::vector<char32_t> codes;
    for (char32_t code = U' '; code <= U'~'; ++code) {
        if (code != U'#') {
            codes.push_back(code);
        }
    }
    for (char32_t code = U'\u4E00'; code <= U'\u4E03'; ++code) {
        codes.push_back(code);
    }
    const std::string page = name + ".png";
    std::string text = "info face=\"grid\" size=20 padding=0,0,0,0\n"
                       "common lineHeight=20 base=16 scaleW=256 scaleH=128 pages=1\n"
                       "page id=0 file=\"" +
                       page +
                       "\"\n"
                       "chars count=" +
                       std::to_string(codes.size()) + "\n";
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const int width = codes[i] == U'W' ? 14 : kGridWidth;
        text += "char id=" + std::to_string(codes[i]) + " x=" + std::to_string(i % 25 * 10) +
                " y=" + std::to_string(i / 25 * 20) + " width=" + std::to_string(width) +
                " height=20 xoffset=0 yoffset=0 xadvance=10 page=0 chnl=15\n";
    }
    text += "kernings count=1\nkerning first=65 second=86 amount=-2\n" + extra;
    assets.write(name, text);
    writePage(assets, page, 256, 128, Color4B::WHITE);
}

// Each test gets its own KOVRA_ASSETS folder and file layer; every atlas must be given back by the
// end of the test, and the bitmap-font configurations are forgotten.
class FontFixture : public SceneFixture {
protected:
    void SetUp() override {
        _assets.emplace("kovra-fonts");
        ASSERT_FALSE(_assets->path().empty());
        root = _assets->path();
        ASSERT_NE(FileUtils::getInstance(), nullptr);
        SceneFixture::SetUp();
    }

    void TearDown() override {
        director->setContentScaleFactor(1.0f);
        SceneFixture::TearDown();
        EXPECT_EQ(FontAtlasCache::getAtlasCount(), 0u) << "an atlas was not given back";
        FontFNT::purgeCachedData();
        _assets.reset();
    }

    // An outline-font request for the fallback face (DejaVu Sans) at the size.
    static _ttfConfig dejaVuConfig(int size, bool distanceField = false, int outline = 0) {
        _ttfConfig ttf;
        ttf.fontFilePath = SystemFont::findFontFile(SystemFont::FALLBACK_FAMILY);
        ttf.fontSize = size;
        ttf.distanceFieldEnabled = distanceField;
        ttf.outlineSize = outline;
        return ttf;
    }

    // Shows the node alone with its lower-left corner at (x, y).
    void showWithCornerAt(Node* node, float x, float y) {
        node->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        node->setPosition(x, y);
        show(node);
    }

    void write(const std::string& relative, const std::string& contents) const {
        _assets->write(relative, contents);
    }

    void writePage(const std::string& relative, int width, int height, const Color4B& color) const {
        test::writePage(*_assets, relative, width, height, color);
    }

    // Writes the grid font as name (a ".fnt" in the root) and its page.
    void writeGridFont(const std::string& name, const std::string& extra = "") const {
        test::writeGridFont(*_assets, name, extra);
    }

    std::string root; // ends in "/"

private:
    std::optional<TempAssetRoot> _assets;
};

} // namespace kovra::test

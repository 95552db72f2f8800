// System-font labels on the headless surface: one text sprite of the text's size, dimensions and
// alignment, the text colour, the shadow sprite, the stroke of an outline, a given font definition,
// the fallback face, text that is not UTF-8, and the content scale factor.
#include "engine/platform/Device.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "tests/engine/scene/FontFixture.h"
#include "tests/support/HeadlessGL.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace kovra {
namespace {

// Face used by every label here except in the fallback test.
constexpr const char* kFace = "DejaVu Sans";
// Window pixel where showWithCornerAt places the label's lower-left corner; countPixels scans from
// there.
constexpr int kTextLeft = 20;
constexpr int kTextBottom = 20;

// The size the font service gives the text at the pixel size.
Size serviceSize(const char* text, int size) {
    // Text is measured at the given pixel size, top-left aligned, and the service's width and
    // height in pixels are returned; the texture data is not used.
    FontDefinition font;
    font._fontName = kFace;
    font._fontSize = size;
    int width = 0;
    int height = 0;
    bool premultiplied = false;
    Device::getTextureDataForText(text, font, Device::TextAlign::TOP_LEFT, width, height, premultiplied);
    return Size(static_cast<float>(width), static_cast<float>(height));
}

class SystemFontLabelTest : public test::FontFixture {
protected:
    // Every label is size 24; Size::ZERO dimensions let the box take the text's own size. A null
    // result records a failure but is still returned.
    static Label* label(const std::string& text, const Size& dimensions = Size::ZERO,
                        TextHAlignment hAlignment = TextHAlignment::LEFT,
                        TextVAlignment vAlignment = TextVAlignment::TOP) {
        Label* created = Label::createWithSystemFont(text, kFace, 24, dimensions, hAlignment, vAlignment);
        EXPECT_NE(created, nullptr);
        return created;
    }

    void showAtCorner(Label* shown) { showWithCornerAt(shown, kTextLeft, kTextBottom); }

    // How many window pixels in the label's box (and `margin` around it) pass the test.
    static int countPixels(Label* shown, int margin, const std::function<bool(const Color4B&)>& test) {
        const Size size = shown->getContentSize();
        int count = 0;
        for (int y = kTextBottom - margin; y < kTextBottom + static_cast<int>(size.height) + margin; ++y) {
            for (int x = kTextLeft - margin; x < kTextLeft + static_cast<int>(size.width) + margin; ++x) {
                count += test(test::readPixel(x, y)) ? 1 : 0;
            }
        }
        return count;
    }

    // Any non-zero colour channel counts as ink against the black background; alpha is ignored.
    static bool lit(const Color4B& pixel) { return pixel.r > 0 || pixel.g > 0 || pixel.b > 0; }

    // Returns the first Sprite child with local z order 0, or null if there is none.
    static Sprite* textSprite(Label* shown) {
        for (Node* child : shown->getChildren()) {
            if (auto* sprite = dynamic_cast<Sprite*>(child);
                sprite != nullptr && sprite->getLocalZOrder() == 0) {
                return sprite;
            }
        }
        return nullptr;
    }

    // Batches drawn in the most recent frame.
    ssize_t drawCalls() const { return director->getRenderer()->getDrawnBatches(); }
};

TEST_F(SystemFontLabelTest, TheTextIsOneSpriteOfTheTextsSize) {
    Label* text = label("Hi");
    EXPECT_EQ(text->getContentSize(), serviceSize("Hi", 24));
    // A system-font label has no atlas and no per-letter sprites, yet still reports two
    // characters.
    EXPECT_EQ(text->getFontAtlas(), nullptr);
    EXPECT_EQ(text->getLetter(0), nullptr);
    EXPECT_EQ(text->getStringLength(), 2);
    showAtCorner(text);
    EXPECT_EQ(drawCalls(), 1);
    EXPECT_GT(countPixels(text, 0, [](const Color4B& pixel) { return pixel.r > 200 && pixel.g > 200; }), 20);
    // A margin of 6 adds no lit pixels, so nothing is drawn outside the box.
    EXPECT_EQ(countPixels(text, 6, lit), countPixels(text, 0, lit)) << "nothing drawn outside the box";
}

// The label takes the given 120 × 60 box. Right and bottom alignment leave the left 60 columns
// empty and put ink in the lower-right quarter, whose y is below kTextBottom + 30.
TEST_F(SystemFontLabelTest, DimensionsMakeTheBoxAndAlignTheTextInIt) {
    Label* text = label("Hi", Size(120, 60), TextHAlignment::RIGHT, TextVAlignment::BOTTOM);
    EXPECT_EQ(text->getContentSize(), Size(120, 60));
    showAtCorner(text);
    int left = 0;
    int bottomRight = 0;
    for (int y = kTextBottom; y < kTextBottom + 60; ++y) {
        for (int x = kTextLeft; x < kTextLeft + 120; ++x) {
            const bool ink = lit(test::readPixel(x, y));
            left += ink && x < kTextLeft + 60 ? 1 : 0;
            bottomRight += ink && x >= kTextLeft + 60 && y < kTextBottom + 30 ? 1 : 0;
        }
    }
    EXPECT_EQ(left, 0);
    EXPECT_GT(bottomRight, 20);
}

TEST_F(SystemFontLabelTest, TheTextColourRedrawsTheText) {
    Label* text = label("Hi");
    showAtCorner(text);
    text->setTextColor(Color4B(255, 0, 0, 255));
    // One frame is enough for the new colour to show: red appears and nothing greenish is left of
    // the white text.
    frame();
    EXPECT_GT(countPixels(text, 0, [](const Color4B& pixel) { return pixel.r > 200 && pixel.g < 30; }), 20);
    EXPECT_EQ(countPixels(text, 0, [](const Color4B& pixel) { return pixel.g > 100; }), 0);
}

TEST_F(SystemFontLabelTest, AShadowSpriteIsDrawnBehindAtTheOffset) {
    Label* text = label("Hi");
    // The shadow is offset 4 right and 4 down, so some of it falls outside the box; the green
    // count below uses margin 6 for that reason.
    text->enableShadow(Color4B(0, 255, 0, 255), Size(4, -4));
    showAtCorner(text);
    EXPECT_EQ(text->getChildrenCount(), 2);
    EXPECT_EQ(drawCalls(), 1) << "both sprites share the texture";
    EXPECT_GT(countPixels(text, 6, [](const Color4B& pixel) { return pixel.g > 200 && pixel.r < 30; }), 10);
    EXPECT_GT(countPixels(text, 0, [](const Color4B& pixel) { return pixel.r > 200 && pixel.g > 200; }), 10);

    // Disabling removes the shadow sprite, so only the text sprite remains and no green is drawn.
    text->disableEffect();
    frame();
    EXPECT_EQ(text->getChildrenCount(), 1);
    EXPECT_EQ(countPixels(text, 6, [](const Color4B& pixel) { return pixel.g > 200 && pixel.r < 30; }), 0);
}

TEST_F(SystemFontLabelTest, AnOutlineStrokesTheTextAndGrowsTheBox) {
    Label* text = label("Hi");
    const Size plain = text->getContentSize();
    text->enableOutline(Color4B(0, 0, 255, 255), 2);
    // A stroke of 2 adds 2 on each side, making the box 4 wider and 4 taller.
    EXPECT_EQ(text->getContentSize(), Size(plain.width + 4, plain.height + 4));
    showAtCorner(text);
    EXPECT_GT(countPixels(text, 0, [](const Color4B& pixel) { return pixel.b > 200 && pixel.r < 30; }), 10);
}

TEST_F(SystemFontLabelTest, AGivenFontDefinitionIsUsedAsItStands) {
    Label* text = label("Hi");
    FontDefinition given;
    given._fontName = kFace;
    given._fontSize = 30;
    given._fontFillColor = Color3B(0, 0, 255);
    given._shadowEnabled = true;
    given._shadowOpacity = 1.0f;
    given._shadowOffset = Size(3, -3);
    text->setFontDefinition(given);
    // Size 30 from the definition replaces the label's 24.
    EXPECT_EQ(text->getContentSize(), serviceSize("Hi", 30));
    showAtCorner(text);
    EXPECT_EQ(text->getChildrenCount(), 2) << "the definition's shadow is the label's";
    EXPECT_GT(countPixels(text, 0, [](const Color4B& pixel) { return pixel.b > 200 && pixel.r < 30; }), 10);

    // The fill colour differs from the label's text colour, and still nothing is drawn again.
    Texture2D* texture = textSprite(text)->getTexture();
    frame();
    frame();
    EXPECT_EQ(textSprite(text)->getTexture(), texture);
}

TEST_F(SystemFontLabelTest, AnUnknownFaceDrawsInTheFallbackFace) {
    Label* unknown = Label::createWithSystemFont("Hi", "Helvetica", 24);
    // Measured against a label in kFace; an equal size shows the unknown face was drawn in the
    // fallback.
    EXPECT_EQ(unknown->getContentSize(), label("Hi")->getContentSize());
}

TEST_F(SystemFontLabelTest, TextThatIsNotUTF8KeepsTheLastText) {
    Label* text = label("Hello");
    const Size hello = text->getContentSize();
    // The string is stored as given, but the box keeps the size measured for "Hello".
    text->setString("bad \xff");
    EXPECT_EQ(text->getString(), "bad \xff");
    EXPECT_EQ(text->getContentSize(), hello);
}

TEST_F(SystemFontLabelTest, SizesAreInPointsAtAnyContentScale) {
    const Size atOne = label("Hi")->getContentSize();
    director->setContentScaleFactor(2.0f);
    Label* text = label("Hi");
    const Size atTwo = text->getContentSize();
    EXPECT_NEAR(atTwo.width, atOne.width, 1.0f);
    EXPECT_NEAR(atTwo.height, atOne.height, 1.0f);
    // The box stays in points, within one of the scale-1 size, while the texture is rendered at 24
    // × 2 = 48 pixels.
    EXPECT_EQ(textSprite(text)->getTexture()->getContentSizeInPixels(), serviceSize("Hi", 48));
}

} // namespace
} // namespace kovra

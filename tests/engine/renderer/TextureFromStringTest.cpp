// Texture2D::initWithString on the shared headless context: the text bitmap's size and flags, the
// content scale factor, conversion to the default alpha format, and the refusals.
#include "engine/platform/Device.h"
#include "engine/renderer/Texture2D.h"
#include "tests/support/HeadlessGL.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

FontDefinition dejaVu(int size) {
    FontDefinition font;
    // Only the name and size are set; every other field keeps its default.
    font._fontName = "DejaVu Sans";
    font._fontSize = size;
    return font;
}

// The size the font service gives the text.
Size serviceSize(const char* text, const FontDefinition& font) {
    int width = 0;
    int height = 0;
    bool premultiplied = false;
    // Asks the font service directly with top-left alignment to get the expected size in pixels.
    // The premultiplied flag it returns is not used.
    Device::getTextureDataForText(text, font, Device::TextAlign::TOP_LEFT, width, height, premultiplied);
    return Size(static_cast<float>(width), static_cast<float>(height));
}

class TextureFromStringTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Scale factor and default alpha format are static, so they are restored here, or later
        // tests would inherit them.
        Texture2D::setContentScaleFactor(1.0f);
        Texture2D::setDefaultAlphaPixelFormat(PixelFormat::RGBA8888);
        texture->release();
    }

    Texture2D* texture = new Texture2D();
};

TEST_F(TextureFromStringTest, TheTextBecomesAPremultipliedRGBATextureOfItsSize) {
    ASSERT_TRUE(texture->initWithString("Text", dejaVu(18)));
    EXPECT_NE(texture->getName(), 0u);
    EXPECT_EQ(texture->getPixelFormat(), PixelFormat::RGBA8888);
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    EXPECT_EQ(texture->getContentSizeInPixels(), serviceSize("Text", dejaVu(18)));
}

TEST_F(TextureFromStringTest, SizesAreScaledByTheContentScaleFactor) {
    FontDefinition boxed = dejaVu(10);
    boxed._dimensions = Size(100, 30);
    Texture2D::setContentScaleFactor(2.0f);
    ASSERT_TRUE(texture->initWithString("Text", boxed));
    // With a scale factor of 2, the 100 × 30 box becomes 200 × 60 pixels, while the content size
    // stays 100 × 30.
    EXPECT_EQ(texture->getContentSizeInPixels(), Size(200, 60));
    EXPECT_EQ(texture->getContentSize(), Size(100, 30));

    ASSERT_TRUE(texture->initWithString("Text", dejaVu(10)));
    // Without a box, font size 10 at scale 2 gives the service's size for font size 20.
    EXPECT_EQ(texture->getContentSizeInPixels(), serviceSize("Text", dejaVu(20)));
}

TEST_F(TextureFromStringTest, AnotherDefaultAlphaFormatIsConvertedTo) {
    Texture2D::setDefaultAlphaPixelFormat(PixelFormat::RGBA4444);
    ASSERT_TRUE(texture->initWithString("Text", dejaVu(12)));
    EXPECT_EQ(texture->getPixelFormat(), PixelFormat::RGBA4444);
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
}

TEST_F(TextureFromStringTest, NoTextOrAnUnknownAlignmentMakesNoTexture) {
    FontDefinition oddAlignment = dejaVu(12);
    oddAlignment._vertAlignment = static_cast<TextVAlignment>(7);
    EXPECT_FALSE(texture->initWithString(nullptr, dejaVu(12)));
    EXPECT_FALSE(texture->initWithString("", dejaVu(12)));
    EXPECT_FALSE(texture->initWithString("Text", oddAlignment));
    // A null text, an empty text, a vertical alignment cast from 7, and a font size of 0 are each
    // refused.
    EXPECT_FALSE(texture->initWithString("Text", dejaVu(0)));
    // After all the refusals, no GL texture name was ever assigned.
    EXPECT_EQ(texture->getName(), 0u);
}

} // namespace
} // namespace kovra

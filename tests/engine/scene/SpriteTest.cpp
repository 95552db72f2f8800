// Sprite: texture coordinates and vertices of rotated, trimmed and flipped rectangles, colour and
// blending, the placeholder texture, missing frames and files, culling, and what reaches the screen.
#include "engine/scene/Sprite.h"

#include "engine/platform/GLView.h"
#include "engine/platform/Image.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "tests/engine/scene/SceneFixture.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestConstants.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace kovra {
namespace {

using test::kBlack;
using test::kBlue;
using test::kGreen;
using test::kRed;
using test::kWhite;
// Side in pixels of every texture made by quadrantTexture, and the denominator that t64 divides
// by.
constexpr int kSpriteSide = 64;

// Texture coordinates in 64ths of the texture, corners in the order bl, br, tl, tr.
using Corners = std::array<Tex2F, 4>;

// Turns pixel coordinates into normalised ones; for example, t64(2, 24) is (0.03125, 0.375).
Tex2F t64(float u, float v) {
    return Tex2F(u / kSpriteSide, v / kSpriteSide);
}

// Collects the texture coordinates in the bl, br, tl, tr order that Corners and the expected rows
// use.
Corners cornersOf(const V3F_C4B_T2F_Quad& quad) {
    return {quad.bl.texCoords, quad.br.texCoords, quad.tl.texCoords, quad.tr.texCoords};
}

// Uses the same bl, br, tl, tr order as cornersOf, so the whole array can be compared with one
// EXPECT_EQ.
std::array<Vec3, 4> positionsOf(const V3F_C4B_T2F_Quad& quad) {
    return {quad.bl.vertices, quad.br.vertices, quad.tl.vertices, quad.tr.vertices};
}

// The director over the shared surface; textures made here live until the test ends.
class SpriteTest : public test::SceneFixture {
protected:
    // The frame cache singleton is destroyed so frames added by one test do not reach the next.
    // The content scale factor goes back to 1 because several tests change it. Each texture from
    // quadrantTexture is released before the base fixture's own teardown runs.
    void TearDown() override {
        SpriteFrameCache::destroyInstance();
        director->setContentScaleFactor(1.0f);
        for (Texture2D* texture : _textures) {
            texture->release();
        }
        SceneFixture::TearDown();
    }

    // A 64 × 64 texture whose quadrants, top row of the image first, are red and green above, blue
    // and white below.
    Texture2D* quadrantTexture(bool premultiplied = false) {
        // Pixels go row by row, four bytes each in r, g, b, a order, which gives 64 × 64 × 4 =
        // 16384 bytes. Row y = 0 is the image's top row.
        std::vector<unsigned char> pixels;
        for (int y = 0; y < kSpriteSide; ++y) {
            for (int x = 0; x < kSpriteSide; ++x) {
                // Rows 0 to 31 are the top half and columns 0 to 31 the left half, so the quadrant
                // boundaries fall at 32.
                const bool top = y < kSpriteSide / 2;
                const bool left = x < kSpriteSide / 2;
                const Color4B colour = top ? (left ? kRed : kGreen) : (left ? kBlue : kWhite);
                pixels.insert(pixels.end(), {colour.r, colour.g, colour.b, colour.a});
            }
        }
        // Only the texture is kept: the image is released once the texture has been initialised
        // from it.
        auto* image = new Image();
        // The last argument marks the data as premultiplied. The colour test expects such a
        // texture to give a sprite premultiplied blending and opacity-modifies-RGB.
        EXPECT_TRUE(image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), kSpriteSide,
                                           kSpriteSide, 8, premultiplied));
        auto* texture = new Texture2D();
        EXPECT_TRUE(texture->initWithImage(image));
        image->release();
        // Recorded so that TearDown releases it, which keeps every texture alive until the test
        // ends.
        _textures.push_back(texture);
        return texture;
    }

    // The renderer's batch and vertex counters are what the drawing and culling tests check after
    // each frame.
    Renderer* renderer() const { return director->getRenderer(); }

private:
    // Textures made by quadrantTexture, owned by the fixture and released in TearDown.
    std::vector<Texture2D*> _textures;
};

// ---- Texture coordinates and vertices ----

struct CoordinateCase {
    const char* name;
    // The sprite is built from this rect as given; a row with scale 2 shows a rect in points
    // covering the same pixels as an upright row.
    Rect rect; // points
    bool rotated;
    bool flippedX;
    bool flippedY;
    // Set as the director's content scale factor before the row's sprite is made.
    float scale;
    // Expected texture coordinates as t64 values in bl, br, tl, tr order.
    Corners expected;
};

// For Rect(2, 4, 10, 20), u runs from 2 to 12 and v from 4 to 24. Bottom corners take v = 24
// because v grows toward the image's bottom row. Flipping X swaps the u of left and right corners,
// and flipping Y swaps the v of bottom and top. When the rect is rotated, its 10 × 20 is stored as
// 20 wide by 10 high, u 2..22 and v 4..14, so bl maps to (2, 4) and tr to (22, 14). Rect(1, 2, 5,
// 10) at scale 2 covers pixels (2, 4, 10, 20), so its coordinates equal the upright row.
TEST_F(SpriteTest, TextureCoordinatesFollowRotationAndFlips) {
    const std::vector<CoordinateCase> cases = {
        {"upright",
         Rect(2, 4, 10, 20),
         false,
         false,
         false,
         1.0f,
         {t64(2, 24), t64(12, 24), t64(2, 4), t64(12, 4)}},
        {"upright, flipped X",
         Rect(2, 4, 10, 20),
         false,
         true,
         false,
         1.0f,
         {t64(12, 24), t64(2, 24), t64(12, 4), t64(2, 4)}},
        {"upright, flipped Y",
         Rect(2, 4, 10, 20),
         false,
         false,
         true,
         1.0f,
         {t64(2, 4), t64(12, 4), t64(2, 24), t64(12, 24)}},
        {"rotated",
         Rect(2, 4, 10, 20),
         true,
         false,
         false,
         1.0f,
         {t64(2, 4), t64(2, 14), t64(22, 4), t64(22, 14)}},
        {"rotated, flipped X",
         Rect(2, 4, 10, 20),
         true,
         true,
         false,
         1.0f,
         {t64(2, 14), t64(2, 4), t64(22, 14), t64(22, 4)}},
        {"rotated, flipped Y",
         Rect(2, 4, 10, 20),
         true,
         false,
         true,
         1.0f,
         {t64(22, 4), t64(22, 14), t64(2, 4), t64(2, 14)}},
        {"points at content scale 2",
         Rect(1, 2, 5, 10),
         false,
         false,
         false,
         2.0f,
         {t64(2, 24), t64(12, 24), t64(2, 4), t64(12, 4)}},
    };
    Texture2D* texture = quadrantTexture();
    for (const CoordinateCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Set before the sprite is created so that the row's rect is taken at that scale; TearDown
        // restores 1.
        director->setContentScaleFactor(row.scale);
        Sprite* sprite = Sprite::createWithTexture(texture, row.rect, row.rotated);
        ASSERT_NE(sprite, nullptr);
        sprite->setFlippedX(row.flippedX);
        sprite->setFlippedY(row.flippedY);
        // Read after both flips are applied, since each flip changes the quad's texture
        // coordinates.
        const Corners corners = cornersOf(sprite->getQuad());
        for (size_t i = 0; i < corners.size(); ++i) {
            EXPECT_FLOAT_EQ(corners[i].u, row.expected[i].u) << "corner " << i;
            EXPECT_FLOAT_EQ(corners[i].v, row.expected[i].v) << "corner " << i;
        }
    }
}

struct TrimCase {
    const char* name;
    bool rotated;
    bool flippedX;
    bool flippedY;
    // Expected lower-left corner of the drawn rect inside the 40 × 40 untrimmed content.
    Vec2 lowerLeft;
};

// Rect 20 × 10 of an image 40 × 40, its centre 3 right of and 2 below the image's centre.
TEST_F(SpriteTest, ATrimmedFrameSitsAtItsOffsetInsideTheUntrimmedSize) {
    // Centring the 20 × 10 rect in 40 × 40 puts its lower left at (10, 15); the offset (3, −2)
    // moves it to (13, 13). Flipping X negates the x offset, giving (7, 13); flipping Y negates
    // the y offset, giving (13, 17). Rotation in the texture does not move the rect.
    const std::vector<TrimCase> cases = {
        {"upright", false, false, false, Vec2(13, 13)},
        {"rotated in the texture", true, false, false, Vec2(13, 13)},
        {"flipped X mirrors the offset", false, true, false, Vec2(7, 13)},
        {"flipped Y mirrors the offset", false, false, true, Vec2(13, 17)},
    };
    Texture2D* texture = quadrantTexture();
    for (const TrimCase& row : cases) {
        SCOPED_TRACE(row.name);
        SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(4, 4, 20, 10), row.rotated,
                                                            Vec2(3, -2), Size(40, 40));
        Sprite* sprite = Sprite::createWithSpriteFrame(frame);
        ASSERT_NE(sprite, nullptr);
        sprite->setFlippedX(row.flippedX);
        sprite->setFlippedY(row.flippedY);
        // The content is the untrimmed size, not the 20 × 10 rect.
        EXPECT_EQ(sprite->getContentSize(), Size(40, 40));
        EXPECT_EQ(sprite->getOffsetPosition(), row.lowerLeft);
        const float x = row.lowerLeft.x;
        const float y = row.lowerLeft.y;
        // The quad spans the rect's 20 × 10 from the lower-left corner in every row, rotated or
        // not.
        const std::array<Vec3, 4> expected = {Vec3(x, y, 0), Vec3(x + 20, y, 0), Vec3(x, y + 10, 0),
                                              Vec3(x + 20, y + 10, 0)};
        EXPECT_EQ(positionsOf(sprite->getQuad()), expected);
        EXPECT_TRUE(sprite->isFrameDisplayed(frame));
    }
}

// Counts the rebuilds of the texture coordinates.
class CountingSprite : public Sprite {
public:
    // Same create-then-autorelease pattern as the Sprite factories; the result of initWithTexture
    // is not checked.
    static CountingSprite* create(Texture2D* texture) {
        auto* sprite = new CountingSprite();
        sprite->initWithTexture(texture);
        sprite->autorelease();
        return sprite;
    }
    // Number of setTextureCoords calls since the test last zeroed it.
    int rebuilds = 0;

protected:
    // Counts each call, then rebuilds through Sprite as usual, so the quad stays the same as a
    // plain sprite's.
    void setTextureCoords(const Rect& rect) override {
        ++rebuilds;
        Sprite::setTextureCoords(rect);
    }
};

TEST_F(SpriteTest, FlippingTwiceTheSameWayRebuildsOnce) {
    CountingSprite* sprite = CountingSprite::create(quadrantTexture());
    // Zeroed so that only calls caused by the flips below are counted, whatever creation did.
    sprite->rebuilds = 0;
    sprite->setFlippedX(true);
    sprite->setFlippedX(true);
    // A second setFlippedX with the value already set does not rebuild; changing the value does.
    EXPECT_EQ(sprite->rebuilds, 1);
    sprite->setFlippedX(false);
    EXPECT_EQ(sprite->rebuilds, 2);
}

// ---- Colour and blending ----

struct ColourCase {
    const char* name;
    bool premultipliedTexture;
    // The texture sets this flag when the sprite is created, so it is set afterwards to take
    // effect.
    bool opacityModifiesRGB; // set after the texture
    uint8_t opacity;
    Color3B colour;
    BlendFunc blend;
    Color4B vertex;
};

// With opacity modifying RGB, each colour channel becomes colour × opacity / 255, truncated. For
// example, opacity 51 with (100, 200, 255) gives 5100 / 255 = 20, 10200 / 255 = 40 and 51, with
// alpha 51. With it off, the colour stays as set and only alpha takes the opacity.
TEST_F(SpriteTest, BlendingAndVertexColourFollowTheTexturesAlpha) {
    const BlendFunc premultiplied = BlendFunc::ALPHA_PREMULTIPLIED;
    const BlendFunc straight = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    const std::vector<ColourCase> cases = {
        {"premultiplied, half opaque", true, true, 128, Color3B::WHITE, premultiplied,
         Color4B(128, 128, 128, 128)},
        {"straight alpha, half opaque", false, false, 128, Color3B::WHITE, straight,
         Color4B(255, 255, 255, 128)},
        {"premultiplied, truncated", true, true, 51, Color3B(100, 200, 255), premultiplied,
         Color4B(20, 40, 51, 51)},
        {"premultiplied, opaque", true, true, 255, Color3B(10, 20, 30), premultiplied,
         Color4B(10, 20, 30, 255)},
        {"premultiplied texture, opacity not applied", true, false, 128, Color3B::WHITE, premultiplied,
         Color4B(255, 255, 255, 128)},
    };
    for (const ColourCase& row : cases) {
        SCOPED_TRACE(row.name);
        Sprite* sprite = Sprite::createWithTexture(quadrantTexture(row.premultipliedTexture));
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getBlendFunc(), row.blend);
        // The default follows whether the texture is premultiplied.
        EXPECT_EQ(sprite->isOpacityModifyRGB(), row.premultipliedTexture);
        // Set before colour and opacity, so both setters see the row's choice.
        sprite->setOpacityModifyRGB(row.opacityModifiesRGB);
        sprite->setColor(row.colour);
        sprite->setOpacity(row.opacity);
        const V3F_C4B_T2F_Quad& quad = sprite->getQuad();
        for (const Color4B& corner : {quad.bl.colors, quad.br.colors, quad.tl.colors, quad.tr.colors}) {
            EXPECT_EQ(corner, row.vertex);
        }
    }
}

// ---- The placeholder, missing frames and files ----

TEST_F(SpriteTest, WithoutATextureTheWhitePlaceholderShowsNothing) {
    // Both the no-argument factory and a null texture fall back to the cached 2 × 2 white texture.
    for (Sprite* sprite : {Sprite::create(), Sprite::createWithTexture(nullptr)}) {
        ASSERT_NE(sprite, nullptr);
        Texture2D* placeholder = director->getTextureCache()->getTextureForKey("/kv_2x2_white_image");
        ASSERT_NE(placeholder, nullptr);
        EXPECT_EQ(sprite->getTexture(), placeholder);
        EXPECT_EQ(placeholder->getPixelsWide(), 2);
        EXPECT_EQ(placeholder->getPixelsHigh(), 2);
        // A zero content size means the placeholder covers no area even though it has a texture.
        EXPECT_EQ(sprite->getContentSize(), Size(0, 0));
        EXPECT_EQ(sprite->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
        // The description carries the default tag −1 and the placeholder's GL texture name.
        EXPECT_EQ(sprite->getDescription(),
                  "<Sprite | Tag = -1, TextureID = " + std::to_string(placeholder->getName()) + ">");
    }
}

// The callers of this engine check for null; nothing here may crash or show a wrong frame.
TEST_F(SpriteTest, MissingFramesAndFilesAreLoggedAndRefused) {
    Texture2D* texture = quadrantTexture();
    SpriteFrame* shown = SpriteFrame::createWithTexture(texture, Rect(0, 0, 8, 8), false, Vec2(), Size(8, 8));
    Sprite* sprite = Sprite::createWithSpriteFrame(shown);
    ASSERT_NE(sprite, nullptr);
    // Started after the shown sprite is made, so only messages from the calls below are counted.
    test::LogCapture capture;

    // The factories return null for an unknown frame name, a null frame and a missing file, each
    // logging one message that names what was asked for.
    EXPECT_EQ(Sprite::createWithSpriteFrameName("absent frame.png"), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrame(nullptr), nullptr);
    EXPECT_EQ(Sprite::create("absent file.png"), nullptr);
    // An unknown frame name and an unknown animation each log once and leave the shown frame in
    // place.
    sprite->setSpriteFrame("unknown frame.png");
    sprite->setDisplayFrameWithAnimationName("absent animation", 0);
    EXPECT_TRUE(sprite->isFrameDisplayed(shown));
    EXPECT_EQ(capture.count("absent frame.png"), 1);
    EXPECT_EQ(capture.count("absent file.png"), 1);
    EXPECT_EQ(capture.count("unknown frame.png"), 1);
    EXPECT_EQ(capture.count("absent animation"), 1);

    // A texture file that cannot be loaded leaves the sprite on the placeholder with a zero rect
    // and content size.
    sprite->setTexture(std::string("absent texture.png"));
    EXPECT_EQ(sprite->getTexture(), director->getTextureCache()->getTextureForKey("/kv_2x2_white_image"));
    EXPECT_EQ(sprite->getTextureRect(), Rect::ZERO);
    EXPECT_EQ(sprite->getContentSize(), Size(0, 0));
}

// A sprite shows a frame of a cached animation by index; a name or index the cache lacks changes
// nothing.
TEST_F(SpriteTest, ShowsAFrameOfACachedAnimation) {
    Texture2D* texture = quadrantTexture();
    Vector<SpriteFrame*> frames;
    for (const float x : {0.0f, 8.0f}) {
        frames.pushBack(SpriteFrame::createWithTexture(texture, Rect(x, 0, 8, 8), false, Vec2(), Size(8, 8)));
    }
    // Two frames with a delay of 0.25 give a duration of 0.5; the loop count of 3 does not enter
    // it.
    Animation* animation = Animation::createWithSpriteFrames(frames, 0.25f, 3);
    EXPECT_FLOAT_EQ(animation->getDuration(), 0.5f);
    AnimationCache::getInstance()->addAnimation(animation, "blink");
    ASSERT_EQ(AnimationCache::getInstance()->getAnimation("blink"), animation);

    Sprite* sprite = Sprite::createWithSpriteFrame(frames.at(0));
    ASSERT_NE(sprite, nullptr);
    sprite->setDisplayFrameWithAnimationName("blink", 1);
    EXPECT_TRUE(sprite->isFrameDisplayed(frames.at(1)));
    test::LogCapture capture;
    // The cached animation has only frames 0 and 1, so 2 and −1 are out of range and "wink" is not
    // cached. Each call logs its own message and keeps frame 1 shown.
    sprite->setDisplayFrameWithAnimationName("blink", 2);
    sprite->setDisplayFrameWithAnimationName("blink", -1);
    sprite->setDisplayFrameWithAnimationName("wink", 0);
    EXPECT_TRUE(sprite->isFrameDisplayed(frames.at(1)));
    EXPECT_EQ(capture.count("no animation named blink with a frame 2"), 1);
    EXPECT_EQ(capture.count("no animation named blink with a frame -1"), 1);
    EXPECT_EQ(capture.count("no animation named wink"), 1);
}

TEST_F(SpriteTest, TheShownFrameComesBackInPixels) {
    // At scale 2, the frame's pixel rect (4, 8, 20, 10) is (2, 4, 10, 5) in points.
    director->setContentScaleFactor(2.0f);
    Texture2D* texture = quadrantTexture();
    SpriteFrame* frame =
        SpriteFrame::createWithTexture(texture, Rect(4, 8, 20, 10), true, Vec2(2, -4), Size(30, 30));
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getTextureRect(), Rect(2, 4, 10, 5));

    // The returned frame repeats the pixel rect, rotation, offset and original size given at
    // creation.
    SpriteFrame* shown = sprite->getSpriteFrame();
    EXPECT_EQ(shown->getTexture(), texture);
    EXPECT_EQ(shown->getRectInPixels(), Rect(4, 8, 20, 10));
    EXPECT_TRUE(shown->isRotated());
    EXPECT_EQ(shown->getOffsetInPixels(), Vec2(2, -4));
    EXPECT_EQ(shown->getOriginalSizeInPixels(), Size(30, 30));
    EXPECT_TRUE(sprite->isFrameDisplayed(frame));
    // A frame that differs only in the rect's height, 12 instead of 10, does not count as
    // displayed.
    EXPECT_FALSE(sprite->isFrameDisplayed(
        SpriteFrame::createWithTexture(texture, Rect(4, 8, 20, 12), true, Vec2(2, -4), Size(30, 30))));
}

// ---- Drawing ----

struct SpriteProbe {
    // Window pixel, with y counted upward from the bottom, and the colour expected there.
    int x;
    int y;
    Color4B colour;
};

struct PixelCase {
    const char* name;
    // Builds the row's sprite from the shared quadrant texture.
    std::function<Sprite*(Texture2D*)> make;
    std::vector<SpriteProbe> probes;
};

// The sprite's content (64 × 64) is centred on the 256 × 256 window: x and y from 96 to 160.
TEST_F(SpriteTest, DrawsTheRightPartOfTheTextureTheRightWayUp) {
    // Probes at 112 and 144 are the centres of the four quadrants of the 96..160 square, with y
    // 144 in the upper half. When the texture is stored rotated, the top-left shows the image's
    // top-right green. The trimmed 32 × 32 rect centred in 64 × 64 sits at (16, 16); the offset
    // (−16, 16) moves it to (0, 32), which is the top-left quarter, leaving the rest black.
    const std::vector<PixelCase> cases = {
        {"the whole texture",
         [](Texture2D* texture) { return Sprite::createWithTexture(texture); },
         {{112, 144, kRed}, {144, 144, kGreen}, {112, 112, kBlue}, {144, 112, kWhite}, {20, 20, kBlack}}},
        {"stored rotated: turned back a quarter to the left",
         [](Texture2D* texture) { return Sprite::createWithTexture(texture, Rect(0, 0, 64, 64), true); },
         {{112, 144, kGreen}, {144, 144, kWhite}, {112, 112, kRed}, {144, 112, kBlue}}},
        {"flipped X",
         [](Texture2D* texture) {
             Sprite* sprite = Sprite::createWithTexture(texture);
             sprite->setFlippedX(true);
             return sprite;
         },
         {{112, 144, kGreen}, {144, 144, kRed}, {112, 112, kWhite}, {144, 112, kBlue}}},
        {"the top-left quadrant trimmed, in its place",
         [](Texture2D* texture) {
             return Sprite::createWithSpriteFrame(SpriteFrame::createWithTexture(
                 texture, Rect(0, 0, 32, 32), false, Vec2(-16, 16), Size(64, 64)));
         },
         {{112, 144, kRed}, {144, 144, kBlack}, {112, 112, kBlack}, {144, 112, kBlack}}},
    };
    Texture2D* texture = quadrantTexture();
    for (const PixelCase& row : cases) {
        SCOPED_TRACE(row.name);
        Scene* scene = Scene::create();
        Sprite* sprite = row.make(texture);
        ASSERT_NE(sprite, nullptr);
        sprite->setPosition(128, 128);
        scene->addChild(sprite);
        // The first row starts the scene. Later rows replace the running scene and draw one frame,
        // so each row's pixels come from that row's sprite alone.
        if (director->getRunningScene() == nullptr) {
            runAndDraw(scene);
        } else {
            director->replaceScene(scene);
            frame();
        }
        // Each case is one sprite, so exactly one batch is drawn.
        EXPECT_EQ(renderer()->getDrawnBatches(), 1);
        for (const SpriteProbe& probe : row.probes) {
            EXPECT_EQ(test::readPixel(probe.x, probe.y), probe.colour) << "at " << probe.x << ", " << probe.y;
        }
    }
}

TEST_F(SpriteTest, AThousandSpritesOfOneSheetDrawInOneCall) {
    // A premultiplied texture, of which the sheet's two frames take the left and right halves of
    // the top 32 rows.
    Texture2D* texture = quadrantTexture(true);
    ValueMap frames;
    ValueMap left;
    left["frame"] = Value("{{0,0},{32,32}}");
    left["sourceSize"] = Value("{32,32}");
    ValueMap right = left;
    right["frame"] = Value("{{32,0},{32,32}}");
    frames["left.png"] = Value(left);
    frames["right.png"] = Value(right);
    ValueMap metadata;
    // The dictionary carries a format number and, for each frame, a rect string and a source size.
    metadata["format"] = Value(1);
    ValueMap sheet;
    sheet["frames"] = Value(frames);
    sheet["metadata"] = Value(metadata);
    ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithDictionary(sheet, texture));

    Scene* scene = Scene::create();
    for (int i = 0; i < 1000; ++i) {
        Sprite* sprite = Sprite::createWithSpriteFrameName(i % 2 == 0 ? "left.png" : "right.png");
        ASSERT_NE(sprite, nullptr);
        // The grid has 32 columns 7 apart: x runs from 16 to 16 + 31 × 7 = 233. Row i / 32 reaches
        // 31 at i = 999, so y also ends at 233, which keeps every sprite inside the window.
        sprite->setPosition(static_cast<float>(16 + i % 32 * 7), static_cast<float>(16 + i / 32 * 7));
        scene->addChild(sprite);
    }
    runAndDraw(scene);
    // All 1000 sprites share one texture and blend function, so they go out as a single batch of
    // six vertices each.
    EXPECT_EQ(renderer()->getDrawnBatches(), 1);
    EXPECT_EQ(renderer()->getDrawnVertices(), 1000 * 6);
}

// ---- Culling ----

// Outside the 256-wide window at first; a wider window, or a parent that moves, brings it in while
// the sprite's own transform stays as it was.
TEST_F(SpriteTest, ACulledSpriteIsTestedAgainWhenTheWindowOrAnAncestorChanges) {
    struct Case {
        const char* name;
        // Applied after the sprite has been culled for two frames.
        std::function<void(Node* parent)> change;
    };
    const std::vector<Case> cases = {
        {"the window grows",
         [this](Node*) {
             director->getOpenGLView()->frameSizeDidChange(512, 256);
         }},
        {"the parent moves",
         [](Node* parent) {
             parent->setPosition(-100, 0);
         }},
    };
    Texture2D* texture = quadrantTexture();
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Reset for each row, since the first row widens the window to 512.
        director->getOpenGLView()->frameSizeDidChange(256, 256);
        Scene* scene = Scene::create();
        Node* parent = Node::create();
        Sprite* sprite = Sprite::createWithTexture(texture);
        // The 64-wide content centred at x 340 spans 308..372, entirely beyond 256.
        sprite->setPosition(340, 128);
        parent->addChild(sprite);
        scene->addChild(parent);
        if (director->getRunningScene() == nullptr) {
            runAndDraw(scene);
        } else {
            director->replaceScene(scene);
            frame();
        }
        EXPECT_EQ(renderer()->getDrawnBatches(), 0);
        // A second frame with nothing changed still culls the sprite.
        frame();
        EXPECT_EQ(renderer()->getDrawnBatches(), 0);

        // At 512 wide, or with the parent at −100 putting the sprite at 208..272, the sprite
        // overlaps the window. It is drawn on the next frame even though its own transform is
        // unchanged.
        row.change(parent);
        frame();
        EXPECT_EQ(renderer()->getDrawnBatches(), 1);
    }
}

} // namespace
} // namespace kovra

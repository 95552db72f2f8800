// Label: creation and failure, the shared atlas, the lazy layout, colour and opacity in the quads,
// letter sprites and their world positions, and frames drawn on the headless surface (one draw call
// per label, pixels inside and beside the letters, culling, the shadow).
#include "engine/scene/Label.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/scene/FontAtlasCache.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "tests/engine/scene/FontFixture.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestConstants.h"
#include "tools/fontgen/BitmapFontGenerator.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kovra {
namespace {

constexpr const char* kGridFontFile = "grid.fnt";
using test::kBlack;
using test::kBlue;
using test::kRed;
constexpr const char* kMissingLetterWarning = "can't find letter definition";

class LabelTest : public test::FontFixture {
protected:
    void SetUp() override {
        FontFixture::SetUp();
        writeGridFont(kGridFontFile);
    }

    // EXPECT_NE rather than ASSERT_NE because gtest's ASSERT macros only work in functions that
    // return void, so a failed creation is recorded and nullptr is handed back.
    static Label* gridLabel(const std::string& text) {
        Label* label = Label::createWithBMFont(kGridFontFile, text);
        EXPECT_NE(label, nullptr);
        return label;
    }

    // The label's lower-left corner at (x, y) of a scene that is drawn once.
    Scene* showAt(Label* label, float x, float y) {
        // With the bottom-left anchor, (x, y) is the label's lower-left corner, so pixel reads can
        // be offset straight from it: a grid letter at index i covers x + 10i to x + 10i + 10 and
        // y to y + 20.
        label->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        label->setPosition(x, y);
        Scene* scene = Scene::create();
        scene->addChild(label);
        runAndDraw(scene);
        return scene;
    }

    // The number of batches the renderer drew in the last frame; the tests expect one per label
    // and one more for a shadow.
    ssize_t drawCalls() const { return director->getRenderer()->getDrawnBatches(); }

    // Only the top-left vertex's colour is read as the colour of the whole quad.
    static Color4B quadColor(Label* label, ssize_t index) {
        return label->getTextureAtlas()->getQuads()[index].tl.colors;
    }
};

// ---- creation and failure ----

TEST_F(LabelTest, AFontThatCannotLoadGivesNoLabel) {
    // The capture gathers log lines for its scope; counting those that hold the file name shows
    // the load failure was reported exactly once.
    test::LogCapture capture;
    EXPECT_EQ(Label::createWithBMFont("missing.fnt", "ab"), nullptr);
    EXPECT_EQ(capture.count("missing.fnt"), 1);

    // The descriptor parses, but its page image is not there, so creation fails and the cache must
    // be left with no atlas.
    write("nopage.fnt", "common lineHeight=20\npage id=0 file=\"nopage.png\"\nchar id=65\n");
    EXPECT_EQ(Label::createWithBMFont("nopage.fnt", "ab"), nullptr);
    EXPECT_EQ(FontAtlasCache::getAtlasCount(), 0u);
}

TEST_F(LabelTest, ALabelWithoutAnAtlasShowsItsTextInTheSystemFont) {
    // Built with new and no font, so there is no atlas yet; autorelease hands it to the current
    // pool.
    auto* label = new Label();
    label->autorelease();
    EXPECT_FALSE(label->setBMFontFilePath("missing.fnt")); // resets before any atlas exists
    label->setString("ab");
    EXPECT_EQ(label->getLetter(0), nullptr);
    // With no atlas the text goes to a single child sprite rendered in a system font, which is
    // what gives the label a width.
    EXPECT_GT(label->getContentSize().width, 0);
    EXPECT_EQ(label->getChildrenCount(), 1) << "the text sprite";
    showAt(label, 10, 10);
    EXPECT_EQ(drawCalls(), 1);

    // Switching to the grid font gives "ab" two 10 × 20 cells, so 20 × 20, and the system-font
    // sprite is removed.
    EXPECT_TRUE(label->setBMFontFilePath(kGridFontFile));
    EXPECT_EQ(label->getContentSize(), Size(20, 20));
    EXPECT_EQ(label->getChildrenCount(), 0) << "the text sprite left with the system font";
}

TEST_F(LabelTest, TwoLabelsShareOneAtlas) {
    Label* first = gridLabel("a");
    Label* second = gridLabel("b");
    ASSERT_EQ(first->getFontAtlas(), second->getFontAtlas());
    FontAtlas* atlas = first->getFontAtlas();
    // The count equals the number of labels, so the cache itself holds no reference that keeps the
    // atlas alive.
    EXPECT_EQ(atlas->getReferenceCount(), 2u);

    // The retain keeps the first label past the pool clear, while the second, held only by the
    // pool, is destroyed and drops its reference.
    first->retain();
    PoolManager::getInstance()->getCurrentPool()->clear(); // the second label goes
    EXPECT_EQ(atlas->getReferenceCount(), 1u);
    EXPECT_EQ(FontAtlasCache::getAtlasCount(), 1u);
    // The last user releasing the atlas also removes it from the cache.
    first->release();
    EXPECT_EQ(FontAtlasCache::getAtlasCount(), 0u);
}

TEST_F(LabelTest, AMissingOutlineFontResetsTheLabelAndASystemFontGivesTheAtlasBack) {
    Label* label = gridLabel("ab");
    test::LogCapture capture;
    _ttfConfig config;
    config.fontFilePath = "face.ttf";
    // A missing outline font makes setTTFConfig fail and drop the grid atlas; as the label was its
    // only user, the cache empties.
    EXPECT_FALSE(label->setTTFConfig(config));
    EXPECT_EQ(label->getFontAtlas(), nullptr);
    EXPECT_EQ(FontAtlasCache::getAtlasCount(), 0u);
    EXPECT_EQ(capture.count("face.ttf"), 1);

    Label* system = gridLabel("ab");
    // Switching to a system font releases the atlas too; the width now comes from the system-font
    // sprite, and there are no letter sprites.
    system->setSystemFontName("DejaVu Sans");
    EXPECT_GT(system->getContentSize().width, 0);
    EXPECT_EQ(system->getFontAtlas(), nullptr);
    EXPECT_EQ(system->getLetter(0), nullptr);
    EXPECT_EQ(FontAtlasCache::getAtlasCount(), 0u);
}

// ---- text and the lazy layout ----

TEST_F(LabelTest, AnEmptyLabelHasNoSizeAndDrawsNothing) {
    Label* label = gridLabel("ab");
    showAt(label, 20, 20);
    EXPECT_EQ(drawCalls(), 1);
    // Two 10 × 20 cells side by side, one line high.
    EXPECT_EQ(label->getContentSize(), Size(20, 20));

    label->setString("");
    EXPECT_EQ(label->getStringLength(), 0);
    EXPECT_EQ(label->getContentSize(), Size::ZERO);
    EXPECT_EQ(label->getBoundingBox().size, Size::ZERO);
    // A further frame with the empty text issues no draw call at all.
    frame();
    EXPECT_EQ(drawCalls(), 0);
}

TEST_F(LabelTest, OnlyAChangeLaysTheTextOutAgain) {
    test::LogCapture capture;
    // The font has no glyph for '#', so every layout of this text logs the warning once; the count
    // serves as a count of layouts.
    Label* label = gridLabel("a#");
    // The size query forces any layout still pending.
    label->getContentSize();
    EXPECT_EQ(capture.count(kMissingLetterWarning), 1);
    // Setting the same text again does not mark the layout dirty.
    label->setString("a#");
    label->getContentSize();
    EXPECT_EQ(capture.count(kMissingLetterWarning), 1);
    // These alignments match the current ones, so no layout runs.
    label->setAlignment(TextHAlignment::LEFT, TextVAlignment::TOP);
    label->getContentSize();
    EXPECT_EQ(capture.count(kMissingLetterWarning), 1);

    // A real change lays the text out again at the next query.
    label->setAlignment(TextHAlignment::RIGHT);
    label->getContentSize();
    EXPECT_EQ(capture.count(kMissingLetterWarning), 2);
    label->setString("b#");
    // The bounding box query also triggers the pending layout.
    label->getBoundingBox();
    EXPECT_EQ(capture.count(kMissingLetterWarning), 3);
}

TEST_F(LabelTest, TextThatIsNotUTF8KeepsTheLaidOutText) {
    Label* label = gridLabel("ab");
    // The raw bytes are kept as the label's string, but as they do not decode, the laid-out text
    // and its length stay those of "ab".
    label->setString("\xff\xfe");
    EXPECT_EQ(label->getString(), "\xff\xfe");
    EXPECT_EQ(label->getLaidOutString(), u"ab");
    EXPECT_EQ(label->getStringLength(), 2);
}

TEST_F(LabelTest, DescribesItselfWithItsText) {
    Label* label = gridLabel("ab");
    label->setTag(3);
    // Lays the text out so the description can quote it.
    label->getContentSize();
    EXPECT_EQ(label->getDescription(), "<Label | Tag = 3, Label = 'ab'>");
}

// ---- colour and opacity ----

TEST_F(LabelTest, ColourAndOpacityRewriteTheQuadsWithoutALayout) {
    test::LogCapture capture;
    Label* label = gridLabel("ab#");
    label->getContentSize();
    // Three characters, but only two quads, because '#' has no glyph.
    ASSERT_EQ(label->getTextureAtlas()->getTotalQuads(), 2);
    EXPECT_TRUE(label->isOpacityModifyRGB()); // the page PNG decodes premultiplied

    struct Case {
        const char* name;
        bool opacityModifiesRGB;
        Color3B color;
        uint8_t opacity;
        Color4B expected;
    };
    // Premultiplied: 200 × 128 / 255 ≈ 100.4 gives 100, then 50 and 25. Straight, the colour stays
    // and only alpha changes. White at half gives 255 × 128 / 255 = 128.
    const std::vector<Case> cases = {
        {"colour", true, Color3B(200, 100, 50), 255, Color4B(200, 100, 50, 255)},
        {"opacity premultiplied", true, Color3B(200, 100, 50), 128, Color4B(100, 50, 25, 128)},
        {"opacity straight", false, Color3B(200, 100, 50), 128, Color4B(200, 100, 50, 128)},
        {"white, half", true, Color3B::WHITE, 128, Color4B(128, 128, 128, 128)},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        label->setOpacityModifyRGB(row.opacityModifiesRGB);
        label->setColor(row.color);
        label->setOpacity(row.opacity);
        EXPECT_EQ(quadColor(label, 0), row.expected);
        EXPECT_EQ(quadColor(label, 1), row.expected);
    }
    // Still one warning: colour and opacity only rewrote the existing quads and never ran a
    // layout.
    EXPECT_EQ(capture.count(kMissingLetterWarning), 1);
}

TEST_F(LabelTest, ColourAndOpacityCascadeFromAParentThatAsks) {
    Node* parent = Node::create();
    parent->setCascadeColorEnabled(true);
    parent->setCascadeOpacityEnabled(true);
    Label* label = gridLabel("ab");
    parent->addChild(label);
    // Lays out first, so the later changes only rewrite quads.
    label->getContentSize();
    // Straight alpha keeps opacity out of the RGB channels, so the colour and alpha checks stay
    // separate.
    label->setOpacityModifyRGB(false);
    label->setColor(Color3B(200, 100, 50));

    parent->setColor(Color3B(128, 255, 0));
    // Channel by channel, the parent's colour scales the label's: 200 × 128 / 255 ≈ 100, 100 × 255
    // / 255 = 100, 50 × 0 = 0.
    EXPECT_EQ(label->getDisplayedColor(), Color3B(100, 100, 0));
    EXPECT_EQ(quadColor(label, 1), Color4B(100, 100, 0, 255));
    parent->setOpacity(102);
    // The parent's opacity cascades into the quads' alpha, and the RGB is left as it was.
    EXPECT_EQ(quadColor(label, 1), Color4B(100, 100, 0, 102));

    parent->setCascadeOpacityEnabled(false);
    // With the cascade off, the label's own full opacity is shown again.
    EXPECT_EQ(quadColor(label, 1).a, 255);
}

// ---- letters ----

TEST_F(LabelTest, ALetterSpriteSitsOnItsLetterInTheWorld) {
    Label* label = gridLabel("ab");
    label->setPosition(100, 100);
    label->setScale(2.0f);

    // The first call creates the sprite as a child of the label, tagged with the letter's index; a
    // second call returns that same sprite.
    Sprite* letter = label->getLetter(0);
    ASSERT_NE(letter, nullptr);
    EXPECT_EQ(letter->getParent(), label);
    EXPECT_EQ(letter->getTag(), 0);
    EXPECT_EQ(label->getLetter(0), letter);
    // The letter's centre in the label's space: its top-left (0, 20) plus half its 10 × 20 cell.
    EXPECT_EQ(letter->getPosition(), Vec2(5, 10));
    // The label is 20 × 20, anchored in its middle and doubled: the centre lands 10 points left of it.
    EXPECT_EQ(label->convertToWorldSpace(letter->getPosition()), Vec2(90, 100));
    // The sprite's own anchor point maps to the same world point.
    EXPECT_EQ(letter->convertToWorldSpaceAR(Vec2::ZERO), Vec2(90, 100));

    // It draws over its own letter's quad, not another's.
    const V3F_C4B_T2F_Quad& quad = label->getTextureAtlas()->getQuads()[0];
    EXPECT_EQ(quad.bl.vertices, Vec3(0, 0, 0));
    EXPECT_EQ(quad.tr.vertices, Vec3(10, 20, 0));
    // Making the sprite added no quad; it draws through quad 0.
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 2);
}

TEST_F(LabelTest, GetLetterRefusesWhatIsNotADrawnLetter) {
    // Index 0 is 'a', 1 is '#' (no glyph), 2 is the line break, 3 is 'b' and 4 is one past the
    // end, so only 3 gives a sprite.
    Label* label = gridLabel("a#\nb");
    for (int index : {-1, -100, 1, 2, 4, 1000}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(label->getLetter(index), nullptr);
    }
    EXPECT_NE(label->getLetter(3), nullptr);
    EXPECT_EQ(label->getLetterInfo(-1), nullptr);
    EXPECT_EQ(label->getLetterInfo(4), nullptr);
}

TEST_F(LabelTest, LetterSpritesFollowTheirLettersThroughALayout) {
    // The widest line "abcd" is 40 wide. Right-aligned, "ab" starts at 20, so the centre of 'a' is
    // 20 + 5 = 25. Two 20-high lines put the first line's centre at 30.
    Label* label = gridLabel("ab\nabcd");
    label->setAlignment(TextHAlignment::RIGHT);
    Sprite* a = label->getLetter(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getPosition(), Vec2(25, 30));

    label->setAlignment(TextHAlignment::LEFT);
    label->getContentSize();
    // Left-aligned, the same letter's centre moves to 5, and the sprite keeps atlas index 0.
    EXPECT_EQ(a->getPosition(), Vec2(5, 30));
    EXPECT_EQ(a->getAtlasIndex(), 0);
    // The first line is the upper one, so its quad starts 20 up.
    EXPECT_EQ(label->getTextureAtlas()->getQuads()[0].bl.vertices, Vec3(0, 20, 0));

    // Moved by its holder, it moves its letter's quad at the next frame.
    showAt(label, 0, 0);
    // A 100-point move of the sprite shifts quad 0 by the same 100 at the next frame.
    a->setPosition(Vec2(105, 30));
    frame();
    EXPECT_EQ(label->getTextureAtlas()->getQuads()[0].bl.vertices, Vec3(100, 20, 0));
}

TEST_F(LabelTest, LetterSpritesTakeTheLabelsColour) {
    Label* label = gridLabel("ab");
    Sprite* b = label->getLetter(1);
    ASSERT_NE(b, nullptr);
    // The colour is set after the sprite exists, yet its quad still takes it.
    label->setColor(Color3B(255, 0, 0));
    showAt(label, 50, 50);
    EXPECT_EQ(quadColor(label, 1), kRed);
    // At (50, 50), 'b' covers x 60 to 70 and y 50 to 70.
    EXPECT_EQ(test::readPixel(65, 60), kRed);
}

TEST_F(LabelTest, ShorteningTheTextRemovesTheLettersPastIt) {
    Label* label = gridLabel("abc");
    std::vector<Sprite*> letters;
    for (int i = 0; i < 3; ++i) {
        letters.push_back(label->getLetter(i));
        ASSERT_NE(letters.back(), nullptr);
        // Retained so the sprites removed by the shorter text survive to be inspected.
        letters.back()->retain();
    }
    label->setString("a");
    label->getContentSize();
    // Only the first letter's sprite stays a child.
    EXPECT_EQ(label->getChildrenCount(), 1);
    EXPECT_EQ(letters[0]->getParent(), label);
    for (int i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(letters[i]->getParent(), nullptr);
        // Let go, it no longer writes into the label's atlas.
        EXPECT_EQ(letters[i]->getBatchNode(), nullptr);
        EXPECT_EQ(letters[i]->getTextureAtlas(), nullptr);
    }
    for (Sprite* letter : letters) {
        letter->release();
    }
}

TEST_F(LabelTest, ALetterSpriteOutlivingItsLabelIsLetGo) {
    Label* label = gridLabel("ab");
    Sprite* letter = label->getLetter(0);
    ASSERT_NE(letter, nullptr);
    letter->retain();
    // The pool held the only reference to the label, so this destroys it while the retained letter
    // lives on.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(letter->getBatchNode(), nullptr);
    letter->setOpacity(10); // would write into the dead label's atlas
    letter->release();
}

TEST_F(LabelTest, RemovingALetterSpriteKeepsTheLetter) {
    Label* label = gridLabel("ab");
    Sprite* letter = label->getLetter(0);
    ASSERT_NE(letter, nullptr);
    // Removing the sprite detaches it only; the label's atlas keeps both quads, and the second
    // stays in place.
    letter->removeFromParent();
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 2);
    EXPECT_EQ(label->getTextureAtlas()->getQuads()[1].bl.vertices, Vec3(10, 0, 0));
}

// ---- drawing ----

TEST_F(LabelTest, ALabelIsOneDrawCallOfItsLetters) {
    Label* label = gridLabel("ab");
    label->setColor(Color3B(255, 0, 0));
    Scene* scene = showAt(label, 50, 50);
    EXPECT_EQ(drawCalls(), 1);
    // Two quads at six vertices each.
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 12);
    EXPECT_EQ(test::readPixel(55, 60), kRed);
    EXPECT_EQ(test::readPixel(65, 60), kRed);
    // 'b' ends at x 70.
    EXPECT_EQ(test::readPixel(75, 60), kBlack); // one cell past the last letter
    // The line spans y 50 to 70.
    EXPECT_EQ(test::readPixel(55, 75), kBlack); // above the line

    Label* second = gridLabel("c");
    second->setPosition(150, 150);
    scene->addChild(second);
    frame();
    // A second label is a separate draw call; labels are not batched together.
    EXPECT_EQ(drawCalls(), 2);
}

TEST_F(LabelTest, AGeneratedFontDrawsItsGlyphs) {
    // A 32-pixel font of the single full-block glyph, generated and written to the fixture's root
    // so it can be loaded by name.
    fontgen::BitmapFontOptions options;
    options.pixelSize = 32;
    options.characters = U"\u2588"; // a full block: opaque across its whole cell
    options.pageFileName = "block.png";
    const std::optional<fontgen::BitmapFont> font = fontgen::generateBitmapFont(options);
    ASSERT_TRUE(font.has_value());
    ASSERT_TRUE(fontgen::writeBitmapFont(*font, root, "block.fnt"));

    Label* label = Label::createWithBMFont("block.fnt", "\u2588\u2588");
    ASSERT_NE(label, nullptr);
    label->setColor(Color3B(0, 255, 0));
    showAt(label, 100, 100);
    EXPECT_EQ(drawCalls(), 1);
    const Label::LetterInfo* second = label->getLetterInfo(1);
    ASSERT_NE(second, nullptr);
    // The letter's position is its top-left corner in the label's space, so its centre lies half
    // the height below it; the label sits at (100, 100).
    const Vec2 centre(100 + second->position.x + second->contentSize.width / 2,
                      100 + second->position.y - second->contentSize.height / 2);
    EXPECT_EQ(test::readPixel(static_cast<int>(centre.x), static_cast<int>(centre.y)),
              Color4B(0, 255, 0, 255));
    const float right = 100 + second->position.x + second->contentSize.width;
    // Four pixels past the glyph's right edge nothing is drawn.
    EXPECT_EQ(test::readPixel(static_cast<int>(right) + 4, static_cast<int>(centre.y)), kBlack);
}

TEST_F(LabelTest, ALabelThatGrowsIntoTheWindowIsDrawn) {
    Label* label = gridLabel("a");
    // The single 10-wide cell spans x −45 to −35, wholly left of the window, so it is culled.
    showAt(label, -45, 100);
    EXPECT_EQ(drawCalls(), 0);
    // Eight cells span −45 to 35 and cross into the window; the culling test must use the new
    // size.
    label->setString("abcdefgh");
    frame();
    EXPECT_EQ(drawCalls(), 1);
}

TEST_F(LabelTest, AShadowIsACopyOfTheLettersBehindThem) {
    Label* label = gridLabel("a");
    label->setColor(Color3B(255, 0, 0));
    // The shadow is offset 20 to the right, a copy in blue.
    label->enableShadow(kBlue, Size(20, 0));
    showAt(label, 50, 50);
    // The shadow takes a draw call of its own, before the letters.
    EXPECT_EQ(drawCalls(), 2);
    EXPECT_EQ(test::readPixel(55, 60), kRed);
    // The letter covers 50 to 60, and its shadow 70 to 80.
    EXPECT_EQ(test::readPixel(75, 60), kBlue);
    EXPECT_EQ(quadColor(label, 0), kRed); // the letters keep their own colour

    label->disableEffect();
    frame();
    // Without the effect, one draw call is left and the shadow's pixels go back to the clear
    // colour.
    EXPECT_EQ(drawCalls(), 1);
    EXPECT_EQ(test::readPixel(75, 60), kBlack);
}

TEST_F(LabelTest, ABitmapLabelKeepsItsFontWhenItsOutlineIsDisabled) {
    Label* label = gridLabel("ab");
    // Outlining and then disabling the effect on a bitmap label leaves the grid atlas and the 20 ×
    // 20 size unchanged.
    label->enableOutline(kBlue, 2);
    label->disableEffect();
    EXPECT_NE(label->getFontAtlas(), nullptr);
    EXPECT_EQ(label->getContentSize(), Size(20, 20));
}

} // namespace
} // namespace kovra

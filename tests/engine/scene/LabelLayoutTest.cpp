// Label text layout on the grid font, where every position can be worked out by hand: line breaks,
// wrapping at the maximum line width, horizontal and vertical alignment, kerning and the content
// size, as a table of texts and the letter positions they give.
#include "engine/scene/LabelTextFormatter.h"

#include "engine/core/StringUtils.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/scene/Label.h"
#include "tests/engine/scene/FontFixture.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra {
namespace {

// Lays out labels on a grid bitmap font written in SetUp, then checks each row of a table against
// the laid-out string, the line count, the visible letters, chosen letter positions and the
// content size. The table's numbers assume each letter of the grid font advances 10 pixels on a
// 20-pixel line, '#' has no definition, 'W' is 14 wide, and the pair A–V kerns by −2. A letter
// position is its top-left corner with y measured up from the bottom of the content box, so the
// first of two lines sits at y = 40. The later tests cover the content scale, scaling, re-layout,
// breaking without spaces and extra kerning.
constexpr const char* kGridFont = "grid.fnt";

// The top-left corner of the letter at an index of the laid-out text.
struct Place {
    // The index counts UTF-16 units of the laid-out text, so line breaks and missing letters take
    // indices too.
    int index;
    float x;
    float y;
};

struct LayoutCase {
    const char* name;
    std::string text;
    // A width of 0 turns wrapping off.
    unsigned int maxLineWidth = 0;
    TextHAlignment hAlignment = TextHAlignment::LEFT;
    TextVAlignment vAlignment = TextVAlignment::TOP;
    // A zero size lets the text choose the box.
    Size dimensions{};
    std::string laidOut{}; // UTF-8
    int lines = 0;
    std::vector<Place> places{};
    Size contentSize{};
    int shownLetters = -1; // -1: every unit of the laid-out text
};

// Converts UTF-16 to UTF-8 so a mismatch prints as readable text.
std::string utf8(const std::u16string& text) {
    std::string result;
    StringUtils::UTF16ToUTF8(text, result);
    return result;
}

class LabelLayoutTest : public test::FontFixture {
protected:
    void SetUp() override {
        FontFixture::SetUp();
        writeGridFont(kGridFont);
    }

    Label* gridLabel(const std::string& text, unsigned int maxLineWidth = 0,
                     TextHAlignment alignment = TextHAlignment::LEFT) {
        // The same maximum width is passed on as a signed integer.
        Label* label = Label::createWithBMFont(kGridFont, text, alignment, static_cast<int>(maxLineWidth));
        EXPECT_NE(label, nullptr);
        return label;
    }

    // Counts indices from 0 until the first one without letter info, so any gap ends the count
    // there.
    static int shownLetters(Label* label) {
        int count = 0;
        while (label->getLetterInfo(count) != nullptr) {
            ++count;
        }
        return count;
    }
};

TEST_F(LabelLayoutTest, PlacesLettersByTheTable) {
    // For the wrapping rows: at a limit of 35, "ab cd" would be 50 wide, so the space before "cd"
    // becomes a break, and each of the three lines is 20 wide. For centre alignment, the widest
    // line is 40, and "ab" (20) shifts by (40 − 20) / 2 = 10, so 'a' sits at 10. Right alignment
    // shifts it by 20. A fixed width of 100 moves "ab" right by 100 − 20 = 80.
    const std::vector<LayoutCase> cases = {
        {.name = "one line",
         .text = "ab",
         .laidOut = "ab",
         .lines = 1,
         .places = {{0, 0, 20}, {1, 10, 20}},
         .contentSize = Size(20, 20)},
        {.name = "a trailing line break adds no line and no width",
         .text = "a\n",
         .laidOut = "a\n",
         .lines = 1,
         .places = {{0, 0, 20}},
         .contentSize = Size(10, 20)},
        {.name = "letter, break, letter",
         .text = "a\nb",
         .laidOut = "a\nb",
         .lines = 2,
         .places = {{0, 0, 40}, {2, 0, 20}},
         .contentSize = Size(10, 40)},
        {.name = "a break alone", .text = "\n", .laidOut = "\n", .lines = 1, .contentSize = Size(0, 20)},
        {.name = "a leading break",
         .text = "\nab",
         .laidOut = "\nab",
         .lines = 2,
         .places = {{1, 0, 20}, {2, 10, 20}},
         .contentSize = Size(20, 40)},
        {.name = "a missing letter keeps its slot but takes no room",
         .text = "a#b",
         .laidOut = "a#b",
         .lines = 1,
         .places = {{0, 0, 20}, {2, 10, 20}},
         .contentSize = Size(20, 20)},
        {.name = "no wrapping at width 0",
         .text = "ab cd ef gh",
         .laidOut = "ab cd ef gh",
         .lines = 1,
         .places = {{9, 90, 20}},
         .contentSize = Size(110, 20)},
        {.name = "wraps between words",
         .text = "ab cd ef",
         .maxLineWidth = 35,
         .laidOut = "ab\ncd\nef",
         .lines = 3,
         .places = {{0, 0, 60}, {3, 0, 40}, {6, 0, 20}, {7, 10, 20}},
         .contentSize = Size(20, 60)},
        {.name = "a word wider than the limit stays whole",
         .text = "abcdefgh ij",
         .maxLineWidth = 35,
         .laidOut = "abcdefgh\nij",
         .lines = 2,
         .places = {{7, 70, 40}, {9, 0, 20}},
         .contentSize = Size(80, 40)},
        {.name = "spaces inside a line stay, a break is replaced rather than doubled",
         .text = "a  b cdefgh",
         .maxLineWidth = 45,
         .laidOut = "a  b\ncdefgh",
         .lines = 2,
         .places = {{3, 30, 40}, {5, 0, 20}},
         .contentSize = Size(60, 40)},
        {.name = "an explicit break inside wrapped text",
         .text = "ab\ncd ef gh",
         .maxLineWidth = 35,
         .laidOut = "ab\ncd\nef\ngh",
         .lines = 4,
         .places = {{3, 0, 60}, {9, 0, 20}},
         .contentSize = Size(20, 80)},
        {.name = "a missing letter disappears when wrapped",
         .text = "a#b cd",
         .maxLineWidth = 25,
         .laidOut = "ab\ncd",
         .lines = 2,
         .places = {{1, 10, 40}, {3, 0, 20}},
         .contentSize = Size(20, 40)},
        {.name = "CJK breaks between any two letters",
         .text = "\u4E00\u4E01\u4E02\u4E03",
         .maxLineWidth = 25,
         .laidOut = "\u4E00\u4E01\n\u4E02\u4E03",
         .lines = 2,
         .places = {{3, 0, 20}, {4, 10, 20}},
         .contentSize = Size(20, 40)},
        {.name = "a Latin word after CJK starts a new word",
         .text = "\u4E00\u4E01ab",
         .maxLineWidth = 35,
         .laidOut = "\u4E00\u4E01\nab",
         .lines = 2,
         .places = {{3, 0, 20}},
         .contentSize = Size(20, 40)},
        {.name = "centre shifts each line within the widest",
         .text = "ab\nabcd",
         .hAlignment = TextHAlignment::CENTER,
         .laidOut = "ab\nabcd",
         .lines = 2,
         .places = {{0, 10, 40}, {1, 20, 40}, {3, 0, 20}},
         .contentSize = Size(40, 40)},
        {.name = "right",
         .text = "ab\nabcd",
         .hAlignment = TextHAlignment::RIGHT,
         .laidOut = "ab\nabcd",
         .lines = 2,
         .places = {{0, 20, 40}, {1, 30, 40}, {3, 0, 20}},
         .contentSize = Size(40, 40)},
        {.name = "one line without a fixed width is never shifted",
         .text = "ab",
         .hAlignment = TextHAlignment::RIGHT,
         .laidOut = "ab",
         .lines = 1,
         .places = {{0, 0, 20}},
         .contentSize = Size(20, 20)},
        {.name = "a line ending in a missing letter stays, later lines align",
         .text = "a#\nab\nabcd",
         .hAlignment = TextHAlignment::CENTER,
         .laidOut = "a#\nab\nabcd",
         .lines = 3,
         .places = {{0, 0, 60}, {3, 10, 40}, {6, 0, 20}},
         .contentSize = Size(40, 60)},
        {.name = "a fixed width aligns one line",
         .text = "ab",
         .hAlignment = TextHAlignment::RIGHT,
         .dimensions = Size(100, 0),
         .laidOut = "ab",
         .lines = 1,
         .places = {{0, 80, 20}},
         .contentSize = Size(100, 20)},
        {.name = "a fixed height keeps whole lines, at the top",
         .text = "a\nb\nc",
         .dimensions = Size(0, 30),
         .laidOut = "a\nb\nc",
         .lines = 3,
         .places = {{0, 0, 30}},
         .contentSize = Size(10, 30),
         .shownLetters = 2},
        {.name = "in the middle",
         .text = "a\nb\nc",
         .vAlignment = TextVAlignment::CENTER,
         .dimensions = Size(0, 30),
         .laidOut = "a\nb\nc",
         .lines = 3,
         .places = {{0, 0, 25}},
         .contentSize = Size(10, 30),
         .shownLetters = 2},
        {.name = "at the bottom",
         .text = "a\nb\nc",
         .vAlignment = TextVAlignment::BOTTOM,
         .dimensions = Size(0, 30),
         .laidOut = "a\nb\nc",
         .lines = 3,
         .places = {{0, 0, 20}},
         .contentSize = Size(10, 30),
         .shownLetters = 2},
        {.name = "a last glyph wider than its advance widens the box",
         .text = "aW",
         .laidOut = "aW",
         .lines = 1,
         .places = {{1, 10, 20}},
         .contentSize = Size(24, 20)},
        {.name = "a kerning pair shifts its first letter (applied one pair early)",
         .text = "AVA",
         .laidOut = "AVA",
         .lines = 1,
         .places = {{0, -2, 20}, {1, 8, 20}, {2, 18, 20}},
         .contentSize = Size(28, 20)},
    };
    for (const LayoutCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Alignment and size are set after creation, so every check below reads the layout that
        // these setters leave.
        Label* label = gridLabel(row.text, row.maxLineWidth, row.hAlignment);
        ASSERT_NE(label, nullptr);
        label->setVerticalAlignment(row.vAlignment);
        label->setDimensions(static_cast<unsigned int>(row.dimensions.width),
                             static_cast<unsigned int>(row.dimensions.height));

        EXPECT_EQ(utf8(label->getLaidOutString()), row.laidOut);
        EXPECT_EQ(label->getStringNumLines(), row.lines);
        const int expectedShown =
            row.shownLetters >= 0 ? row.shownLetters : static_cast<int>(label->getLaidOutString().size());
        // A fixed height of 30 holds one whole 20-pixel line, so only 'a' and its break are shown.
        EXPECT_EQ(shownLetters(label), expectedShown);
        for (const Place& place : row.places) {
            const Label::LetterInfo* letter = label->getLetterInfo(place.index);
            ASSERT_NE(letter, nullptr) << "letter " << place.index;
            // Vertical alignment inside that 30-pixel box puts the line's top at 30, at (30 − 20)
            // / 2 + 20 = 25, or at 20.
            EXPECT_EQ(letter->position, Vec2(place.x, place.y)) << "letter " << place.index;
        }
        // "aW" gives 10 + 14 = 24, since the box reaches the last glyph's right edge. "AVA" gives
        // 30 − 2 = 28.
        EXPECT_EQ(label->getContentSize(), row.contentSize);
    }
}

TEST_F(LabelLayoutTest, LineBreaksAndMissingLettersAreNotDrawn) {
    test::LogCapture capture;
    Label* label = gridLabel("\na#");
    // The break at index 0 and '#' at index 2 get invalid definitions, so only 'a' makes a quad.
    EXPECT_FALSE(label->getLetterInfo(0)->def.validDefinition);
    EXPECT_TRUE(label->getLetterInfo(1)->def.validDefinition);
    EXPECT_FALSE(label->getLetterInfo(2)->def.validDefinition);
    EXPECT_EQ(capture.count("WARNING: can't find letter definition in font file for letter: #"), 1);
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 1);
}

// The warning names the whole character, once, also one beyond ASCII or beyond 16 bits.
TEST_F(LabelLayoutTest, TheMissingLetterWarningNamesTheWholeCharacter) {
    test::LogCapture capture;
    EXPECT_TRUE(gridLabel("a\u00E9\U0001F600b")->getLetterInfo(0)->def.validDefinition);
    // U+1F600 takes two UTF-16 units but gives only one warning.
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                   "WARNING: can't find letter definition in font file for letter: \u00E9\n",
                                   "WARNING: can't find letter definition in font file for letter: "
                                   "\U0001F600\n"}));
}

TEST_F(LabelLayoutTest, PositionsAreInPointsAtAContentScaleOf2) {
    director->setContentScaleFactor(2.0f);
    Label* label = gridLabel("ab\nc");
    const Label::LetterInfo* b = label->getLetterInfo(1);
    ASSERT_NE(b, nullptr);
    // The pen runs in pixels (advance 10, line height 20) and positions are divided by 2.
    EXPECT_EQ(b->position, Vec2(5, 20));
    // A 10 × 20-pixel letter is 5 × 10 points.
    EXPECT_EQ(b->contentSize, Size(5, 10));
    // 'c' (index 3) is on the second line, 20 pixels up, or 10 points.
    EXPECT_EQ(label->getLetterInfo(3)->position, Vec2(0, 10));
    // The 20 × 40-pixel box is 10 × 20 points.
    EXPECT_EQ(label->getContentSize(), Size(10, 20));
}

TEST_F(LabelLayoutTest, WrappingMeasuresTheScaledWidth) {
    Label* unscaled = gridLabel("ab cd", 35);
    EXPECT_EQ(utf8(unscaled->getLaidOutString()), "ab\ncd");

    Label* halved = gridLabel("ab cd", 35);
    halved->setScaleX(0.5f);
    // Halved, the 50-pixel line measures 25, which fits within 35.
    EXPECT_EQ(utf8(halved->getLaidOutString()), "ab cd");
}

TEST_F(LabelLayoutTest, EachLayoutStartsAgainFromTheSourceText) {
    Label* label = gridLabel("ab cd ef", 35);
    EXPECT_EQ(label->getStringNumLines(), 3);
    label->setMaxLineWidth(0);
    EXPECT_EQ(utf8(label->getLaidOutString()), "ab cd ef");
    EXPECT_EQ(label->getStringNumLines(), 1);
    label->setMaxLineWidth(55);
    // At 55, "ab cd" (50) fits but one more word (80) does not.
    EXPECT_EQ(utf8(label->getLaidOutString()), "ab cd\nef");
}

TEST_F(LabelLayoutTest, ALineBreakWithoutSpacesBreaksInsideWords) {
    Label* label = gridLabel("abcdef", 35);
    // With no space to break at, the word wider than the limit stays whole.
    EXPECT_EQ(utf8(label->getLaidOutString()), "abcdef");
    label->setLineBreakWithoutSpace(true);
    // Breaking inside words splits after three letters, since 30 ≤ 35 < 40.
    EXPECT_EQ(utf8(label->getLaidOutString()), "abc\ndef");
}

TEST_F(LabelLayoutTest, AdditionalKerningWidensEveryAdvance) {
    Label* label = gridLabel("abc");
    label->setAdditionalKerning(3);
    // Each advance becomes 10 + 3 = 13, so 'c' starts at 26.
    EXPECT_EQ(label->getLetterInfo(2)->position, Vec2(26, 20));
    // The extra 3 is added after the last letter too: 3 × 13 = 39.
    EXPECT_EQ(label->getContentSize(), Size(39, 20));
}

} // namespace
} // namespace kovra

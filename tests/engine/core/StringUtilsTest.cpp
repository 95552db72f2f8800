// Tests of formatting, UTF-8/UTF-16 conversion and the Unicode classes used by line breaking.
#include "engine/core/StringUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kovra {
namespace {

// Longest result format returns. Anything past this many characters is dropped.
constexpr std::size_t kMaxFormatted = 102399;

// The second case checks that an empty argument gives an empty result. The third covers width,
// precision, left alignment and hex with float and unsigned arguments.
TEST(StringUtilsFormat, FormatsShortTextsExactly) {
    EXPECT_EQ(StringUtils::format("%d-%s-%.2f", 42, "abc", 1.5), "42-abc-1.50");
    EXPECT_EQ(StringUtils::format("%s", ""), "");
    EXPECT_EQ(StringUtils::format("%5.1f|%-3d|%x", 2.25f, 7, 255u), "  2.2|7  |ff");
}

// Lengths around the stack buffer and around the cut.
TEST(StringUtilsFormat, CutsLongResultsAt102399Characters) {
    for (const std::size_t length : {511u, 512u, 513u, 5000u, 102399u, 102400u, 200000u}) {
        SCOPED_TRACE(length);
        // Only the last character differs, so a result cut even one character short shows up. At
        // 102399 the 'y' survives; at 102400 the expected text is 102399 'x' characters with no
        // 'y'.
        std::string text(length, 'x');
        text.back() = 'y';
        const std::string result = StringUtils::format("%s", text.c_str());
        // Up to kMaxFormatted the whole text is expected; beyond it only the first kMaxFormatted
        // characters, so 200000 gives 102399.
        EXPECT_EQ(result, text.substr(0, std::min(length, kMaxFormatted)));
    }
}

TEST(StringUtilsFormat, LongResultsKeepEveryArgument) {
    const std::string middle(3000, 'm');
    // The long string sits between other arguments, so the integer and string after it must still
    // appear in a result longer than the short cases.
    EXPECT_EQ(StringUtils::format("%d|%s|%s|%d", 1, middle.c_str(), "end", 2), "1|" + middle + "|end|2");
}

TEST(StringUtilsFormat, TextEndsAtAnEmbeddedNul) {
    // %c with 0 writes a NUL into the output. The returned string stops there, so the "b" after it
    // is lost.
    EXPECT_EQ(StringUtils::format("a%cb", 0), "a");
}

TEST(StringUtilsEmpty, SharedEmptyStringIsEmpty) {
    // The shared empty string must hold no characters.
    EXPECT_TRUE(STD_STRING_EMPTY.empty());
    EXPECT_EQ(&STD_STRING_EMPTY, &STD_STRING_EMPTY);
}

// ---- UTF-8 to UTF-16
// ---------------------------------------------------------------------------------------

const std::u16string kUntouched = u"untouched";

// One conversion row. ok is the expected return value and expected is the output string after the
// call.
struct Utf8Case {
    const char* name;
    std::string input;
    bool ok;
    std::u16string expected; // the output after the call; kUntouched when a failure must leave it alone
};

TEST(StringUtilsUTF8ToUTF16, ConvertsStrictly) {
    const std::vector<Utf8Case> cases = {
        {"ascii", "abc", true, u"abc"},
        {"two bytes", "\xC3\xA9", true, u"\u00E9"},
        {"three bytes", "\xE2\x82\xAC", true, u"\u20AC"},
        {"four bytes become a pair", "\xF0\x9F\x98\x80", true, {0xD83D, 0xDE00}},
        {"largest code point", "\xF4\x8F\xBF\xBF", true, {0xDBFF, 0xDFFF}},
        {"empty input empties", "", true, u""},
        {"embedded NUL ends the text", std::string("ab\0cd", 5), true, u"ab"},
        {"lone continuation byte", "\x80", false, kUntouched},
        {"continuation after ascii", "a\xBF", false, kUntouched},
        {"overlong two bytes", "\xC0\x80", false, kUntouched},
        {"overlong three bytes", "\xE0\x9F\xBF", false, kUntouched},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", false, kUntouched},
        {"encoded surrogate", "\xED\xA0\x80", false, kUntouched},
        {"above 0x10FFFF", "\xF4\x90\x80\x80", false, kUntouched},
        {"lead byte F5", "\xF5\x80\x80\x80", false, kUntouched},
        {"byte FF", "a\xFF", false, kUntouched},
        {"truncated three bytes", "\xE2\x82", false, kUntouched},
        {"truncated four bytes", "ok\xF0\x9F\x98", false, kUntouched},
        {"ascii inside a sequence", "\xE2\x28\xA1", false, kUntouched},
    };
    for (const Utf8Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The output starts non-empty. A failing row thus proves the call left it unchanged, and a
        // passing row proves it was replaced, even by an empty string.
        std::u16string output = kUntouched;
        EXPECT_EQ(StringUtils::UTF8ToUTF16(test.input, output), test.ok);
        EXPECT_EQ(output, test.expected);
    }
}

// ---- UTF-16 to UTF-8
// ---------------------------------------------------------------------------------------

struct Utf16Case {
    const char* name;
    std::u16string input;
    bool ok;
    std::string expected;
};

// Unlike UTF8ToUTF16, a failed conversion here empties the output instead of leaving it alone, and
// embedded NULs are kept.
TEST(StringUtilsUTF16ToUTF8, ConvertsStrictlyAndEmptiesOnFailure) {
    // A leading 0xFEFF is dropped. A leading 0xFFFE makes every later unit read with its bytes
    // swapped, so 0x4100 becomes 'A'. Only the first unit is treated as a mark; a later one is
    // encoded like any other character.
    const std::vector<Utf16Case> cases = {
        {"mixed widths", u"A\u00E9\u20AC", true, "A\xC3\xA9\xE2\x82\xAC"},
        {"pair", {0xD83D, 0xDE00}, true, "\xF0\x9F\x98\x80"},
        {"byte-order mark dropped", {0xFEFF, 'A'}, true, "A"},
        {"byte-swapped", {0xFFFE, 0x4100}, true, "A"},
        {"byte-swapped pair",
         {0xFFFE, 0x3DD8, 0x00DE, 0x4200},
         true,
         "\xF0\x9F\x98\x80"
         "B"},
        {"only the first mark dropped",
         {0xFEFF, 0xFEFF, 'A'},
         true,
         "\xEF\xBB\xBF"
         "A"},
        {"later mark kept", {'A', 0xFEFF}, true, "A\xEF\xBB\xBF"},
        {"embedded NUL kept", {'A', 0, 'B'}, true, std::string("A\0B", 3)},
        {"empty input", u"", true, ""},
        {"lone high surrogate", {0xD800}, false, ""},
        {"lone low surrogate", {'A', 0xDC00}, false, ""},
        {"high surrogate before ascii", {0xD800, 'A'}, false, ""},
        {"swapped lone surrogate", {0xFFFE, 0x00D8}, false, ""},
    };
    for (const Utf16Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A non-empty start lets the failure rows show that the output was cleared.
        std::string output = "untouched";
        EXPECT_EQ(StringUtils::UTF16ToUTF8(test.input, output), test.ok);
        EXPECT_EQ(output, test.expected);
    }
}

// ---- Unicode classes
// ---------------------------------------------------------------------------------------

struct ClassCase {
    // One UTF-16 unit and whether the classifier under test should accept it.
    char16_t unit;
    bool expected;
};

TEST(StringUtilsClasses, UnicodeSpaceBoundaries) {
    // Rows sit on either side of each accepted range's edges. 0x09–0x0D, 0x20, 0x85, 0xA0, 0x1680,
    // 0x2000–0x200A, 0x2028–0x2029, 0x202F, 0x205F and 0x3000 are spaces; 0x200B and 0xFEFF are
    // not.
    const std::vector<ClassCase> cases = {
        {0x0008, false}, {0x0009, true},  {0x000D, true},  {0x000E, false}, {0x001F, false}, {0x0020, true},
        {0x0021, false}, {0x0084, false}, {0x0085, true},  {0x0086, false}, {0x009F, false}, {0x00A0, true},
        {0x00A1, false}, {0x167F, false}, {0x1680, true},  {0x1681, false}, {0x1FFF, false}, {0x2000, true},
        {0x200A, true},  {0x200B, false}, {0x2027, false}, {0x2028, true},  {0x2029, true},  {0x202A, false},
        {0x202E, false}, {0x202F, true},  {0x2030, false}, {0x205E, false}, {0x205F, true},  {0x2060, false},
        {0x2FFF, false}, {0x3000, true},  {0x3001, false}, {0xFEFF, false}, {'a', false},
    };
    for (const ClassCase& test : cases) {
        // Traces the unit in hex so a failing row can be found in the table.
        SCOPED_TRACE(testing::Message() << std::hex << int(test.unit));
        EXPECT_EQ(StringUtils::isUnicodeSpace(test.unit), test.expected);
    }
}

TEST(StringUtilsClasses, CJKBoundaries) {
    // These rows accept 0x2E80–0x2FDF, 0x2FF0–0x9FBF, 0xAC00–0xD7AF, 0xF900–0xFAFF and
    // 0xFE30–0xFE4F. Pairs such as 0x30FF/0x3100 and 0x4DFF/0x4E00 check that neighbouring
    // accepted ranges meet without a gap.
    const std::vector<ClassCase> cases = {
        {'A', false},    {0x2E7F, false}, {0x2E80, true},  {0x2FDF, true},  {0x2FE0, false}, {0x2FEF, false},
        {0x2FF0, true},  {0x30FF, true},  {0x3100, true},  {0x31BF, true},  {0x31C0, true},  {0x4DFF, true},
        {0x4E00, true},  {0x9FBF, true},  {0x9FC0, false}, {0xABFF, false}, {0xAC00, true},  {0xD7AF, true},
        {0xD7B0, false}, {0xF8FF, false}, {0xF900, true},  {0xFAFF, true},  {0xFB00, false}, {0xFE2F, false},
        {0xFE30, true},  {0xFE4F, true},  {0xFE50, false},
    };
    for (const ClassCase& test : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(test.unit));
        EXPECT_EQ(StringUtils::isCJKUnicode(test.unit), test.expected);
    }
}

// ---- UTF-16 vectors
// ----------------------------------------------------------------------------------------

std::vector<char16_t> units(std::u16string_view text) {
    // Copies the units into the vector type that the vector helpers take.
    return {text.begin(), text.end()};
}

TEST(StringUtilsVectors, TrimRemovesTrailingUnicodeSpaces) {
    // Only trailing units that isUnicodeSpace accepts are removed. A leading or inner space stays,
    // and an all-space or empty input ends empty. The last row mixes tab, newline, paragraph
    // separator and no-break space.
    const std::vector<std::pair<std::u16string, std::u16string>> cases = {
        {u"a \u3000", u"a"},
        {u"   ", u""},
        {u"", u""},
        {u"a", u"a"},
        {u" a", u" a"},
        {u"a b", u"a b"},
        {u"a\t\n\u2029\u00A0", u"a"},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(testing::Message() << input.size() << " units");
        std::vector<char16_t> text = units(input);
        // Trims the vector in place.
        StringUtils::trimUTF16Vector(text);
        EXPECT_EQ(text, units(expected));
    }
}

TEST(StringUtilsVectors, IndexOfLastUnitThatDiffers) {
    // The result is the index of the last unit not equal to the given one, or -1 when every unit
    // equals it or the input is empty. "  a" gives 2 and "ab  " gives 1.
    const std::vector<std::pair<std::u16string, int>> cases = {
        {u"", -1}, {u"   ", -1}, {u"a", 0}, {u"ab  ", 1}, {u"  a", 2}, {u"a b ", 2},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(testing::Message() << input.size() << " units, expecting " << expected);
        EXPECT_EQ(StringUtils::getIndexOfLastNotChar16(units(input), u' '), expected);
    }
}

} // namespace
} // namespace kovra

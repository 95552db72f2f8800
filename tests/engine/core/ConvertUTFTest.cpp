// Tests of the strict UTF-8/16/32 converters, checked against tables and against the C library's iconv.
#include "engine/core/ConvertUTF.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace kovra {

// Found by argument-dependent lookup, so it must live in the type's own namespace.
static void PrintTo(const ConversionStatus& status, std::ostream* out) {
    *out << "{result " << int(status.result) << ", read " << status.read << ", written " << status.written
         << "}";
}

namespace {

// Converts with iconv, the oracle; false when iconv refuses the input.
bool iconvConvert(const char* from, const char* to, std::string_view input, std::string& output) {
    // iconv_open takes the target encoding first, then the source.
    const iconv_t converter = iconv_open(to, from);
    // iconv_open signals failure with (iconv_t)-1, not with null.
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return false;
    }
    // iconv takes a non-const input pointer, so the view is copied into a string it may point
    // into.
    std::string source(input);
    // For the UTF-32 input used here, each 4-byte unit becomes at most 4 output bytes, so 4n + 4
    // bytes is ample.
    output.assign(input.size() * 4 + 4, '\0');
    char* in = source.data();
    std::size_t inLeft = source.size();
    char* out = output.data();
    std::size_t outLeft = output.size();
    // iconv reports failure as (size_t)-1. The output still keeps whatever was produced before it
    // stopped.
    const bool ok = iconv(converter, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(converter);
    // Trims the buffer to the bytes actually written: its size minus the room iconv left unused.
    output.resize(output.size() - outLeft);
    return ok;
}

// Every code point from 0 to 0x10FFFF except the 2048 surrogates D800 to DFFF, which makes
// 1,112,064 values.
std::u32string allScalarValues() {
    std::u32string values;
    for (char32_t value = 0; value <= 0x10FFFF; ++value) {
        if (value < 0xD800 || value > 0xDFFF) {
            values.push_back(value);
        }
    }
    return values;
}

// Views the units as raw bytes in host order. The tests compare them with iconv's little-endian
// output, so the comparisons hold only on a little-endian host.
template <class Unit> std::string bytesOf(std::basic_string_view<Unit> units) {
    return {reinterpret_cast<const char*>(units.data()), units.size() * sizeof(Unit)};
}

// Every scalar value, in one text, agrees with iconv in all three encodings and survives the round trip.
TEST(ConvertUTF, EveryScalarValueMatchesIconv) {
    const std::u32string values = allScalarValues();
    std::string utf8;
    std::string utf16Bytes;
    // iconv builds both the UTF-8 and the UTF-16 text from the same UTF-32 text.
    ASSERT_TRUE(iconvConvert("UTF-32LE", "UTF-8", bytesOf<char32_t>(values), utf8));
    ASSERT_TRUE(iconvConvert("UTF-32LE", "UTF-16LE", bytesOf<char32_t>(values), utf16Bytes));

    // Every code point takes at least one UTF-8 byte, so utf8.size() units is enough room.
    std::u32string utf32(utf8.size(), U'\0');
    const ConversionStatus to32 = ConvertUTF8toUTF32(utf8, utf32);
    ASSERT_EQ(to32.result, ConversionResult::conversionOK);
    utf32.resize(to32.written);
    EXPECT_EQ(utf32, values);

    // A UTF-8 sequence of n bytes yields at most n UTF-16 units (four bytes make one surrogate
    // pair), so utf8.size() fits here too.
    std::u16string utf16(utf8.size(), u'\0');
    const ConversionStatus to16 = ConvertUTF8toUTF16(utf8, utf16);
    ASSERT_EQ(to16.result, ConversionResult::conversionOK);
    utf16.resize(to16.written);
    EXPECT_EQ(bytesOf<char16_t>(utf16), utf16Bytes);

    // A single UTF-16 unit needs at most three UTF-8 bytes, and a pair of units needs four, so
    // three bytes per unit is enough.
    std::string back(utf16.size() * 3, '\0');
    const ConversionStatus to8 = ConvertUTF16toUTF8(utf16, back);
    ASSERT_EQ(to8.result, ConversionResult::conversionOK);
    back.resize(to8.written);
    EXPECT_EQ(back, utf8);
    EXPECT_TRUE(isLegalUTF8String(utf8));
}

struct LegalCase {
    std::string bytes;
    bool expected;
};

TEST(ConvertUTF, IsLegalUTF8AcceptsExactlyOneWellFormedCharacter) {
    // The lead-byte limits are probed on both sides. C0 and C1, E0 below A0, and F0 below 90 are
    // overlong forms. ED from A0 upward would encode surrogates. F4 from 90 upward and F5 and
    // above go past 0x10FFFF. Input holding anything but one character is false, even a valid
    // character followed by "A". That last literal is split so "A" is not read as a hex digit of
    // \x80.
    const std::vector<LegalCase> cases = {
        {"", false},
        {"A", true},
        {"\x7F", true},
        {std::string(1, '\0'), true},
        {"\x80", false},
        {"\xC1\xBF", false},
        {"\xC2\x80", true},
        {"\xDF\xBF", true},
        {"\xC2", false},
        {"\xC2\x7F", false},
        {"\xE0\x9F\xBF", false},
        {"\xE0\xA0\x80", true},
        {"\xEC\xBF\xBF", true},
        {"\xED\x9F\xBF", true},
        {"\xED\xA0\x80", false},
        {"\xED\xBF\xBF", false},
        {"\xEE\x80\x80", true},
        {"\xEF\xBF\xBF", true},
        {"\xF0\x8F\xBF\xBF", false},
        {"\xF0\x90\x80\x80", true},
        {"\xF4\x8F\xBF\xBF", true},
        {"\xF4\x90\x80\x80", false},
        {"\xF5\x80\x80\x80", false},
        {"\xF8\x88\x80\x80\x80", false},
        {"\xFF", false},
        {"AB", false},
        {"\xC2\x80"
         "A",
         false},
    };
    for (const LegalCase& test : cases) {
        SCOPED_TRACE(testing::PrintToString(test.bytes));
        EXPECT_EQ(isLegalUTF8(test.bytes), test.expected);
    }
}

TEST(ConvertUTF, IsLegalUTF8StringChecksTheWholeText) {
    // Empty text is legal, and so is an embedded NUL counted by the string's length. A cut-off
    // tail is not, nor is a surrogate pair encoded as two three-byte sequences.
    const std::vector<LegalCase> cases = {
        {"", true},
        {"h\xC3\xA9llo \xE2\x82\xAC \xF0\x9F\x98\x80", true},
        {std::string("a\0b", 3), true},
        {"abc\x80", false},
        {"abc\xE2\x82", false},
        {"\xED\xA0\x80\xED\xB0\x80", false},
    };
    for (const LegalCase& test : cases) {
        SCOPED_TRACE(testing::PrintToString(test.bytes));
        EXPECT_EQ(isLegalUTF8String(test.bytes), test.expected);
    }
}

// ---- Where a conversion stops
// ------------------------------------------------------------------------------

struct StopCase {
    // expected lists the result, the source units read and the target units written when the
    // conversion stops.
    const char* name;
    std::string source;
    std::size_t targetUnits;
    ConversionStatus expected;
};

// Fills the buffer past the target window. Any other value there after a conversion means the
// converter wrote out of bounds.
constexpr char16_t kGuard = 0xABCD;

// The target is a window into a larger buffer: nothing past the window may change.
TEST(ConvertUTF, UTF8ToUTF16StopsAtTheFirstProblem) {
    using R = ConversionResult;
    // read and written count units up to the first unconverted character. In "fits", 'a' plus a
    // four-byte emoji reads 5 bytes and writes 3 units: 1 for 'a' plus a surrogate pair. With only
    // 2 units of room, the pair does not fit after 'a', so none of it is written. A bad sequence
    // stops at its first byte, index 2. A cut-off end gives sourceExhausted, while a wrong
    // continuation byte gives sourceIllegal.
    const std::vector<StopCase> cases = {
        {"fits", "a\xF0\x9F\x98\x80", 3, {R::conversionOK, 5, 3}},
        {"pair does not fit", "a\xF0\x9F\x98\x80", 2, {R::targetExhausted, 1, 1}},
        {"empty target", "a", 0, {R::targetExhausted, 0, 0}},
        {"ill-formed", "ab\xC0\x80", 8, {R::sourceIllegal, 2, 2}},
        {"truncated", "ab\xE2\x82", 8, {R::sourceExhausted, 2, 2}},
        {"truncated by a bad byte", "ab\xE2\x41", 8, {R::sourceIllegal, 2, 2}},
    };
    for (const StopCase& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<char16_t> buffer(test.targetUnits + 4, kGuard);
        const ConversionStatus status =
            ConvertUTF8toUTF16(test.source, std::span(buffer).first(test.targetUnits));
        EXPECT_EQ(status, test.expected);
        EXPECT_TRUE(std::all_of(buffer.begin() + test.targetUnits, buffer.end(),
                                [](char16_t unit) { return unit == kGuard; }));
    }
}

TEST(ConvertUTF, UTF16ToUTF8StopsAtTheFirstProblem) {
    using R = ConversionResult;
    std::array<char, 6> buffer{};
    buffer.fill('#');
    // The euro sign needs three bytes, but only two remain after 'a'. So it is not written at all,
    // and the rest of the buffer stays '#'.
    const ConversionStatus full = ConvertUTF16toUTF8(u"a\u20AC", std::span(buffer).first(3));
    EXPECT_EQ(full, (ConversionStatus{R::targetExhausted, 1, 1}));
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "a#####");

    const std::u16string danglingHigh{'a', 0xD83D};
    // A high surrogate at the very end could be completed by more input, so it reports
    // sourceExhausted. Followed by a non-surrogate, it is sourceIllegal at index 0.
    EXPECT_EQ(ConvertUTF16toUTF8(danglingHigh, buffer), (ConversionStatus{R::sourceExhausted, 1, 1}));
    const std::u16string highThenAscii{0xD83D, 'a'};
    EXPECT_EQ(ConvertUTF16toUTF8(highThenAscii, buffer), (ConversionStatus{R::sourceIllegal, 0, 0}));
}

// ---- The llvm-named entry points
// ---------------------------------------------------------------------------

struct WideCase {
    unsigned width;
    std::string source;
    bool ok;
    std::string expectedBytes;
};

TEST(ConvertUTF, ConvertUTF8toWideByWidth) {
    const std::string text = "A\xC3\xA9\xF0\x9F\x98\x80";
    // Width 1 copies validated UTF-8, widths 2 and 4 write native char16_t and char32_t units, and
    // width 3 is refused. Ill-formed input and empty text are checked at widths 1, 2 and 4.
    const std::vector<WideCase> cases = {
        {1, text, true, text},
        {2, text, true, bytesOf<char16_t>(u"A\u00E9\U0001F600")},
        {4, text, true, bytesOf<char32_t>(U"A\u00E9\U0001F600")},
        {3, text, false, ""},
        {1, "A\xC0\x80", false, ""},
        {2, "A\xED\xA0\x80", false, ""},
        {4, "\xF4\x90\x80\x80", false, ""},
        {2, "", true, ""},
    };
    for (const WideCase& test : cases) {
        SCOPED_TRACE(testing::Message()
                     << "width " << test.width << " " << testing::PrintToString(test.source));
        // Aligned for char32_t so the bytes can hold wide units. Each case gets width × 8 bytes;
        // at width 2 that is 16, where the text needs 8: 'A', é and a surrogate pair.
        alignas(char32_t) std::array<std::byte, 64> result{};
        std::size_t written = 0;
        const bool ok = llvm::ConvertUTF8toWide(test.width, test.source,
                                                std::span(result).first(test.width * 8), written);
        EXPECT_EQ(ok, test.ok);
        if (ok) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(result.data()), written), test.expectedBytes);
        }
    }
}

TEST(ConvertUTF, ConvertUTF8toWideRefusesASmallOrMisalignedResult) {
    alignas(char32_t) std::array<std::byte, 16> result{};
    std::size_t written = 0;
    // The first two calls lack room: "abcd" needs 4 bytes at width 1 but has 3, and 8 bytes at
    // width 2 but has 6. The next two start at offsets 1 and 2, which are misaligned for 2-byte
    // and 4-byte units.
    EXPECT_FALSE(llvm::ConvertUTF8toWide(1, "abcd", std::span(result).first(3), written));
    EXPECT_FALSE(llvm::ConvertUTF8toWide(2, "abcd", std::span(result).first(6), written));
    EXPECT_FALSE(llvm::ConvertUTF8toWide(2, "ab", std::span(result).subspan(1, 8), written));
    EXPECT_FALSE(llvm::ConvertUTF8toWide(4, "ab", std::span(result).subspan(2, 8), written));
    // Offset 2 suits 2-byte units, and 4 bytes hold "ab". written counts bytes, not units.
    EXPECT_TRUE(llvm::ConvertUTF8toWide(2, "ab", std::span(result).subspan(2, 4), written));
    EXPECT_EQ(written, 4u);
}

TEST(ConvertUTF, ConvertUTF16ToUTF8StringEmptiesOnFailure) {
    std::string out = "old";
    EXPECT_TRUE(llvm::convertUTF16ToUTF8String(u"", out));
    EXPECT_EQ(out, "");
    out = "old";
    // A lone low surrogate fails, and the old contents are discarded rather than kept.
    EXPECT_FALSE(llvm::convertUTF16ToUTF8String(std::u16string{0xDC00}, out));
    EXPECT_EQ(out, "");
    // 0xFFFE is the byte-order mark in swapped order, so the next unit is read with its bytes
    // swapped: 0xAC20 becomes 0x20AC, the euro sign. The mark itself is not written.
    EXPECT_TRUE(llvm::convertUTF16ToUTF8String(std::u16string{0xFFFE, 0xAC20}, out));
    EXPECT_EQ(out, "\xE2\x82\xAC");
}

} // namespace
} // namespace kovra

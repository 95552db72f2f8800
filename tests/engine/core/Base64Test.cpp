// Tests of base64 decoding: the group and padding rules, the error reports (through the engine's
// log) and the size of the buffer.
#include "engine/core/Base64.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace kovra {
namespace {

// expectedResult is 0 for success and 1 for an incomplete encoding, whose bytes decoded so far are
// still returned.
struct DecodeCase {
    const char* name;
    std::string input;
    int expectedResult;
    std::string expectedBytes;
};

// Views the string's characters as bytes without copying; the pointer is valid only while the
// string lives.
const unsigned char* bytes(const std::string& text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

TEST(Base64, DecodesGroupsPaddingAndSkippedBytes) {
    // A single character before padding carries fewer than 8 bits and is reported, but a leftover
    // without padding is dropped silently. Characters outside the alphabet are skipped, and
    // decoding stops at the first padding.
    const std::vector<DecodeCase> cases = {
        {"one group", "TWFu", 0, "Man"},
        {"one padding character", "TWE=", 0, "Ma"},
        {"two padding characters", "TQ==", 0, "M"},
        {"one leftover character ignored", "TWFuT", 0, "Man"},
        {"unpadded leftovers dropped", "TWFuTWE", 0, "Man"},
        {"three padding characters", "T===", 1, ""},
        {"one value before the padding", "TWFuT=", 1, "Man"},
        {"line breaks and blanks skipped", "TW\nFu\r\n TWE=", 0, "ManMa"},
        {"NUL byte skipped", std::string("TW\0Fu", 5), 0, "Man"},
        {"stops at the first padding", "TQ==TWFu", 0, "M"},
        {"empty", "", 0, ""},
        {"padding only", "=", 0, ""},
        {"top of the alphabet", "+/+/", 0, "\xFB\xFF\xBF"},
        {"all bits", "////", 0, "\xFF\xFF\xFF"},
    };
    for (const DecodeCase& test : cases) {
        SCOPED_TRACE(test.name);
        // Filled with 0xEE so that a byte counted in length but never written shows up as a
        // mismatch; the + 1 keeps the buffer non-empty for empty input.
        std::vector<unsigned char> output(test.input.size() * 3 / 4 + 1, 0xEE);
        // Starts at a value no case yields, so every check proves the decoder set length, on
        // errors too.
        unsigned int length = 12345;
        test::LogCapture capture;
        const int result = _base64Decode(bytes(test.input), static_cast<unsigned int>(test.input.size()),
                                         output.data(), &length);
        EXPECT_EQ(result, test.expectedResult);
        EXPECT_EQ(std::string(output.begin(), output.begin() + length), test.expectedBytes);
        // A failure logs exactly one line with this text, and a success logs nothing.
        EXPECT_EQ(capture.lines(), result == 0
                                       ? std::vector<std::string>{}
                                       : std::vector<std::string>{
                                             "base64Decode: encoding incomplete: at least 2 bits missing\n"});
    }
}

// The decoded buffer is released with std::free, which does nothing for null.
struct FreeDeleter {
    void operator()(unsigned char* buffer) const { std::free(buffer); }
};
using DecodedBuffer = std::unique_ptr<unsigned char, FreeDeleter>;

TEST(Base64, DecodeAllocatesTheResult) {
    const std::string input = "TWFuTWE=";
    unsigned char* out = nullptr;
    const int length = base64Decode(bytes(input), static_cast<unsigned int>(input.size()), &out);
    // Takes ownership before the assertions, so the buffer is freed even when one fails.
    const DecodedBuffer owned(out);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(out, out + length), "ManMa");
}

TEST(Base64, DecodeErrorReleasesTheBufferAndReports) {
    const std::string input = "TWFuT===";
    // out starts as a non-null pointer, its own address, so the test shows the decoder resets it
    // to nullptr on error.
    unsigned char* out = reinterpret_cast<unsigned char*>(&out);
    test::LogCapture capture;
    const int length = base64Decode(bytes(input), static_cast<unsigned int>(input.size()), &out);
    // The failure reaches the log twice: once from the inner decoder and once from this wrapper.
    EXPECT_EQ(capture.count("Base64Utils: error decoding"), 1);
    EXPECT_EQ(capture.count("encoding incomplete"), 1);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(out, nullptr);
}

// 2^26 + 4 characters round to 2^26 in single precision, so a float-sized buffer would be three bytes
// short of the 3 * (2^24 + 1) bytes decoded; AddressSanitizer reports the write past its end.
TEST(Base64, LongInputGetsABufferLargeEnough) {
    // 2^24 + 1 groups are 2^26 + 4 characters, the count that single precision rounds down.
    const std::size_t groups = (std::size_t{1} << 24) + 1;
    const std::string input(groups * 4, 'A');
    unsigned char* out = nullptr;
    const int length = base64Decode(bytes(input), static_cast<unsigned int>(input.size()), &out);
    const DecodedBuffer owned(out);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(static_cast<std::size_t>(length), groups * 3);
    // 'A' decodes to six zero bits, so every byte is 0; reading the last one touches the very end
    // of the buffer.
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[length - 1], 0);
}

} // namespace
} // namespace kovra

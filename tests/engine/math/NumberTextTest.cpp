// Tests of the engine's number reader: the seven-decimal cut, exponents, bounds and locale independence.
#include "engine/math/NumberText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace kovra {
namespace {

struct AtofCase {
    std::string text;
    double expected;
};

TEST(NumberText, ReadsWithAtMostSevenDecimals) {
    // Extra decimals are cut, not rounded: 0.12345678 reads as 0.1234567, and -7.99999999 as
    // -7.9999999. The cut applies to the digits before the exponent: 1.2345678 * 10^3 = 1234.5678.
    // Reading stops at the first character that is not part of the number.
    const std::vector<AtofCase> cases = {
        {"3.14159265358", 3.1415926},
        {"12", 12.0},
        {"1e3", 1000.0},
        {" 2.5", 2.5},
        {"-0.5", -0.5},
        {".5", 0.5},
        {"5.", 5.0},
        {"0.1234567", 0.1234567},
        {"0.12345678", 0.1234567},
        {"-7.99999999", -7.9999999},
        {"1.0000000000000001e-05", 1e-05},
        {"1.2345678901e+03", 1234.5678},
        {"2.5E2", 250.0},
        {"1.5x", 1.5},
        {"1.23456789,2", 1.2345678},
        {"abc", 0.0},
        {"", 0.0},
    };
    for (const AtofCase& test : cases) {
        SCOPED_TRACE(test.text);
        EXPECT_DOUBLE_EQ(utils::atof(test.text.c_str()), test.expected);
    }
}

TEST(NumberText, NullReadsAsZero) {
    EXPECT_EQ(utils::atof(nullptr), 0.0);
}

// Only the first 255 characters are read.
TEST(NumberText, LongTextsAreReadSafely) {
    const std::string ones = "1" + std::string(299, '0');
    // Only 255 characters are read, so the 1 keeps 254 zeros: 1e254.
    EXPECT_DOUBLE_EQ(utils::atof(ones.c_str()), 1e254);
    const std::string decimals = "0." + std::string(298, '9');
    EXPECT_DOUBLE_EQ(utils::atof(decimals.c_str()), 0.9999999);
    const std::string pointLate = std::string(254, '0') + "1.5";
    // The 255 characters read are the 254 zeros and the 1, so the point and the 5 are never seen.
    EXPECT_DOUBLE_EQ(utils::atof(pointLate.c_str()), 1.0);
}

// The process locale may use a decimal comma; property lists never do.
TEST(NumberText, IgnoresTheProcessLocale) {
    // The previous locale is copied into a string, because the next setlocale call may overwrite
    // the text it returned.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    }
    const double value = utils::atof("2.5");
    // The locale is restored before any assertion, so a failure cannot leave the other tests in a
    // comma locale.
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_DOUBLE_EQ(value, 2.5);
}

} // namespace
} // namespace kovra

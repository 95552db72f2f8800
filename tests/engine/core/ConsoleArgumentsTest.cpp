// The debug console's argument readers: splitting, numbers, touches, swipes, resolutions and upload names.
#include "engine/core/ConsoleArguments.h"

#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace kovra::console {
namespace {

// Splitting gives one piece per gap between separators. "tap  1 " has two spaces after tap and one
// at the end, giving "tap", "", "1", "". Empty input gives no pieces at all, not one empty piece.
TEST(ConsoleArgumentsTest, SplitKeepsEmptyPiecesBetweenSeparators) {
    using Pieces = std::vector<std::string>;
    EXPECT_EQ(split("", ' '), Pieces());
    EXPECT_EQ(split("tap 1 2", ' '), (Pieces{"tap", "1", "2"}));
    EXPECT_EQ(split("tap  1 ", ' '), (Pieces{"tap", "", "1", ""}));
}

// The entire text must be a float. Surrounding spaces or trailing letters fail, "inf" and "nan"
// pass, and a value beyond float's range, such as 1e99, fails.
TEST(ConsoleArgumentsTest, IsFloatReadsTheWholeTextOnly) {
    struct Case {
        const char* text;
        bool isFloat;
    };
    const Case cases[] = {
        {"10", true},   {"-2.5", true}, {"+3", true},    {"1e3", true}, {"inf", true},
        {"nan", true},  {"", false},    {" 1", false},   {"1 ", false}, {"1x", false},
        {"abc", false}, {"+-1", false}, {"1e99", false}, // beyond float's range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isFloat(c.text), c.isFloat);
    }
}

TEST(ConsoleArgumentsTest, ACommandLineIsANameAndTheTrimmedRest) {
    struct Case {
        const char* line;
        const char* name;
        const char* argument;
    };
    // The name is the first word. The rest loses spaces, tabs and carriage returns at both ends,
    // so "  fps \t on  " gives "fps" and "on". Blank lines give two empty strings.
    const Case cases[] = {
        {"help", "help", ""},
        {"touch tap 1 2\r", "touch", "tap 1 2"},
        {"  fps \t on  ", "fps", "on"},
        {"", "", ""},
        {" \r", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const CommandLine line = splitCommandLine(c.line);
        EXPECT_EQ(line.name, c.name);
        EXPECT_EQ(line.argument, c.argument);
    }
}

TEST(ConsoleArgumentsTest, TouchArgumentsAreCheckedBeforeAnyTouch) {
    using Kind = TouchRequest::Kind;
    struct Case {
        const char* argument;
        Kind kind;
    };
    // "help" or "-h" asks for help, and an empty or unknown verb gives None. A known verb gives
    // Invalid when it has the wrong number of arguments, a non-number, an empty piece from a
    // double space, an infinite or NaN value, or a value beyond float's range. This holds even
    // though isFloat accepts "inf" and "nan".
    const Case cases[] = {
        {"help", Kind::Help},
        {"-h", Kind::Help},
        {"", Kind::None},
        {"poke 1 2", Kind::None},
        {"tap 10 20", Kind::Tap},
        {"tap 10", Kind::Invalid},
        {"tap 10 abc", Kind::Invalid},
        {"tap 10  20", Kind::Invalid},
        {"tap inf 2", Kind::Invalid},
        {"tap 1 nan", Kind::Invalid},
        {"swipe 0 0 10 2", Kind::Swipe},
        {"swipe 0 0 inf 0", Kind::Invalid},
        {"swipe 0 0 10", Kind::Invalid},
        {"swipe 0 0 1e40 0", Kind::Invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(parseTouchArgument(c.argument).kind, c.kind);
    }
    const TouchRequest swipe = parseTouchArgument("swipe 1.5 2 -3 4");
    EXPECT_EQ(swipe.from, Vec2(1.5f, 2.0f));
    EXPECT_EQ(swipe.to, Vec2(-3.0f, 4.0f));
}

TEST(ConsoleArgumentsTest, SwipeMovesFollowTheSegmentOnePointAtATime) {
    // From (0,0) to (10,2) the moves are the nine points x = 1..9 with y = 0.2x; both ends are
    // left out.
    const std::vector<Vec2> moves = swipeMoves(Vec2(0, 0), Vec2(10, 2));
    ASSERT_EQ(moves.size(), 9u);
    for (std::size_t i = 0; i < moves.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(moves[i].x, static_cast<float>(i + 1));
        // On the segment, never past its end.
        EXPECT_FLOAT_EQ(moves[i].y, static_cast<float>(i + 1) * 0.2f);
    }
    struct Case {
        Vec2 from;
        Vec2 to;
        std::size_t moves;
    };
    // The counts fit one move per whole unit along the longer axis, strictly between the ends. A
    // span of 10.5 on x gives 10 moves, a span of 1 gives 0, and (2,0) to (0,30) gives 29.
    const Case cases[] = {
        {{0, 0}, {0, 0}, 0},       {{0, 0}, {1, 1}, 0},   {{5, 5}, {5, 0}, 4},
        {{0, 0}, {-10.5f, 3}, 10}, {{2, 0}, {0, 30}, 29},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(swipeMoves(c.from, c.to).size(), c.moves);
    }
}

TEST(ConsoleArgumentsTest, HugeSwipesAreCappedAndStayOnTheSegment) {
    // The time check against kPatience catches a loop that keeps stepping across a distance near
    // float's limit instead of stopping at the cap.
    const auto start = std::chrono::steady_clock::now();
    const std::vector<Vec2> moves = swipeMoves(Vec2(0, 0), Vec2(3.0e38f, -1.0e38f));
    EXPECT_LT(std::chrono::steady_clock::now() - start, test::kPatience) << "the moves ran away";
    ASSERT_EQ(moves.size(), static_cast<std::size_t>(kMaxSwipeMoves));
    for (const Vec2& move : moves) {
        ASSERT_TRUE(std::isfinite(move.x) && std::isfinite(move.y));
        ASSERT_GT(move.x, 0.0f);
        ASSERT_LT(move.x, 3.0e38f);
        // The end point is (3e38, -1e38), so every point must keep y = -x/3, within a relative
        // tolerance of 1e-5.
        ASSERT_NEAR(move.y, -move.x / 3.0f, std::fabs(move.x) * 1e-5f);
    }
    // A span of 2^26 is past 2^24, above which neighbouring floats are more than one apart. It is
    // also cut to exactly the cap.
    EXPECT_EQ(swipeMoves(Vec2(0, 0), Vec2(16777216.0f * 4, 0)).size(),
              static_cast<std::size_t>(kMaxSwipeMoves));
}

TEST(ConsoleArgumentsTest, ResolutionNeedsThreeCheckedIntegers) {
    // The three fields are width, height and policy.
    const auto good = parseResolutionArgument("1136 640 2");
    ASSERT_TRUE(good);
    EXPECT_EQ(good->width, 1136);
    EXPECT_EQ(good->height, 640);
    EXPECT_EQ(good->policy, 2);
    EXPECT_TRUE(parseResolutionArgument(" 480  320 4 "));
    // Rejected: fewer or more than three fields, zero or negative sizes, a policy of 5, fractions,
    // numbers too large for an int, a size above 16384 (as 16385 shows), and letters.
    for (const char* bad : {"", "1136", "1136 640", "0 640 2", "1136 -1 2", "1136 640 5", "1136 640 2 1",
                            "1136.5 640 2", "99999999999 640 2", "16385 640 2", "a b c"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parseResolutionArgument(bad));
    }
}

TEST(ConsoleArgumentsTest, UploadNamesStayInsideTheirFolder) {
    // Leading dots, inner spaces and a ".." inside a longer name are all accepted.
    for (const char* good : {"save.bin", ".hidden", "a b", "x..y", "sharePic.png"}) {
        SCOPED_TRACE(good);
        EXPECT_TRUE(isSafeUploadName(good));
    }
    for (const char* bad : {"", ".", "..", "../x", "a/b", "/etc/passwd", "a\\b", "c:x", "a?", "50%", "*", "<",
                            ">", "\"q\"", "a|b", "a\rb", "a\nb", "a\tb"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(isSafeUploadName(bad));
    }
    EXPECT_FALSE(isSafeUploadName(std::string("a\0b", 3)));
    // A name of exactly kMaxUploadNameLength characters is allowed; one more is not.
    EXPECT_TRUE(isSafeUploadName(std::string(kMaxUploadNameLength, 'n')));
    EXPECT_FALSE(isSafeUploadName(std::string(kMaxUploadNameLength + 1, 'n')));
}

TEST(ConsoleArgumentsTest, UploadDataIsWholeBase64GroupsOnly) {
    // Valid text is a whole number of four-character groups from the standard alphabet, which
    // includes + and /. Up to two '=' may appear, and only at the very end.
    for (const char* good : {"aGVsbG8=", "aGVsbG8gd29ybGQ=", "QQ==", "AAAA", "+/+/", "aGk/"}) {
        SCOPED_TRACE(good);
        EXPECT_TRUE(isBase64Text(good));
    }
    // Refused: empty text, foreign symbols, a missing pad, an inner space, padding mid-text, three
    // or four '=', a trailing carriage return, the URL-safe - and _, and non-ASCII bytes. The last
    // literal is split in two so that "AA" is not read as more hex digits of \xa9.
    for (const char* bad :
         {"", "!!!!", "aGVsbG8", "aGVs bG8=", "QQ==QQ==", "Q===", "====", "aGVsbG8=\r", "-_-_",
          "\xc3\xa9"
          "AA"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(isBase64Text(bad));
    }
}

} // namespace
} // namespace kovra::console

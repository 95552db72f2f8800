// Brace-form parsers and the power-of-two helper.
#include "engine/math/StringForms.h"
#include "engine/math/MathBase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra {
namespace {

TEST(StringFormsTest, PointFromString) {
    struct Case {
        std::string text;
        Vec2 expected;
    };
    // Only one brace pair holding exactly two numbers separated by a comma is accepted; a missing
    // number, a missing brace, nested braces or a third number gives ZERO. When two pairs follow
    // each other, the first is read.
    const std::vector<Case> cases = {
        {"{3.5,-2}", Vec2(3.5f, -2)},
        {" {1, 2}", Vec2(1, 2)}, // blanks reach the number reader, which skips them
        {"x{1,2}y", Vec2(1, 2)}, // text around the braces is ignored
        {"{1e3,2.5E-2}", Vec2(1000, 0.025f)},
        {"{1,2}{3,4}", Vec2(1, 2)},
        {"{3.5}", Vec2::ZERO},
        {"{,2}", Vec2::ZERO},
        {"{2,}", Vec2::ZERO},
        {"3,4", Vec2::ZERO},
        {"{{1,2}}", Vec2::ZERO},
        {"", Vec2::ZERO},
        {"{}", Vec2::ZERO},
        {"}1,2{", Vec2::ZERO},
        {"{1,2", Vec2::ZERO},
        {"{1,2,3}", Vec2::ZERO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.expected, PointFromString(c.text));
    }
}

TEST(StringFormsTest, SizeFromString) {
    struct Case {
        std::string text;
        Size expected;
    };
    // Any separator other than a comma, such as the semicolon here, gives ZERO.
    const std::vector<Case> cases = {
        {"{640,960}", Size(640, 960)},
        {"{-1.5,0.25}", Size(-1.5f, 0.25f)},
        {"{1,2,3}", Size::ZERO},
        {"{1;2}", Size::ZERO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.expected, SizeFromString(c.text));
    }
}

TEST(StringFormsTest, RectFromString) {
    struct Case {
        std::string text;
        Rect expected;
    };
    // The outer braces must hold two point pairs separated by a comma. A missing comma, a missing
    // brace or a wrong number count gives ZERO, while blanks inside and outside are accepted.
    const std::vector<Case> cases = {
        {"{{0,0},{10,20}}", Rect(0, 0, 10, 20)},
        {"{{1.5,-2},{30,40}}", Rect(1.5f, -2, 30, 40)},
        {" {{ 1, 2 }, { 3, 4 }} ", Rect(1, 2, 3, 4)},
        {"{{0,0}{10,20}}", Rect::ZERO},
        {"{{1,2},{3,4}", Rect::ZERO},
        {"{{1,2},{3}}", Rect::ZERO},
        {"{{1,2,3},{4,5}}", Rect::ZERO},
        {"{1,2}", Rect::ZERO},
        {"", Rect::ZERO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.expected, RectFromString(c.text));
    }
}

TEST(StringFormsTest, NextPowerOfTwo) {
    struct Case {
        uint32_t x;
        uint32_t expected;
    };
    // Zero maps to 0 and exact powers of two map to themselves; every other value rounds up to the
    // next power, such as 1000 to 1024. The largest case is 1 << 30.
    const std::vector<Case> cases = {
        {0, 0},
        {1, 1},
        {2, 2},
        {3, 4},
        {64, 64},
        {65, 128},
        {1000, 1024},
        {(1u << 30) - 1, 1u << 30},
        {1u << 30, 1u << 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(c.expected, kvNextPOT(c.x));
    }
}

} // namespace
} // namespace kovra

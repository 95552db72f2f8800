// Colour records: conversions (defined for every float), named constants, blend functions and the
// vertex records built from them.
#include "engine/math/Color.h"
#include "engine/math/VertexTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

namespace kovra {
namespace {

TEST(ColorTest, Color4BFromColor4FTruncatesAndKeepsTheLowByte) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::string name;
        Color4F input;
        Color4B expected;
    };
    // Each channel is scaled by 255 and truncated, and the low byte is kept. 1.01 gives 257, low
    // byte 1; 2 gives 510, 254; -0.5 gives -127, 129; 0.999 gives 254. NaN gives 0, and values
    // beyond int range saturate to 255 or 0.
    const std::vector<Case> cases = {
        {"in range", Color4F(1, 0.5f, 0, 1), Color4B(255, 127, 0, 255)},
        {"orange", Color4F::ORANGE, Color4B::ORANGE},
        {"just below one", Color4F(0.999f, 0.004f, 0.0039f, 0.5f), Color4B(254, 1, 0, 127)},
        {"above one wraps", Color4F(1.01f, 2, 0, 1), Color4B(1, 254, 0, 255)},
        {"negative wraps", Color4F(-0.5f, -1.0f, 0, 1), Color4B(129, 1, 0, 255)},
        {"nan", Color4F(nan, 0, nan, 1), Color4B(0, 0, 0, 255)},
        {"beyond int range saturates", Color4F(1e30f, -1e30f, 0, 1), Color4B(255, 0, 0, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, Color4B(c.input));
    }
}

TEST(ColorTest, ConversionsBetweenRecords) {
    EXPECT_EQ(Color3B(1, 2, 3), Color3B(Color4B(1, 2, 3, 4)));
    EXPECT_EQ(Color4B(1, 2, 3, 255), Color4B(Color3B(1, 2, 3)));
    // Byte channels are divided by 255 to become floats. A Color3B gains alpha 255 or 1.
    EXPECT_EQ(Color4F(1, 0, 51.0f / 255, 1), Color4F(Color3B(255, 0, 51)));
    EXPECT_EQ(Color4F(0, 1, 0, 51.0f / 255), Color4F(Color4B(0, 255, 0, 51)));
    EXPECT_NE(Color3B::WHITE, Color3B::BLACK);
}

TEST(ColorTest, NamedConstants) {
    struct Case {
        std::string name;
        Color3B c3;
        Color4B c4;
        Color4F f;
        Color3B expected;
    };
    const std::vector<Case> cases = {
        {"white", Color3B::WHITE, Color4B::WHITE, Color4F::WHITE, Color3B(255, 255, 255)},
        {"yellow", Color3B::YELLOW, Color4B::YELLOW, Color4F::YELLOW, Color3B(255, 255, 0)},
        {"green", Color3B::GREEN, Color4B::GREEN, Color4F::GREEN, Color3B(0, 255, 0)},
        {"blue", Color3B::BLUE, Color4B::BLUE, Color4F::BLUE, Color3B(0, 0, 255)},
        {"red", Color3B::RED, Color4B::RED, Color4F::RED, Color3B(255, 0, 0)},
        {"magenta", Color3B::MAGENTA, Color4B::MAGENTA, Color4F::MAGENTA, Color3B(255, 0, 255)},
        {"black", Color3B::BLACK, Color4B::BLACK, Color4F::BLACK, Color3B(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, c.c3);
        // Each named constant must agree across all three records, with full alpha.
        EXPECT_EQ(Color4B(c.expected, 255), c.c4);
        EXPECT_EQ(Color4F(c.expected), c.f);
    }
    // Orange and gray are checked on their own. Orange's float 0.5 matches the byte 127 that
    // truncation gives.
    EXPECT_EQ(Color3B(255, 127, 0), Color3B::ORANGE);
    EXPECT_EQ(Color4B(255, 127, 0, 255), Color4B::ORANGE);
    EXPECT_EQ(Color4F(1, 0.5f, 0, 1), Color4F::ORANGE);
    EXPECT_EQ(Color3B(166, 166, 166), Color3B::GRAY);
    EXPECT_EQ(Color4B(166, 166, 166, 255), Color4B::GRAY);
    EXPECT_EQ(Color4F(0.65f, 0.65f, 0.65f, 1), Color4F::GRAY);
}

TEST(ColorTest, BlendFunctions) {
    // Named blend functions compare as source and destination pairs.
    EXPECT_EQ((BlendFunc{1, 0}), BlendFunc::DISABLE);
    EXPECT_EQ((BlendFunc{1, 0x303}), BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_EQ((BlendFunc{0x302, 0x303}), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_EQ((BlendFunc{0x302, 1}), BlendFunc::ADDITIVE);
    EXPECT_NE(BlendFunc::ADDITIVE, BlendFunc::ALPHA_NON_PREMULTIPLIED);

    // Ordered by source, then destination, and strict.
    EXPECT_TRUE(BlendFunc::DISABLE < BlendFunc::ALPHA_PREMULTIPLIED);
    // {1, 0x303} precedes {0x302, 1} by source. ADDITIVE precedes ALPHA_NON_PREMULTIPLIED because
    // destination 1 is below 0x303, and an equal pair is not less.
    EXPECT_TRUE(BlendFunc::ALPHA_PREMULTIPLIED < BlendFunc::ADDITIVE);
    EXPECT_TRUE(BlendFunc::ADDITIVE < BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_FALSE(BlendFunc::ALPHA_NON_PREMULTIPLIED < BlendFunc::ADDITIVE);
    EXPECT_FALSE(BlendFunc::ADDITIVE < BlendFunc::ADDITIVE);
}

TEST(ColorTest, QuadIsZeroedByDefault) {
    alignas(V3F_C4B_T2F_Quad) unsigned char storage[sizeof(V3F_C4B_T2F_Quad)];
    // The storage is filled with a non-zero pattern first. A zero result then shows that default
    // construction wrote the zeros itself.
    std::memset(storage, 0xAB, sizeof(storage));
    const V3F_C4B_T2F_Quad* quad = new (storage) V3F_C4B_T2F_Quad;
    const unsigned char zeros[sizeof(V3F_C4B_T2F_Quad)] = {};
    // Compares every byte of the record, padding included.
    EXPECT_EQ(0, std::memcmp(zeros, quad, sizeof(zeros)));
    // An object made by placement new needs an explicit destructor call.
    quad->~V3F_C4B_T2F_Quad();
}

} // namespace
} // namespace kovra

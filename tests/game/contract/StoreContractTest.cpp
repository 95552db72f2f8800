// What the save data relies on of the key-value userDefaults: typed values with their defaults, an integer
// read as its decimal text, the 32-bit pattern of unsigned values kept, and values kept across a
// restart.
#include "engine/platform/UserDefault.h"
#include "tests/support/GameHarness.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

namespace kovra::test {
namespace {

// Each test builds a GameHarness before it first calls this.
UserDefault& userDefaults() {
    return *UserDefault::getInstance();
}

TEST(StoreContract, Conversions) {
    GameHarness game;
    struct Case {
        const char* name;
        int integer;
        std::string text;
    };
    // The last case is worked as 4000000000 − 4294967296 = −294967296, the same 32 bits read as a
    // signed integer.
    const Case cases[] = {
        {"zero", 0, "0"},
        {"negative", -5, "-5"},
        {"largest", INT_MAX, "2147483647"},
        {"smallest", INT_MIN, "-2147483648"},
        {"an unsigned checksum kept as its bit pattern", static_cast<int>(std::uint32_t{4000000000u}),
         "-294967296"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case reuses key "st1", each write replacing the last. The same stored integer is
        // also read back as its decimal text.
        userDefaults().setIntegerForKey("st1", c.integer);
        EXPECT_EQ(userDefaults().getIntegerForKey("st1"), c.integer);
        EXPECT_EQ(userDefaults().getStringForKey("st1"), c.text);
    }
    // "st1" still holds the last case. Casting it back to unsigned gives 4000000000, so no bits
    // were lost.
    EXPECT_EQ(static_cast<std::uint32_t>(userDefaults().getIntegerForKey("st1")), 4000000000u);

    // Absent keys read as 0, false or the empty string, unless a default is passed.
    EXPECT_EQ(userDefaults().getIntegerForKey("absent"), 0);
    EXPECT_EQ(userDefaults().getIntegerForKey("absent", 9), 9);
    EXPECT_FALSE(userDefaults().getBoolForKey("absent"));
    EXPECT_TRUE(userDefaults().getBoolForKey("absent", true));
    EXPECT_EQ(userDefaults().getStringForKey("absent"), "");
    // A numeric-looking string stays a string and reads back unchanged.
    userDefaults().setStringForKey("st2", "1700000000");
    EXPECT_EQ(userDefaults().getStringForKey("st2"), "1700000000");
    userDefaults().setBoolForKey("music", false);
    // A stored false wins over the default of true.
    EXPECT_FALSE(userDefaults().getBoolForKey("music", true));
}

TEST(StoreContract, FlushedValuesSurviveARestart) {
    GameHarness game;
    userDefaults().setIntegerForKey("c1", 42);
    userDefaults().setBoolForKey("sfx", false);
    userDefaults().setStringForKey("st3", "12");
    // The flush must succeed before the restart. After it, the values are read back from what was
    // written out.
    ASSERT_TRUE(userDefaults().flush());
    game.restart();
    EXPECT_EQ(userDefaults().getIntegerForKey("c1"), 42);
    EXPECT_FALSE(userDefaults().getBoolForKey("sfx", true));
    EXPECT_EQ(userDefaults().getStringForKey("st3"), "12");
}

} // namespace
} // namespace kovra::test

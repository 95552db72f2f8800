// What the save data relies on of the key-value store: typed values with their defaults, an integer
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

UserDefault& store() {
    return *UserDefault::getInstance();
}

TEST(StoreContract, Conversions) {
    GameHarness game;
    struct Case {
        const char* name;
        int integer;
        std::string text;
    };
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
        store().setIntegerForKey("st1", c.integer);
        EXPECT_EQ(store().getIntegerForKey("st1"), c.integer);
        EXPECT_EQ(store().getStringForKey("st1"), c.text);
    }
    EXPECT_EQ(static_cast<std::uint32_t>(store().getIntegerForKey("st1")), 4000000000u);

    EXPECT_EQ(store().getIntegerForKey("absent"), 0);
    EXPECT_EQ(store().getIntegerForKey("absent", 9), 9);
    EXPECT_FALSE(store().getBoolForKey("absent"));
    EXPECT_TRUE(store().getBoolForKey("absent", true));
    EXPECT_EQ(store().getStringForKey("absent"), "");
    store().setStringForKey("st2", "1700000000");
    EXPECT_EQ(store().getStringForKey("st2"), "1700000000");
    store().setBoolForKey("music", false);
    EXPECT_FALSE(store().getBoolForKey("music", true));
}

TEST(StoreContract, FlushedValuesSurviveARestart) {
    GameHarness game;
    store().setIntegerForKey("c1", 42);
    store().setBoolForKey("sfx", false);
    store().setStringForKey("st3", "12");
    ASSERT_TRUE(store().flush());
    game.restart();
    EXPECT_EQ(store().getIntegerForKey("c1"), 42);
    EXPECT_FALSE(store().getBoolForKey("sfx", true));
    EXPECT_EQ(store().getStringForKey("st3"), "12");
}

} // namespace
} // namespace kovra::test

// Texts shortened to a room, here one of so many bytes.
#include "game/shell/ShortenedText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra::test {
namespace {

TEST(ShortenedText, ALongTextKeepsTheStartThatFitsWithTheMark) {
    struct Case {
        std::string text;
        std::size_t room; // bytes
        std::string shown;
    };
    const std::vector<Case> cases{
        {"WWWWWWWWWWWWWWWWWWWWWWWW", 24, "WWWWWWWWWWWWWWWWWWWWWWWW"},
        {"WWWWWWWWWWWWWWWWWWWWWWWW", 23, "WWWWWWWWWWWWWWWWWWWW..."},
        {"Maximilian Throckmorton1", 13, "Maximilian..."},
        {"Abc", 2, "A..."},
        {"", 0, ""},
        // Cut between letters, never inside one: "é" is two bytes.
        {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 7, "\xc3\xa9\xc3\xa9..."},
        {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 6, "\xc3\xa9..."},
    };
    for (const Case& c : cases) {
        const auto fits = [&c](const std::string& shown) {
            return shown.size() <= c.room;
        };
        EXPECT_EQ(shortenedToFit(c.text, fits), c.shown) << c.text << " in " << c.room;
    }
}

} // namespace
} // namespace kovra::test

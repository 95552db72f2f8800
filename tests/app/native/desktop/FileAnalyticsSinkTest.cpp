// The analytics file: exact lines, escaping, rotation at the cap, three files at most.
#include "app/native/desktop/FileAnalyticsSink.h"

#include "app/native/desktop/JsonText.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace kovra::test {
namespace {

constexpr std::time_t kJan31 = 1738326896; // 2025-01-31T12:34:56Z

// Reads the whole file into a single string.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class FileAnalyticsSinkTest : public ::testing::Test {
protected:
    std::filesystem::path folder() const { return home.path() / "analytics"; }
    FileAnalyticsSink sink(std::size_t cap = FileAnalyticsSink::kDefaultCap) {
        // The clock always returns kJan31, so every line's "t" field is that exact time.
        return FileAnalyticsSink(folder().string(), cap, [] { return kJan31; });
    }

    TemporaryFolder home{"kovra-analytics"};
};

TEST_F(FileAnalyticsSinkTest, EventsAndScreensAreOneJsonLineEach) {
    FileAnalyticsSink analytics = sink();
    analytics.event("StorePurchase", "FreeCoins", "Facebook", 25);
    analytics.screen("Settings");
    // Each call appends one JSON object and a newline. An event carries category, action, label
    // and value; a screen carries only its name.
    EXPECT_EQ(readFile(folder() / "events.jsonl"),
              "{\"t\":\"2025-01-31T12:34:56Z\",\"kind\":\"event\",\"category\":\"StorePurchase\",\"action\":"
              "\"FreeCoins\",\"label\":\"Facebook\",\"value\":25}\n"
              "{\"t\":\"2025-01-31T12:34:56Z\",\"kind\":\"screen\",\"name\":\"Settings\"}\n");
    ASSERT_EQ(analytics.recentLines().size(), 2u);
    // The remembered lines are kept without the trailing newline that the file has.
    EXPECT_EQ(analytics.recentLines().back(),
              "{\"t\":\"2025-01-31T12:34:56Z\",\"kind\":\"screen\",\"name\":\"Settings\"}");
    // Masking with perms::all compares only the permission bits: the analytics folder must be open
    // to its owner alone.
    EXPECT_EQ(std::filesystem::status(folder()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

TEST_F(FileAnalyticsSinkTest, TextIsEscapedSoEveryLineStaysOneJsonObject) {
    struct Row {
        std::string_view text;
        std::string json;
    };
    const Row rows[] = {
        {"plain", "\"plain\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"line\nbreak\ttab", "\"line\\u000abreak\\u0009tab\""},
        {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
        {std::string_view("nul\0x", 5), "\"nul\\u0000x\""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(jsonQuoted(row.text), row.json);
    }
}

TEST_F(FileAnalyticsSinkTest, TheFileRotatesAtItsCapKeepingThreeFiles) {
    const std::size_t lineSize =
        std::string("{\"t\":\"2025-01-31T12:34:56Z\",\"kind\":\"screen\",\"name\":\"A\"}\n").size();
    // Every screen name is one letter, so every line has the same size and the cap holds exactly
    // two lines.
    FileAnalyticsSink analytics = sink(lineSize * 2);
    // Worked trace: A and B fill the file. C would pass the cap, so events.jsonl becomes .1 (AB)
    // and C starts a new file, which D then joins. E rotates again: .1 (AB) becomes .2, and CD
    // becomes .1. F joins E. G rotates a third time: AB is dropped, CD moves to .2, EF moves to
    // .1, and G is left alone in events.jsonl.
    for (const char* name : {"A", "B", "C", "D", "E", "F", "G"}) {
        analytics.screen(name);
    }
    const auto names = [&](const std::filesystem::path& path) {
        std::string found;
        for (const char c : readFile(path)) {
            // The letters A to G appear nowhere else in a line. The keys are lowercase, and the
            // timestamp holds only digits, dashes, colons, T and Z.
            if (c >= 'A' && c <= 'G') {
                found += c;
            }
        }
        return found;
    };
    EXPECT_EQ(names(folder() / "events.jsonl"), "G");
    EXPECT_EQ(names(folder() / "events.jsonl.1"), "EF");
    EXPECT_EQ(names(folder() / "events.jsonl.2"), "CD");
    EXPECT_FALSE(std::filesystem::exists(folder() / "events.jsonl.3"));
}

TEST_F(FileAnalyticsSinkTest, TheMemoryKeepsTheLatestLines) {
    FileAnalyticsSink analytics = sink();
    // The values run from 0 to kRememberedLines + 9, so the oldest line kept is the one with value
    // 10, and the ten before it are forgotten.
    for (std::size_t i = 0; i < FileAnalyticsSink::kRememberedLines + 10; ++i) {
        analytics.event("c", "a", "l", static_cast<int>(i));
    }
    EXPECT_EQ(analytics.recentLines().size(), FileAnalyticsSink::kRememberedLines);
    // The closing brace after 10 stops a line with a value such as 100 from matching.
    EXPECT_NE(analytics.recentLines().front().find("\"value\":10}"), std::string::npos);
}

} // namespace
} // namespace kovra::test

// The service's log on a scripted clock: lines of one kind past the minute's share are summed up,
// and the file is rotated by renaming past its cap.
#include "svc/server/ServerLog.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace kovra::svc {
namespace {

// Reads the file afresh on each call, so a check sees whatever the log has written by then; a file
// that cannot be opened gives an empty list.
std::vector<std::string> linesOf(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The NNN of "line NNN".
int numberIn(const std::string& line) {
    const std::size_t at = line.find(" line ");
    // The three characters after " line " are the digits that the rotation test writes with
    // "%03d"; a line without " line " gives -1.
    return at == std::string::npos ? -1 : std::stoi(line.substr(at + 6, 3));
}

// Members are built in order, so the folder exists before the path inside it is taken. The log's
// clock reads nowMs through this on every call, so a test moves time by changing the field.
struct LogFixture {
    kovra::test::TemporaryFolder folder{"kovra-svc-log"};
    std::filesystem::path path = folder.path() / "server.log";
    std::int64_t nowMs = 1000;
    ServerLog log{[this] {
        return nowMs;
    }};
};

TEST(ServerLog, LinesOfOneKindPastTheShareAreSummedUpWhenTheMinuteIsOver) {
    LogFixture fixture;
    ASSERT_TRUE(fixture.log.open(fixture.path.string(), false));
    for (int i = 0; i < 1020; ++i) {
        fixture.log.write("closed from %s: %s", "127.0.0.1", i % 2 == 0 ? "closed by the client" : "silent");
    }
    fixture.log.write("signed in code=%s", "ABCD2345");
    std::vector<std::string> lines = linesOf(fixture.path);
    // Only kLinesPerKind of the 1020 reach the file; a summary of 1,000 more means that share is
    // 20.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(ServerLog::kLinesPerKind) + 1);
    EXPECT_NE(lines.back().find("signed in code=ABCD2345"), std::string::npos) << "another kind is its own";

    // One millisecond short of a window, the tick must not yet write the summary.
    fixture.nowMs += ServerLog::kWindowMs - 1;
    fixture.log.tick();
    EXPECT_EQ(linesOf(fixture.path).size(), lines.size()) << "the minute is not over";
    fixture.nowMs += 1;
    fixture.log.tick();
    lines = linesOf(fixture.path);
    EXPECT_NE(lines.back().find("... and 1,000 more like it in the last minute, the last: closed from "
                                "127.0.0.1: silent"),
              std::string::npos)
        << lines.back();
    fixture.log.write("closed from %s: %s", "127.0.0.1", "read error");
    EXPECT_NE(linesOf(fixture.path).back().find("read error"), std::string::npos)
        << "a new minute, a new share";
}

TEST(ServerLog, RotatesByRenamingPastItsCap) {
    LogFixture fixture;
    constexpr std::size_t kCap = 4096;
    ASSERT_TRUE(fixture.log.open(fixture.path.string(), false, kCap));
    const std::string filler(80, 'x');
    for (int i = 0; i < 400; ++i) {
        // Moving a whole window every kLinesPerKind lines keeps each of the 400 lines within its
        // minute's share, so every one reaches the file.
        if (i % ServerLog::kLinesPerKind == 0) {
            fixture.nowMs += ServerLog::kWindowMs;
        }
        fixture.log.write("line %03d %s", i, filler.c_str());
    }
    for (const char* suffix : {"", ".1", ".2"}) {
        const std::filesystem::path file = fixture.path.string() + suffix;
        ASSERT_TRUE(std::filesystem::exists(file)) << suffix;
        EXPECT_LE(std::filesystem::file_size(file), kCap) << suffix;
    }
    EXPECT_FALSE(std::filesystem::exists(fixture.path.string() + ".3")) << "three files at most";
    EXPECT_NE(linesOf(fixture.path).back().find("line 399"), std::string::npos);
    const std::vector<std::string> older = linesOf(fixture.path.string() + ".1");
    ASSERT_FALSE(older.empty());
    // After a rotation, the new file starts with the number that follows the last line renamed
    // into ".1".
    EXPECT_EQ(numberIn(linesOf(fixture.path).front()), numberIn(older.back()) + 1) << "no line is lost";
}

} // namespace
} // namespace kovra::svc

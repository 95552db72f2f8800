// The touches file: what it reads, every way it is refused (file, line and problem named), and
// records written in a form that reads back the same.
#include "app/native/TouchScript.h"

#include "app/native/ScriptText.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace kovra {
namespace {

// The header "kovra-touches 1" comes first and may end in CRLF. down, up, move and cancel read as
// Began, Ended, Moved and Cancelled. 1.5e2 reads as 150, negative coordinates are allowed, and two
// records may share a frame.
TEST(TouchScript, ReadsRecordsSkippingCommentsAndBlankLines) {
    std::string error;
    const auto records =
        parseTouchScript("kovra-touches 1\r\n# a tap, then a drag\n\n3 down 0 100 200.5\n"
                         "3 up 0 100 200.5\n7 down 2 1.5e2 -4\n8 move 2 160 10\n9 cancel 2 160 10\n",
                         "taps.txt", error);
    ASSERT_TRUE(records) << error;
    const std::vector<TouchRecord> expected{
        {3, TouchPhase::Began, 0, {100, 200.5f}}, {3, TouchPhase::Ended, 0, {100, 200.5f}},
        {7, TouchPhase::Began, 2, {150, -4}},     {8, TouchPhase::Moved, 2, {160, 10}},
        {9, TouchPhase::Cancelled, 2, {160, 10}},
    };
    EXPECT_EQ(*records, expected);
}

TEST(TouchScript, AMalformedFileIsRefusedNamingTheFileLineAndProblem) {
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"", "taps.txt:1: the file is empty; the first line must be \"kovra-touches 1\""},
        {"kovra-touches 2\n", "taps.txt:1: the first line must be \"kovra-touches 1\""},
        {"kovra-touches 1\n1 down 0 5\n", "taps.txt:2: expected FRAME PHASE ID X Y, found 4 fields"},
        {"kovra-touches 1\n-1 down 0 5 5\n", "taps.txt:2: the frame \"-1\" is not a whole number from 0"},
        {"kovra-touches 1\n1 press 0 5 5\n",
         "taps.txt:2: unknown phase \"press\" (down, move, up or cancel)"},
        {"kovra-touches 1\n1 down x 5 5\n", "taps.txt:2: the touch id \"x\" is not a whole number from 0"},
        {"kovra-touches 1\n1 down 0 5 nan\n", "taps.txt:2: the point \"5 nan\" is not two numbers"},
        {"kovra-touches 1\n1 down 0 5 5,\n", "taps.txt:2: the point \"5 5,\" is not two numbers"},
        {"kovra-touches 1\n5 down 0 5 5\n4 up 0 5 5\n", "taps.txt:3: frame 4 comes after frame 5"},
        {"kovra-touches 1\n1 move 0 5 5\n", "taps.txt:2: touch 0 is not down"},
        {"kovra-touches 1\n1 down 0 5 5\n2 up 0 5 5\n3 up 0 5 5\n", "taps.txt:4: touch 0 is not down"},
        {"kovra-touches 1\n1 down 3 5 5\n1 down 3 6 6\n", "taps.txt:3: touch 3 goes down while it is down"},
    };
    for (const Case& c : cases) {
        std::string error;
        // parseTouchScript names the file it is given in every error, here "taps.txt".
        EXPECT_FALSE(parseTouchScript(c.text, "taps.txt", error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

// Only a regular file within the bound is read: a FIFO is never waited on and a device never read.
TEST(TouchScript, AFileThatCannotBeReadIsRefused) {
    // The FIFO and the oversized file live in a folder of the test's own.
    const test::TemporaryFolder folder("kovra-touches");
    const std::string fifo = (folder.path() / "fifo.txt").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string large = (folder.path() / "large.txt").string();
    // The oversized file starts with a valid header and is then extended by one byte past
    // kLargestScriptFile, so its size is the only thing left to refuse. The message names the
    // bound in bytes, so it must match kLargestScriptFile.
    std::ofstream(large) << kTouchScriptHeader << "\n";
    std::filesystem::resize_file(large, kLargestScriptFile + 1);
    struct Case {
        std::string path;
        std::string problem;
    };
    const Case cases[] = {
        {"/nonexistent/taps.txt", "cannot be read: No such file or directory"},
        {"/dev/zero", "is not a regular file"},
        {fifo, "is not a regular file"},
        {folder.path().string(), "is a folder"},
        {large, "is larger than 16777216 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        // A folder gets its own message, apart from "is not a regular file".
        EXPECT_FALSE(readTouchScript(c.path, error));
        EXPECT_EQ(error, c.path + ": " + c.problem);
    }
}

// These values have no short exact decimal form: 0.1, 1/3 and 1e-7. Formatting must print enough
// digits for each float to read back equal, since EXPECT_EQ compares records exactly.
TEST(TouchScript, RecordsAreWrittenInAFormThatReadsBackTheSame) {
    const TouchRecord records[] = {
        {0, TouchPhase::Began, 0, {0.1f, 639.9f}},
        {12345, TouchPhase::Moved, 14, {1.0f / 3.0f, 1e-7f}},
        {7, TouchPhase::Cancelled, 1, {-3.25f, 2208.0f}},
    };
    for (const TouchRecord& record : records) {
        std::string text = "kovra-touches 1\n";
        // A move or cancel of a touch not down is refused, so a down for the same id in the same
        // frame comes first.
        if (record.phase != TouchPhase::Began) {
            text += std::to_string(record.frame) + " down " + std::to_string(record.id) + " 0 0\n";
        }
        text += formatTouchRecord(record) + "\n";
        std::string error;
        const auto read = parseTouchScript(text, "record", error);
        ASSERT_TRUE(read) << error << " in " << text;
        // Only the last record is compared, because the preceding down is just there to make the
        // record legal.
        EXPECT_EQ(read->back(), record) << text;
    }
}

} // namespace
} // namespace kovra

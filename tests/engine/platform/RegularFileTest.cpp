// Regular files only: bounded whole-file reads and appends (a FIFO is never waited on, a device never
// read or written), nothing past the bound is read, and a home file that cannot be used is left for its
// owner or set aside, with one log line.
#include "engine/platform/RegularFile.h"
#include "engine/platform/HomeFile.h"

#include "engine/core/Limits.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace kovra {
namespace {

namespace fs = std::filesystem;

class RegularFileTest : public ::testing::Test {
protected:
    std::string put(const std::string& name, const std::string& text) const {
        const fs::path path = folder.path() / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    std::string path(const std::string& name) const { return (folder.path() / name).string(); }
    // The names in the folder that begin with the prefix.
    std::set<std::string> named(const std::string& prefix) const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.path())) {
            if (entry.path().filename().string().rfind(prefix, 0) == 0) {
                names.insert(entry.path().filename().string());
            }
        }
        return names;
    }

    test::TemporaryFolder folder{"kovra-regular-file"};
};

TEST_F(RegularFileTest, OnlyARegularFileWithinTheBoundIsRead) {
    constexpr std::size_t kBound = 64;
    put("small.ini", "a=1\n");
    put("empty.ini", "");
    put("at-bound.ini", std::string(kBound, 'x'));
    fs::resize_file(put("over-bound.ini", ""), kBound + 1);
    fs::create_directory(path("folder.ini"));
    ASSERT_EQ(::mkfifo(path("fifo.ini").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", path("zero.ini"));
    fs::create_symlink(path("small.ini"), path("link.ini"));
    struct Case {
        const char* name;
        FileReadOutcome outcome;
        std::size_t size;
    };
    const Case cases[] = {
        {"small.ini", FileReadOutcome::Read, 4},          {"empty.ini", FileReadOutcome::Read, 0},
        {"at-bound.ini", FileReadOutcome::Read, kBound},  {"link.ini", FileReadOutcome::Read, 4},
        {"over-bound.ini", FileReadOutcome::TooLarge, 0}, {"folder.ini", FileReadOutcome::Folder, 0},
        {"fifo.ini", FileReadOutcome::NotRegular, 0},     {"zero.ini", FileReadOutcome::NotRegular, 0},
        {"missing.ini", FileReadOutcome::Missing, 0},     {"small.ini/below", FileReadOutcome::Missing, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BoundedRead read = readBoundedFile(path(c.name), kBound);
        EXPECT_EQ(read.outcome, c.outcome);
        EXPECT_EQ(read.bytes.size(), c.size);
    }
    EXPECT_EQ(refusalReason(FileReadOutcome::TooLarge, 0, kBound), "is larger than 64 bytes");
    EXPECT_EQ(refusalReason(FileReadOutcome::NotRegular, 0, kBound), "is not a regular file");
}

TEST_F(RegularFileTest, OnlyARegularFileIsAppendedTo) {
    const std::string log = put("events.log", "first\n");
    ASSERT_EQ(appendToRegularFile(log, "second\n", 0600), "");
    const std::string made = path("made.log");
    ASSERT_EQ(appendToRegularFile(made, "new\n", 0600), "");
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directory(path("folder.log"));
    ASSERT_EQ(::mkfifo(path("fifo.log").c_str(), 0600), 0);
    fs::create_symlink("/dev/null", path("null.log"));
    for (const char* name : {"folder.log", "fifo.log", "null.log"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(appendToRegularFile(path(name), "line\n", 0600), "is not a regular file");
    }
    std::ifstream appended(log);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(appended), {}), "first\nsecond\n");
}

TEST_F(RegularFileTest, AHomeFileThatCannotBeReadIsLeftForItsOwnerOrSetAside) {
    put("good.ini", "a=1\n");
    fs::resize_file(put("large.ini", ""), limits::kMaxSettingsFileSize + 1);
    fs::create_symlink("/dev/zero", path("zero.ini"));
    ASSERT_EQ(::mkfifo(path("fifo.ini").c_str(), 0600), 0);
    fs::create_directory(path("folder.ini"));
    struct Case {
        const char* name;
        RefusedFile refused;
        const char* logged; // empty: nothing logged
        bool setAside;
    };
    const Case cases[] = {
        {"good.ini", RefusedFile::SetAside, "", false},
        {"missing.ini", RefusedFile::SetAside, "", false},
        {"folder.ini", RefusedFile::Kept, "is a folder; not read", false},
        {"folder.ini", RefusedFile::SetAside, "is a folder; not read, kept as ", true},
        {"large.ini", RefusedFile::Kept, "is larger than 16384 bytes; not read", false},
        {"zero.ini", RefusedFile::Kept, "is not a regular file; not read", false},
        {"fifo.ini", RefusedFile::SetAside, "is not a regular file; not read, kept as ", true},
        {"large.ini", RefusedFile::SetAside, "is larger than 16384 bytes; not read, kept as ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool there = fs::exists(fs::symlink_status(path(c.name)));
        test::LogCapture capture;
        const std::optional<std::string> text = readHomeFile(path(c.name), c.refused);
        EXPECT_EQ(text.has_value(), std::string(c.name) == "good.ini");
        EXPECT_EQ(capture.lines().size(), std::string(c.logged).empty() ? 0u : 1u);
        if (!std::string(c.logged).empty()) {
            EXPECT_EQ(capture.count(path(c.name) + " " + c.logged), 1);
        }
        EXPECT_EQ(fs::exists(fs::symlink_status(path(c.name))), there && !c.setAside);
        EXPECT_EQ(named(std::string(c.name) + ".corrupt-").size(), c.setAside ? 1u : 0u);
    }
}

// A write the disk cuts short (it fills up) is said as such, and the file is cut back to its length
// before, so that no torn line runs into the next one.
TEST(RegularFileOnSmallDisk, AShortAppendIsSaidAndCutBack) {
    const test::TemporaryFolder folder{"kovra-short-append"};
    const test::SmallDisk disk(folder.path(), "64k");
    if (!disk.refused().empty()) {
        GTEST_SKIP() << "no file system of the test's own: " << disk.refused();
    }
    const std::string log = (folder.path() / "events.log").string();
    // Most of one page: the next line starts in its room and runs past it.
    const std::string before = std::string(4000, 'x') + "\n";
    std::ofstream(log, std::ios::binary) << before;
    disk.fill();
    const std::string problem = appendToRegularFile(log, std::string(200, 'y') + "\n", 0600);
    EXPECT_EQ(problem.rfind("short write", 0), 0u) << problem;
    EXPECT_NE(problem.find("No space left on device"), std::string::npos) << problem;
    EXPECT_EQ(fs::file_size(log), before.size());
}

// Two files rejected within one second, and a link by the first free name that leads nowhere, each get
// a name of their own.
TEST_F(RegularFileTest, AsideNamesNeverReplaceOneAnother) {
    const std::string file = put("state.ini", "");
    const std::string first = corruptAsideName(file);
    EXPECT_EQ(first.rfind(file + ".corrupt-", 0), 0u);
    fs::create_symlink(path("nowhere"), first);
    const std::string second = corruptAsideName(file);
    EXPECT_NE(second, first);
    if (second.rfind(first, 0) == 0) {
        EXPECT_EQ(second, first + "-2");
    }
}

// Whatever stands at the path is renamed aside whole, a folder and a FIFO too, and never over another
// file: two set aside within one second, with a link that leads nowhere by the first free name, each
// keep a name of their own.
TEST_F(RegularFileTest, SettingAsideRenamesWhatIsThereWithoutReplacingAnything) {
    const std::string file = path("state.ini");
    fs::create_symlink(path("nowhere"), corruptAsideName(file));
    struct Case {
        const char* name;
        void (*make)(const std::string& path);
    };
    const Case cases[] = {
        {"a file",
         [](const std::string& at) {
             std::ofstream(at) << "kept";
         }},
        {"another file",
         [](const std::string& at) {
             std::ofstream(at) << "kept";
         }},
        {"a folder",
         [](const std::string& at) {
             fs::create_directories(fs::path(at) / "inside");
         }},
        {"a FIFO",
         [](const std::string& at) {
             ::mkfifo(at.c_str(), 0600);
         }},
    };
    std::set<std::string> keptAs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make(file);
        const fs::file_type type = fs::symlink_status(file).type();
        const SetAside aside = setAside(file);
        ASSERT_FALSE(aside.keptAs.empty()) << std::strerror(aside.error);
        EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
        EXPECT_EQ(fs::symlink_status(aside.keptAs).type(), type);
        EXPECT_TRUE(keptAs.insert(aside.keptAs).second) << aside.keptAs;
    }
    EXPECT_EQ(setAside(file).error, ENOENT);
}

} // namespace
} // namespace kovra

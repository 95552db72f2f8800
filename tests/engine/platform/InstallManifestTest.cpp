// The install's list of files: written and read back, refused whole when any part of it is damaged, and
// the bytes of a listed file told apart from the ones the install wrote.
#include "engine/platform/InstallManifest.h"

#include "engine/core/Limits.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace kovra {
namespace {

// Three entries: a plain path, a path with a space in it, and an empty file whose size is 0. add
// takes the bytes and their count, so the size and checksum come from these bytes.
InstallManifest threeFiles() {
    InstallManifest manifest;
    manifest.add("hd/s1.png", "picture", 7);
    manifest.add("json/play Button.json", "{}", 2);
    manifest.add("common/HelloWorld.png", "", 0);
    return manifest;
}

// A first line that vouches for the lines given: what the checks behind the checksum see.
std::string withHeader(const std::string& lines, std::size_t count) {
    // Sixteen hex digits need 17 chars with the terminating null. "%016llx" pads with zeros, so
    // every header checksum has the same width.
    char checksum[17];
    std::snprintf(checksum, sizeof checksum, "%016llx",
                  static_cast<unsigned long long>(InstallManifest::checksumOf(lines.data(), lines.size())));
    // The header holds the format name, version 1, the entry count, and the checksum over exactly
    // the bytes that follow its newline.
    return "kovra-install-manifest 1 " + std::to_string(count) + " " + checksum + "\n" + lines;
}

// The written text is parsed back; every path must return with the same size and checksum, and
// writing the parsed list again must give identical text.
TEST(InstallManifestTest, WhatIsWrittenReadsBackTheSame) {
    const InstallManifest written = threeFiles();
    std::string error;
    // On failure, parse returns an empty optional and puts the reason in error.
    const std::optional<InstallManifest> read = InstallManifest::parse(written.text(), error);
    ASSERT_TRUE(read) << error;
    ASSERT_EQ(read->entries().size(), 3u);
    for (const auto& [path, entry] : written.entries()) {
        SCOPED_TRACE(path);
        ASSERT_EQ(read->entries().count(path), 1u);
        EXPECT_EQ(read->entries().at(path).size, entry.size);
        EXPECT_EQ(read->entries().at(path).checksum, entry.checksum);
    }
    EXPECT_EQ(read->text(), written.text());
}

TEST(InstallManifestTest, BytesOtherThanTheInstallWroteAreToldApart) {
    const InstallManifest manifest = threeFiles();
    struct Case {
        const char* path;
        std::string bytes;
        std::string said;
    };
    // Equal bytes give an empty answer. A wrong length is reported as a size before any checksum
    // is compared, so only "pixture" (7 bytes, one letter changed) reaches the checksum. A path
    // that is not listed also gives "".
    const Case cases[] = {
        {"hd/s1.png", "picture", ""},
        {"hd/s1.png", "pict", "is 4 bytes, not the 7 the install wrote"},
        {"hd/s1.png", "pictures", "is 8 bytes, not the 7 the install wrote"},
        {"hd/s1.png", "pixture", "does not match its checksum"},
        {"common/HelloWorld.png", "", ""},
        {"sd/s1.png", "anything", ""}, // not listed: nothing to compare with
    };
    test::TemporaryFolder folder("kovra-manifest");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.bytes);
        // The in-memory check and the on-disk check must give the same answer for every case.
        EXPECT_EQ(manifest.mismatch(c.path, c.bytes.data(), c.bytes.size()), c.said);
        // Read through from a file, in pieces, as the start-up check reads the title page's files.
        const std::filesystem::path file = folder.path() / "file";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before fileMismatch opens the file. trunc makes each case replace the previous one's
        // bytes.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
        EXPECT_EQ(manifest.fileMismatch(c.path, file.string()), c.said);
    }
    // A missing path and a folder each get their own answer, separate from the size and checksum
    // answers.
    EXPECT_EQ(manifest.fileMismatch("hd/s1.png", (folder.path() / "none").string()), "is missing");
    EXPECT_EQ(manifest.fileMismatch("hd/s1.png", folder.path().string()), "is a folder");
}

// A file larger than the pieces it is read in is measured whole.
TEST(InstallManifestTest, AFileReadInPiecesIsMeasuredWhole) {
    // 307200 bytes. Every 4099th byte is set to the low byte of its offset, so pieces of the file
    // differ from each other, unlike a run of one letter.
    std::string bytes(300 * 1024, 'a');
    for (std::size_t at = 0; at < bytes.size(); at += 4099) {
        bytes[at] = static_cast<char>(at);
    }
    InstallManifest manifest;
    manifest.add("music/title.aifc", bytes.data(), bytes.size());
    test::TemporaryFolder folder("kovra-manifest");
    const std::filesystem::path file = folder.path() / "title.aifc";
    std::ofstream(file, std::ios::binary) << bytes;
    EXPECT_EQ(manifest.fileMismatch("music/title.aifc", file.string()), "");
    // 204800 is not a multiple of 4099, so this byte was 'a'. The size stays 307200, so only the
    // checksum can catch the change.
    bytes[200 * 1024] = '!';
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_EQ(manifest.fileMismatch("music/title.aifc", file.string()), "does not match its checksum");
}

// Whatever is cut off its end or changed in it, the list is refused whole rather than read in part.
TEST(InstallManifestTest, AListCutShortOrGarbledAnywhereIsRefused) {
    const std::string whole = threeFiles().text();
    std::string error;
    // Every proper prefix, from empty up to the text without its final newline, must fail with a
    // reason.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_FALSE(InstallManifest::parse(whole.substr(0, length), error));
        EXPECT_FALSE(error.empty());
    }
    // One bit (0x04) is flipped at each offset in turn, for example '1' (0x31) becomes '5' (0x35).
    // A single change anywhere, in the header or in an entry, must make the parse fail.
    for (std::size_t at = 0; at < whole.size(); ++at) {
        SCOPED_TRACE(at);
        std::string garbled = whole;
        garbled[at] = static_cast<char>(garbled[at] ^ 0x04);
        EXPECT_FALSE(InstallManifest::parse(garbled, error));
    }
}

// Lines a first line vouches for and that still make no list: each says which line and why.
TEST(InstallManifestTest, LinesThatMakeNoListAreNamed) {
    // A well-formed entry line: size, 16 hex digits, path. Its checksum stands for no bytes; a
    // parse checks only the line's form.
    const std::string good = "7 0000000000000001 hd/s1.png\n";
    struct Case {
        const char* name;
        std::string text;
        std::string said;
    };
    const Case cases[] = {
        {"another format", "kovra-install-manifest 2 1 0000000000000000\n" + good, "its first line is not"},
        {"a size with a sign", withHeader("+7 0000000000000001 hd/s1.png\n", 1), "its line 2 is not SIZE"},
        {"a size past 64 bits", withHeader("99999999999999999999 0000000000000001 a\n", 1),
         "its line 2 is not"},
        {"a short checksum", withHeader("7 001 hd/s1.png\n", 1), "its line 2 is not SIZE"},
        {"no path", withHeader("7 0000000000000001\n", 1), "its line 2 is not SIZE"},
        {"an absolute path", withHeader(good + "7 0000000000000001 /etc/passwd\n", 2),
         "its line 3 names a path that is not under the asset root"},
        {"a path that climbs out", withHeader("7 0000000000000001 hd/../../x\n", 1),
         "its line 2 names a path"},
        {"an empty part", withHeader("7 0000000000000001 hd//s1.png\n", 1), "its line 2 names a path"},
        {"a control character", withHeader("7 0000000000000001 hd/s\r.png\n", 1), "its line 2 names a path"},
        {"a file listed twice", withHeader(good + good, 2), "its line 3 names a file listed before"},
        {"a line not ended", withHeader("7 0000000000000001 hd/s1.png", 1), "its line 2 does not end"},
        {"fewer files than counted", withHeader(good, 2), "it lists 1 files, not the 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(InstallManifest::parse(c.text, error));
        // rfind at position 0 returns 0 only when error starts with said.
        EXPECT_EQ(error.rfind(c.said, 0), 0u) << error;
    }
}

TEST(InstallManifestTest, TheAssetRootsListIsReadWithinItsBound) {
    test::TemporaryFolder folder("kovra-manifest");
    // The root ends in "/", and the list's file name is appended to it directly.
    const std::string root = folder.path().string() + "/";
    const std::string path = root + std::string(InstallManifest::kFileName);
    std::string error;
    // When no list exists, read returns nothing with an empty error, unlike a list that is
    // damaged.
    EXPECT_FALSE(InstallManifest::read(root, error));
    EXPECT_EQ(error, "");

    std::ofstream(path, std::ios::binary) << threeFiles().text();
    const std::optional<InstallManifest> read = InstallManifest::read(root, error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->entries().size(), 3u);

    // resize_file pads with zero bytes to one past the limit; read must then refuse with a size
    // reason.
    std::filesystem::resize_file(path, limits::kMaxInstallManifestSize + 1);
    EXPECT_FALSE(InstallManifest::read(root, error));
    EXPECT_NE(error.find("is larger than"), std::string::npos) << error;
}

} // namespace
} // namespace kovra

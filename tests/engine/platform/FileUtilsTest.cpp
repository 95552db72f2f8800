// FileUtils on Linux: resolution order and its cache, readers that never fall back to the working
// directory, zip entries, property lists, the user's folders and the file operations. Every test
// runs on an asset root and a KOVRA_HOME of its own.
#include "engine/platform/FileUtils.h"

#include "engine/core/Limits.h"
#include "engine/platform/FileUtilsLinux.h"
#include "engine/platform/InstallManifest.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace kovra {
namespace {

namespace fs = std::filesystem;

using Strings = std::vector<std::string>;

// The variables a file layer reads, put back as they were when the test ends.
class SavedEnvironment {
public:
    SavedEnvironment() {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            _saved.emplace_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    ~SavedEnvironment() {
        for (std::size_t i = 0; i < std::size(kNames); ++i) {
            set(kNames[i], _saved[i]);
        }
    }
    // An empty value unsets the variable.
    static void set(const char* name, const std::optional<std::string>& value) {
        if (value && !value->empty()) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }

private:
    static constexpr const char* kNames[] = {"KOVRA_ASSETS", "KOVRA_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                             "HOME"};
    std::vector<std::optional<std::string>> _saved;
};

class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string root = (fs::temp_directory_path() / "kovra-files-XXXXXX").string();
        ASSERT_NE(::mkdtemp(root.data()), nullptr);
        _root = root + "/";
        _assets = _root + "assets/";
        _home = _root + "home/";
        _cwd = _root + "cwd/";
        fs::create_directories(_assets);
        fs::create_directories(_home);
        fs::create_directories(_cwd);
        _previousCwd = fs::current_path();
        fs::current_path(_cwd);
        SavedEnvironment::set("KOVRA_ASSETS", _assets);
        SavedEnvironment::set("KOVRA_HOME", _home);
        rebuild();
    }
    void TearDown() override {
        FileUtils::destroyInstance();
        fs::current_path(_previousCwd);
        fs::remove_all(_root);
    }

    void rebuild() {
        FileUtils::destroyInstance();
        _files = FileUtils::getInstance();
        ASSERT_NE(_files, nullptr);
    }
    // Writes a file under the asset root, making its folders.
    std::string put(const std::string& relative, const std::string& contents) const {
        return write(_assets + relative, contents);
    }
    static std::string write(const std::string& path, const std::string& contents) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }
    static std::string contents(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
    static std::string dataText(const Data& data) {
        return std::string(reinterpret_cast<const char*>(data.getBytes()),
                           static_cast<std::size_t>(data.getSize()));
    }

    SavedEnvironment _environment;
    fs::path _previousCwd;
    std::string _root;
    std::string _assets;
    std::string _home;
    std::string _cwd;
    FileUtils* _files = nullptr;
};

// ---- Resolution ----

// Each file holds its own relative path, so what was read tells where it came from. The same
// answer is found ahead for search paths not set yet.
TEST_F(FileUtilsTest, ResolutionOrder) {
    const Strings gameSearchPaths{"json", "common", "Defaults", "music", "sfx", "particles", "hd"};
    struct Case {
        const char* name;
        Strings searchPaths;
        Strings resolutions;
        Strings files;
        const char* request;
        const char* expected; // under the asset root; null for a miss
    };
    const Case cases[] = {
        {"tried as ui/hd/ first",
         {"", "common"},
         {"hd"},
         {"ui/hd/button.png", "ui/button.png", "common/ui/hd/button.png", "common/ui/button.png"},
         "ui/button.png",
         "ui/hd/button.png"},
        {"then ui/",
         {"", "common"},
         {"hd"},
         {"ui/button.png", "common/ui/hd/button.png", "common/ui/button.png"},
         "ui/button.png",
         "ui/button.png"},
        {"then common/ui/hd/",
         {"", "common"},
         {"hd"},
         {"common/ui/hd/button.png", "common/ui/button.png"},
         "ui/button.png",
         "common/ui/hd/button.png"},
        {"then common/ui/",
         {"", "common"},
         {"hd"},
         {"common/ui/button.png"},
         "ui/button.png",
         "common/ui/button.png"},
        {"an earlier search path wins over a resolution folder",
         gameSearchPaths,
         {""},
         {"common/title.png", "hd/title.png"},
         "title.png",
         "common/title.png"},
        {"the resolution folder as a search path",
         gameSearchPaths,
         {""},
         {"hd/title.png"},
         "title.png",
         "hd/title.png"},
        {"a folder in the name",
         gameSearchPaths,
         {""},
         {"hd/fonts/score.fnt"},
         "fonts/score.fnt",
         "hd/fonts/score.fnt"},
        {"a file at the root", gameSearchPaths, {""}, {"icon.png"}, "icon.png", "icon.png"},
        {"a miss", gameSearchPaths, {""}, {"hd/other.png"}, "missing.png", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(_assets);
        fs::create_directories(_assets);
        for (const std::string& file : c.files) {
            put(file, file);
        }
        rebuild();
        _files->setSearchResolutionsOrder(c.resolutions);
        const std::string expectedPath = c.expected != nullptr ? _assets + c.expected : c.request;
        // Found ahead, before the search paths are set, leaving the current ones and the cache alone.
        const Strings current = _files->getSearchPaths();
        EXPECT_EQ(_files->fullPathInSearchPaths(c.request, c.searchPaths), expectedPath);
        EXPECT_EQ(_files->getSearchPaths(), current);
        EXPECT_TRUE(_files->getFullPathCache().empty());
        _files->setSearchPaths(c.searchPaths);
        EXPECT_EQ(_files->fullPathForFilename(c.request), expectedPath);
        EXPECT_EQ(_files->isFileExist(c.request), c.expected != nullptr);
        EXPECT_EQ(_files->getStringFromFile(c.request), c.expected != nullptr ? c.expected : "");
    }
}

// A name that does not resolve comes back as it is, is not remembered, and is never read from
// the working directory, where a file of that name waits.
TEST_F(FileUtilsTest, MissNeverUsesTheWorkingDirectory) {
    write(_cwd + "loose.plist", "<plist><dict><key>a</key><true/></dict></plist>");
    ASSERT_TRUE(fs::exists("loose.plist"));
    EXPECT_EQ(_files->fullPathForFilename("loose.plist"), "loose.plist");
    EXPECT_FALSE(_files->isFileExist("loose.plist"));
    EXPECT_EQ(_files->getStringFromFile("loose.plist"), "");
    EXPECT_TRUE(_files->getDataFromFile("loose.plist").isNull());
    ssize_t size = -1;
    EXPECT_EQ(_files->getFileData("loose.plist", "rb", &size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_TRUE(_files->getValueMapFromFile("loose.plist").empty());
    EXPECT_EQ(_files->getFileSize("loose.plist"), 0);

    put("loose.plist", "in the assets");
    EXPECT_EQ(_files->fullPathForFilename("loose.plist"), _assets + "loose.plist")
        << "the miss was not cached";
    EXPECT_EQ(_files->getStringFromFile("loose.plist"), "in the assets");
}

TEST_F(FileUtilsTest, AbsoluteNamesAndSearchPaths) {
    const std::string outside = write(_root + "extra/sheet.plist", "extra");
    EXPECT_EQ(_files->fullPathForFilename(outside), outside);
    EXPECT_TRUE(_files->isFileExist(outside));
    EXPECT_EQ(_files->fullPathForFilename(_root + "nothing.png"), _root + "nothing.png");
    EXPECT_FALSE(_files->isFileExist(_root + "nothing.png"));
    EXPECT_EQ(_files->fullPathForFilename(""), "");

    _files->setSearchPaths({_root + "extra"});
    EXPECT_EQ(_files->fullPathForFilename("sheet.plist"), outside);
}

TEST_F(FileUtilsTest, Normalisation) {
    using Setter = void (FileUtils::*)(const Strings&);
    using Getter = const Strings& (FileUtils::*)() const;
    const Setter paths = &FileUtils::setSearchPaths;
    const Setter resolutions = &FileUtils::setSearchResolutionsOrder;
    struct Case {
        Setter set;
        Strings given;
        Strings expected;
    };
    const Case cases[] = {
        {paths, {}, {""}},
        {paths, {"a", "/abs"}, {"a/", "/abs/", ""}},
        {paths, {"", "common"}, {"", "common/"}},
        {paths, {"json/", "common", "hd"}, {"json/", "common/", "hd/", ""}},
        {resolutions, {}, {""}},
        {resolutions, {"hd"}, {"hd/", ""}},
        {resolutions, {"", "hd"}, {"", "hd/"}},
        {resolutions, {"ipad/", "hd"}, {"ipad/", "hd/", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.given));
        (_files->*c.set)(c.given);
        const Getter get =
            c.set == paths ? &FileUtils::getSearchPaths : &FileUtils::getSearchResolutionsOrder;
        EXPECT_EQ((_files->*get)(), c.expected);
    }
    _files->setSearchResolutionsOrder({"hd"});
    _files->addSearchResolutionsOrder("ipad", true);
    _files->addSearchResolutionsOrder("sd/");
    EXPECT_EQ(_files->getSearchResolutionsOrder(), (Strings{"ipad/", "hd/", "", "sd/"}));
}

// A name is resolved at the root first; then "hd/" is put in front of the resolution order, which
// keeps the cache. Only the operations that clear it let the name find hd/a.png.
TEST_F(FileUtilsTest, CacheKeepsAnswersUntilCleared) {
    struct Case {
        const char* name;
        void (*change)(FileUtils&);
        const char* expected;
    };
    const Case cases[] = {
        {"nothing more", [](FileUtils&) {}, "a.png"},
        {"setSearchResolutionsOrder", [](FileUtils& f) { f.setSearchResolutionsOrder({"hd"}); }, "hd/a.png"},
        {"setSearchPaths", [](FileUtils& f) { f.setSearchPaths({}); }, "hd/a.png"},
        {"purgeCachedEntries", [](FileUtils& f) { f.purgeCachedEntries(); }, "hd/a.png"},
        {"setFilenameLookupDictionary", [](FileUtils& f) { f.setFilenameLookupDictionary({}); }, "hd/a.png"},
    };
    put("a.png", "root");
    put("hd/a.png", "hd");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rebuild();
        ASSERT_EQ(_files->fullPathForFilename("a.png"), _assets + "a.png");
        _files->addSearchResolutionsOrder("hd", true);
        c.change(*_files);
        EXPECT_EQ(_files->fullPathForFilename("a.png"), _assets + c.expected);
    }
}

TEST_F(FileUtilsTest, LookupDictionary) {
    put("new.png", "new");
    put("other.png", "other");
    const auto lookup = [](int version, const char* target) {
        return std::string("<plist><dict><key>metadata</key><dict><key>version</key><integer>") +
               std::to_string(version) +
               "</integer></dict><key>filenames</key><dict><key>old.png</key><string>" + target +
               "</string></dict></dict></plist>";
    };
    put("lookup-v1.plist", lookup(1, "new.png"));
    put("lookup-v2.plist", lookup(2, "other.png"));
    put("lookup-bad.plist", "<plist><dict><key>metadata</key><string>1</string></dict></plist>");

    _files->loadFilenameLookupDictionaryFromFile("lookup-v1.plist");
    EXPECT_EQ(_files->fullPathForFilename("old.png"), _assets + "new.png");
    EXPECT_EQ(_files->getStringFromFile("old.png"), "new");
    EXPECT_EQ(_files->fullPathFromRelativeFile("old.png", "sheets/a.plist"), "sheets/new.png");

    _files->loadFilenameLookupDictionaryFromFile("lookup-v2.plist");
    _files->loadFilenameLookupDictionaryFromFile("lookup-bad.plist");
    _files->loadFilenameLookupDictionaryFromFile("missing.plist");
    _files->purgeCachedEntries();
    EXPECT_EQ(_files->fullPathForFilename("old.png"), _assets + "new.png") << "the first dictionary stays";
}

TEST_F(FileUtilsTest, FullPathFromRelativeFile) {
    EXPECT_EQ(_files->fullPathFromRelativeFile("b.png", "sheets/a.plist"), "sheets/b.png");
    EXPECT_EQ(_files->fullPathFromRelativeFile("b.png", "/abs/sheets/a.plist"), "/abs/sheets/b.png");
    EXPECT_EQ(_files->fullPathFromRelativeFile("b.png", "a.plist"), "b.png");
}

// ---- Reading ----

TEST_F(FileUtilsTest, WholeFileReaders) {
    put("empty.txt", "");
    put("nul.txt", std::string("ab\0cd", 5));
    put("plain.txt", "hello");
    fs::create_directories(_assets + "json");
    ASSERT_EQ(::mkfifo((_assets + "pipe").c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string text;
        std::string bytes; // empty for null data
    };
    const Case cases[] = {
        {"empty.txt", "", ""},   {"nul.txt", "ab", std::string("ab\0cd", 5)}, {"plain.txt", "hello", "hello"},
        {"json", "", ""}, // resolves (folders count as existing), but is not a file to read
        {"pipe", "", ""}, // never opened, so the read cannot block
        {"missing.txt", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(_files->getStringFromFile(c.name), c.text);
        const Data data = _files->getDataFromFile(c.name);
        EXPECT_EQ(data.isNull(), c.bytes.empty());
        EXPECT_EQ(dataText(data), c.bytes);
        ssize_t size = -1;
        unsigned char* bytes = _files->getFileData(c.name, "rb", &size);
        EXPECT_EQ(bytes == nullptr, c.bytes.empty());
        EXPECT_EQ(size, static_cast<ssize_t>(c.bytes.size()));
        std::free(bytes);
    }
    EXPECT_EQ(_files->fullPathForFilename("json"), _assets + "json");
}

// A file of the game's own (under the asset root) that is there but cannot be read whole is named once
// as a broken install, however often and by whichever reader it is read; a file outside the root, or
// reached by climbing out of it, is not.
TEST_F(FileUtilsTest, UnreadableGameFilesAreNamedOnceAsABrokenInstall) {
    put("hd/empty.png", "");
    fs::create_directories(_assets + "hd/folder.png");
    ASSERT_EQ(::mkfifo((_assets + "hd/pipe.png").c_str(), 0600), 0);
    write(_home + "empty.png", "");
    write(_root + "cwd/empty.png", "");
    struct Case {
        const char* request;
        std::string path;   // named in the line
        const char* logged; // null: no line at all
    };
    const Case cases[] = {
        {"hd/empty.png", _assets + "hd/empty.png", "is empty; the install is broken"},
        {"hd/folder.png", _assets + "hd/folder.png", "is a folder; the install is broken"},
        {"hd/pipe.png", _assets + "hd/pipe.png", "is not a regular file; the install is broken"},
        {"../cwd/empty.png", _root + "cwd/empty.png", nullptr},
        {"home", _home + "empty.png", nullptr},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.request);
        const std::string request = row.request == std::string("home") ? row.path : row.request;
        test::LogCapture capture;
        for (int round = 0; round < 3; ++round) {
            EXPECT_TRUE(_files->getDataFromFile(request).isNull());
            EXPECT_EQ(_files->getStringFromFile(request), "");
            ssize_t size = -1;
            EXPECT_EQ(_files->getFileData(request, "rb", &size), nullptr);
        }
        if (row.logged == nullptr) {
            EXPECT_TRUE(capture.lines().empty());
            continue;
        }
        ASSERT_EQ(capture.lines().size(), 1u);
        EXPECT_EQ(capture.count(row.path + " " + row.logged), 1) << capture.lines()[0];
    }
}

// A file of the game's own whose bytes are not the ones the install listed (garbled in place, cut, or
// grown) is named once as a broken install and given to no reader, whichever reads it; files the list
// does not name, and files outside the root, are read as they are.
TEST_F(FileUtilsTest, GameFilesOtherThanTheInstallWroteAreNamedOnceAndNotRead) {
    InstallManifest manifest;
    for (const char* listed : {"hd/garbled.png", "hd/cut.png", "hd/grown.png", "hd/whole.png"}) {
        manifest.add(listed, "picture", 7);
    }
    put(std::string(InstallManifest::kFileName), manifest.text());
    put("hd/garbled.png", "pixture");
    put("hd/cut.png", "pict");
    put("hd/grown.png", "pictures");
    put("hd/whole.png", "picture");
    put("hd/unlisted.png", "anything");
    const std::string outside = write(_home + "hd/garbled.png", "pixture");
    rebuild();
    struct Case {
        std::string request;
        std::string read;   // empty: nothing
        std::string logged; // empty: no line at all
    };
    const Case cases[] = {
        {"hd/garbled.png", "", "does not match its checksum; the install is broken"},
        {"hd/cut.png", "", "is 4 bytes, not the 7 the install wrote; the install is broken"},
        {"hd/grown.png", "", "is 8 bytes, not the 7 the install wrote; the install is broken"},
        {"hd/whole.png", "picture", ""},
        {"hd/unlisted.png", "anything", ""},
        {outside, "pixture", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        test::LogCapture capture;
        for (int round = 0; round < 3; ++round) {
            EXPECT_EQ(dataText(_files->getDataFromFile(c.request)), c.read);
            EXPECT_EQ(_files->getStringFromFile(c.request), c.read);
            ssize_t size = -1;
            unsigned char* bytes = _files->getFileData(c.request, "rb", &size);
            EXPECT_EQ(size, static_cast<ssize_t>(c.read.size()));
            std::free(bytes);
        }
        if (c.logged.empty()) {
            EXPECT_TRUE(capture.lines().empty());
            continue;
        }
        ASSERT_EQ(capture.lines().size(), 1u);
        EXPECT_EQ(capture.count(_assets + c.request + " " + c.logged), 1) << capture.lines()[0];
    }
    EXPECT_TRUE(FileUtils::brokenInstallNamed());
}

TEST(FileUtilsPathTest, APathIsSpeltOneWay) {
    const std::pair<const char*, const char*> cases[] = {
        {"/a/./b", "/a/b"},
        {"/a//b", "/a/b"},
        {"./a", "a"},
        {"a/../b", "b"},
        {"/a/b/../../..", "/"},
        {"/x/../../y", "/y"},
        {"../a", "../a"},
        {"a/../../b", "../b"},
        {"/a/b/", "/a/b/"},
        {"/a/b/.", "/a/b/"},
        {"/a/b/..", "/a/"},
        {"a/..", "."},
        {"/", "/"},
        {"//", "/"},
        {"", ""},
        {"/a/b.png", "/a/b.png"},
        {"/a/..b/c", "/a/..b/c"},
        {"/a/.b/c", "/a/.b/c"},
    };
    for (const auto& [given, normal] : cases) {
        EXPECT_EQ(FileUtils::normalisedPath(given), normal) << given;
    }
}

// However a path under the root is spelt, it is judged against the list as the file it names, and named
// as a broken install in one spelling, once.
TEST_F(FileUtilsTest, AGameFileIsJudgedHoweverItsPathIsSpelt) {
    InstallManifest manifest;
    manifest.add("hd/garbled.png", "picture", 7);
    put(std::string(InstallManifest::kFileName), manifest.text());
    put("hd/garbled.png", "pixture");
    const std::string named = _assets + "hd/garbled.png does not match its checksum; the install is broken";
    const Strings spellings = {"hd/./garbled.png", "hd//garbled.png", "./hd/garbled.png",
                               "hd/../hd/garbled.png", _assets + "./hd//garbled.png"};
    for (const std::string& spelling : spellings) {
        SCOPED_TRACE(spelling);
        rebuild();
        test::LogCapture capture;
        EXPECT_TRUE(_files->getDataFromFile(spelling).isNull());
        EXPECT_EQ(capture.lines().size(), 1u);
        EXPECT_EQ(capture.count(named), 1);
    }
    rebuild();
    test::LogCapture capture;
    for (const std::string& spelling : spellings) {
        EXPECT_TRUE(_files->getDataFromFile(spelling).isNull()) << spelling;
    }
    EXPECT_EQ(capture.lines().size(), 1u) << "every spelling is the one file";
    EXPECT_EQ(capture.count(named), 1);
}

// Where the list names a file in one of the places a name is looked up in, it is taken from there and
// from nowhere else: a file of its name elsewhere (the root, another size's folder) never stands in for
// it, and one that is missing does not exist and is named as a broken install when read. A name the list
// places nowhere is looked up as always.
TEST_F(FileUtilsTest, AListedFileIsTakenWhereTheListSaysAndNamedWhenMissing) {
    InstallManifest manifest;
    manifest.add("hd/moved.png", "picture", 7);
    manifest.add("hd/kept.png", "picture", 7);
    manifest.add("shared.png", "picture", 7);
    put(std::string(InstallManifest::kFileName), manifest.text());
    put("moved.png", "picture");
    put("hd/kept.png", "picture");
    put("kept.png", "another");
    put("hd/shared.png", "another");
    put("shared.png", "picture");
    put("loose.png", "loose");
    rebuild();
    _files->setSearchResolutionsOrder({"hd"});
    struct Case {
        const char* request;
        const char* path; // under the asset root
        const char* read; // empty: nothing
    };
    const Case cases[] = {
        {"moved.png", "hd/moved.png", ""},
        {"kept.png", "hd/kept.png", "picture"},
        {"shared.png", "shared.png", "picture"},
        {"loose.png", "loose.png", "loose"},
    };
    test::LogCapture capture;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(_files->fullPathForFilename(c.request), _assets + c.path);
        EXPECT_EQ(_files->isFileExist(c.request), *c.read != '\0');
        for (int round = 0; round < 3; ++round) {
            EXPECT_EQ(_files->getStringFromFile(c.request), c.read);
        }
    }
    EXPECT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.count(_assets + "hd/moved.png is missing; the install is broken"), 1);
}

// A caller that asks whether a file is there before reading it never reads one that is gone, so the
// asking names a listed file that vanished as the read would, once however often it is asked, by name or
// by path. A file the list does not name, or one outside the asset root, is only not there.
TEST_F(FileUtilsTest, AListedFileThatVanishedIsNamedWhenAskedFor) {
    InstallManifest manifest;
    manifest.add("json/gone.json", "{}", 2);
    manifest.add("json/kept.json", "{}", 2);
    put(std::string(InstallManifest::kFileName), manifest.text());
    put("json/gone.json", "{}");
    put("json/kept.json", "{}");
    rebuild();
    _files->setSearchPaths({"json"});
    fs::remove(_assets + "json/gone.json");
    struct Case {
        std::string asked;
        bool there;
    };
    const Case cases[] = {
        {"gone.json", false},     {_assets + "json/gone.json", false},     {"kept.json", true},
        {"unlisted.json", false}, {_assets + "json/unlisted.json", false}, {_home + "data/scores", false},
        {"gone.json", false},
    };
    test::LogCapture capture;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(_files->isFileExist(c.asked), c.there);
    }
    EXPECT_EQ(capture.lines(), Strings{"The game's own file " + _assets +
                                       "json/gone.json is missing; the install is broken\n"});
    EXPECT_TRUE(FileUtils::brokenInstallNamed());
    // The asker then says nothing more of it.
    EXPECT_TRUE(_files->isNamedAsBroken("gone.json"));
    EXPECT_TRUE(_files->isNamedAsBroken(_assets + "json/./gone.json"));
    EXPECT_FALSE(_files->isNamedAsBroken("unlisted.json"));
}

// A file larger than the read limit is refused from its size, before anything is allocated. The
// file is sparse, so it takes no room on the disk.
TEST_F(FileUtilsTest, FileLargerThanTheReadLimit) {
    const std::string path = put("huge.bin", "");
    fs::resize_file(path, limits::kMaxFileReadSize + 1);
    test::LogCapture capture;
    EXPECT_TRUE(_files->getDataFromFile("huge.bin").isNull());
    ssize_t size = -1;
    EXPECT_EQ(_files->getFileData(path, "rb", &size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(capture.count(path), 2);
    EXPECT_EQ(_files->getFileSize("huge.bin"), static_cast<long>(limits::kMaxFileReadSize + 1));
}

TEST_F(FileUtilsTest, FileSize) {
    const std::string path = put("plain.txt", "hello");
    EXPECT_EQ(_files->getFileSize("plain.txt"), 5);
    EXPECT_EQ(_files->getFileSize(path), 5);
    EXPECT_EQ(_files->getFileSize("missing.txt"), 0);
    EXPECT_EQ(_files->getFileSize(_assets + "missing.txt"), -1);
}

// ---- Zip archives ----

struct ZipEntry {
    std::string name;
    std::string contents;
    int method; // Z_DEFLATED or 0 (stored)
};

void writeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const ZipEntry& entry : entries) {
        zip_fileinfo info{};
        ASSERT_EQ(zipOpenNewFileInZip(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                      entry.method, Z_DEFAULT_COMPRESSION),
                  ZIP_OK);
        ASSERT_EQ(
            zipWriteInFileInZip(zip, entry.contents.data(), static_cast<unsigned>(entry.contents.size())),
            ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// Rewrites an entry's uncompressed size in every header of the given signature that names it.
void patchSize(std::string& archive, const std::string& signature, std::size_t nameLengthAt,
               std::size_t nameAt, std::size_t sizeAt, const std::string& entry, std::uint32_t size) {
    for (std::size_t at = archive.find(signature); at != std::string::npos;
         at = archive.find(signature, at + 1)) {
        const auto byte = [&](std::size_t offset) {
            return static_cast<unsigned char>(archive[at + offset]);
        };
        const std::size_t nameLength = byte(nameLengthAt) | (byte(nameLengthAt + 1) << 8);
        if (archive.compare(at + nameAt, nameLength, entry) != 0 || nameLength != entry.size()) {
            continue;
        }
        for (std::size_t i = 0; i < 4; ++i) {
            archive[at + sizeAt + i] = static_cast<char>(size >> (8 * i));
        }
    }
}

// The local header and the central directory must agree, or the archive reader refuses the entry.
void patchDeclaredSize(std::string& archive, const std::string& entry, std::uint32_t size) {
    patchSize(archive, std::string("PK\x03\x04", 4), 26, 30, 22, entry, size);
    patchSize(archive, std::string("PK\x01\x02", 4), 28, 46, 24, entry, size);
}

class FileUtilsZipTest : public FileUtilsTest {
protected:
    void SetUp() override {
        FileUtilsTest::SetUp();
        fs::create_directories(_assets + "packs");
        _archive = _assets + "packs/pack.zip";
        writeZip(_archive, {{"a.txt", _text, Z_DEFLATED}, {"dir/b.bin", _binary, 0}});
    }

    std::string read(const std::string& archive, const std::string& entry) const {
        ssize_t size = -1;
        unsigned char* bytes = _files->getFileDataFromZip(archive, entry, &size);
        if (bytes == nullptr) {
            EXPECT_EQ(size, 0);
            return "(null)";
        }
        std::string text(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
        std::free(bytes);
        return text;
    }

    const std::string _text = std::string(2000, 'z') + "end of a";
    const std::string _binary = std::string("b\0i\0n", 5);
    std::string _archive;
};

TEST_F(FileUtilsZipTest, Entries) {
    write(_cwd + "cwd.zip", contents(_archive));
    struct Case {
        const char* name;
        std::string archive;
        std::string entry;
        std::string expected;
    };
    const Case cases[] = {
        {"deflated entry, archive by relative name", "packs/pack.zip", "a.txt", _text},
        {"stored entry, archive by absolute path", _archive, "dir/b.bin", _binary},
        {"names are case-sensitive", _archive, "A.TXT", "(null)"},
        {"missing entry", _archive, "missing", "(null)"},
        {"missing archive", _assets + "absent.zip", "a.txt", "(null)"},
        {"no archive name", "", "a.txt", "(null)"},
        {"a folder as archive", _assets + "packs", "a.txt", "(null)"},
        {"archive only in the working directory", "cwd.zip", "a.txt", "(null)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(c.archive, c.entry), c.expected);
    }
}

// An entry that does not give exactly its declared bytes, with the right checksum, is no entry.
TEST_F(FileUtilsZipTest, DamagedEntries) {
    const std::string original = contents(_archive);
    std::string longer = original;
    patchDeclaredSize(longer, "a.txt", static_cast<std::uint32_t>(_text.size() + 10));
    std::string huge = original;
    patchDeclaredSize(huge, "a.txt", static_cast<std::uint32_t>(limits::kMaxZipEntrySize + 1));
    std::string flipped = original;
    const std::size_t storedData = flipped.find(_binary);
    ASSERT_NE(storedData, std::string::npos);
    flipped[storedData] = 'X';
    struct Case {
        const char* name;
        const std::string& bytes;
        const char* entry;
        const char* logged;
    };
    const Case cases[] = {
        {"declared size larger than the data", longer, "a.txt", "damaged"},
        {"declared size beyond the limit", huge, "a.txt", "unusable size"},
        {"data that fails its checksum", flipped, "dir/b.bin", "damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write(_assets + "damaged.zip", c.bytes);
        test::LogCapture capture;
        EXPECT_EQ(read(path, c.entry), "(null)");
        EXPECT_EQ(capture.count(c.logged), 1);
    }
}

// ---- Property lists ----

TEST_F(FileUtilsTest, PropertyListFiles) {
    put("config.plist",
        "<plist><dict><key>fps</key><integer>60</integer><key>date</key><date>2014-01-01T00:00:00Z</date>"
        "</dict></plist>");
    put("data/list.plist", "<plist><array><string>a</string><real>1.5</real></array></plist>");
    EXPECT_EQ(Value(_files->getValueMapFromFile("config.plist")), Value(ValueMap{{"fps", Value(60)}}));
    EXPECT_EQ(Value(_files->getValueVectorFromFile("data/list.plist")),
              Value(ValueVector{Value("a"), Value(1.5)}));
    EXPECT_TRUE(_files->getValueMapFromFile("data/list.plist").empty());
    EXPECT_TRUE(_files->getValueVectorFromFile("config.plist").empty());
    EXPECT_TRUE(_files->getValueMapFromFile("missing.plist").empty());

    const std::string text = "<plist><dict><key>k</key><string>v</string></dict></plist>";
    EXPECT_EQ(Value(_files->getValueMapFromData(text.data(), static_cast<int>(text.size()))),
              Value(ValueMap{{"k", Value("v")}}));
    EXPECT_TRUE(_files->getValueMapFromData("garbage", 7).empty());
    EXPECT_TRUE(_files->getValueMapFromData(nullptr, 7).empty());
}

TEST_F(FileUtilsTest, WriteToFile) {
    const std::string path = _files->getWritablePath() + "saved.plist";
    const ValueMap first{{"score", Value(12)}, {"names", Value(ValueVector{Value("a"), Value("b")})}};
    ASSERT_TRUE(_files->writeToFile(first, path));
    EXPECT_EQ(Value(_files->getValueMapFromFile(path)), Value(first));

    // A temporary left by a crash before its rename leaves the saved file whole.
    write(path + ".tmp-x1y2z3", "<plist><dict><key>score</k");
    EXPECT_EQ(Value(_files->getValueMapFromFile(path)), Value(first));

    const ValueMap second{{"score", Value(13)}};
    ASSERT_TRUE(_files->writeToFile(second, path));
    EXPECT_EQ(Value(_files->getValueMapFromFile(path)), Value(second));

    test::LogCapture capture;
    EXPECT_FALSE(_files->writeToFile(second, _home + "absent/saved.plist"));
    EXPECT_EQ(capture.count("absent/saved.plist"), 1);
}

// ---- Folders ----

TEST_F(FileUtilsTest, UserFolders) {
    struct Case {
        const char* name;
        const char* kovraHome; // "@" stands for the test's root folder; empty unsets
        const char* xdgData;
        const char* xdgCache;
        const char* writable;
        const char* caches;
    };
    const Case cases[] = {
        {"KOVRA_HOME holds both", "@h", "@x", "@c", "@h/data/", "@h/cache/"},
        {"a relative KOVRA_HOME is taken against the working directory", "rel", "", "", "@cwd/rel/data/",
         "@cwd/rel/cache/"},
        {"the XDG folders", "", "@x", "@c/", "@x/kovra/", "@c/kovra/"},
        {"relative XDG folders are ignored", "", "x", "c", "@u/.local/share/kovra/", "@u/.cache/kovra/"},
        {"the defaults under HOME", "", "", "", "@u/.local/share/kovra/", "@u/.cache/kovra/"},
    };
    const auto expand = [this](const char* text) {
        std::string value = text;
        return value.empty() || value[0] != '@' ? value : _root + value.substr(1);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SavedEnvironment::set("KOVRA_HOME", expand(c.kovraHome));
        SavedEnvironment::set("XDG_DATA_HOME", expand(c.xdgData));
        SavedEnvironment::set("XDG_CACHE_HOME", expand(c.xdgCache));
        SavedEnvironment::set("HOME", _root + "u");
        rebuild();
        EXPECT_EQ(_files->getWritablePath(), expand(c.writable));
        EXPECT_EQ(_files->getCachesPath(), expand(c.caches));
        EXPECT_TRUE(fs::is_directory(expand(c.writable))) << "made when asked for";
        EXPECT_TRUE(fs::is_directory(expand(c.caches)));
    }
}

// A home whose folder cannot be made is named with the reason its making failed, not with that of the
// look that followed it (which finds nothing, whatever stopped the making). /sys takes no new folder.
TEST_F(FileUtilsTest, AHomeThatCannotBeMadeIsNamedWithWhyItsMakingFailed) {
    const std::string home = "/sys/kovra-home-" + std::to_string(::getpid());
    ASSERT_NE(::mkdir(home.c_str(), 0755), 0);
    const int refused = errno;
    ASSERT_NE(refused, ENOENT);
    SavedEnvironment::set("KOVRA_HOME", home);
    rebuild();
    EXPECT_EQ(dynamic_cast<FileUtilsLinux&>(*_files).homeProblem(),
              "KOVRA_HOME=" + home + ": its home " + home +
                  "/data/ cannot be made: " + std::strerror(refused));
}

// The asset root is named as the folder it is, the file system's root included.
TEST_F(FileUtilsTest, TheAssetRootIsNamedAsItsFolder) {
    const auto problem = [] {
        return dynamic_cast<FileUtilsLinux&>(*FileUtils::getInstance()).assetsProblem("why");
    };
    EXPECT_EQ(
        problem().rfind("no assets in " + _assets.substr(0, _assets.size() - 1) + " (KOVRA_ASSETS): why;", 0),
        0u)
        << problem();
    SavedEnvironment::set("KOVRA_ASSETS", "/");
    rebuild();
    EXPECT_EQ(problem().rfind("no assets in / (KOVRA_ASSETS): why;", 0), 0u) << problem();
    EXPECT_EQ(dynamic_cast<FileUtilsLinux&>(*_files).assetRootProblem(), "");
}

TEST_F(FileUtilsTest, AssetRoot) {
    const auto root = [] {
        return dynamic_cast<FileUtilsLinux&>(*FileUtils::getInstance()).getAssetRoot();
    };
    EXPECT_EQ(root(), _assets);

    // However the folder is given, it is kept as the system names it.
    fs::create_directories(_assets + "hd");
    const std::string folder = _assets.substr(0, _assets.size() - 1);
    fs::create_directory_symlink(folder, _root + "link");
    for (const std::string& given : {folder, folder + "/.", folder + "//", folder + "/hd/..",
                                     std::string("../assets"), _root + "link"}) {
        SCOPED_TRACE(given);
        SavedEnvironment::set("KOVRA_ASSETS", given);
        rebuild();
        EXPECT_EQ(root(), _assets);
    }

    SavedEnvironment::set("KOVRA_ASSETS", "bundle");
    rebuild();
    EXPECT_EQ(root(), _cwd + "bundle/");

    SavedEnvironment::set("KOVRA_ASSETS", "");
    rebuild();
    char executable[PATH_MAX] = {};
    ASSERT_GT(::readlink("/proc/self/exe", executable, sizeof executable - 1), 0);
    EXPECT_EQ(root(), fs::path(executable).parent_path().string() + "/assets/");
}

TEST_F(FileUtilsTest, DirectoryExistence) {
    fs::create_directories(_assets + "music");
    fs::create_directories(_cwd + "only-here");
    put("note.txt", "x");
    EXPECT_TRUE(_files->isDirectoryExist("music"));
    EXPECT_TRUE(_files->isDirectoryExist("music")) << "from the cache";
    EXPECT_FALSE(_files->isDirectoryExist("only-here")) << "relative folders are looked for in the assets";
    EXPECT_FALSE(_files->isDirectoryExist("note.txt"));
    EXPECT_TRUE(_files->isDirectoryExist(_cwd + "only-here"));
    EXPECT_FALSE(_files->isDirectoryExist(_assets + "note.txt"));
    EXPECT_EQ(_files->fullPathForFilename("music"), _assets + "music")
        << "a found folder never answers as relative";
}

TEST_F(FileUtilsTest, CreateAndRemoveDirectories) {
    const std::string nested = _home + "a/b/c";
    EXPECT_TRUE(_files->createDirectory(nested));
    EXPECT_TRUE(fs::is_directory(nested));
    EXPECT_TRUE(_files->createDirectory(nested)) << "already there";
    EXPECT_TRUE(_files->createDirectory("single"));
    EXPECT_TRUE(fs::is_directory(_cwd + "single")) << "a path of one component is made too";
    write(_home + "a/b/c/file.txt", "x");
    EXPECT_FALSE(_files->createDirectory(_home + "a/b/c/file.txt/d")) << "a file in the way";

    // A link out of the tree is removed, never followed.
    const std::string outside = write(_root + "outside.txt", "keep me");
    fs::create_symlink(outside, _home + "a/b/link");
    EXPECT_FALSE(_files->removeDirectory(_home + "a"));
    EXPECT_TRUE(fs::exists(_home + "a/b/c/file.txt")) << "no trailing slash removes nothing";
    EXPECT_TRUE(_files->removeDirectory(_home + "a/"));
    EXPECT_FALSE(fs::exists(_home + "a"));
    EXPECT_EQ(contents(outside), "keep me");
    EXPECT_FALSE(_files->removeDirectory(_home + "absent/"));
}

TEST_F(FileUtilsTest, RemoveAndRenameFiles) {
    write(_home + "old.txt", "text");
    EXPECT_TRUE(_files->renameFile(_home, "old.txt", "new.txt"));
    EXPECT_EQ(contents(_home + "new.txt"), "text");
    EXPECT_FALSE(_files->renameFile(_home, "old.txt", "other.txt"));
    EXPECT_TRUE(_files->removeFile(_home + "new.txt"));
    EXPECT_FALSE(fs::exists(_home + "new.txt"));
    EXPECT_FALSE(_files->removeFile(_home + "new.txt"));
}

} // namespace
} // namespace kovra

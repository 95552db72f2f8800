// The key-value store: values across a restart, conversions between kinds, the legacy-file
// migration, and the store file surviving failed writes and corruption.
#include "engine/platform/UserDefault.h"

#include "engine/core/Limits.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/PropertyList.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SmallDisk.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace kovra {
namespace {

namespace fs = std::filesystem;

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The store's files kept aside so far ("<store>.corrupt-<seconds>" and on).
std::set<std::string> keptAside(const std::string& store) {
    std::set<std::string> kept;
    const std::string prefix = fs::path(store).filename().string() + ".corrupt-";
    for (const auto& entry : fs::directory_iterator(fs::path(store).parent_path())) {
        if (entry.path().filename().string().rfind(prefix, 0) == 0) {
            kept.insert(entry.path().string());
        }
    }
    return kept;
}

std::string legacyText(const std::string& entries) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<userDefaultRoot>" + entries + "</userDefaultRoot>\n";
}

// Makes every file write beyond a size fail, as on a full disk, for the life of the object.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : _previousHandler(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &_previous);
        const rlimit limit{bytes, _previous.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &_previous);
        std::signal(SIGXFSZ, _previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit _previous{};
    void (*_previousHandler)(int);
};

constexpr rlim_t kSmallFileLimit = 4 * 1024;
const std::string kLargeText(8 * 1024, 'x'); // beyond the limit once written, within the store's bound

// Each test runs in a fresh home folder with fresh singletons; restart() ends the "process".
class UserDefaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* previous = std::getenv("KOVRA_HOME");
        _previousHome = previous != nullptr ? previous : "";
        _hadHome = previous != nullptr;
        std::string pattern = (fs::temp_directory_path() / "kovra-userdefault-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        _home = pattern;
        setenv("KOVRA_HOME", _home.c_str(), 1);
        destroySingletons();
    }
    void TearDown() override {
        UserDefault::setOwnKeys(nullptr);
        destroySingletons();
        fs::remove_all(_home);
        if (_hadHome) {
            setenv("KOVRA_HOME", _previousHome.c_str(), 1);
        } else {
            unsetenv("KOVRA_HOME");
        }
    }

    static void destroySingletons() {
        UserDefault::destroyInstance();
        FileUtils::destroyInstance();
    }
    static UserDefault* store() { return UserDefault::getInstance(); }
    // What a new process would find: values flushed before are back, the others are gone.
    static void restart() { destroySingletons(); }

    static std::string storePath() {
        return FileUtils::getInstance()->getWritablePath() + "UserDefault.plist";
    }
    static std::string legacyPath() { return FileUtils::getInstance()->getCachesPath() + "UserDefault.xml"; }
    static void writeLegacy(const std::string& entries) { writeFile(legacyPath(), legacyText(entries)); }
    static ValueMap storeFileValues() {
        ValueMap values;
        EXPECT_TRUE(readPropertyList(readText(storePath()), values));
        return values;
    }

private:
    std::string _home;
    std::string _previousHome;
    bool _hadHome = false;
};

// ---- Values and kinds ----

TEST_F(UserDefaultTest, FlushedValuesComeBackWithTheirKindsAfterARestart) {
    store()->setBoolForKey("music", true);
    store()->setIntegerForKey("c1", -5);
    store()->setIntegerForKey("low", INT_MIN);
    store()->setIntegerForKey("high", INT_MAX);
    store()->setStringForKey("name", "Zoë ✓ <&>");
    store()->setStringForKey("empty", "");
    ASSERT_TRUE(store()->flush());
    store()->setIntegerForKey("unflushed", 3);
    restart();

    EXPECT_TRUE(store()->getBoolForKey("music"));
    EXPECT_EQ(store()->getIntegerForKey("c1"), -5);
    EXPECT_EQ(store()->getIntegerForKey("low"), INT_MIN);
    EXPECT_EQ(store()->getIntegerForKey("high"), INT_MAX);
    EXPECT_EQ(store()->getStringForKey("name"), "Zoë ✓ <&>");
    EXPECT_EQ(store()->getStringForKey("empty", "default"), "");
    EXPECT_EQ(store()->getIntegerForKey("unflushed", 7), 7);

    const ValueMap file = storeFileValues();
    EXPECT_EQ(file.at("music"), Value(true));
    EXPECT_EQ(file.at("c1"), Value(-5));
    EXPECT_EQ(file.at("name"), Value("Zoë ✓ <&>"));
}

// A key of the program's own holds a number or a flag: a value that would take more than its bound in
// the file is not kept, one found in the file (a hand edit's) is left out as the store is read, each said
// in a line; the keys of others are as long as the file's bound lets them be.
TEST_F(UserDefaultTest, TheProgramsOwnValuesAreHeldWithinTheirBound) {
    const std::string overlong(limits::kMaxOwnStoreEntrySize, '9');
    writeFile(storePath(), writePropertyList(ValueMap{{"ownLong", Value(overlong)},
                                                      {"ownShort", Value(7)},
                                                      {"other", Value(std::string(4000, 'x'))}}));
    restart();
    test::LogCapture capture;
    UserDefault::setOwnKeys([](const std::string& key) { return key.rfind("own", 0) == 0; });
    EXPECT_EQ(store()->getStringForKey("ownLong", "absent"), "absent");
    EXPECT_EQ(store()->getIntegerForKey("ownShort"), 7);
    EXPECT_EQ(store()->getStringForKey("other").size(), 4000u);
    EXPECT_EQ(capture.count("ownLong in " + storePath() + " takes "), 1);

    store()->setStringForKey("ownShort", overlong);
    store()->setStringForKey("other", std::string(8000, 'y'));
    EXPECT_EQ(store()->getIntegerForKey("ownShort"), 7);
    EXPECT_EQ(store()->getStringForKey("other").size(), 8000u);
    EXPECT_EQ(capture.count("ownShort would take "), 1);
    ASSERT_TRUE(store()->flush());
    const ValueMap file = storeFileValues();
    EXPECT_EQ(file.count("ownLong"), 0u);
    EXPECT_EQ(file.at("ownShort"), Value(7));
}

// `levels` arrays, each in the one before.
std::string nestedArrays(int levels) {
    std::string arrays;
    for (int level = 0; level < levels; ++level) {
        arrays = "<array>" + arrays + "</array>";
    }
    return arrays;
}

// A value that cannot be read (a number past 64 bits, a date, an unknown tag, lists nested deeper than
// the XML parser goes), or that no value of the program's own is (a dictionary), costs only itself: it is
// left out with one line naming it and saying why, reads as absent, and is not written back; every other
// value is kept, and nothing is set aside.
TEST_F(UserDefaultTest, AValueThatCannotBeReadIsLeftOutAndTheRestKept) {
    constexpr const char* kUnreadable = "holds a value that cannot be read";
    struct Case {
        const char* key;
        std::string element;
        const char* why;
    };
    const Case cases[] = {
        {"ownWide", "<integer>77777777777777777777</integer>", kUnreadable},
        {"ownWider", "<integer>" + std::string(77, '7') + "</integer>", kUnreadable},
        {"ownDate", "<date>2014-01-01T00:00:00Z</date>", kUnreadable},
        {"ownTagged", "<number>5</number>", kUnreadable},
        {"ownFolder", "<dict><key>a</key><integer>1</integer></dict>", "holds a dictionary"},
        {"otherWide", "<integer>-77777777777777777777</integer>", kUnreadable},
        {"ownDeep", nestedArrays(97), "holds a value nested deeper than 96 levels"},
        {"otherDeep", nestedArrays(1000), "holds a value nested deeper than 96 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        writeFile(storePath(), "<plist version=\"1.0\"><dict><key>ownShort</key><integer>7</integer><key>" +
                                   std::string(c.key) + "</key>" + c.element +
                                   "<key>otherList</key><array><string>x</string></array></dict></plist>");
        test::LogCapture capture;
        UserDefault::setOwnKeys([](const std::string& key) { return key.rfind("own", 0) == 0; });
        EXPECT_EQ(store()->getStringForKey(c.key, "absent"), "absent");
        EXPECT_EQ(store()->getIntegerForKey("ownShort"), 7);
        EXPECT_EQ(capture.lines().size(), 1u);
        EXPECT_EQ(capture.count(std::string(c.key) + " in " + storePath() + " " + c.why), 1);
        EXPECT_TRUE(keptAside(storePath()).empty());

        ASSERT_TRUE(store()->flush());
        const ValueMap file = storeFileValues();
        EXPECT_EQ(file.count(c.key), 0u);
        EXPECT_EQ(file.at("ownShort"), Value(7));
        EXPECT_EQ(file.at("otherList"), Value(ValueVector{Value("x")})) << "another's list is kept";
        restart();
    }
}

TEST_F(UserDefaultTest, MissingKeysGiveTheDefaults) {
    EXPECT_FALSE(store()->getBoolForKey("absent"));
    EXPECT_TRUE(store()->getBoolForKey("absent", true));
    EXPECT_EQ(store()->getIntegerForKey("absent"), 0);
    EXPECT_EQ(store()->getIntegerForKey("absent", 42), 42);
    EXPECT_EQ(store()->getStringForKey("absent"), "");
    EXPECT_EQ(store()->getStringForKey("absent", "fallback"), "fallback");
    EXPECT_EQ(store()->getIntegerForKey(nullptr, 9), 9);
    EXPECT_FALSE(fs::exists(storePath())); // nothing written, nothing to flush
}

// The game resets counters to the integer 0 and later reads them as text.
TEST_F(UserDefaultTest, ReadsConvertBetweenKindsAsThePlatformStoreDid) {
    enum class Kind { Bool, Integer, String };
    struct Case {
        const char* name;
        Kind stored;
        Value value;
        std::string asString;
        int asInteger;
        bool asBool;
    };
    const Case cases[] = {
        {"integer 0", Kind::Integer, Value(0), "0", 0, false},
        {"integer -5", Kind::Integer, Value(-5), "-5", -5, true},
        {"integer 7", Kind::Integer, Value(7), "7", 7, true},
        {"bool true", Kind::Bool, Value(true), "1", 1, true},
        {"bool false", Kind::Bool, Value(false), "0", 0, false},
        {"text 12abc", Kind::String, Value("12abc"), "12abc", 12, true},
        {"text with blanks and sign", Kind::String, Value("  -7"), "  -7", -7, true},
        {"text beyond int", Kind::String, Value("99999999999"), "99999999999", INT_MAX, true},
        {"text YES", Kind::String, Value("YES"), "YES", 0, true},
        {"text true", Kind::String, Value("true"), "true", 0, true},
        {"text no", Kind::String, Value("no"), "no", 0, false},
        {"text 000", Kind::String, Value("000"), "000", 0, false},
    };
    for (const bool afterRestart : {false, true}) {
        for (const Case& c : cases) {
            switch (c.stored) {
            case Kind::Bool:
                store()->setBoolForKey(c.name, c.value.asBool());
                break;
            case Kind::Integer:
                store()->setIntegerForKey(c.name, c.value.asInt());
                break;
            case Kind::String:
                store()->setStringForKey(c.name, c.value.asString());
                break;
            }
        }
        if (afterRestart) {
            ASSERT_TRUE(store()->flush());
            restart();
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (afterRestart ? " after a restart" : ""));
            EXPECT_EQ(store()->getStringForKey(c.name, "default"), c.asString);
            EXPECT_EQ(store()->getIntegerForKey(c.name, 99), c.asInteger);
            EXPECT_EQ(store()->getBoolForKey(c.name, !c.asBool), c.asBool);
        }
    }
}

// ---- The store file ----

TEST_F(UserDefaultTest, FlushReplacesTheFileInsteadOfRewritingIt) {
    store()->setIntegerForKey("c1", 1);
    ASSERT_TRUE(store()->flush());
    const std::string before = readText(storePath());
    const std::string oldCopy = storePath() + ".old";
    ASSERT_EQ(link(storePath().c_str(), oldCopy.c_str()), 0); // a second name for the old file

    store()->setIntegerForKey("c1", 2);
    ASSERT_TRUE(store()->flush());

    EXPECT_EQ(readText(oldCopy), before); // written in place, the old file would have changed
    restart();
    EXPECT_EQ(store()->getIntegerForKey("c1"), 2);
}

TEST_F(UserDefaultTest, AFailedFlushLeavesTheOldFileWholeAndIsRetried) {
    store()->setIntegerForKey("c1", 1);
    ASSERT_TRUE(store()->flush());
    const std::string before = readText(storePath());
    store()->setStringForKey("long", kLargeText);
    {
        const FileSizeLimit diskFull(kSmallFileLimit);
        EXPECT_FALSE(store()->flush());
    }
    EXPECT_EQ(readText(storePath()), before);
    for (const auto& entry : fs::directory_iterator(fs::path(storePath()).parent_path())) {
        EXPECT_EQ(entry.path().string().find(storePath() + ".tmp"), std::string::npos); // none left behind
    }

    EXPECT_TRUE(store()->flush());
    restart();
    EXPECT_EQ(store()->getStringForKey("long"), kLargeText);
}

// A crash between writing the temporary and the rename leaves the old file and a stray temporary.
TEST_F(UserDefaultTest, AStrayTemporaryFromACrashIsIgnored) {
    store()->setIntegerForKey("c1", 1);
    ASSERT_TRUE(store()->flush());
    const std::string half = readText(storePath()).substr(0, 40);
    writeFile(storePath() + ".tmp-Ab12Cd", half);
    restart();

    EXPECT_EQ(store()->getIntegerForKey("c1"), 1);
    store()->setIntegerForKey("c1", 2);
    EXPECT_TRUE(store()->flush());
    restart();
    EXPECT_EQ(store()->getIntegerForKey("c1"), 2);
}

// Nothing is lost: each unreadable store is kept beside the new one, none replacing another.
TEST_F(UserDefaultTest, ACorruptStoreFileIsKeptAsideReportedOnceAndReadAsEmpty) {
    store()->setIntegerForKey("c1", 5);
    store()->setStringForKey("name", "kept");
    ASSERT_TRUE(store()->flush());
    const std::string good = readText(storePath());
    restart();

    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"empty", ""},
        {"truncated", good.substr(0, good.size() / 2)},
        {"not XML", "\x01\x02garbage\xff"},
        {"root is a list", "<plist version=\"1.0\"><array><integer>5</integer></array></plist>"},
        {"key without a value", "<plist version=\"1.0\"><dict><key>c1</key></dict></plist>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(storePath(), c.text);
        const std::set<std::string> before = keptAside(storePath());
        test::LogCapture capture;
        EXPECT_EQ(store()->getIntegerForKey("c1", 7), 7);
        EXPECT_EQ(store()->getStringForKey("name"), "");
        EXPECT_EQ(capture.lines().size(), 1u);
        std::set<std::string> added = keptAside(storePath());
        for (const std::string& old : before) {
            added.erase(old);
        }
        ASSERT_EQ(added.size(), 1u);
        const std::string aside = *added.begin();
        EXPECT_EQ(capture.count("kept as " + aside + ","), 1);
        EXPECT_EQ(readText(aside), c.text);
        EXPECT_FALSE(fs::exists(storePath()));

        store()->setIntegerForKey("c1", 8);
        EXPECT_TRUE(store()->flush());
        restart();
        EXPECT_EQ(store()->getIntegerForKey("c1"), 8);
        restart();
    }
}

// An unreadable store on a disk that refuses even the rename: the file stays as it was, and no write
// replaces it until it has been set aside.
TEST_F(UserDefaultTest, AnUnreadableStoreThatCannotBeSetAsideIsNotWrittenOver) {
    const fs::path folder = fs::path(storePath()).parent_path();
    fs::create_directories(folder);
    test::SmallDisk disk(folder, "64k");
    if (!disk.refused().empty()) {
        GTEST_SKIP() << "no file system of the test's own: " << disk.refused();
    }
    const std::string unreadable = "\x01\x02garbage\xff";
    writeFile(storePath(), unreadable);
    ASSERT_TRUE(disk.setReadOnly(true));
    test::LogCapture capture;
    EXPECT_EQ(store()->getIntegerForKey("c1", 7), 7);
    EXPECT_EQ(capture.count("cannot be set aside"), 1);
    store()->setIntegerForKey("c1", 8);
    EXPECT_FALSE(store()->flush());
    EXPECT_EQ(readText(storePath()), unreadable);

    ASSERT_TRUE(disk.setReadOnly(false));
    EXPECT_TRUE(store()->flush());
    const std::set<std::string> kept = keptAside(storePath());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(readText(*kept.begin()), unreadable);
    restart();
    EXPECT_EQ(store()->getIntegerForKey("c1"), 8);
}

// ---- The legacy file ----

TEST_F(UserDefaultTest, LegacyEntriesMoveIntoTheStoreKeyByKey) {
    writeLegacy("<c1>5</c1><music>true</music>");
    store(); // works out where the legacy file is
    EXPECT_TRUE(UserDefault::isXMLFileExist());

    EXPECT_EQ(store()->getIntegerForKey("c1"), 5);
    EXPECT_EQ(storeFileValues().at("c1"), Value(5)); // on disk before the entry left the file
    std::string legacy = readText(legacyPath());
    EXPECT_EQ(legacy.find("<c1>"), std::string::npos);
    EXPECT_NE(legacy.find("<music>true</music>"), std::string::npos);

    EXPECT_TRUE(store()->getBoolForKey("music"));
    legacy = readText(legacyPath());
    EXPECT_NE(legacy.find("userDefaultRoot"), std::string::npos);
    EXPECT_EQ(legacy.find("<music>"), std::string::npos);

    EXPECT_EQ(store()->getIntegerForKey("other", 3), 3); // the next lookup finds no entries
    EXPECT_FALSE(UserDefault::isXMLFileExist());
    EXPECT_FALSE(fs::exists(legacyPath()));

    restart();
    EXPECT_EQ(store()->getIntegerForKey("c1"), 5);
    EXPECT_TRUE(store()->getBoolForKey("music"));
}

TEST_F(UserDefaultTest, LegacyTextIsConvertedByTheKindAsked) {
    enum class Kind { Bool, Integer, String };
    struct Case {
        const char* entry;
        Kind read;
        Value expected;
    };
    const Case cases[] = {
        {"<k>true</k>", Kind::Bool, Value(true)},
        {"<k>TRUE</k>", Kind::Bool, Value(false)},
        {"<k>1</k>", Kind::Bool, Value(false)},
        {"<k>42</k>", Kind::Integer, Value(42)},
        {"<k>  -7x</k>", Kind::Integer, Value(-7)},
        {"<k>abc</k>", Kind::Integer, Value(0)},
        {"<k>99999999999</k>", Kind::Integer, Value(INT_MAX)},
        {"<k> two words </k>", Kind::String, Value(" two words ")},
        {"<k>a &amp; b</k>", Kind::String, Value("a & b")},
        {"<other>1</other><k>first</k><k>second</k>", Kind::String, Value("first")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        writeLegacy(c.entry);
        switch (c.read) {
        case Kind::Bool:
            EXPECT_EQ(store()->getBoolForKey("k", !c.expected.asBool()), c.expected.asBool());
            break;
        case Kind::Integer:
            EXPECT_EQ(store()->getIntegerForKey("k", 99), c.expected.asInt());
            break;
        case Kind::String:
            EXPECT_EQ(store()->getStringForKey("k", "default"), c.expected.asString());
            break;
        }
        EXPECT_EQ(storeFileValues().at("k"), c.expected);
        restart();
        fs::remove(storePath());
    }
}

TEST_F(UserDefaultTest, AnEmptyLegacyEntryIsDroppedAndTheDefaultReturned) {
    writeLegacy("<k/><c1>5</c1><j></j>");
    EXPECT_EQ(store()->getIntegerForKey("k", 9), 9);
    EXPECT_EQ(store()->getStringForKey("j", "default"), "default");

    const std::string legacy = readText(legacyPath());
    EXPECT_EQ(legacy.find("<k"), std::string::npos);
    EXPECT_EQ(legacy.find("<j"), std::string::npos);
    EXPECT_NE(legacy.find("<c1>5</c1>"), std::string::npos);
}

// The legacy file holds the same keys as the store, so it is read within the store's bound: a larger one
// is said once and left, never read whole at every key.
TEST_F(UserDefaultTest, ALegacyFileLargerThanTheStoreCanBeIsNotRead) {
    writeLegacy("<c1>5</c1><pad>" + std::string(limits::kMaxStoreFileSize, 'x') + "</pad>");
    test::LogCapture capture;
    EXPECT_EQ(store()->getIntegerForKey("c1"), 0);
    EXPECT_EQ(store()->getIntegerForKey("music"), 0);
    EXPECT_EQ(capture.count("is larger than 16384 bytes; not read"), 1);
    EXPECT_NE(readText(legacyPath()).find("<c1>5</c1>"), std::string::npos);
}

TEST_F(UserDefaultTest, WritingAKeyDropsItsLegacyEntry) {
    writeLegacy("<c1>5</c1><music>true</music>");
    store()->setIntegerForKey("c1", 9);

    const std::string legacy = readText(legacyPath());
    EXPECT_EQ(legacy.find("<c1>"), std::string::npos);
    EXPECT_NE(legacy.find("<music>true</music>"), std::string::npos);
    EXPECT_EQ(store()->getIntegerForKey("c1"), 9);
    ASSERT_TRUE(store()->flush());
    restart();
    EXPECT_EQ(store()->getIntegerForKey("c1"), 9);
}

// The legacy file cannot be rewritten (a full disk): the entry stays, but the value moved into the
// store wins from then on, in this run and the next.
TEST_F(UserDefaultTest, AMigratedValueNeverRevertsWhenTheLegacyFileCannotBeRewritten) {
    writeLegacy("<c1>5</c1><pad>" + kLargeText + "</pad>");
    {
        const FileSizeLimit diskFull(kSmallFileLimit);
        EXPECT_EQ(store()->getIntegerForKey("c1"), 5);
        store()->setIntegerForKey("c1", 9);
        EXPECT_TRUE(store()->flush());
        EXPECT_NE(readText(legacyPath()).find("<c1>5</c1>"), std::string::npos);
        EXPECT_EQ(store()->getIntegerForKey("c1"), 9);
        EXPECT_EQ(store()->getStringForKey("c1"), "9");
    }
    restart();
    EXPECT_EQ(store()->getIntegerForKey("c1"), 9);
}

// The store cannot be written: the entry must stay in the legacy file, or the value would be lost
// with the process.
TEST_F(UserDefaultTest, ALegacyEntryStaysUntilTheStoreHoldsItOnDisk) {
    store()->setStringForKey("long", kLargeText);
    ASSERT_TRUE(store()->flush());
    writeLegacy("<c1>5</c1>");
    {
        const FileSizeLimit diskFull(kSmallFileLimit);
        EXPECT_EQ(store()->getIntegerForKey("c1"), 5);
    }
    EXPECT_NE(readText(legacyPath()).find("<c1>5</c1>"), std::string::npos);
    restart();
    EXPECT_EQ(store()->getIntegerForKey("c1"), 5);
    EXPECT_EQ(readText(legacyPath()).find("<c1>"), std::string::npos);
}

TEST_F(UserDefaultTest, AnUnusableLegacyFileIsReportedOnceAndLeftAlone) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"", "can not read xml file"},
        {"<userDefaultRoot><c1>5</c1>", "read root node error"},
        {"just text", "read root node error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.message) + " for \"" + c.text + "\"");
        writeFile(legacyPath(), c.text);
        test::LogCapture capture;
        store()->setIntegerForKey("c1", 2);
        EXPECT_EQ(store()->getIntegerForKey("c1"), 2);
        store()->setIntegerForKey("c1", 3);
        EXPECT_EQ(store()->getIntegerForKey("c1"), 3);
        EXPECT_EQ(capture.count(c.message), 1);
        EXPECT_EQ(capture.lines().size(), 1u);
        EXPECT_EQ(readText(legacyPath()), c.text);
        restart();
    }
}

} // namespace
} // namespace kovra

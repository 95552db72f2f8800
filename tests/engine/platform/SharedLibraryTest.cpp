// Libraries opened at their first use: a missing library or entry point is a named failure, not a
// crash, and a library is looked for once.
#include "engine/platform/SharedLibrary.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace kovra {
namespace {

// zlib is on every machine that runs the engine; the other file is on none.
constexpr const char* kPresent = "libz.so.1";
constexpr const char* kAbsent = "libkovra-absent.so.0";

TEST(SharedLibraryTest, ResolvesEntryPointsOfAPresentLibrary) {
    SharedLibrary library({kPresent});
    decltype(&zlibVersion) version = nullptr;
    library.resolve("zlibVersion", version);
    ASSERT_NE(version, nullptr);
    EXPECT_STREQ(version(), ZLIB_VERSION);
    EXPECT_TRUE(library.isComplete());
    EXPECT_EQ(library.getError(), "");
}

TEST(SharedLibraryTest, NamesWhatIsMissing) {
    struct Case {
        std::vector<std::string> files;
        const char* symbol;
        const char* named; // in the error
        bool found;        // the entry point, from the files that could be opened
    };
    const Case cases[] = {
        {{kAbsent}, "zlibVersion", kAbsent, false},
        {{kPresent, kAbsent}, "zlibVersion", kAbsent, true},
        {{kPresent}, "kovra_no_such_entry", "kovra_no_such_entry", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.named);
        SharedLibrary library(test.files);
        void (*function)() = nullptr;
        library.resolve(test.symbol, function);
        EXPECT_FALSE(library.isComplete());
        EXPECT_NE(library.getError().find(test.named), std::string::npos) << library.getError();
        EXPECT_EQ(function != nullptr, test.found);
    }
}

#define TEST_ZLIB_FUNCTIONS(X) X(zlibVersion) X(crc32)

struct PresentTable {
    static constexpr const char* kFiles[] = {kPresent};
    static constexpr const char* kLoss = "zlib is unavailable";
    KOVRA_LIBRARY_FUNCTIONS(TEST_ZLIB_FUNCTIONS)
};

struct AbsentTable {
    static constexpr const char* kFiles[] = {kAbsent};
    static constexpr const char* kLoss = "the absent library is unavailable, so nothing";
    KOVRA_LIBRARY_FUNCTIONS(TEST_ZLIB_FUNCTIONS)
};

TEST(LazyLibraryTest, LoadsOnceAndIsThenKnownToBeLoaded) {
    EXPECT_EQ(LazyLibrary<PresentTable>::ifLoaded(), nullptr);
    const PresentTable* table = LazyLibrary<PresentTable>::load();
    ASSERT_NE(table, nullptr);
    EXPECT_STREQ(table->zlibVersion(), ZLIB_VERSION);
    EXPECT_EQ(LazyLibrary<PresentTable>::load(), table);
    EXPECT_EQ(LazyLibrary<PresentTable>::ifLoaded(), table);
}

TEST(LazyLibraryTest, AMissingLibraryIsLoggedOnceAndGivesNoTable) {
    test::LogCapture capture;
    EXPECT_EQ(LazyLibrary<AbsentTable>::load(), nullptr);
    EXPECT_EQ(LazyLibrary<AbsentTable>::load(), nullptr);
    EXPECT_EQ(LazyLibrary<AbsentTable>::ifLoaded(), nullptr);
    EXPECT_EQ(capture.count("the absent library is unavailable, so nothing"), 1);
    EXPECT_EQ(capture.count(kAbsent), 1);
}

} // namespace
} // namespace kovra

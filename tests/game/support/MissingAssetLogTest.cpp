// The missing-asset lines a run is checked for: the game started on an asset tree without one file of
// each kind logs a line the list knows, and on the whole tree logs none.
#include "tests/support/MissingAssetLog.h"
#include "tests/support/AssetTreeWithout.h"
#include "tests/support/GameHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra::test {
namespace {

// Of the four lines, the round report is not a missing-asset text, so the filter must return the
// frame-cache miss, the skeleton animation miss and the unreadable sound file, in their logged
// order.
TEST(MissingAssetLogTest, OnlyTheListedTextsCount) {
    const std::vector<std::string> lines = {
        "kovra: SpriteFrameCache: no sprite frame named logo.png",
        "kovra: AppDelegate: round over in Pistols: score 4",
        "kovra: Skeleton: Animation not found: shootA",
        "kovra: Sound file /a/sfx/x.caf cannot be read",
    };
    EXPECT_EQ(missingAssetLines(lines), (std::vector<std::string>{lines[0], lines[2], lines[3]}));
}

// One launch case: its kind labels the case, and removed lists the files left out of the linked
// tree, written with "/" since the tree compares generic paths.
struct MissingCase {
    const char* kind;
    std::vector<std::string> removed; // relative to the asset tree
};

// gtest prints a case by this overload, so a failure names only the kind and not the bytes of the
// struct.
void PrintTo(const MissingCase& c, std::ostream* out) {
    *out << c.kind;
}

class MissingAssetLaunchTest : public testing::TestWithParam<MissingCase> {};

// Each case links a tree without its files, launches on it at the HD frame and runs half a second
// of frames before the log is read; on failure every logged line is printed.
TEST_P(MissingAssetLaunchTest, StartingWithoutTheFileLogsALineTheListKnows) {
    const AssetTreeWithout assets(GameHarness::generatedAssetRoot(), GetParam().removed);
    GameHarness game(kFrameHd, assets.root());
    game.launch();
    game.advance(0.5f);
    EXPECT_FALSE(missingAssetLines(game.logs()).empty()) << testing::PrintToString(game.logs().lines());
}

// The kind is also the instance name, so each kind must be unique and usable in a test name.
INSTANTIATE_TEST_SUITE_P(Kinds, MissingAssetLaunchTest,
                         testing::Values(MissingCase{"frames", {"hd/s2.plist", "hd/s2.png"}},
                                         MissingCase{"font", {"hd/mainFont.fnt", "hd/mainFontOverlay.fnt"}},
                                         MissingCase{"skeleton", {"json/playButton.json"}},
                                         MissingCase{"atlas", {"hd/s1.atlas"}},
                                         MissingCase{"sound", {"sfx/buttonClick.caf", "sfx/buttonShoot.caf"}},
                                         MissingCase{"music", {"music/title.aifc"}}),
                         [](const testing::TestParamInfo<MissingCase>& info) {
                             return std::string(info.param.kind);
                         });

// The control: the full generated tree, launched and run the same way, must log no missing-asset
// line, so lines found in the cases above come from the removed files.
TEST(MissingAssetLogTest, TheWholeTreeStartsWithNone) {
    GameHarness game(kFrameHd);
    game.launch();
    game.advance(0.5f);
    EXPECT_EQ(missingAssetLines(game.logs()), std::vector<std::string>{});
}

} // namespace
} // namespace kovra::test

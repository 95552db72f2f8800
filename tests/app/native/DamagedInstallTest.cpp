// Damaged installs run through the real program: a file of every kind cut to half, garbled in place or
// left out, among the title page's files and among those read later, named before the title or once when
// first read, however the asset folder is spelt, for the game and its demo pages alike, and never a run
// that ends well.
#include "tests/app/native/ProgramRun.h"
#include "tests/support/AssetTreeWithout.h"
#include "tests/support/MissingAssetLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace kovra::test {
namespace {

using namespace std::chrono_literals;

// A refusal comes before any frame, and the visit of the later pages takes seconds; a run still going
// after this has hung.
constexpr auto kHung = 120s;

enum class Damage { CutToHalf, Garbled };

// The file's bytes cut to half, or with a run of them in the middle inverted (its size kept).
std::string damaged(std::string bytes, Damage damage) {
    if (damage == Damage::CutToHalf) {
        bytes.resize(bytes.size() / 2);
        return bytes;
    }
    const std::size_t middle = bytes.size() / 2;
    for (std::size_t at = middle; at < std::min(bytes.size(), middle + 16); ++at) {
        bytes[at] = static_cast<char>(~bytes[at]);
    }
    return bytes;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

class DamagedInstallTest : public ProgramRunTest {
protected:
    // The generated tree with each of the files (paths under it) replaced by a damaged copy; the rest
    // are links to the generated files.
    static std::unique_ptr<AssetTreeWithout> damagedTree(const std::vector<std::string>& paths,
                                                         Damage damage) {
        auto tree = std::make_unique<AssetTreeWithout>(KOVRA_GENERATED_ASSETS, paths);
        for (const std::string& path : paths) {
            std::ofstream(tree->root() + path, std::ios::binary)
                << damaged(readAll(fs::path(KOVRA_GENERATED_ASSETS) / path), damage);
        }
        return tree;
    }
    static std::string withoutSlash(const std::string& root) { return root.substr(0, root.size() - 1); }
    // The whole of the start's refusal of the tree (its root ending in "/"), for the reason given.
    static std::string damagedLine(const std::string& root, const std::string& why) {
        return "kovra: the assets in " + withoutSlash(root) + " (KOVRA_ASSETS) are damaged: " + why +
               "; write them again with the build's tools/assetgen/assetgen " + withoutSlash(root) +
               ", or copy a whole assets folder there\n";
    }
};

// One file of each kind the title page reads (picture, skeletons' atlas, sheet, skeleton, font, sound,
// track) and one of each read later or at another size, cut to half, and each title page file garbled:
// refused in one line that names the folder, the file and what to do, before anything starts.
TEST_F(DamagedInstallTest, AFileCutOrATitleFileGarbledIsRefusedInOneLineBeforeAnythingStarts) {
    const std::vector<std::string> titleFiles = {
        "hd/s1.png",       "hd/s1.atlas",         "hd/s2.plist",     "json/playButton.json",
        "hd/mainFont.fnt", "sfx/buttonClick.caf", "music/title.aifc"};
    const std::vector<std::string> laterFiles = {"common/HelloWorld.png",      "sd/s1.atlas",
                                                 "particles/pistolsA.plist",   "json/topEnemyPistols.json",
                                                 "hd/pricefontCurrencies.fnt", "sfx/pistols1.caf"};
    struct Case {
        std::string path;
        Damage damage;
    };
    std::vector<Case> cases;
    for (const std::string& path : titleFiles) {
        cases.push_back({path, Damage::CutToHalf});
        cases.push_back({path, Damage::Garbled});
    }
    for (const std::string& path : laterFiles) {
        cases.push_back({path, Damage::CutToHalf});
    }
    for (const Case& c : cases) {
        const bool cut = c.damage == Damage::CutToHalf;
        SCOPED_TRACE(c.path + (cut ? " cut to half" : " garbled"));
        const std::unique_ptr<AssetTreeWithout> tree = damagedTree({c.path}, c.damage);
        const ProgramRun run = finishBy(
            start("damaged", {"--frames", "3"}, {"KOVRA_SERVICE=off", "KOVRA_ASSETS=" + tree->root()}),
            after(kHung));
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_EQ(linesOf(run.output).size(), 1u) << run.output;
        const std::string said = "kovra: the assets in " + withoutSlash(tree->root()) +
                                 " (KOVRA_ASSETS) are damaged: " + c.path +
                                 (cut ? " is " : " does not match its checksum; ");
        EXPECT_EQ(run.output.rfind(said, 0), 0u) << run.output;
        EXPECT_NE(run.output.find("; write them again with the build's tools/assetgen/assetgen"),
                  std::string::npos)
            << run.output;
    }
}

// A file read after the title page (a picture, a sheet of particles, a skeleton, a font, a sound), garbled
// in place so that its size still matches, is named once as a broken install when first read, and the run
// that met it fails.
TEST_F(DamagedInstallTest, ALaterFileGarbledIsNamedOnceWhenFirstReadAndTheRunFails) {
    // The round's top enemies are read from the garbled skeleton, so its sheet of particles is one of a
    // side panel's.
    const std::vector<std::string> garbled = {"common/HelloWorld.png", "particles/pistolsB.plist",
                                              "json/topEnemyPistols.json", "hd/pricefontCurrencies.fnt",
                                              "sfx/pistols1.caf"};
    const std::unique_ptr<AssetTreeWithout> tree = damagedTree(garbled, Damage::Garbled);
    // A store page, then a round.
    const fs::path script = write(
        "later-pages.driver", "wait frontend\nstate 5\nsleep 0.5\nstate 13\nwait round\nsleep 0.5\nquit\n");
    const ProgramRun run = finishBy(
        start("later-pages", {"--fixed-dt"},
              {"KOVRA_SERVICE=off", "KOVRA_ASSETS=" + tree->root(), "KOVRA_TEST_DRIVER=" + script.string(),
               "KOVRA_TEST_RESULT=" + (folder / "result.json").string()}),
        after(kHung));
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_EQ(run.output.find("are damaged"), std::string::npos) << run.output;
    for (const std::string& path : garbled) {
        SCOPED_TRACE(path);
        const std::string named = tree->root() + path + " does not match its checksum; the install is broken";
        EXPECT_NE(run.output.find(named), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find(named), run.output.rfind(named)) << run.output;
    }
}

// A skeleton of the game's own that vanishes while the game runs, after the start's check (the round's
// top enemy, first read when a round starts), is named once as a broken install, though the game asks for
// it before reading it, and the run that met it fails.
TEST_F(DamagedInstallTest, AListedSkeletonThatVanishesWhileTheGameRunsIsNamedOnceAndTheRunFails) {
    const AssetTreeWithout tree(KOVRA_GENERATED_ASSETS, {});
    // The pause on the title is the test's time to take the file away: ample for a test held up on busy
    // cores, and checked below.
    const fs::path script =
        write("vanishing.driver", "wait frontend\nsleep 10\nstate 13\nwait round\nsleep 0.5\nquit\n");
    const Started run =
        start("vanishing", {"--fixed-dt"},
              {"KOVRA_SERVICE=off", "KOVRA_ASSETS=" + tree.root(), "KOVRA_TEST_DRIVER=" + script.string(),
               "KOVRA_TEST_RESULT=" + (folder / "result.json").string()});
    const Deadline deadline = after(kHung);
    // Said from a frame: the start's check is behind.
    ASSERT_TRUE(waitForOutput(run, "[GameCenter] login failed", deadline)) << readAll(run.output);
    fs::remove(tree.root() + "json/topEnemyPistols.json");
    ASSERT_EQ(readAll(run.output).find("front-end state 13"), std::string::npos)
        << "the round began before the file was taken away";
    const ProgramRun ended = finishBy(run, deadline);
    EXPECT_EQ(ended.exitCode, 1) << ended.output;
    const std::string named = "kovra: The game's own file " + fs::canonical(tree.root()).string() +
                              "/json/topEnemyPistols.json is missing; the install is broken\n";
    EXPECT_NE(ended.output.find(named), std::string::npos) << ended.output;
    EXPECT_EQ(ended.output.find(named), ended.output.rfind(named)) << ended.output;
}

// A file the list names that is not there is named before anything starts, whatever left it out (a
// clean-up, a packager's pattern, a folder not copied): never a store page without its prices, a panel
// without its picture or a round without a figure, played to an exit code of 0.
TEST_F(DamagedInstallTest, AListedFileLeftOutIsNamedInOneLineBeforeAnythingStarts) {
    struct Case {
        std::string leftOut; // a file, or a whole folder
        std::string named;   // the start of the file the line names
    };
    const Case cases[] = {
        {"hd/pricefontCurrencies.fnt", "hd/pricefontCurrencies.fnt"},
        {"common/HelloWorld.png", "common/HelloWorld.png"},
        {"json/topEnemyPistols.json", "json/topEnemyPistols.json"},
        {"sfx/pistols1.caf", "sfx/pistols1.caf"},
        {"hd/credits.png", "hd/credits.png"},
        {"sd/s1.atlas", "sd/s1.atlas"},
        {"particles", "particles/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leftOut);
        const AssetTreeWithout tree(KOVRA_GENERATED_ASSETS, {});
        fs::remove_all(tree.root() + c.leftOut);
        const ProgramRun run = finishBy(
            start("left-out", {"--frames", "3"}, {"KOVRA_SERVICE=off", "KOVRA_ASSETS=" + tree.root()}),
            after(kHung));
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_EQ(linesOf(run.output).size(), 1u) << run.output;
        const std::string said =
            "kovra: the assets in " + withoutSlash(tree.root()) + " (KOVRA_ASSETS) are damaged: " + c.named;
        EXPECT_EQ(run.output.rfind(said, 0), 0u) << run.output;
        EXPECT_NE(run.output.find(" is missing; write them again"), std::string::npos) << run.output;
    }
}

// A title file moved from its resolution folder to the asset root is not taken for the one the list
// names: the install is named damaged, not played without its figure and buttons.
TEST_F(DamagedInstallTest, ATitleFileMovedToTheAssetRootIsNamedWhereTheListHasIt) {
    AssetTreeWithout tree(KOVRA_GENERATED_ASSETS, {"hd/s1.png"});
    fs::create_symlink(fs::path(KOVRA_GENERATED_ASSETS) / "hd" / "s1.png", tree.root() + "s1.png");
    const ProgramRun run = finishBy(
        start("root-title-file", {"--frames", "3"}, {"KOVRA_SERVICE=off", "KOVRA_ASSETS=" + tree.root()}),
        after(kHung));
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_EQ(run.output, damagedLine(tree.root(), "hd/s1.png is missing"));
}

// However the asset folder is spelt (a trailing "/", ".", "//", a folder and "..", a path from a sibling
// folder, a link to it), a file of its own garbled later is told from the rest the same way: named once as
// a broken install, under the folder's real path, and the run fails. The buttons' word record is read
// after the start's check.
TEST_F(DamagedInstallTest, AGarbledLaterFileIsNamedHoweverTheAssetFolderIsSpelt) {
    const std::unique_ptr<AssetTreeWithout> tree = damagedTree({"common/buttonWords.plist"}, Damage::Garbled);
    const std::string root = withoutSlash(tree->root());
    const fs::path link = folder / "assets-link";
    fs::create_directory_symlink(root, link);
    struct Case {
        std::string assets;
        fs::path workingFolder; // empty: the test's own
    };
    const Case cases[] = {
        {root, {}},
        {root + "/", {}},
        {root + "/.", {}},
        {root + "//", {}},
        {root + "/hd/..", {}},
        {"../" + fs::path(root).filename().string(), folder}, // both are in the temporary folder
        {link.string(), {}},
    };
    const std::string named = fs::canonical(root).string() +
                              "/common/buttonWords.plist does not match its checksum; the install is broken";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.assets);
        launcher.clear();
        if (!c.workingFolder.empty()) {
            launcher = {"/usr/bin/env", "-C", c.workingFolder.string()};
        }
        const ProgramRun run =
            finishBy(start("spelt", {"--frames", "3"}, {"KOVRA_SERVICE=off", "KOVRA_ASSETS=" + c.assets}),
                     after(kHung));
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_EQ(missingAssetLines(linesOf(run.output)),
                  std::vector<std::string>{"kovra: The game's own file " + named})
            << run.output;
    }
}

// The engine's demo pages read the same install, and it is checked before they start as the game's is:
// a folder without its list, or a listed file left out, is refused in one line.
TEST_F(DamagedInstallTest, TheDemoPagesAreRefusedADamagedInstallBeforeTheyStart) {
    struct Case {
        std::string leftOut;
        std::string said;
    };
    const Case cases[] = {
        {"install-manifest", "install-manifest, the list of its files, is missing"},
        {"hd/mainFontOverlay.fnt", "hd/mainFontOverlay.fnt is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leftOut);
        // The page's picture garbled too: nothing reaches its decoder.
        const std::unique_ptr<AssetTreeWithout> tree =
            damagedTree({"hd/mainFontOverlay.png"}, Damage::Garbled);
        fs::remove(tree->root() + c.leftOut);
        const ProgramRun run = finishBy(start("demo", {"--demo", "widgets", "--frames", "3"},
                                              {"KOVRA_SERVICE=off", "KOVRA_ASSETS=" + tree->root()}),
                                        after(kHung));
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_EQ(run.output, damagedLine(tree->root(), c.said));
    }
}

} // namespace
} // namespace kovra::test

// The doors a careless install or command line walks through at the program's start, run as the real
// program: assets that are not the game's, a home that is no folder, outputs onto the game's own files,
// and an end asked for while it starts.
#include "tests/app/native/ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace kovra::test {
namespace {

using namespace std::chrono_literals;

// A normal refusal comes before any frame; a run still going after this has walked through the door.
constexpr auto kDoorsHung = 120s;

std::size_t doorLineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

class StartDoorsTest : public ProgramRunTest {
protected:
    // An asset tree of the test's own: every folder of the generated one linked, except `copied`, a
    // folder whose files are linked one by one (so that one can be taken away or replaced).
    fs::path assetTree(const std::string& name, const std::string& copied) const {
        const fs::path generated = KOVRA_GENERATED_ASSETS;
        const fs::path tree = folder / name;
        fs::create_directories(tree / copied);
        for (const fs::directory_entry& entry : fs::directory_iterator(generated)) {
            if (entry.path().filename() != copied) {
                fs::create_directory_symlink(entry.path(), tree / entry.path().filename());
            }
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(generated / copied)) {
            fs::create_symlink(entry.path(), tree / copied / entry.path().filename());
        }
        return tree;
    }

    // The run's home lock file, where the program makes it.
    fs::path lockFileOf(const std::string& run) const {
        return folder / ("home-" + run) / "data" / "kovra.lock";
    }
};

// Assets that are not the game's, or not all of it, are named in one line before anything starts, and
// the run fails: no black window, no title without buttons.
TEST_F(StartDoorsTest, AssetsThatAreNotTheGamesWholeAreRefusedInOneLine) {
    const fs::path readme = folder / "readme";
    fs::create_directories(readme);
    write("readme/README", "the game's notes");
    const fs::path home = folder / "home-a-home";
    fs::create_directories(home / "data");

    const fs::path halfCopied = assetTree("half-copied", "json");
    fs::remove(halfCopied / "json" / "playButton.json");
    const fs::path emptyFont = assetTree("empty-font", "hd");
    fs::remove(emptyFont / "hd" / "mainFont.fnt");
    write("empty-font/hd/mainFont.fnt", "");
    const fs::path unreadable = assetTree("unreadable", "hd");
    ::chmod((unreadable / "hd").c_str(), 0);

    struct Case {
        const char* name;
        fs::path assets;
        std::string said;
    };
    std::vector<Case> cases = {
        {"the-programs-folder", fs::path(KOVRA_PROGRAM).parent_path(), "s1.png is in none of its folders"},
        {"a-readme", readme, "s1.png is in none of its folders"},
        {"a-home", home, "s1.png is in none of its folders"},
        {"half-copied", halfCopied, "playButton.json is in none of its folders"},
        {"an-empty-font", emptyFont, "hd/mainFont.fnt is empty"},
    };
    if (::geteuid() != 0) { // the superuser reads anything
        cases.push_back({"hd-unreadable", unreadable, "hd/s1.png cannot be read"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = finishBy(
            start(c.name, {"--frames", "3"}, {"KOVRA_SERVICE=off", "KOVRA_ASSETS=" + c.assets.string()}),
            after(kDoorsHung));
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_EQ(doorLineCount(run.output), 1u) << run.output;
        EXPECT_EQ(run.output.rfind("kovra: no assets in " + c.assets.string() + " (KOVRA_ASSETS): ", 0), 0u)
            << run.output;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
    }
    ::chmod((unreadable / "hd").c_str(), 0755);
}

// A home that is no folder would keep nothing of a whole evening's play: refused in one line, as a bad
// option is, before anything starts.
TEST_F(StartDoorsTest, AHomeThatIsNoFolderIsRefusedInOneLine) {
    const fs::path save = write("UserDefault.plist", "the player's progress");
    const fs::path fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const fs::path& home : {save, fs::path("/dev/null"), fifo}) {
        SCOPED_TRACE(home);
        const ProgramRun run =
            finishBy(start("home", {"--frames", "3"}, {"KOVRA_SERVICE=off", "KOVRA_HOME=" + home.string()}),
                     after(kDoorsHung));
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_EQ(doorLineCount(run.output), 1u) << run.output;
        EXPECT_EQ(run.output.rfind("kovra: KOVRA_HOME=" + home.string() + " is not a folder", 0), 0u)
            << run.output;
    }
    EXPECT_EQ(readAll(save), "the player's progress");
}

// No output replaces the lock the running game holds on its home, nor one of the game's assets; two
// outputs that meet through a link that leads nowhere yet are one file.
TEST_F(StartDoorsTest, OutputsOntoTheGamesOwnFilesAreRefused) {
    const fs::path assets = assetTree("assets", "hd");
    const fs::path picture = assets / "hd" / "bgTile.png";
    fs::remove(picture);
    fs::copy_file(fs::path(KOVRA_GENERATED_ASSETS) / "hd" / "bgTile.png", picture);
    const std::string original = readAll(picture);
    const fs::path script = write("quit.driver", "wait frontend\nquit\n");
    const fs::path dangling = folder / "shot.png";
    fs::create_symlink(folder / "landing.png", dangling);

    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::vector<std::string> settings;
        std::string said;
    };
    const Case cases[] = {
        {"record-onto-lock",
         {"--record-touches", lockFileOf("record-onto-lock").string()},
         {},
         "is the lock file of the game's home"},
        {"result-onto-lock",
         {},
         {"KOVRA_TEST_DRIVER=" + script.string(),
          "KOVRA_TEST_RESULT=" + lockFileOf("result-onto-lock").string()},
         "is the lock file of the game's home"},
        {"shot-onto-asset", {"--screenshot", picture.string()}, {}, "is among the game's assets"},
        {"meeting-through-a-dangling-link",
         {"--screenshot", dangling.string(), "--record-touches", (folder / "landing.png").string()},
         {},
         "--screenshot and --record-touches name the same file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> options = c.options;
        options.insert(options.end(), {"--frames", "3"});
        std::vector<std::string> settings = c.settings;
        settings.insert(settings.end(), {"KOVRA_SERVICE=off", "KOVRA_ASSETS=" + assets.string()});
        const ProgramRun run = finishBy(start(c.name, options, settings), after(kDoorsHung));
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("frames="), std::string::npos) << run.output;
    }
    EXPECT_EQ(readAll(picture), original);
    EXPECT_FALSE(fs::exists(folder / "landing.png"));
}

// An end asked for while the game still starts (seconds on a busy machine) ends it as any other: through
// its quit path, with the screenshot of its first frame and the run's own exit code.
TEST_F(StartDoorsTest, AnEndAskedForDuringStartUpGoesThroughTheQuitPath) {
    const fs::path picture = folder / "started.png";
    const Started run = start("early-end", {"--screenshot", picture.string()});
    const Deadline deadline = after(kDoorsHung);
    // Said as the surface is made, before the slow part of the start.
    ASSERT_TRUE(waitForOutput(run, "Headless surface", deadline)) << readAll(run.output);
    ::kill(run.pid, SIGTERM);
    const ProgramRun ended = finishBy(run, deadline);
    EXPECT_EQ(ended.exitCode, 0) << ended.output;
    EXPECT_EQ(readAll(picture).rfind("\x89PNG", 0), 0u) << ended.output;
}

// A game service address the game cannot use is read once, said once, and leaves the game offline: the
// internet time is not fetched from the default address instead.
TEST_F(StartDoorsTest, AServiceAddressTheGameCannotUseIsReadOnceAndSaidOnce) {
    const ProgramRun run =
        finishBy(start("service-garbage", {"--frames", "3"}, {"KOVRA_SERVICE=garbage"}), after(kDoorsHung));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string said = "KOVRA_SERVICE=\"garbage\" is not a numeric host:port";
    EXPECT_EQ(run.output.find(said + " (such as 127.0.0.1:47100); staying offline"), run.output.find(said))
        << run.output;
    EXPECT_EQ(run.output.find("is taken"), std::string::npos) << run.output;
}

} // namespace
} // namespace kovra::test

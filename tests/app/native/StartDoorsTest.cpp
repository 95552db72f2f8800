// The doors a careless install or command line walks through at the program's start, run as the real
// program: assets that are not the game's, a home that is no folder, outputs onto the game's own files,
// and an end asked for while it starts.
#include "tests/app/native/ProgramRun.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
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
// the run fails: no black window, no title without buttons. A folder that holds the install's list is the
// install, and a file missing from it is a damaged install, not a sign of the wrong folder.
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

    enum class Said { NoAssets, Damaged };
    struct Case {
        const char* name;
        fs::path assets;
        Said kind;
        std::string said;
    };
    std::vector<Case> cases = {
        {"the-programs-folder", fs::path(KOVRA_PROGRAM).parent_path(), Said::NoAssets,
         "s1.png is in none of its folders"},
        {"a-readme", readme, Said::NoAssets, "s1.png is in none of its folders"},
        {"a-home", home, Said::NoAssets, "s1.png is in none of its folders"},
        {"half-copied", halfCopied, Said::Damaged, "json/playButton.json is missing"},
        {"an-empty-font", emptyFont, Said::Damaged, "hd/mainFont.fnt is 0 bytes, not the "},
    };
    if (::geteuid() != 0) { // the superuser reads anything
        cases.push_back({"hd-unreadable", unreadable, Said::Damaged, "cannot be read"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = finishBy(
            start(c.name, {"--frames", "3"}, {"KOVRA_SERVICE=off", "KOVRA_ASSETS=" + c.assets.string()}),
            after(kDoorsHung));
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_EQ(doorLineCount(run.output), 1u) << run.output;
        const std::string opening =
            c.kind == Said::NoAssets
                ? "kovra: no assets in " + c.assets.string() + " (KOVRA_ASSETS): "
                : "kovra: the assets in " + c.assets.string() + " (KOVRA_ASSETS) are damaged: ";
        EXPECT_EQ(run.output.rfind(opening, 0), 0u) << run.output;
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

// With no home to be found (HOME unset or empty, and a user id without an entry in the password file, as
// in a container run under an id of its own) the game would keep its save in a folder other users share:
// refused in one line that says which and how to give it one, before anything starts.
TEST_F(StartDoorsTest, NoHomeToBeFoundIsRefusedInOneLine) {
    constexpr uid_t kStranger = 4242;
    if (::getpwuid(kStranger) != nullptr) {
        GTEST_SKIP() << "user " << kStranger << " has an entry in the password file";
    }
    struct Case {
        const char* name;
        std::vector<std::string> beforeTheProgram; // after the user namespace
        const char* home;
    };
    const Case cases[] = {
        {"home-empty", {}, "HOME is empty"},
        {"home-unset", {"/usr/bin/env", "-u", "HOME"}, "HOME is not set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A user namespace of its own gives the run the id, whoever runs the test.
        launcher = {"/usr/bin/unshare", "--user", "--map-user=" + std::to_string(kStranger)};
        launcher.insert(launcher.end(), c.beforeTheProgram.begin(), c.beforeTheProgram.end());
        const ProgramRun run = finishBy(
            start(c.name, {"--frames", "3"},
                  {"KOVRA_SERVICE=off", "KOVRA_HOME=", "HOME=", "XDG_DATA_HOME=", "XDG_CACHE_HOME="}),
            after(kDoorsHung));
        if (run.output.rfind("unshare:", 0) == 0) {
            GTEST_SKIP() << "no user namespace: " << run.output;
        }
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_EQ(doorLineCount(run.output), 1u) << run.output;
        EXPECT_EQ(run.output.rfind(
                      "kovra: there is no home folder to keep the game's files in (" + std::string(c.home) +
                          " and user 4242 has no entry in the password file); set KOVRA_HOME=DIR",
                      0),
                  0u)
            << run.output;
    }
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
// its quit path, with the screenshot of its first frame and the run's own exit code; from as early as it
// holds its home, before its slow start-up, as well as when its surface is made.
TEST_F(StartDoorsTest, AnEndAskedForDuringStartUpGoesThroughTheQuitPath) {
    struct Case {
        const char* name;
        std::function<bool(const Started&, Deadline)> reached;
    };
    const Case cases[] = {
        {"home-held",
         [this](const Started& run, Deadline deadline) {
             while (!fs::exists(lockFileOf("home-held")) && running(run) &&
                    std::chrono::steady_clock::now() < deadline) {
                 std::this_thread::sleep_for(1ms);
             }
             return fs::exists(lockFileOf("home-held"));
         }},
        // Said as the surface is made, before the slow part of the start.
        {"surface-made",
         [](const Started& run, Deadline deadline) {
             return waitForOutput(run, "Headless surface", deadline);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path picture = folder / (std::string(c.name) + ".png");
        const Started run = start(c.name, {"--screenshot", picture.string()});
        const Deadline deadline = after(kDoorsHung);
        ASSERT_TRUE(c.reached(run, deadline)) << readAll(run.output);
        ::kill(run.pid, SIGTERM);
        const ProgramRun ended = finishBy(run, deadline);
        EXPECT_EQ(ended.exitCode, 0) << ended.output;
        EXPECT_EQ(readAll(picture).rfind("\x89PNG", 0), 0u) << ended.output;
    }
}

// A listening socket on 127.0.0.1 that nothing accepts from: a connection made to it waits in its queue.
class UntouchedListener {
public:
    UntouchedListener() {
        _socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (_socket < 0 || ::bind(_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(_socket, 16) != 0 ||
            ::getsockname(_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ADD_FAILURE() << "no loopback listener";
            return;
        }
        _port = ntohs(address.sin_port);
    }
    ~UntouchedListener() {
        if (_socket >= 0) {
            ::close(_socket);
        }
    }
    UntouchedListener(const UntouchedListener&) = delete;
    UntouchedListener& operator=(const UntouchedListener&) = delete;

    int port() const { return _port; }
    // Whether a connection came (and waits to be accepted).
    bool connected() const {
        const int connection = ::accept(_socket, nullptr, nullptr);
        if (connection < 0) {
            return false;
        }
        ::close(connection);
        return true;
    }

private:
    int _socket = -1;
    int _port = 0;
};

// A game service address the game cannot use, a tls:// one among them (TLS is not built in), is read
// once, said once, and leaves the game offline: the internet time is fetched neither from the default
// address instead nor from the address over https, and no host is looked up.
TEST_F(StartDoorsTest, AServiceAddressTheGameCannotUseIsReadOnceAndSaidOnce) {
    const UntouchedListener listener;
    const std::string loopbackTls = "tls://127.0.0.1:" + std::to_string(listener.port());
    struct Case {
        std::string address;
        std::string said;
    };
    const Case cases[] = {
        {"garbage", "is not a numeric host:port (such as 127.0.0.1:47100)"},
        {loopbackTls, "is not host:port (TLS is not built in)"},
        {"tls://garbage", "is not host:port (TLS is not built in)"},
        {"tls://", "is not host:port (TLS is not built in)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const ProgramRun run =
            finishBy(start("service", {"--frames", "3"}, {"KOVRA_SERVICE=" + c.address}), after(kDoorsHung));
        EXPECT_EQ(run.exitCode, 0) << run.output;
        const std::string said = "KOVRA_SERVICE=\"" + c.address + "\" " + c.said;
        EXPECT_NE(run.output.find(said + "; staying offline"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find(said + "; staying offline"), run.output.find(said)) << run.output;
        EXPECT_EQ(run.output.find("is taken"), std::string::npos) << run.output;
        EXPECT_FALSE(listener.connected());
    }
}

} // namespace
} // namespace kovra::test

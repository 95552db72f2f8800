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

    // The runs start in a user and mount namespace of their own, as root there, with `source` bound at
    // `target`, and then under `then` (a program and its arguments), where given.
    void bindInNamespace(const fs::path& source, const fs::path& target, std::vector<std::string> then = {}) {
        launcher = {"/usr/bin/unshare",
                    "--user",
                    "--map-root-user",
                    "--mount",
                    "/bin/sh",
                    "-c",
                    "mount --bind \"$0\" \"$1\" && shift && exec \"$@\"",
                    source.string(),
                    target.string()};
        launcher.insert(launcher.end(), then.begin(), then.end());
    }
    // Whether the run had no namespace of its own (and never started).
    static bool withoutNamespace(const ProgramRun& run) {
        return run.output.rfind("unshare:", 0) == 0 || run.output.rfind("mount:", 0) == 0;
    }

    // A picture of the tree's own in place of its link (hd/bgTile.png), which an output onto it would
    // replace: its path.
    static fs::path ownPicture(const fs::path& tree) {
        const fs::path picture = tree / "hd" / "bgTile.png";
        fs::remove(picture);
        fs::copy_file(fs::path(KOVRA_GENERATED_ASSETS) / "hd" / "bgTile.png", picture);
        return picture;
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
        std::string homeVariable;
        const char* home;
    };
    // A blank or relative HOME is never taken against the working folder.
    const Case cases[] = {
        {"home-empty", {}, "HOME=", "HOME is empty"},
        {"home-unset", {"/usr/bin/env", "-u", "HOME"}, "HOME=", "HOME is not set"},
        {"home-blank", {}, "HOME= ", "HOME=\" \" is not a folder from the root"},
        {"home-relative", {}, "HOME=saves", "HOME=\"saves\" is not a folder from the root"},
    };
    const fs::path working = folder / "working";
    fs::create_directories(working);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A user namespace of its own gives the run the id, whoever runs the test.
        launcher = {"/usr/bin/unshare", "--user", "--map-user=" + std::to_string(kStranger),
                    "/usr/bin/env",     "-C",     working.string()};
        launcher.insert(launcher.end(), c.beforeTheProgram.begin(), c.beforeTheProgram.end());
        const ProgramRun run = finishBy(
            start(c.name, {"--frames", "3"},
                  {"KOVRA_SERVICE=off", "KOVRA_HOME=", c.homeVariable, "XDG_DATA_HOME=", "XDG_CACHE_HOME="}),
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
        EXPECT_TRUE(fs::is_empty(working)) << "nothing made in the working folder";
    }
}

// A blank HOME would put the save in the working folder ("./ /.local/share/kovra/"): the home the password
// file gives the user is taken instead, said in one line, and the game plays from there. (A relative one
// is passed over the same way, as the refusals above show.)
TEST_F(StartDoorsTest, ABlankHomeGivesWayToThePasswordFiles) {
    const fs::path working = folder / "working";
    const fs::path passwordHome = folder / "password-home";
    fs::create_directories(working);
    fs::create_directories(passwordHome);
    const fs::path passwords = write("passwd", "root:x:0:0:root:" + passwordHome.string() + ":/bin/sh\n");
    // As root, with a password file of the test's in place of the system's.
    bindInNamespace(passwords, "/etc/passwd", {"/usr/bin/env", "-C", working.string()});
    const ProgramRun run =
        finishBy(start("password-home", {"--frames", "3"},
                       {"KOVRA_SERVICE=off", "KOVRA_HOME=", "HOME= ", "XDG_DATA_HOME=", "XDG_CACHE_HOME="}),
                 after(kDoorsHung));
    if (withoutNamespace(run)) {
        GTEST_SKIP() << "no namespace of the test's own: " << run.output;
    }
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string said =
        "kovra: HOME=\" \" is not a folder from the root; the home in the password file, " +
        passwordHome.string() + ", is taken\n";
    EXPECT_EQ(run.output.rfind(said, 0), 0u) << run.output;
    EXPECT_EQ(run.output.find(said, 1), std::string::npos) << "said once\n" << run.output;
    EXPECT_TRUE(fs::is_directory(passwordHome / ".local" / "share" / "kovra"));
    EXPECT_TRUE(fs::is_empty(working)) << "nothing made in the working folder";
}

// A relative KOVRA_ASSETS or KOVRA_HOME is taken against the working folder: started in one that has been
// removed, the run says that, and what to set, rather than asking for a setting that is there.
TEST_F(StartDoorsTest, ARelativeFolderWithNoWorkingFolderToTakeItFromIsNamedSo) {
    const fs::path gone = folder / "gone";
    launcher = {"/bin/sh", "-c", "cd \"$0\" && rmdir \"$0\" && exec \"$@\"", gone.string()};
    struct Case {
        const char* setting;
        int exitCode;
    };
    const Case cases[] = {{"KOVRA_ASSETS", 1}, {"KOVRA_HOME", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        fs::create_directories(gone);
        const ProgramRun run = finishBy(
            start("gone", {"--frames", "3"}, {"KOVRA_SERVICE=off", std::string(c.setting) + "=game"}),
            after(kDoorsHung));
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_EQ(run.output, "kovra: " + std::string(c.setting) +
                                  "=game is relative, and the working folder to take it from is gone; set " +
                                  c.setting + " to the folder from the root (/...)\n");
    }
}

// No output replaces the lock the running game holds on its home, nor one of the game's assets; two
// outputs that meet through a link that leads nowhere yet are one file.
TEST_F(StartDoorsTest, OutputsOntoTheGamesOwnFilesAreRefused) {
    const fs::path assets = assetTree("assets", "hd");
    const fs::path picture = ownPicture(assets);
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

// However the asset folder is reached, what is written into it lands among the game's files: a screenshot
// through a bind mount of the folder is refused as one through its own path is, the picture there kept.
TEST_F(StartDoorsTest, AnOutputIntoTheAssetsThroughABindMountIsRefused) {
    const fs::path assets = assetTree("assets", "hd");
    const fs::path picture = ownPicture(assets);
    const std::string original = readAll(picture);
    const fs::path bound = folder / "bound";
    fs::create_directories(bound);
    bindInNamespace(assets, bound);
    for (const fs::path& shot : {bound / "hd" / "bgTile.png", bound / "hd" / "new.png", bound / "new.png"}) {
        SCOPED_TRACE(shot);
        const ProgramRun run = finishBy(start("bound", {"--screenshot", shot.string(), "--frames", "3"},
                                              {"KOVRA_SERVICE=off", "KOVRA_ASSETS=" + assets.string()}),
                                        after(kDoorsHung));
        if (withoutNamespace(run)) {
            GTEST_SKIP() << "no namespace of the test's own: " << run.output;
        }
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_EQ(run.output, "--screenshot " + shot.string() +
                                  ": the file there is among the game's assets in " + assets.string() +
                                  "/; it is not replaced\n");
    }
    EXPECT_EQ(readAll(picture), original);
    EXPECT_FALSE(fs::exists(assets / "new.png"));
}

// Every value from outside (an option, a setting, a folder's name, the display's) is printed escaped: a
// line break or an escape sequence in it never breaks the one line it is said in, nor reaches the terminal.
TEST_F(StartDoorsTest, ValuesFromOutsideArePrintedEscapedInOneLine) {
    const std::string assets = (folder / "as\nsets\x1b[2J").string();
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::vector<std::string> settings;
        bool headless;
        int exitCode;
        std::string said;
    };
    const Case cases[] = {
        {"size",
         {"--size", "800\nx480"},
         {},
         true,
         2,
         "--size 800\\nx480 is not WIDTHxHEIGHT in whole pixels, such as --size 1136x640\n"},
        {"option", {"--\x1b]0;title\x07"}, {}, true, 2, "unknown option --\\x1b]0;title\\x07\n"},
        {"assets",
         {"--frames", "3"},
         {"KOVRA_ASSETS=" + assets},
         true,
         1,
         "kovra: no assets in " + (folder / "as\\nsets\\x1b[2J").string() + " (KOVRA_ASSETS): "},
        {"display",
         {"--frames", "1"},
         {"DISPLAY=\x1b[2J:4999", "WAYLAND_DISPLAY="},
         false,
         0,
         "kovra: Headless surface 1136x640 (no display answers at DISPLAY=\\x1b[2J:4999: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> settings = c.settings;
        settings.push_back("KOVRA_SERVICE=off");
        const ProgramRun run = finishBy(start(c.name, c.options, settings, c.headless), after(kDoorsHung));
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
        const bool controls = std::any_of(run.output.begin(), run.output.end(), [](char byte) {
            return byte != '\n' && (static_cast<unsigned char>(byte) < 0x20 || byte == 0x7f);
        });
        EXPECT_FALSE(controls) << run.output;
    }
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

// The debug console's engine commands over a real loopback socket, with a running director: answers,
// simulated touches, director directives, resolution, reports and uploads.
#include "engine/scene/ConsoleCommands.h"

#include "engine/core/Console.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/core/Touch.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/HomeFile.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Node.h"
#include "tests/engine/scene/SceneFixture.h"
#include "tests/support/ConsoleClient.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace kovra {
namespace {

namespace fs = std::filesystem;

// One phase of a touch as a listener saw it, in view coordinates.
struct Seen {
    std::string phase;
    Vec2 point;
};

class ConsoleCommandsTest : public test::SceneFixture {
protected:
    void SetUp() override {
        // mkdtemp fills in the XXXXXX in place in the string's buffer, giving this test a fresh
        // home folder of its own.
        home = (fs::temp_directory_path() / "kovra-console-XXXXXX").string();
        ASSERT_NE(mkdtemp(home.data()), nullptr);
        if (const char* previous = getenv("KOVRA_HOME")) {
            previousHome = previous;
        }
        setenv("KOVRA_HOME", home.c_str(), 1);
        // The FileUtils instance is dropped so the next one is built under the new KOVRA_HOME; the
        // fileutils report later expects the writable path to be this home's data folder.
        FileUtils::destroyInstance();
        SceneFixture::SetUp();
        // Port 0 lets the system pick a free port, which is read back for the client.
        ASSERT_TRUE(director->getConsole()->listenOnTCP(0));
        client = std::make_unique<test::ConsoleClient>(director->getConsole()->getListeningPort());
        // The first prompt is read before any test runs, so each later read starts at the answer
        // to its own line.
        ASSERT_EQ(client->readUntil("> "), "> ");
    }
    void TearDown() override {
        // The client is closed before the fixture tears down the director and its console.
        client.reset();
        if (listener != nullptr) {
            director->getEventDispatcher()->removeEventListener(listener);
        }
        SceneFixture::TearDown();
        GLView::resetTouchSlots();
        FileUtils::destroyInstance();
        // The variable is restored to what it was before SetUp, or removed if it had no value
        // then.
        if (previousHome.empty()) {
            unsetenv("KOVRA_HOME");
        } else {
            setenv("KOVRA_HOME", previousHome.c_str(), 1);
        }
        fs::remove_all(home);
    }

    // Sends the line and reads up to the expected end of its answer while frames run.
    std::string ask(const std::string& line, const std::string& answerEnd) {
        client->send(line + "\n");
        // Frames run while the reply is awaited, because the console answers only once the main
        // thread handles the line.
        return client->readUntil(answerEnd, [this] { frame(); });
    }
    // Sends the line and runs frames until the console has acted on it: the lines are handed to the
    // main thread in order, so once the answer to a question sent after it is in, the line has run.
    void tell(const std::string& line) {
        client->send(line + "\nfps\n");
        const std::string answer = client->readUntil("FPS is: ", [this] { frame(); });
        ASSERT_NE(answer.find("FPS is: "), std::string::npos) << "no answer after \"" << line << "\"";
        // Reads the rest of the fps answer, so the next read starts at a clean answer.
        client->readUntil("\n");
    }

    void recordTouches() {
        // The listener is kept in a member so TearDown can take it off the dispatcher.
        listener = EventListenerTouchAllAtOnce::create();
        // Builds one callback per phase; the phase is a string literal, so the pointer the lambda
        // keeps stays valid.
        auto record = [this](const char* phase) {
            return [this, phase](const std::vector<Touch*>& touches, Event*) {
                for (const Touch* touch : touches) {
                    seen.push_back({phase, touch->getLocationInView()});
                }
            };
        };
        listener->onTouchesBegan = record("began");
        listener->onTouchesMoved = record("moved");
        listener->onTouchesEnded = record("ended");
        director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }

    std::string writablePath() const { return home + "/data/"; }

    test::LogCapture capture;
    std::string home;
    std::string previousHome;
    std::unique_ptr<test::ConsoleClient> client;
    EventListenerTouchAllAtOnce* listener = nullptr;
    std::vector<Seen> seen;
};

TEST_F(ConsoleCommandsTest, HelpListsAllFourteenCommandsInNameOrder) {
    // The answer is read up to the end of the version entry, which closes the help text.
    const std::string answer = ask("help", "print version string \n");
    std::vector<std::string> names;
    // The first 22 characters come before the command lines and are skipped.
    std::istringstream lines(answer.substr(22));
    for (std::string line; std::getline(lines, line);) {
        // Each line starts with a tab and the name runs to the next tab: for "\tfps\t\t..." the
        // next tab is at 4, so the name is "fps".
        names.push_back(line.substr(1, line.find('\t', 1) - 1));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"config", "debugmsg", "director", "exit", "fileutils", "fps",
                                               "help", "projection", "resolution", "scenegraph", "texture",
                                               "touch", "upload", "version"}));
    EXPECT_NE(answer.find("\tfileutils\t\tFlush or print the FileUtils info. Args: [flush | ] \n"),
              std::string::npos);
    EXPECT_NE(answer.find("\tscenegraph\t\tPrint the scene graph\n"), std::string::npos);
}

TEST_F(ConsoleCommandsTest, QueriesAnswerFromTheMainThread) {
    struct Case {
        const char* line;
        const char* answer;
    };
    const Case cases[] = {
        {"projection", "Current projection: 3d\n"},
        {"projection 4d", "Unsupported argument: '4d'. Supported arguments: '2d' or '3d'\n"},
        {"fps", "FPS is: off\n"},
        {"texture x", "Unsupported argument: 'x'. Supported arguments: 'flush' or nothing"},
        {"fileutils x", "Unsupported argument: 'x'. Supported arguments: 'flush' or nothing"},
        {"touch tap 10", "touch: invalid arguments.\n"},
        {"touch tap 10 abc", "touch: invalid arguments.\n"},
        {"touch swipe 0 0 inf 0", "touch: invalid arguments.\n"},
        {"resolution 0 640 2", "Unsupported argument: '0 640 2'. Supported arguments: 'width height "
                               "resolution_policy' (positive integers, policy 0 to 4) or nothing\n"},
        {"director", "usage: director pause | resume | stop | start | end | help\n"},
        {"director jump", "usage: director pause | resume | stop | start | end | help\n"},
        {"touch", "usage: touch tap x y | swipe x1 y1 x2 y2 | help\n"},
        {"touch poke 1 2", "usage: touch tap x y | swipe x1 y1 x2 y2 | help\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Each answer is read only up to its own text, so equality also shows that nothing else
        // arrived before it.
        EXPECT_EQ(ask(c.line, c.answer), c.answer);
    }
    const std::string touchHelp = ask("touch help", "(x2,y2).\n");
    // The length pins the whole touch help text without spelling it out.
    EXPECT_EQ(touchHelp.size(), 132u);
    // rfind from position 0 returns 0 only if the answer starts with that prefix.
    EXPECT_EQ(ask("director -h", "earlier\n").rfind("available director directives:\n\tpause, ", 0), 0u);
}

TEST_F(ConsoleCommandsTest, ChangesRunOnTheMainThread) {
    tell("projection 2d");
    EXPECT_EQ(director->getProjection(), Director::Projection::_2D);
    tell("fps on");
    EXPECT_TRUE(director->isDisplayStats());
    EXPECT_EQ(ask("fps", "\n"), "FPS is: on\n");
    // Policy number 2 becomes SHOW_ALL, and the report below prints it back as 2.
    tell("resolution 480 320 2");
    EXPECT_EQ(director->getOpenGLView()->getDesignResolutionSize(), Size(480, 320));
    EXPECT_EQ(director->getOpenGLView()->getResolutionPolicy(), ResolutionPolicy::SHOW_ALL);
    const std::string report = ask("resolution", "size: ");
    EXPECT_NE(report.find("\t480 x 320 (design resolution)\nResolution Policy: 2\n"), std::string::npos);
}

TEST_F(ConsoleCommandsTest, ResumeAndStartStillArriveWhilePausedOrStopped) {
    tell("director pause");
    EXPECT_TRUE(director->isPaused());
    tell("director resume");
    EXPECT_FALSE(director->isPaused());
    // The cast relies on the fixture's director being a DisplayLinkDirector, whose animation state
    // tells stop and start apart.
    auto* displayLink = static_cast<DisplayLinkDirector*>(director);
    tell("director stop");
    EXPECT_FALSE(displayLink->isAnimationRunning());
    tell("director start");
    EXPECT_TRUE(displayLink->isAnimationRunning());
}

TEST_F(ConsoleCommandsTest, DirectorEndPurgesTheDirectorAndItsConsole) {
    // Sent without tell, since the fps question behind it would find no console left to answer.
    client->send("director end\n");
    EXPECT_TRUE(test::waitUntil([] { return !Director::hasInstance(); }, [this] { frame(); }));
    EXPECT_TRUE(client->closedByConsole());
    // Builds a director again, so TearDown has one to tear down.
    SceneFixture::SetUp();
}

TEST_F(ConsoleCommandsTest, ATapIsABeginAndAnEndAtThePoint) {
    recordTouches();
    // A tap gives one began and one ended at the same point, with no move between.
    tell("touch tap 10 20");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].phase, "began");
    EXPECT_EQ(seen[1].phase, "ended");
    EXPECT_EQ(seen[0].point, Vec2(10, 20));
    EXPECT_EQ(seen[1].point, Vec2(10, 20));
}

TEST_F(ConsoleCommandsTest, ASwipeMovesAlongTheSegmentAndEndsAtItsEnd) {
    recordTouches();
    // A swipe from (0, 0) to (10, 2) gives nine moves at tenths of the way, point i at (i, 0.2 i),
    // then the end: eleven phases in all.
    tell("touch swipe 0 0 10 2");
    ASSERT_EQ(seen.size(), 11u);
    EXPECT_EQ(seen.front().phase, "began");
    EXPECT_EQ(seen.front().point, Vec2(0, 0));
    for (std::size_t i = 1; i <= 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].phase, "moved");
        EXPECT_FLOAT_EQ(seen[i].point.x, static_cast<float>(i));
        EXPECT_NEAR(seen[i].point.y, static_cast<float>(i) * 0.2f, 1e-5f);
    }
    EXPECT_EQ(seen.back().phase, "ended");
    EXPECT_EQ(seen.back().point, Vec2(10, 2));
}

TEST_F(ConsoleCommandsTest, ReportsOfTheSceneCachesAndFiles) {
    Node* parent = Node::create();
    parent->addChild(Node::create());
    show(parent);
    // Read to the prompt, so the whole report, total included, is in the answer.
    const std::string graph = ask("scenegraph", "> ");
    // The scene, its default camera, the parent and its child.
    EXPECT_NE(graph.find("\nTotal Nodes: 4\n> "), std::string::npos);
    EXPECT_NE(graph.find("\n-- <Node"), std::string::npos);

    const std::string textures = ask("texture", "MB)\n> ");
    EXPECT_NE(textures.find("TextureCache"), std::string::npos);

    // The fileutils report is checked for the home's data folder set up in SetUp, spelled the way
    // the report prints its heading.
    const std::string files = ask("fileutils", "\n> ");
    EXPECT_NE(files.find("\nWriteble Path:\n" + writablePath() + "\n"), std::string::npos);
    EXPECT_NE(files.find("\nFull Path Cache:\n"), std::string::npos);
}

TEST_F(ConsoleCommandsTest, UploadWritesIntoTheWritableFolderOnly) {
    // Upload answers end with a NUL byte, which is used as the end to read to.
    const std::string nul(1, '\0');
    EXPECT_EQ(ask("upload ../escape aGVsbG8=", nul), "upload: invalid file name!\n" + nul);
    EXPECT_EQ(ask("upload", nul), "upload: invalid file name!\n" + nul);
    EXPECT_FALSE(fs::exists(fs::path(home) / "escape"));
    // Text that is not Base64 is refused whole: nothing of it is written, not even an empty file.
    for (const char* data : {"A===", "!!!!", "aGVsbG8", "QQ==QQ==", "hello world", ""}) {
        SCOPED_TRACE(data);
        EXPECT_EQ(ask(std::string("upload bad.bin ") + data, nul), "upload: invalid data!\n" + nul);
    }
    // One more frame runs before the check, so a write still waiting for the main thread would
    // have shown up.
    frame();
    EXPECT_FALSE(fs::exists(writablePath() + "bad.bin"));

    EXPECT_EQ(ask("upload note.txt aGVsbG8gd29ybGQ=", nul), "upload: wrote 11 bytes to note.txt\n" + nul);
    std::ifstream note(writablePath() + "note.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(note), {}), "hello world");

    // Past the size limit nothing is written, and an older file of that name stays whole.
    const std::string tooLarge(4 * 1024 * 1024 / 3 * 4 + 8, 'A');
    EXPECT_EQ(ask("upload note.txt " + tooLarge, nul), "upload: file too large!\n" + nul);
    // The refused upload used the same name as the earlier one, so the old text must still be
    // there.
    std::ifstream kept(writablePath() + "note.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "hello world");
}

// The key-value store keeps its values in memory and writes them over its file: an upload there would
// be lost, or would replace the player's progress unseen.
TEST_F(ConsoleCommandsTest, UploadNeverReplacesTheRunningProgramsSave) {
    const std::string save = writablePath() + "UserDefault.plist";
    const std::string saved =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>c1</key>"
        "<integer>120</integer></dict></plist>\n";
    fs::create_directories(writablePath());
    std::ofstream(save, std::ios::binary) << saved;
    // The store is dropped so the next instance opens the save written above; the assert confirms
    // it uses that very path.
    UserDefault::destroyInstance();
    ASSERT_EQ(UserDefault::getInstance()->getFilePath(), save);

    const std::string nul(1, '\0');
    EXPECT_EQ(ask("upload UserDefault.plist aGVsbG8=", nul),
              "upload: that is the running program's save, which it keeps itself!\n" + nul);
    std::ifstream after(save, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), {}), saved);
    // The value from the save is still 120 both on disk and in memory after the upload is refused.
    EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("c1"), 120);
    UserDefault::destroyInstance();
}

// The home's lock file is held open by the running game: an upload over it would let a second game
// take the home while this one runs.
TEST_F(ConsoleCommandsTest, UploadNeverReplacesTheHomesLockFile) {
    const std::string lock = writablePath() + kHomeLockFileName;
    fs::create_directories(writablePath());
    // The lock file is made empty, so a size of 0 afterwards shows that nothing was written into
    // it.
    std::ofstream(lock, std::ios::binary) << "";
    const std::string nul(1, '\0');
    EXPECT_EQ(ask(std::string("upload ") + kHomeLockFileName + " aGVsbG8=", nul),
              "upload: that is the running program's lock on its home, which it holds!\n" + nul);
    EXPECT_EQ(fs::file_size(lock), 0u);
}

} // namespace
} // namespace kovra

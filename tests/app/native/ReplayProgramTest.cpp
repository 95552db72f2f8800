// A round played with the mouse in a real window (under an X server of the test's own, by a bot that
// clicks the enemies it sees) and recorded with --record-touches replays headless from that file, on
// the same seed and fixed step, to the same score and the same last frame.
#include "app/native/TouchScript.h"
#include "engine/platform/Image.h"
#include "tests/app/native/ProgramRun.h"
#include "tests/app/native/XvfbPlayer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace kovra::test;
namespace fs = std::filesystem;

// The bot's clicks; then it stops, so that the next enemy out ends the round.
constexpr int kClicks = 4;
// Long enough for the clicks, the round's end when the bot stops and the game-over panel's fade.
constexpr const char* kFrames = "900";
constexpr auto kRecordingTimeLimit = std::chrono::minutes(3);

std::vector<std::string> roundOptions(std::vector<std::string> more) {
    std::vector<std::string> options{"--demo-game", "round:pistols", "--fixed-dt", "--seed",
                                     "7",           "--frames",      kFrames};
    options.insert(options.end(), more.begin(), more.end());
    return options;
}

int scoreIn(const std::string& roundOver) {
    int score = -1;
    const std::size_t at = roundOver.find("score ");
    return at != std::string::npos && std::sscanf(roundOver.c_str() + at, "score %d", &score) == 1 ? score
                                                                                                   : -1;
}

// The pixels of two frames of one size that differ, or -1 when either cannot be read or the sizes differ.
long differingPixels(const fs::path& first, const fs::path& second) {
    kovra::Image a;
    kovra::Image b;
    if (!a.initWithImageFile(first.string()) || !b.initWithImageFile(second.string()) ||
        a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight() || a.getDataLen() != b.getDataLen()) {
        return -1;
    }
    const long pixels = static_cast<long>(a.getWidth()) * a.getHeight();
    const long bytesPerPixel = static_cast<long>(a.getDataLen()) / pixels;
    long differing = 0;
    for (long pixel = 0; pixel < pixels; ++pixel) {
        const unsigned char* pa = a.getData() + pixel * bytesPerPixel;
        const unsigned char* pb = b.getData() + pixel * bytesPerPixel;
        differing += std::equal(pa, pa + bytesPerPixel, pb) ? 0 : 1;
    }
    return differing;
}

TEST_F(ProgramRunTest, ARoundPlayedInAWindowReplaysHeadlessToTheSameEnd) {
    const VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    PanelPlayer player(display.name(), kClicks);
    ASSERT_TRUE(player.connected()) << "no XTest on " << display.name();

    const fs::path touches = folder / "round.touches";
    const fs::path recordedFrame = folder / "recorded.png";
    const Started recording =
        start("recording",
              roundOptions({"--record-touches", touches.string(), "--screenshot", recordedFrame.string()}),
              {"KOVRA_SERVICE=off", "DISPLAY=" + display.name()}, false);
    const auto deadline = std::chrono::steady_clock::now() + kRecordingTimeLimit;
    const int clicks =
        player.play([&] { return running(recording) && std::chrono::steady_clock::now() < deadline; });
    if (running(recording)) {
        ::kill(recording.pid, SIGKILL);
    }
    const ProgramRun recorded = finish(recording);
    ASSERT_EQ(recorded.exitCode, 0) << recorded.output;
    ASSERT_GT(clicks, 0) << "the bot saw no enemy\n" << recorded.output;
    std::string error;
    const auto records = kovra::readTouchScript(touches.string(), error);
    ASSERT_TRUE(records) << error;
    EXPECT_EQ(records->size(), 2u * static_cast<unsigned>(clicks)) << "a press and a release per click";
    const std::string recordedEnd = roundOverLine(recorded.output);
    ASSERT_GT(scoreIn(recordedEnd), 0) << recorded.output;

    const fs::path replayedFrame = folder / "replayed.png";
    const ProgramRun replayed =
        run("replay", roundOptions({"--touches", touches.string(), "--screenshot", replayedFrame.string()}));
    ASSERT_EQ(replayed.exitCode, 0) << replayed.output;
    EXPECT_EQ(roundOverLine(replayed.output), recordedEnd);
    EXPECT_EQ(differingPixels(recordedFrame, replayedFrame), 0);
}

} // namespace

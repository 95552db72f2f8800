// The game run headless for a test, in a few lines: a frame size, a seed, a scripted clock, touches at
// design points, and eyes on the state, the pixels, the sound requests and the log.
//
//     class TitleTest : public kovra::test::GameTest {};
//     TEST_F(TitleTest, ATapClicks) {
//         game.launch();
//         game.tap({300, 200});
//         EXPECT_EQ(game.audio().effectPlays("buttonClick.caf"), 1);
//         EXPECT_NE(game.pixel({10, 10}), Color4B::BLACK);
//     }
#pragma once

#include "engine/core/EventKeyboard.h"
#include "engine/math/Color.h"
#include "engine/math/Vec2.h"
#include "tests/support/AudioLog.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class AppController;
class AppDelegate;

namespace kovra {
class Director;
class Node;
class Scene;
} // namespace kovra

namespace kovra::test {

// A frame in pixels; the game picks its art by it.
struct FrameSize {
    int width;
    int height;
};

inline constexpr FrameSize kFrameHd{1136, 640};       // "hd"
inline constexpr FrameSize kFrameIpad{1024, 768};     // "ipad", then "hd"
inline constexpr FrameSize kFrameIpadHd{2048, 1536};  // "ipadhd"
inline constexpr FrameSize kFrameWideHd{1334, 750};   // "hd" at content scale 1.1764705
inline constexpr FrameSize kFrameSixPlus{2208, 1242}; // "sixplus"
inline constexpr FrameSize kFrameSd{480, 320};        // "sd"

// Every frame size above, for a test run at each:
//     INSTANTIATE_TEST_SUITE_P(FrameSizes, MyTest, testing::ValuesIn(kAllFrameSizes), FrameSizeTestName());
inline constexpr std::array<FrameSize, 6> kAllFrameSizes{kFrameHd,     kFrameIpad,    kFrameIpadHd,
                                                         kFrameWideHd, kFrameSixPlus, kFrameSd};

// The frames the layout check visits every screen at: those above, and frames the program accepts that
// no art is made for: the 5:3 one, the full-HD one, the smallest 4:3 one and the smallest 16:9 one.
inline constexpr std::array<FrameSize, 10> kLayoutFrameSizes{
    kFrameHd, kFrameIpad,          kFrameIpadHd,          kFrameWideHd,        kFrameSixPlus,
    kFrameSd, FrameSize{800, 480}, FrameSize{1920, 1080}, FrameSize{640, 480}, FrameSize{569, 320}};

// "1136x640".
std::string frameSizeName(FrameSize frame);

// Names each instance of a test by its frame size.
struct FrameSizeTestName {
    std::string operator()(const testing::TestParamInfo<FrameSize>& info) const {
        return frameSizeName(info.param);
    }
};

// A node of a test's own class: built, initialised and autoreleased like the engine's.
template <class T> T* makeNode() {
    auto* node = new T();
    node->init();
    node->autorelease();
    return node;
}

// One frame at the game's rate.
inline constexpr float kFrameStep = 1.0f / 60.0f;

// Builds, for its life: a temporary home (save store and writable folder), the generated asset tree as
// the asset root, a GL view of the frame size over the binary's shared headless context, the director
// on a scripted clock, the sound engine on the loopback device, and captures of the sound requests and
// log lines. Tears every singleton down at the end, so game tests run in any order in one binary.
// Frames are drawn only by step and the calls built on it, into a one-pixel scratch target that costs
// the software rasteriser next to nothing; the frame a test looks at (pixel, frame, saveFrame) is drawn
// in full when first looked at, as the last step left it. Offscreen targets (render textures) are drawn
// in full at every step.
class GameHarness {
public:
    // The asset root is the generated tree unless another is given (ending in "/").
    explicit GameHarness(FrameSize frame = kFrameHd, std::string assetRoot = generatedAssetRoot());
    ~GameHarness();
    GameHarness(const GameHarness&) = delete;
    GameHarness& operator=(const GameHarness&) = delete;

    // ---- The game ----

    // The application object; built on first use, not launched.
    AppDelegate& app();
    // The native application controller over it; built on first use.
    AppController& controller();
    // Launches as the host does (the surface announced, the controller's launch, then becoming
    // active) and draws the first scene's first frame.
    void launch();
    // The window is hidden; then shown again (foreground, then active), as the host reports them.
    void background();
    void foreground();
    // Ends the program as the host does when it quits (the store written out, every singleton torn
    // down) and builds the engine again over the same home, unlaunched: the next launch() is the
    // program's next start.
    void restart();
    // Runs the scene (replacing any) and draws its first frame: for tests of one screen or node.
    void runScene(Scene* scene);
    // The same with a new scene holding only the node, under the tag when one is given.
    Scene* runNode(Node* node, int tag = -1);
    Scene* runningScene() const;

    // ---- Time (the clock moves only here) ----

    // One frame dt seconds after the last. A frame the director skips for its zero first step (after
    // a scene starts the animation, or a restart) is followed at once by a real one.
    void step(float dt = kFrameStep);
    // Frames at 60 Hz for the seconds given (at least one frame).
    void advance(float seconds);
    // Frames at 60 Hz until done() holds, at most limitSeconds; whether it held.
    bool stepUntil(const std::function<bool()>& done, float limitSeconds = 10.0f);
    // Frames at 60 Hz until done() holds after one, at most limit frames; how many, or -1.
    int framesUntil(const std::function<bool()>& done, int limit = 600);
    // From now on every step draws its whole frame into the shared surface instead of the one-pixel
    // target: slow on the software rasteriser, for checking the lazy drawing against.
    void drawEveryStepInFull() { _everyStepInFull = true; }
    // Seconds stepped so far.
    float elapsed() const { return _elapsed; }

    // ---- Touches, at design points (origin bottom left), converted through the view ----

    void down(int id, Vec2 point);
    void move(int id, Vec2 point);
    void up(int id, Vec2 point);
    void cancel(int id, Vec2 point);
    // Down, a frame, up, a frame.
    void tap(Vec2 point);
    // Down, frames for the seconds given, up, a frame.
    void hold(Vec2 point, float seconds);
    // Down at from, one move a frame along the line for the seconds given, up at to, a frame.
    void drag(Vec2 from, Vec2 to, float seconds);
    // A key pressed and released: Escape is the back key.
    void pressKey(EventKeyboard::KeyCode code);

    // ---- Seeing ----

    // The last drawn frame's pixel where the design point is drawn (the nearest one for a point on the
    // very edge of the design area, which the 3D projection draws a hair outside the frame).
    Color4B pixel(Vec2 point) const;
    // The last drawn frame's pixels as RGBA rows, top row first.
    std::vector<unsigned char> frame() const;
    // The last drawn frame saved as a PNG file; false when it cannot be written.
    bool saveFrame(const std::string& path) const;
    AudioLog& audio() { return *_audio; }
    LogCapture& logs() { return *_logs; }
    // The temporary home; the save store and writable folder live under it.
    std::string home() const { return _home.path().string(); }

    // The generated asset tree, ending in "/".
    static std::string generatedAssetRoot();

    // ---- Repeatability ----

    // Seeds the random engine and the C library's generator (start-up seeds the latter with 0 itself).
    // Every harness starts from kFirstSeed, so that a test draws the same numbers at each run.
    void seed(std::uint32_t value);
    static constexpr std::uint32_t kFirstSeed = 1;
    // Sets an environment variable (a platform setting) for this harness's life; before launch.
    void setEnvironment(const std::string& name, const std::string& value);

private:
    void setUpEnvironment();
    void setUpDirector();
    // Whether steps draw into the one-pixel target, leaving the frame to be drawn when looked at.
    bool stepsDrawLazily() const { return _scratchFramebuffer != 0 && !_everyStepInFull; }
    // The last step's frame drawn into the shared surface, once per step.
    void showLastFrame() const;
    // Tears the game and the engine down, leaving the environment and the captures.
    void tearDownGame();

    FrameSize _frame;
    std::string _assetRoot;
    TemporaryFolder _home{"kovra-game"};
    // The variables the harness set, with what they held before (nullopt: unset).
    std::vector<std::pair<std::string, std::optional<std::string>>> _previousEnvironment;
    std::unique_ptr<LogCapture> _logs;
    std::unique_ptr<AudioLog> _audio;
    std::unique_ptr<AppDelegate> _app;
    std::unique_ptr<AppController> _controller;
    Director* _director = nullptr;
    std::chrono::steady_clock::time_point _now{std::chrono::seconds(1000)};
    float _elapsed = 0.0f;
    // The one-pixel frame buffer steps draw into (its colour render buffer beside it); 0 when none
    // could be made, and steps then draw into the shared surface.
    unsigned int _scratchFramebuffer = 0;
    unsigned int _scratchColour = 0;
    bool _everyStepInFull = false;
    mutable bool _lastFrameShown = false;
};

// Every engine and game singleton torn down, and the shared state they leave behind (touch slots,
// the frame caller, cached fonts, the audio session) reset.
void tearDownSingletons();

// A game test at the "hd" frame unless a fixture gives another; the harness is `game`.
class GameTest : public ::testing::Test {
protected:
    explicit GameTest(FrameSize frame = kFrameHd) : game(frame) {}

    GameHarness game;
};

// A game test run at each frame size of the parameter; the harness is `game`.
class GameTestAtFrame : public ::testing::TestWithParam<FrameSize> {
protected:
    GameHarness game{GetParam()};
};

} // namespace kovra::test

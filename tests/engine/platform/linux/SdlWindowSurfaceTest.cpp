// The window surface on a real display; skipped where there is none (CI runs headless).
#include "engine/platform/linux/SdlWindowSurface.h"

#include "tests/support/HeadlessGL.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <utility>
#include <vector>

namespace kovra {
namespace {

class CountingListener : public NativeSurfaceListener {
public:
    void touchesBegan(int, const intptr_t[], const float[], const float[]) override { ++touches; }
    void touchesMoved(int, const intptr_t[], const float[], const float[]) override { ++touches; }
    void touchesEnded(int, const intptr_t[], const float[], const float[]) override { ++touches; }
    void touchesCancelled(int, const intptr_t[], const float[], const float[]) override { ++touches; }
    void keyChanged(EventKeyboard::KeyCode code, bool pressed) override { keys.emplace_back(code, pressed); }
    void surfaceResized(int, int) override {}
    void enteredBackground() override { ++backgrounds; }
    void enteredForeground() override { ++foregrounds; }
    void quitRequested() override {}

    std::vector<std::pair<EventKeyboard::KeyCode, bool>> keys;
    int touches = 0;
    int backgrounds = 0;
    int foregrounds = 0;
};

class SdlWindowSurfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if ((display == nullptr || *display == '\0') && (wayland == nullptr || *wayland == '\0')) {
            GTEST_SKIP() << "no display";
        }
    }

    static NativeSurfaceOptions smallWindow() {
        NativeSurfaceOptions options;
        options.width = 320;
        options.height = 200;
        return options;
    }

    test::LogCapture capture;
};

TEST_F(SdlWindowSurfaceTest, OpensAnES2WindowThatDrawsAndPresents) {
    std::string videoFailure = "not yet asked";
    const auto surface = SdlWindowSurface::create(smallWindow(), &videoFailure);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(videoFailure, "");
    EXPECT_FALSE(surface->isHeadless());
    EXPECT_GE(surface->getWidth(), 320);
    EXPECT_FLOAT_EQ(surface->getContentScaleFactor(), surface->getWidth() / 320.0f);

    KV_GL(ClearColor(0.0f, 1.0f, 0.0f, 1.0f));
    KV_GL(Clear(GL_COLOR_BUFFER_BIT));
    const Color4B drawn = test::readPixel(5, 5);
    EXPECT_EQ(drawn.g, 255);
    EXPECT_TRUE(surface->swapBuffers());
    EXPECT_EQ(KV_GL(GetError()), static_cast<GLenum>(GL_NO_ERROR));

    // Nothing touched the window: pumping returns at once and reports no touch.
    CountingListener listener;
    surface->pumpEvents(listener);
    EXPECT_EQ(listener.touches, 0);
    EXPECT_EQ(capture.count("OpenGL error"), 0);
}

// The scene is laid out once for the size given, so the user must not be able to change it.
TEST_F(SdlWindowSurfaceTest, TheWindowKeepsTheSizeItWasOpenedAt) {
    const auto surface = SdlWindowSurface::create(smallWindow());
    ASSERT_NE(surface, nullptr);
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE, 0u);
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 200);
}

void pushKey(Uint32 type, SDL_Keycode key, Uint8 repeat = 0) {
    SDL_Event event{};
    event.type = type;
    event.key.type = type;
    event.key.repeat = repeat;
    event.key.keysym.sym = key;
    SDL_PushEvent(&event);
}

void pushWindowEvent(Uint8 windowEvent) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = windowEvent;
    SDL_PushEvent(&event);
}

// Escape is the back key; repeats and keys without an engine code are not reported. Only hiding the
// window is going to the background: another window taking the focus is not.
TEST_F(SdlWindowSurfaceTest, KeysAndHidingReachTheListener) {
    const auto surface = SdlWindowSurface::create(smallWindow());
    ASSERT_NE(surface, nullptr);
    CountingListener drain;
    surface->pumpEvents(drain);

    pushKey(SDL_KEYDOWN, SDLK_ESCAPE);
    pushKey(SDL_KEYDOWN, SDLK_ESCAPE, 1);
    pushKey(SDL_KEYUP, SDLK_ESCAPE);
    pushKey(SDL_KEYDOWN, SDLK_F13);
    pushKey(SDL_KEYDOWN, SDLK_a);
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    pushWindowEvent(SDL_WINDOWEVENT_HIDDEN);
    pushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    CountingListener listener;
    surface->pumpEvents(listener);

    using Key = EventKeyboard::KeyCode;
    const std::vector<std::pair<Key, bool>> expected{
        {Key::KEY_ESCAPE, true}, {Key::KEY_ESCAPE, false}, {Key::KEY_A, true}};
    EXPECT_EQ(listener.keys, expected);
    EXPECT_EQ(listener.backgrounds, 1);
    EXPECT_EQ(listener.foregrounds, 1);
}

// Refused before any window is opened, so this runs without a display too.
TEST(SdlWindowSurface, RefusesMultisampling) {
    NativeSurfaceOptions options;
    options.requestedSamples = 4;
    EXPECT_EQ(SdlWindowSurface::create(options), nullptr);
}

} // namespace
} // namespace kovra

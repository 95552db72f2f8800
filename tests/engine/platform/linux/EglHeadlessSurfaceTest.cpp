// The headless surface and the surface factory: real EGL contexts on Mesa, drawn into and read back.
#include "engine/platform/linux/EglHeadlessSurface.h"

#include "engine/platform/linux/NativeSurfaceFactory.h"
#include "tests/engine/platform/linux/ProbeRun.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace kovra {
namespace {

using Target = EglHeadlessSurface::Target;

const Target kTargets[] = {Target::Automatic, Target::Pbuffer, Target::OffscreenFramebuffer};

const char* nameOf(Target target) {
    switch (target) {
    case Target::Automatic:
        return "automatic";
    case Target::Pbuffer:
        return "pbuffer";
    case Target::OffscreenFramebuffer:
        return "offscreen frame buffer";
    }
    return "?";
}

NativeSurfaceOptions optionsOf(int width, int height) {
    NativeSurfaceOptions options;
    options.width = width;
    options.height = height;
    options.attributes = {8, 8, 8, 8, 24, 8};
    options.headless = true;
    return options;
}

constexpr Color4B kPaint{51, 102, 153, 204};

void clearTo(const Color4B& color) {
    KV_GL(ClearColor(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f));
    KV_GL(Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT));
}

void expectPixel(int x, int y, const Color4B& expected) {
    SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
    const Color4B actual = test::readPixel(x, y);
    EXPECT_EQ(actual.r, expected.r);
    EXPECT_EQ(actual.g, expected.g);
    EXPECT_EQ(actual.b, expected.b);
    EXPECT_EQ(actual.a, expected.a);
}

GLint glInteger(GLenum name) {
    GLint value = 0;
    KV_GL(GetIntegerv(name, &value));
    return value;
}

// Captures the log; debug builds report GL errors there as they happen.
class EglHeadlessSurfaceTest : public ::testing::Test {
protected:
    // Neither a pending GL error nor one reported on the way.
    void expectNoGLError() {
        EXPECT_EQ(KV_GL(GetError()), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_EQ(capture.count("OpenGL error"), 0);
    }

    test::LogCapture capture;
};

// ---- Drawing and presenting ----

TEST_F(EglHeadlessSurfaceTest, DrawsPresentsAndReadsBackOnEveryTarget) {
    for (const Target target : kTargets) {
        SCOPED_TRACE(nameOf(target));
        const auto surface = EglHeadlessSurface::create(optionsOf(64, 48), target);
        ASSERT_NE(surface, nullptr);
        EXPECT_NE(surface->getTarget(), Target::Automatic);
        EXPECT_TRUE(surface->isHeadless());
        EXPECT_EQ(surface->getWidth(), 64);
        EXPECT_EQ(surface->getHeight(), 48);
        EXPECT_EQ(surface->getContentScaleFactor(), 1.0f);
        EXPECT_EQ(static_cast<GLuint>(glInteger(GL_FRAMEBUFFER_BINDING)), surface->getFramebuffer());
        EXPECT_EQ(KV_GL(CheckFramebufferStatus(GL_FRAMEBUFFER)),
                  static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        EXPECT_EQ(glInteger(GL_DEPTH_BITS), 24);
        EXPECT_EQ(glInteger(GL_STENCIL_BITS), 8);

        clearTo(kPaint);
        EXPECT_TRUE(surface->swapBuffers());
        // Discarding the depth of frame buffer 0 by attachment name would raise an error every frame.
        expectNoGLError();
        expectPixel(0, 0, kPaint);
        expectPixel(63, 47, kPaint);
    }
}

TEST_F(EglHeadlessSurfaceTest, AutomaticTargetIsThePbufferWhereOffered) {
    const auto surface = EglHeadlessSurface::create(optionsOf(16, 16));
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->getTarget(), Target::Pbuffer);
    EXPECT_EQ(surface->getFramebuffer(), 0u);
}

TEST_F(EglHeadlessSurfaceTest, PresentingWithAnotherFramebufferBoundRaisesNoGLError) {
    for (const Target target : kTargets) {
        SCOPED_TRACE(nameOf(target));
        const auto surface = EglHeadlessSurface::create(optionsOf(32, 32), target);
        ASSERT_NE(surface, nullptr);
        GLuint framebuffer = 0;
        GLuint color = 0;
        KV_GL(GenFramebuffers(1, &framebuffer));
        KV_GL(GenRenderbuffers(1, &color));
        KV_GL(BindFramebuffer(GL_FRAMEBUFFER, framebuffer));
        KV_GL(BindRenderbuffer(GL_RENDERBUFFER, color));
        KV_GL(RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, 8, 8));
        KV_GL(FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color));

        EXPECT_TRUE(surface->swapBuffers());
        expectNoGLError();
        KV_GL(DeleteFramebuffers(1, &framebuffer));
        KV_GL(DeleteRenderbuffers(1, &color));
    }
}

TEST_F(EglHeadlessSurfaceTest, PresentFailureIsReportedAndLoggedOncePerRun) {
    for (const Target target : kTargets) {
        SCOPED_TRACE(nameOf(target));
        capture.clear();
        const auto presented = EglHeadlessSurface::create(optionsOf(16, 16), target);
        const auto other = EglHeadlessSurface::create(optionsOf(16, 16), target);
        ASSERT_NE(presented, nullptr);
        ASSERT_NE(other, nullptr);

        EXPECT_FALSE(presented->swapBuffers());
        EXPECT_FALSE(presented->swapBuffers());
        EXPECT_EQ(capture.count("Can't present the headless frame"), 1);

        ASSERT_TRUE(presented->makeCurrent());
        EXPECT_TRUE(presented->swapBuffers());
        ASSERT_TRUE(other->makeCurrent());
        EXPECT_FALSE(presented->swapBuffers());
        EXPECT_EQ(capture.count("Can't present the headless frame"), 2);
    }
}

// ---- Failures ----

TEST_F(EglHeadlessSurfaceTest, RefusesWhatNoContextOffers) {
    struct Case {
        const char* name;
        int width;
        int height;
        int samples;
        Target target;
        const char* logged;
    };
    const Case cases[] = {
        {"zero width", 0, 16, 0, Target::Automatic, "is not positive"},
        {"negative height", 16, -1, 0, Target::Automatic, "is not positive"},
        {"multisampling", 16, 16, 4, Target::Automatic, "Multisampling is not available"},
        {"pbuffer beyond the limit", 1 << 20, 16, 0, Target::Pbuffer, "larger than the largest pbuffer"},
        // The render buffers get no storage, so the frame buffer is incomplete.
        {"incomplete frame buffer", 1 << 20, 16, 0, Target::OffscreenFramebuffer,
         "frame buffer is incomplete"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        capture.clear();
        NativeSurfaceOptions options = optionsOf(c.width, c.height);
        options.requestedSamples = c.samples;
        EXPECT_EQ(EglHeadlessSurface::create(options, c.target), nullptr);
        EXPECT_EQ(capture.count(c.logged), 1);
    }
}

// ---- Lifetime ----

TEST_F(EglHeadlessSurfaceTest, SurfacesComeAndGoWithoutDisturbingOthers) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const auto surface = EglHeadlessSurface::create(optionsOf(8, 8));
        ASSERT_NE(surface, nullptr);
        clearTo(kPaint);
        expectPixel(4, 4, kPaint);
    }
    // The shared context outlives the ones above: the display they shared was not terminated.
    ASSERT_TRUE(test::headlessGL().makeCurrent());
    clearTo(Color4B(1, 2, 3, 4));
    EXPECT_TRUE(test::headlessGL().swapBuffers());
    expectPixel(test::kHeadlessGLWidth - 1, test::kHeadlessGLHeight - 1, Color4B(1, 2, 3, 4));
    expectNoGLError();
}

TEST_F(EglHeadlessSurfaceTest, ResizeReplacesTheDrawableOrKeepsTheOldOne) {
    for (const Target target : {Target::Pbuffer, Target::OffscreenFramebuffer}) {
        SCOPED_TRACE(nameOf(target));
        const auto surface = EglHeadlessSurface::create(optionsOf(32, 32), target);
        ASSERT_NE(surface, nullptr);

        ASSERT_TRUE(surface->resize(80, 60));
        EXPECT_EQ(surface->getWidth(), 80);
        EXPECT_EQ(surface->getHeight(), 60);
        EXPECT_EQ(glInteger(GL_DEPTH_BITS), 24);
        clearTo(kPaint);
        EXPECT_TRUE(surface->swapBuffers());
        expectPixel(79, 59, kPaint);

        EXPECT_FALSE(surface->resize(0, 60));
        EXPECT_FALSE(surface->resize(1 << 20, 60));
        EXPECT_EQ(surface->getWidth(), 80);
        EXPECT_TRUE(surface->makeCurrent());
        clearTo(Color4B::WHITE);
        expectPixel(79, 59, Color4B::WHITE);
    }
}

TEST_F(EglHeadlessSurfaceTest, SharedContextIsCurrentWhenATestStarts) {
    EXPECT_EQ(test::headlessGL().getWidth(), test::kHeadlessGLWidth);
    clearTo(kPaint);
    expectPixel(10, 10, kPaint);
    expectNoGLError();
}

// ---- Factory ----

// Sets an environment variable for the scope, or removes it when given null.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : _name(name) {
        if (const char* old = std::getenv(name)) {
            _old = old;
        }
        set(value);
    }
    ~ScopedVariable() { set(_old ? _old->c_str() : nullptr); }

private:
    void set(const char* value) const {
        if (value != nullptr) {
            setenv(_name, value, 1);
        } else {
            unsetenv(_name);
        }
    }

    const char* _name;
    std::optional<std::string> _old;
};

// What the surface-choice probe chose with only a display and a library path where SDL2 does not load:
// its exit code (0: headless) and its output.
test::ProbeRun chooseWithoutSdl(const char* display) {
    const test::TemporaryFolder folder("surface-probe");
    // An empty file in SDL2's name, found before the system's: the library does not load.
    std::ofstream(folder.path() / "libSDL2-2.0.so.0");
    return test::runProbe(KOVRA_SURFACE_CHOICE_PROBE,
                          {"DISPLAY=" + std::string(display), "LD_LIBRARY_PATH=" + folder.path().string(),
                           "LSAN_OPTIONS=detect_leaks=0"},
                          test::ProbeOutput::WithErrors);
}

// Headless when asked for, when no display is named, when the one named leads nowhere (a stale DISPLAY
// from an ssh session), and when SDL2 is not there to open a window with: one line says which, and the
// run draws as it would without a display, rather than in a window of SDL's own that nobody sees, or not
// at all.
TEST_F(EglHeadlessSurfaceTest, FactoryChoosesHeadlessWhenAskedOrWithoutDisplay) {
    constexpr const char* kNowhere = ":4999"; // no X server listens there
    if (std::filesystem::exists("/tmp/.X11-unix/X4999")) {
        GTEST_SKIP() << "an X server listens at " << kNowhere;
    }
    const ScopedVariable wayland("WAYLAND_DISPLAY", "");
    struct Case {
        bool headless;
        const char* display; // null: not set
        bool sdlLoads;       // false: in a process of its own, where SDL2 does not load
        const char* logged;
    };
    const Case cases[] = {
        {true, nullptr, true, "(asked for)"},
        {false, nullptr, true, "(no display)"},
        {false, kNowhere, true, "(no display answers at DISPLAY=:4999: "},
        {false, kNowhere, false, "(SDL2 is unavailable, so no window at DISPLAY=:4999)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        if (!c.sdlLoads) {
            const test::ProbeRun choice = chooseWithoutSdl(c.display);
            EXPECT_EQ(choice.exitCode, 0) << choice.output;
            EXPECT_EQ(std::count(choice.output.begin(), choice.output.end(), '\n'), 2) << choice.output;
            EXPECT_NE(
                choice.output.find("kovra: SDL2 is unavailable, so no window, clipboard or motion sensor: "),
                std::string::npos)
                << choice.output;
            EXPECT_NE(choice.output.find("kovra: Headless surface 24x20 " + std::string(c.logged) + "\n"),
                      std::string::npos)
                << choice.output;
            continue;
        }
        const ScopedVariable display("DISPLAY", c.display);
        capture.clear();
        NativeSurfaceOptions options = optionsOf(24, 20);
        options.headless = c.headless;
        const auto surface = createNativeSurface(options);
        ASSERT_NE(surface, nullptr);
        EXPECT_TRUE(surface->isHeadless());
        EXPECT_EQ(capture.count(c.logged), 1);
        EXPECT_EQ(capture.lines().size(), 1u) << "one line says what was chosen and why";
        // Current, with the table loaded.
        clearTo(kPaint);
        expectPixel(23, 19, kPaint);
    }
}

TEST_F(EglHeadlessSurfaceTest, FactoryFailureIsOneNullWithALogLine) {
    NativeSurfaceOptions options = optionsOf(16, 16);
    options.requestedSamples = 2;
    EXPECT_EQ(createNativeSurface(options), nullptr);
    EXPECT_EQ(capture.count("Can't create the native surface"), 1);
}

} // namespace
} // namespace kovra

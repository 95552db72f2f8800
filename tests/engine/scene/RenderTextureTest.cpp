// Render textures on the shared headless context: sizes, drawing between begin and end, the clear forms,
// auto-draw and the sprite, reading back, saving into the writable folder, and what is refused.
#include "engine/scene/RenderTexture.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "tests/engine/scene/SceneFixture.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kovra {
namespace {

namespace fs = std::filesystem;

constexpr int kTextureSide = 64;

// The pixel at (x, y) of an RGBA or RGB image, y counted from the top row; opaque without alpha.
Color4B pixelOf(const Image& image, int x, int y) {
    const std::size_t channels = image.hasAlpha() ? 4 : 3;
    const unsigned char* p =
        image.getData() + (static_cast<std::size_t>(y) * image.getWidth() + x) * channels;
    return Color4B(p[0], p[1], p[2], channels == 4 ? p[3] : 255);
}

GLint boundFramebuffer() {
    GLint framebuffer = -1;
    KV_GL(GetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer));
    return framebuffer;
}

// One call of a save's callback.
struct SaveReport {
    RenderTexture* texture;
    std::string path;
    bool saved;
};

// A director over the shared surface and a writable folder of the test's own.
class RenderTextureTest : public test::SceneFixture {
protected:
    void SetUp() override {
        test::SceneFixture::SetUp();
        std::string home = (fs::temp_directory_path() / "kovra-rendertexture-XXXXXX").string();
        ASSERT_NE(::mkdtemp(home.data()), nullptr);
        _home = home;
        if (const char* previous = std::getenv("KOVRA_HOME")) {
            _previousHome = previous;
        }
        ::setenv("KOVRA_HOME", _home.c_str(), 1);
        FileUtils::destroyInstance();
        ASSERT_NE(FileUtils::getInstance(), nullptr);
        writable = FileUtils::getInstance()->getWritablePath();
    }

    void TearDown() override {
        test::SceneFixture::TearDown();
        FileUtils::destroyInstance();
        if (_previousHome) {
            ::setenv("KOVRA_HOME", _previousHome->c_str(), 1);
        } else {
            ::unsetenv("KOVRA_HOME");
        }
        fs::remove_all(_home);
    }

    // Runs the commands queued so far, as the frame would.
    void render() { director->getRenderer()->render(); }

    // Draws a layer of the colour over the rectangle (in the texture's points) into the texture,
    // after clearing it to the clear colour.
    void paint(RenderTexture* texture, const Color4F& clear, const Color4B& colour, const Rect& rect) {
        LayerColor* layer = LayerColor::create(colour, rect.size.width, rect.size.height);
        layer->setPosition(rect.origin);
        texture->beginWithClear(clear.r, clear.g, clear.b, clear.a);
        layer->visit();
        texture->end();
    }

    SaveReport* lastReport() { return reports.empty() ? nullptr : &reports.back(); }

    RenderTexture::SaveCallback recorder() {
        return [this](RenderTexture* texture, const std::string& path, bool saved) {
            reports.push_back({texture, path, saved});
        };
    }

    std::vector<std::string> writableEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(writable)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    std::string writable;
    std::vector<SaveReport> reports;

private:
    std::string _home;
    std::optional<std::string> _previousHome;
};

// ---- sizes ----

struct SizeCase {
    float contentScale;
    int pixelsWide;
    int pixelsHigh;
};

TEST_F(RenderTextureTest, PixelSizeFollowsTheContentScale) {
    const std::vector<SizeCase> cases = {{1.0f, 100, 50}, {2.0f, 200, 100}};
    for (const SizeCase& row : cases) {
        SCOPED_TRACE(row.contentScale);
        director->setContentScaleFactor(row.contentScale);
        RenderTexture* texture = RenderTexture::create(100, 50);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->getTexture()->getPixelsWide(), row.pixelsWide);
        EXPECT_EQ(texture->getTexture()->getPixelsHigh(), row.pixelsHigh);
        EXPECT_EQ(texture->getFullViewport(), Rect(0, 0, row.pixelsWide, row.pixelsHigh));
        EXPECT_EQ(texture->getSprite()->getContentSize(), Size(100, 50));
        EXPECT_TRUE(texture->getSprite()->isFlippedY());
        EXPECT_EQ(texture->getSprite()->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
        director->setContentScaleFactor(1.0f);
    }
}

struct RefusedSizeCase {
    const char* name;
    std::function<RenderTexture*()> create;
    const char* logged;
};

// A colour format that GL can't render into leaves the frame buffer incomplete: that is checked.
TEST_F(RenderTextureTest, TexturesThatCannotBeMadeGiveNull) {
    const std::vector<RefusedSizeCase> cases = {
        {"alpha only", [] { return RenderTexture::create(16, 16, Texture2D::PixelFormat::A8); },
         "incomplete"},
        {"luminance", [] { return RenderTexture::create(16, 16, Texture2D::PixelFormat::I8); }, "incomplete"},
        {"no width", [] { return RenderTexture::create(0, 16); }, "no texture of 0 x 16 points"},
        {"beyond the largest side", [] { return RenderTexture::create(1 << 20, 4); }, "no texture of"},
    };
    for (const RefusedSizeCase& row : cases) {
        SCOPED_TRACE(row.name);
        const GLint before = boundFramebuffer();
        test::LogCapture capture;
        EXPECT_EQ(row.create(), nullptr);
        EXPECT_EQ(capture.count(row.logged), 1);
        EXPECT_EQ(boundFramebuffer(), before);
    }
}

// ---- drawing ----

struct PassCase {
    const char* name;
    bool keepProjection;
    int redColumns; // of the texture's 64, counted from the left
};

// A red layer over the window's left 32 × 64 points, drawn into a texture cleared blue. Fitted, the
// texture stands for the window's bottom-left 64 × 64 points; with the window's own projection kept it
// shows the whole 256 × 256 window, four points a pixel. The screen and its frame buffer are left alone.
TEST_F(RenderTextureTest, DrawsWhatIsVisitedBetweenBeginAndEnd) {
    const std::vector<PassCase> cases = {{"fitted to the texture", false, 32},
                                         {"window projection kept", true, 8}};
    for (const PassCase& row : cases) {
        SCOPED_TRACE(row.name);
        RenderTexture* texture = RenderTexture::create(kTextureSide, kTextureSide);
        ASSERT_NE(texture, nullptr);
        texture->setKeepProjection(row.keepProjection);
        KV_GL(ClearColor(0, 0, 0, 1));
        KV_GL(Clear(GL_COLOR_BUFFER_BIT));
        const GLint screen = boundFramebuffer();
        paint(texture, Color4F(0, 0, 1, 1), Color4B::RED, Rect(0, 0, kTextureSide / 2, kTextureSide));
        render();
        EXPECT_EQ(boundFramebuffer(), screen);
        EXPECT_EQ(test::readPixel(8, 8), Color4B(0, 0, 0, 255));

        Image* image = texture->newImage();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->getWidth(), kTextureSide);
        const int nearBottom = kTextureSide - 4;
        EXPECT_EQ(pixelOf(*image, row.redColumns - 2, nearBottom), Color4B(255, 0, 0, 255));
        EXPECT_EQ(pixelOf(*image, row.redColumns + 2, nearBottom), Color4B(0, 0, 255, 255));
        EXPECT_EQ(pixelOf(*image, 60, 4), Color4B(0, 0, 255, 255));
        image->release();
    }
}

// The top half red: upright when flipped, upside down as the frame buffer holds it otherwise.
TEST_F(RenderTextureTest, NewImageIsUprightWhenFlipped) {
    RenderTexture* texture = RenderTexture::create(kTextureSide, kTextureSide);
    ASSERT_NE(texture, nullptr);
    paint(texture, Color4F(0, 0, 0, 0), Color4B::RED,
          Rect(0, kTextureSide / 2, kTextureSide, kTextureSide / 2));
    render();
    for (const bool flip : {true, false}) {
        SCOPED_TRACE(flip);
        Image* image = texture->newImage(flip);
        ASSERT_NE(image, nullptr);
        const Color4B top = pixelOf(*image, 8, 0);
        const Color4B bottom = pixelOf(*image, 8, kTextureSide - 1);
        EXPECT_EQ(flip ? top : bottom, Color4B(255, 0, 0, 255));
        EXPECT_EQ(flip ? bottom : top, Color4B(0, 0, 0, 0));
        image->release();
    }
}

struct ClearCase {
    const char* name;
    std::function<void(RenderTexture*)> begin;
    GLbitfield flags;
};

// Each form clears what it names with the values given, and puts the context's clear values back.
TEST_F(RenderTextureTest, ClearFormsKeepTheContextsClearValues) {
    const std::vector<ClearCase> cases = {
        {"colour", [](RenderTexture* t) { t->beginWithClear(0, 1, 0, 1); }, GL_COLOR_BUFFER_BIT},
        {"colour and depth", [](RenderTexture* t) { t->beginWithClear(0, 1, 0, 1, 0.5f); },
         GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT},
        {"colour, depth and stencil", [](RenderTexture* t) { t->beginWithClear(0, 1, 0, 1, 0.5f, 7); },
         GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT},
    };
    for (const ClearCase& row : cases) {
        SCOPED_TRACE(row.name);
        RenderTexture* texture = RenderTexture::create(
            kTextureSide, kTextureSide, Texture2D::PixelFormat::RGBA8888, GL_DEPTH24_STENCIL8_OES);
        ASSERT_NE(texture, nullptr);
        KV_GL(ClearColor(0.25f, 0.5f, 0.75f, 1.0f));
        KV_GL(ClearDepthf(0.25f));
        KV_GL(ClearStencil(3));
        row.begin(texture);
        texture->end();
        render();
        EXPECT_EQ(texture->getClearFlags(), row.flags);
        std::array<GLfloat, 4> colour{};
        GLfloat depth = 0;
        GLint stencil = 0;
        KV_GL(GetFloatv(GL_COLOR_CLEAR_VALUE, colour.data()));
        KV_GL(GetFloatv(GL_DEPTH_CLEAR_VALUE, &depth));
        KV_GL(GetIntegerv(GL_STENCIL_CLEAR_VALUE, &stencil));
        EXPECT_EQ(colour, (std::array<GLfloat, 4>{0.25f, 0.5f, 0.75f, 1.0f}));
        EXPECT_EQ(depth, 0.25f);
        EXPECT_EQ(stencil, 3);
        Image* image = texture->newImage();
        EXPECT_EQ(pixelOf(*image, 30, 30), Color4B(0, 255, 0, 255));
        image->release();
    }
    KV_GL(ClearColor(0, 0, 0, 1));
    KV_GL(ClearDepthf(1));
    KV_GL(ClearStencil(0));
}

struct AutoDrawCase {
    const char* name;
    bool autoDraw;
    bool paintedByHand;
    Color4B onScreen;
};

// The texture sits at the window's origin, so its sprite covers the bottom-left corner. A green child
// reaches the texture only by auto-draw; the sprite shows whatever the texture holds either way.
TEST_F(RenderTextureTest, AutoDrawRendersTheChildrenAndTheSpriteShowsTheTexture) {
    const std::vector<AutoDrawCase> cases = {
        {"auto-draw", true, false, Color4B(0, 255, 0, 255)},
        {"no auto-draw", false, false, Color4B(0, 0, 0, 255)},
        {"no auto-draw, painted by hand", false, true, Color4B(0, 0, 255, 255)},
    };
    for (const AutoDrawCase& row : cases) {
        SCOPED_TRACE(row.name);
        RenderTexture* texture = RenderTexture::create(kTextureSide, kTextureSide);
        ASSERT_NE(texture, nullptr);
        texture->setAutoDraw(row.autoDraw);
        texture->setClearFlags(GL_COLOR_BUFFER_BIT);
        texture->addChild(LayerColor::create(Color4B::GREEN, kTextureSide, kTextureSide));
        if (row.paintedByHand) {
            paint(texture, Color4F(0, 0, 1, 1), Color4B::BLUE, Rect(0, 0, kTextureSide, kTextureSide));
        }
        Scene* scene = Scene::create();
        scene->addChild(texture);
        if (director->getRunningScene() == nullptr) {
            runAndDraw(scene);
        } else {
            director->replaceScene(scene);
            frame();
        }
        frame();
        EXPECT_EQ(test::readPixel(10, 10), row.onScreen);
        EXPECT_EQ(test::readPixel(100, 100), Color4B(0, 0, 0, 255));
    }
}

// ---- saving ----

struct SaveCase {
    const char* name;
    const char* fileName;
    Image::Format format; // not what decides the file type
    bool isRGBA;
    Image::Format written;
    int bottomAlpha; // of the bottom row, left clear
};

TEST_F(RenderTextureTest, SavesAnUprightPictureIntoTheWritableFolderAtTheFrame) {
    const std::vector<SaveCase> cases = {
        {"PNG with alpha", "score.png", Image::Format::PNG, true, Image::Format::PNG, 0},
        {"PNG without alpha", "opaque.png", Image::Format::PNG, false, Image::Format::PNG, 255},
        {"JPEG whatever the format says", "score.jpg", Image::Format::PNG, true, Image::Format::JPG, 255},
    };
    for (const SaveCase& row : cases) {
        SCOPED_TRACE(row.name);
        reports.clear();
        RenderTexture* texture = RenderTexture::create(kTextureSide, kTextureSide);
        ASSERT_NE(texture, nullptr);
        paint(texture, Color4F(0, 0, 0, 0), Color4B::RED,
              Rect(0, kTextureSide / 2, kTextureSide, kTextureSide / 2));
        ASSERT_TRUE(texture->saveToFile(row.fileName, row.format, row.isRGBA, recorder()));
        const std::string path = writable + row.fileName;
        EXPECT_FALSE(fs::exists(path)); // written when the frame is rendered
        EXPECT_TRUE(reports.empty());
        render();

        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].texture, texture);
        EXPECT_EQ(reports[0].path, path);
        EXPECT_TRUE(reports[0].saved);
        Image* image = new Image();
        ASSERT_TRUE(image->initWithImageFile(path));
        EXPECT_EQ(image->getFileType(), row.written);
        EXPECT_EQ(image->getWidth(), kTextureSide);
        const Color4B top = pixelOf(*image, 8, 0);
        EXPECT_GT(top.r, 240);
        EXPECT_LT(top.g, 16);
        EXPECT_EQ(pixelOf(*image, 8, kTextureSide - 1).a, row.bottomAlpha);
        image->release();
    }
}

// Nothing but the save holds the texture by the time the frame renders.
TEST_F(RenderTextureTest, SaveKeepsTheTextureAliveUntilItRuns) {
    RenderTexture* texture = RenderTexture::create(kTextureSide, kTextureSide);
    ASSERT_NE(texture, nullptr);
    texture->beginWithClear(1, 0, 0, 1);
    texture->end();
    ASSERT_TRUE(texture->saveToFile("kept.png", Image::Format::PNG, true, recorder()));
    test::LogCapture capture;
    EXPECT_FALSE(texture->saveToFile("second.png", Image::Format::PNG, true, recorder()));
    EXPECT_EQ(capture.count("another save waits"), 1);
    PoolManager::getInstance()->getCurrentPool()->clear();
    render();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].saved);
    EXPECT_TRUE(fs::exists(writable + "kept.png"));
    EXPECT_FALSE(fs::exists(writable + "second.png"));
}

// A folder stands where the picture should go: the write fails with one line naming the file, no
// file or temporary is left, and the callback hears of the failure.
TEST_F(RenderTextureTest, FailedSaveLeavesNoFileAndSaysSo) {
    fs::create_directory(writable + "taken.png");
    RenderTexture* texture = RenderTexture::create(kTextureSide, kTextureSide);
    ASSERT_NE(texture, nullptr);
    paint(texture, Color4F(0, 0, 1, 1), Color4B::RED, Rect(0, 0, kTextureSide, kTextureSide));
    ASSERT_TRUE(texture->saveToFile("taken.png", Image::Format::PNG, true, recorder()));
    test::LogCapture capture;
    render();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(reports[0].saved);
    EXPECT_EQ(reports[0].path, writable + "taken.png");
    EXPECT_EQ(capture.count("taken.png"), 1);
    EXPECT_EQ(writableEntries(), std::vector<std::string>{"taken.png"});
    EXPECT_TRUE(fs::is_directory(writable + "taken.png"));
}

TEST_F(RenderTextureTest, NamesOutsideTheWritableFolderAreRefused) {
    const std::string outside = fs::path(writable).parent_path().parent_path().string() + "/escape.png";
    const std::vector<std::string> names = {"../escape.png",           outside, "sub/picture.png",
                                            "sub\\picture.png",        "..",    "",
                                            std::string("a\0b.png", 7)};
    RenderTexture* texture = RenderTexture::create(kTextureSide, kTextureSide);
    ASSERT_NE(texture, nullptr);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        test::LogCapture capture;
        EXPECT_FALSE(texture->saveToFile(name, Image::Format::PNG, true, recorder()));
        EXPECT_EQ(capture.count("refused to save"), 1);
    }
    render();
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(writableEntries().empty());
    EXPECT_FALSE(fs::exists(outside));
}

} // namespace
} // namespace kovra

// Frame times of N moving sprites of one sheet in a running scene against the hand-written GLES 2
// loop drawing the same quads, and the CPU time per sprite from the start of the scene's visit to the
// end of the renderer's vertex fill. Prints one line per sprite count; --tiny runs a small count for
// a few frames.
#include "bench/GLFloorLoop.h"
#include "engine/platform/GLFunctions.h"
#include "engine/platform/GLViewImpl.h"
#include "engine/platform/Image.h"
#include "engine/platform/linux/Allocator.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace kovra::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kFrameName = "checker.png";

// ---- The run that measures the CPU alone ----

// Swaps GL entries for the life of the object: draws are skipped, and each buffer upload marks the
// end of the vertex fill before it, its own time left out, so that what the driver spends copying is
// not counted.
class CpuOnlyGL {
public:
    CpuOnlyGL() : _saved(gl()) {
        s_bufferData = _saved.BufferData;
        s_bufferSubData = _saved.BufferSubData;
        gl().DrawElements = &skipDraw;
        gl().BufferData = &timedBufferData;
        gl().BufferSubData = &timedBufferSubData;
    }
    ~CpuOnlyGL() { gl() = _saved; }
    CpuOnlyGL(const CpuOnlyGL&) = delete;
    CpuOnlyGL& operator=(const CpuOnlyGL&) = delete;

    // A frame measured from start on.
    static void startFrame(Clock::time_point start) {
        s_uploads = Clock::duration::zero();
        s_fillEnd = start;
    }
    // From the start to the end of the last vertex fill, uploads left out, in nanoseconds.
    static double fillNanoseconds(Clock::time_point start) {
        return std::chrono::duration<double, std::nano>(s_fillEnd - start).count();
    }

private:
    static void GL_APIENTRY skipDraw(GLenum, GLsizei, GLenum, const void*) {}

    template <class Upload> static void timed(Upload&& upload) {
        const Clock::time_point begin = Clock::now();
        s_fillEnd = begin - s_uploads;
        upload();
        s_uploads += Clock::now() - begin;
    }
    static void GL_APIENTRY timedBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
        timed([&] { s_bufferData(target, size, data, usage); });
    }
    static void GL_APIENTRY timedBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size,
                                               const void* data) {
        timed([&] { s_bufferSubData(target, offset, size, data); });
    }

    GLFunctions _saved;
    static inline PFNGLBUFFERDATAPROC s_bufferData = nullptr;
    static inline PFNGLBUFFERSUBDATAPROC s_bufferSubData = nullptr;
    static inline Clock::duration s_uploads{};
    static inline Clock::time_point s_fillEnd{};
};

// ---- The engine: a running scene of sprites ----

// A sheet of one 32 × 32 frame over the checker, its alpha taken as premultiplied.
Texture2D* loadSheet() {
    const std::vector<GLubyte> texels = checkerTexels();
    auto* image = new Image();
    auto* texture = new Texture2D();
    const bool made = image->initWithRawData(texels.data(), static_cast<ssize_t>(texels.size()), kTextureSide,
                                             kTextureSide, 8, true) &&
                      texture->initWithImage(image);
    image->release();
    if (!made) {
        texture->release();
        return nullptr;
    }
    ValueMap frame;
    frame["frame"] = Value("{{0,0},{32,32}}");
    frame["offset"] = Value("{0,0}");
    frame["sourceSize"] = Value("{32,32}");
    ValueMap frames;
    frames[kFrameName] = Value(frame);
    ValueMap metadata;
    metadata["format"] = Value(1);
    ValueMap sheet;
    sheet["frames"] = Value(frames);
    sheet["metadata"] = Value(metadata);
    SpriteFrameCache::getInstance()->addSpriteFramesWithDictionary(sheet, texture);
    return texture;
}

class SpriteScene {
public:
    // The scene waits for the next frame to enter.
    explicit SpriteScene(int sprites) : _director(Director::getInstance()) {
        _scene = Scene::create();
        _scene->retain();
        _sprites.reserve(static_cast<size_t>(sprites));
        for (int i = 0; i < sprites; ++i) {
            Sprite* sprite = Sprite::createWithSpriteFrameName(kFrameName);
            sprite->setAnchorPoint(Vec2::ZERO);
            sprite->setOpacityModifyRGB(false);
            sprite->setOpacity(kQuadColour.a);
            _scene->addChild(sprite);
            _sprites.push_back(sprite);
        }
        if (_director->getRunningScene() == nullptr) {
            _director->runWithScene(_scene);
        } else {
            _director->replaceScene(_scene);
        }
    }
    ~SpriteScene() { _scene->release(); }
    SpriteScene(const SpriteScene&) = delete;
    SpriteScene& operator=(const SpriteScene&) = delete;

    void frame(int f) {
        move(f);
        _director->mainLoop();
        finishFrame();
    }

    // The scene's render pass alone, with the draws skipped.
    double cpuNanosecondsPerSprite(int f) {
        move(f);
        Renderer* renderer = _director->getRenderer();
        const CpuOnlyGL cpuOnly;
        const Clock::time_point start = Clock::now();
        CpuOnlyGL::startFrame(start);
        _scene->render(renderer);
        return CpuOnlyGL::fillNanoseconds(start) / static_cast<double>(_sprites.size());
    }

    ssize_t drawCalls() const { return _director->getRenderer()->getDrawnBatches(); }

private:
    void move(int f) {
        for (size_t i = 0; i < _sprites.size(); ++i) {
            _sprites[i]->setPosition(placeOf(static_cast<int>(i), f));
        }
    }

    Director* _director;
    Scene* _scene = nullptr;       // retained
    std::vector<Sprite*> _sprites; // held by the scene
};

double medianCpuNanoseconds(const Settings& settings, SpriteScene& engine) {
    std::vector<double> perSprite;
    for (int f = 0; f < settings.warmUpFrames + settings.timedFrames; ++f) {
        const double nanoseconds = engine.cpuNanosecondsPerSprite(f);
        if (f >= settings.warmUpFrames) {
            perSprite.push_back(nanoseconds);
        }
    }
    return median(perSprite);
}

bool startDirector() {
    std::unique_ptr<NativeSurface> surface = createSurface("SpriteTiming");
    if (surface == nullptr) {
        return false;
    }
    GLViewImpl* view = GLViewImpl::createWithSurface(std::move(surface));
    Director* director = Director::getInstance();
    director->setOpenGLView(view);
    director->setProjection(Director::Projection::_2D);
    KV_GL(ClearColor(0.1f, 0.1f, 0.1f, 1.0f));
    return true;
}

int run(const Settings& settings) {
    if (!startDirector()) {
        return 1;
    }
    Texture2D* texture = loadSheet();
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    if (texture == nullptr || program == nullptr) {
        std::fprintf(stderr, "SpriteTiming: no sheet or no sprite program\n");
        return 1;
    }
    for (const int sprites : settings.quadCounts) {
        SpriteScene engine(sprites);
        HandWrittenLoop floor(sprites, texture->getName(), program);
        const auto [engineMs, floorMs] = medianFrameMs(
            settings, [&engine](int f) { engine.frame(f); }, [&floor](int f) { floor.frame(f); });
        const ssize_t drawCalls = engine.drawCalls();
        const double cpuNanoseconds = medianCpuNanoseconds(settings, engine);
        std::printf(
            "sprites=%d engine_ms=%.3f floor_ms=%.3f ratio=%.3f draw_calls=%zd cpu_ns_per_sprite=%.1f\n",
            sprites, engineMs, floorMs, engineMs / floorMs, drawCalls, cpuNanoseconds);
        std::fflush(stdout);
    }
    texture->release();
    Director::getInstance()->end();
    Director::getInstance()->mainLoop();
    return 0;
}

} // namespace
} // namespace kovra::bench

int main(int argc, char** argv) {
    kovra::tuneAllocatorForFrames();
    return kovra::bench::run(kovra::bench::settingsFromArguments(argc, argv));
}

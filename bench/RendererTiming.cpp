// Frame times of the renderer against a hand-written GLES 2 loop drawing the same quads on the
// headless EGL surface. Prints one line per quad count; --tiny runs a small count for a few frames.
#include "bench/GLFloorLoop.h"
#include "engine/core/Configuration.h"
#include "engine/platform/GLFunctions.h"
#include "engine/platform/GPUInfoQuery.h"
#include "engine/platform/linux/Allocator.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/renderer/Renderer.h"

#include <cstdio>
#include <vector>

namespace kovra::bench {
namespace {

// ---- The engine: one quad command per quad, moved by its model-view ----

class EngineLoop {
public:
    // Every quad is built once at the origin, and only the model-view translation moves it from
    // frame to frame.
    EngineLoop(int quads, GLuint texture, GLProgramState* state)
        : _texture(texture), _state(state), _quads(static_cast<size_t>(quads), quadAt(Vec2(0, 0))),
          _commands(static_cast<size_t>(quads)) {
        _renderer.initGLView();
    }

    // Each frame re-initialises every command for frame f's positions, queues them all and renders
    // them as one submission.
    void frame(int f) {
        KV_GL(Clear(GL_COLOR_BUFFER_BIT));
        Mat4 modelView;
        for (size_t i = 0; i < _commands.size(); ++i) {
            const Vec2 at = placeOf(static_cast<int>(i), f);
            // Only the translation entries change, so the same matrix is reused for every quad.
            modelView.m[12] = at.x;
            modelView.m[13] = at.y;
            // The command holds a pointer into _quads, and that vector is never resized after
            // construction, so the pointer stays valid through render.
            _commands[i].init(0, _texture, _state, BlendFunc::ALPHA_PREMULTIPLIED, &_quads[i], 1, modelView);
            _renderer.addCommand(&_commands[i]);
        }
        // Clearing before render makes drawCalls report the batches of the latest frame alone.
        _renderer.clearDrawStats();
        _renderer.render();
        finishFrame();
    }

    ssize_t drawCalls() const { return _renderer.getDrawnBatches(); }

private:
    Renderer _renderer;
    GLuint _texture;
    GLProgramState* _state;
    std::vector<V3F_C4B_T2F_Quad> _quads; // in node space
    std::vector<QuadCommand> _commands;
};

int run(const Settings& settings) {
    const auto surface = createSurface("RendererTiming");
    if (surface == nullptr) {
        return 1;
    }
    Configuration::getInstance()->gatherGPUInfo(queryGPUInfo());
    GLProgramState* state =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    if (state == nullptr) {
        std::fprintf(stderr, "RendererTiming: no sprite program\n");
        return 1;
    }
    setUpSurfaceView();
    const GLuint texture = makeCheckerTexture();

    for (const int quads : settings.quadCounts) {
        // Both loops are built fresh for each count and share the texture and program, so they
        // draw the same quads.
        HandWrittenLoop floor(quads, texture, state->getGLProgram());
        EngineLoop engine(quads, texture, state);
        const auto [engineMs, floorMs] = medianFrameMs(
            settings, [&engine](int f) { engine.frame(f); }, [&floor](int f) { floor.frame(f); });
        std::printf("quads=%d engine_ms=%.3f floor_ms=%.3f ratio=%.3f draw_calls=%zd\n", quads, engineMs,
                    floorMs, engineMs / floorMs, engine.drawCalls());
        std::fflush(stdout);
    }
    // The texture is deleted once, after every quad count has been run.
    GL::deleteTexture(texture);
    return 0;
}

} // namespace
} // namespace kovra::bench

int main(int argc, char** argv) {
    kovra::tuneAllocatorForFrames();
    return kovra::bench::run(kovra::bench::settingsFromArguments(argc, argv));
}

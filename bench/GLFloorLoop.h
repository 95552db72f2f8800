// What the frame-timing programs share: the workload of N moving 32 × 32 quads over a 1024 × 768
// headless surface, the frame timing, and the hand-written GLES 2 loop that is the floor an engine
// path is measured against.
#pragma once

#include "bench/HeadlessSurface.h"
#include "engine/math/Vec2.h"
#include "engine/math/VertexTypes.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/MatrixStack.h"
#include "engine/renderer/Renderer.h"

#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace kovra::bench {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr float kQuadSide = 32.0f;
constexpr int kTextureSide = 32;
constexpr ssize_t kQuadsPerDraw = Renderer::QUAD_BATCH_SIZE;

struct Settings {
    std::vector<int> quadCounts;
    int warmUpFrames;
    int timedFrames;
};

// 1,000, 10,000 and 50,000 quads, 20 warm-up frames and the median of 40; with --tiny, 100 quads
// for a few frames.
inline Settings settingsFromArguments(int argc, char** argv) {
    const bool tiny = argc > 1 && std::strcmp(argv[1], "--tiny") == 0;
    return tiny ? Settings{{100}, 2, 3} : Settings{{1000, 10000, 50000}, 20, 40};
}

// Where quad i sits in frame f: a fixed spot spread over the surface, shifted a little every frame.
inline Vec2 placeOf(int quad, int frame) {
    const uint32_t hash = static_cast<uint32_t>(quad) * 2654435761u;
    const auto x = static_cast<float>(hash % static_cast<uint32_t>(kWidth - 48));
    const auto y = static_cast<float>((hash >> 12) % static_cast<uint32_t>(kHeight - 48));
    const auto shift = static_cast<float>(frame % 16);
    return Vec2(x + shift, y + shift);
}

// The colour of every vertex: white at alpha 200.
inline constexpr Color4B kQuadColour(255, 255, 255, 200);

// The quad of side 32 with its bottom-left corner at the point, showing the whole texture.
inline V3F_C4B_T2F_Quad quadAt(const Vec2& at) {
    V3F_C4B_T2F_Quad quad;
    quad.tl = {Vec3(at.x, at.y + kQuadSide, 0), kQuadColour, Tex2F(0, 0)};
    quad.bl = {Vec3(at.x, at.y, 0), kQuadColour, Tex2F(0, 1)};
    quad.tr = {Vec3(at.x + kQuadSide, at.y + kQuadSide, 0), kQuadColour, Tex2F(1, 0)};
    quad.br = {Vec3(at.x + kQuadSide, at.y, 0), kQuadColour, Tex2F(1, 1)};
    return quad;
}

// A 32 × 32 RGBA checker of two translucent colours, taken as premultiplied.
inline std::vector<GLubyte> checkerTexels() {
    std::vector<GLubyte> texels;
    for (int y = 0; y < kTextureSide; ++y) {
        for (int x = 0; x < kTextureSide; ++x) {
            const bool light = ((x / 4) + (y / 4)) % 2 == 0;
            texels.insert(texels.end(), {GLubyte(light ? 200 : 40), GLubyte(120), GLubyte(light ? 40 : 200),
                                         GLubyte(light ? 220 : 160)});
        }
    }
    return texels;
}

// The checker as a GL texture of its own, linear and clamped.
inline GLuint makeCheckerTexture() {
    const std::vector<GLubyte> texels = checkerTexels();
    GLuint texture = 0;
    KV_GL(GenTextures(1, &texture));
    KV_GL(BindTexture(GL_TEXTURE_2D, texture));
    KV_GL(TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kTextureSide, kTextureSide, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     texels.data()));
    KV_GL(TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR));
    KV_GL(TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
    KV_GL(TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
    KV_GL(TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
    return texture;
}

// The headless surface of the workload, its context current; null, said on stderr, when none can be made.
inline std::unique_ptr<EglHeadlessSurface> createSurface(const char* program) {
    return createHeadlessSurface(kWidth, kHeight, program);
}

// The 2D projection over the surface, and the viewport and clear colour of every loop.
inline void setUpSurfaceView() {
    Mat4 projection;
    Mat4::createOrthographicOffCenter(0, kWidth, 0, kHeight, -1, 1, &projection);
    MatrixStack::shared().load(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);
    KV_GL(Viewport(0, 0, kWidth, kHeight));
    KV_GL(ClearColor(0.1f, 0.1f, 0.1f, 1.0f));
}

// ---- Frame timing ----

// Waits for the frame's pixels, as presenting would.
inline void finishFrame() {
    GLubyte pixel[4];
    KV_GL(ReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel));
}

using FrameFunction = std::function<void(int)>;

inline double millisecondsOf(const FrameFunction& frame, int f) {
    const auto start = std::chrono::steady_clock::now();
    frame(f);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> values) {
    const auto middle = values.begin() + static_cast<ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The median frame times of two loops, in milliseconds, after the warm-up frames. The loops take
// turns frame by frame, so that both see the same load of the machine.
inline std::pair<double, double> medianFrameMs(const Settings& settings, const FrameFunction& first,
                                               const FrameFunction& second) {
    std::vector<double> firstTimes;
    std::vector<double> secondTimes;
    for (int f = 0; f < settings.warmUpFrames + settings.timedFrames; ++f) {
        const double firstMs = millisecondsOf(first, f);
        const double secondMs = millisecondsOf(second, f);
        if (f >= settings.warmUpFrames) {
            firstTimes.push_back(firstMs);
            secondTimes.push_back(secondMs);
        }
    }
    return {median(firstTimes), median(secondTimes)};
}

// ---- The floor: plain GLES 2, one upload, one draw per 16384 quads ----

class HandWrittenLoop {
public:
    HandWrittenLoop(int quads, GLuint texture, GLProgram* program)
        : _texture(texture), _program(program->getProgram()), _vertices(static_cast<size_t>(quads)) {
        _projection = program->getUniformLocationForName(GLProgram::UNIFORM_NAME_P_MATRIX);
        std::vector<uint16_t> indices(static_cast<size_t>(kQuadsPerDraw) * 6);
        for (size_t q = 0; q < static_cast<size_t>(kQuadsPerDraw); ++q) {
            const auto first = static_cast<uint16_t>(q * 4);
            const uint16_t six[6] = {first,
                                     static_cast<uint16_t>(first + 1),
                                     static_cast<uint16_t>(first + 2),
                                     static_cast<uint16_t>(first + 3),
                                     static_cast<uint16_t>(first + 2),
                                     static_cast<uint16_t>(first + 1)};
            std::copy(six, six + 6, &indices[q * 6]);
        }
        GLuint buffers[2];
        KV_GL(GenBuffers(2, buffers));
        _vbo = buffers[0];
        _ibo = buffers[1];
        KV_GL(BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo));
        KV_GL(BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)),
                         indices.data(), GL_STATIC_DRAW));
        KV_GL(BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
    }

    ~HandWrittenLoop() {
        const GLuint buffers[2] = {_vbo, _ibo};
        KV_GL(DeleteBuffers(2, buffers));
    }
    HandWrittenLoop(const HandWrittenLoop&) = delete;
    HandWrittenLoop& operator=(const HandWrittenLoop&) = delete;

    void frame(int f) {
        KV_GL(Clear(GL_COLOR_BUFFER_BIT));
        for (size_t i = 0; i < _vertices.size(); ++i) {
            _vertices[i] = quadAt(placeOf(static_cast<int>(i), f));
        }
        KV_GL(BindBuffer(GL_ARRAY_BUFFER, _vbo));
        KV_GL(BufferData(GL_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(_vertices.size() * sizeof(V3F_C4B_T2F_Quad)),
                         _vertices.data(), GL_DYNAMIC_DRAW));
        KV_GL(UseProgram(_program));
        KV_GL(UniformMatrix4fv(_projection, 1, GL_FALSE,
                               MatrixStack::shared().top(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION).m));
        KV_GL(ActiveTexture(GL_TEXTURE0));
        KV_GL(BindTexture(GL_TEXTURE_2D, _texture));
        KV_GL(Enable(GL_BLEND));
        KV_GL(BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA));
        for (GLuint attribute = 0; attribute < 3; ++attribute) {
            KV_GL(EnableVertexAttribArray(attribute));
        }
        KV_GL(BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo));
        const auto total = static_cast<ssize_t>(_vertices.size());
        for (ssize_t first = 0; first < total; first += kQuadsPerDraw) {
            pointAttributesAt(first);
            const ssize_t count = std::min(kQuadsPerDraw, total - first);
            KV_GL(DrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_SHORT, nullptr));
        }
        finishFrame();
        forgetState();
    }

private:
    // 16-bit indices reach one draw's quads only, so each draw starts its arrays at its first quad.
    static void pointAttributesAt(ssize_t quad) {
        const auto base = static_cast<uintptr_t>(quad) * sizeof(V3F_C4B_T2F_Quad);
        constexpr GLsizei stride = sizeof(V3F_C4B_T2F);
        KV_GL(VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(base + offsetof(V3F_C4B_T2F, vertices))));
        KV_GL(VertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                  reinterpret_cast<const void*>(base + offsetof(V3F_C4B_T2F, colors))));
        KV_GL(VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(base + offsetof(V3F_C4B_T2F, texCoords))));
    }

    // The GL state this loop leaves behind is not the state cache's: put back what the engine expects.
    static void forgetState() {
        for (GLuint attribute = 0; attribute < 3; ++attribute) {
            KV_GL(DisableVertexAttribArray(attribute));
        }
        KV_GL(BindBuffer(GL_ARRAY_BUFFER, 0));
        KV_GL(BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
        GL::invalidateStateCache();
    }

    GLuint _texture;
    GLuint _program;
    GLint _projection = -1;
    GLuint _vbo = 0;
    GLuint _ibo = 0;
    std::vector<V3F_C4B_T2F_Quad> _vertices;
};

} // namespace kovra::bench

// DrawNode: shapes into triangles, the vertex buffer, and the custom command that draws them.
#include "engine/scene/DrawNode.h"

#include "engine/core/Configuration.h"
#include "engine/core/Log.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/VertexLayout.h"

#include <algorithm>
#include <cstddef>
#include <new>

namespace kovra {
namespace {

constexpr auto kVertexBytes = static_cast<GLsizeiptr>(sizeof(V2F_C4B_T2F));
// 1 + the cosine of a polygon corner's turn, below which the miter stops growing: corners that turn
// back on themselves would otherwise divide by zero.
constexpr float kMinMiterDenominator = 1.0e-4f;

V2F_C4B_T2F vertex(const Vec2& position, const Color4B& color, const Vec2& antialias) {
    return {position, color, Tex2F(antialias.x, antialias.y)};
}

// Where a polygon corner's edges meet when both are pushed out by one unit, and the outward normal
// of the edge that leaves it.
struct Corner {
    Vec2 offset;
    Vec2 normal;
};

Corner cornerOf(const Vec2& previous, const Vec2& point, const Vec2& next) {
    const Vec2 in = (point - previous).getPerp().getNormalized();
    const Vec2 out = (next - point).getPerp().getNormalized();
    const float denominator = std::max(in.dot(out) + 1.0f, kMinMiterDenominator);
    return {(in + out) * (1.0f / denominator), out};
}

} // namespace

DrawNode* DrawNode::create() {
    auto* node = new (std::nothrow) DrawNode();
    if (node == nullptr) {
        return nullptr;
    }
    if (!node->init()) {
        node->release();
        return nullptr;
    }
    node->autorelease();
    return node;
}

DrawNode::~DrawNode() {
    deleteBuffer();
}

bool DrawNode::init() {
    GLProgramState* programState =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR);
    if (programState == nullptr) {
        log("DrawNode: no program %s", GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR);
        return false;
    }
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    setGLProgramState(programState);
    ensureCapacity(kInitialCapacity);
    setupBuffer();
    _customCommand.func = [this] {
        onDraw(_drawTransform, _drawFlags);
    };
    _dirty = true;
    return true;
}

// The VAO holds the buffer and the attribute arrays, enabled directly: the state cache's record
// describes the default vertex-array state, not this one.
void DrawNode::setupBuffer() {
    deleteBuffer();
    _useVAO = GL::vaoSupported();
    if (_useVAO) {
        KV_GL(GenVertexArraysOES(1, &_vao));
        GL::bindVAO(_vao);
    }
    KV_GL(GenBuffers(1, &_vbo));
    KV_GL(BindBuffer(GL_ARRAY_BUFFER, _vbo));
    KV_GL(BufferData(GL_ARRAY_BUFFER, getVertexCapacity() * kVertexBytes, _buffer.data(), GL_STREAM_DRAW));
    if (_useVAO) {
        enableV2FC4BT2FAttributeArrays();
        setV2FC4BT2FAttributePointers();
        GL::bindVAO(0);
    }
    KV_GL(BindBuffer(GL_ARRAY_BUFFER, 0));
}

void DrawNode::deleteBuffer() {
    if (_vbo != 0) {
        KV_GL(DeleteBuffers(1, &_vbo));
        _vbo = 0;
    }
    GL::deleteVAO(_vao);
}

void DrawNode::ensureCapacity(ssize_t count) {
    const ssize_t capacity = getVertexCapacity();
    if (count <= 0 || _bufferCount + count <= capacity) {
        return;
    }
    _buffer.resize(static_cast<std::size_t>(capacity + std::max(capacity, count)));
}

// ---- shapes ----

void DrawNode::appendTriangle(const V2F_C4B_T2F& a, const V2F_C4B_T2F& b, const V2F_C4B_T2F& c) {
    auto* at = _buffer.data() + _bufferCount;
    at[0] = a;
    at[1] = b;
    at[2] = c;
    _bufferCount += 3;
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color) {
    ensureCapacity(18);
    const Color4B colour(color);
    const Vec2 n = (to - from).getPerp().getNormalized();
    const Vec2 t = n.getPerp();
    const Vec2 nw = n * radius;
    const Vec2 tw = t * radius;
    const Vec2 e0 = to - (nw + tw);
    const Vec2 e1 = to + (nw - tw);
    const Vec2 e2 = to - nw;
    const Vec2 e3 = to + nw;
    const Vec2 e4 = from - nw;
    const Vec2 e5 = from + nw;
    const Vec2 e6 = from - (nw - tw);
    const Vec2 e7 = from + (nw + tw);

    appendTriangle(vertex(e0, colour, -(n + t)), vertex(e1, colour, n - t), vertex(e2, colour, -n));
    appendTriangle(vertex(e3, colour, n), vertex(e1, colour, n - t), vertex(e2, colour, -n));
    appendTriangle(vertex(e3, colour, n), vertex(e4, colour, -n), vertex(e2, colour, -n));
    appendTriangle(vertex(e3, colour, n), vertex(e4, colour, -n), vertex(e5, colour, n));
    appendTriangle(vertex(e6, colour, t - n), vertex(e4, colour, -n), vertex(e5, colour, n));
    appendTriangle(vertex(e6, colour, t - n), vertex(e7, colour, n + t), vertex(e5, colour, n));
    _dirty = true;
}

void DrawNode::drawDot(const Vec2& position, float radius, const Color4F& color) {
    ensureCapacity(6);
    const Color4B colour(color);
    const V2F_C4B_T2F bottomLeft = vertex(position + Vec2(-radius, -radius), colour, Vec2(-1.0f, -1.0f));
    const V2F_C4B_T2F topLeft = vertex(position + Vec2(-radius, radius), colour, Vec2(-1.0f, 1.0f));
    const V2F_C4B_T2F topRight = vertex(position + Vec2(radius, radius), colour, Vec2(1.0f, 1.0f));
    const V2F_C4B_T2F bottomRight = vertex(position + Vec2(radius, -radius), colour, Vec2(1.0f, -1.0f));
    appendTriangle(bottomLeft, topLeft, topRight);
    appendTriangle(bottomLeft, topRight, bottomRight);
    _dirty = true;
}

void DrawNode::drawPolygon(const Vec2* vertices, int count, const Color4F& fillColor, float borderWidth,
                           const Color4F& borderColor) {
    // With two points both edges of a corner coincide and its miter is infinite.
    if (vertices == nullptr || count < 3) {
        log("DrawNode::drawPolygon: refused a polygon of %d points (3 or more are needed)",
            vertices == nullptr ? 0 : count);
        return;
    }
    const auto points = static_cast<std::size_t>(count);
    std::vector<Corner> corners(points);
    for (std::size_t i = 0; i < points; ++i) {
        corners[i] = cornerOf(vertices[(i + points - 1) % points], vertices[i], vertices[(i + 1) % points]);
    }
    const bool outline = borderColor.a > 0.0f && borderWidth > 0.0f;
    ensureCapacity(9 * static_cast<ssize_t>(count) - 6);

    const Color4B fill(fillColor);
    const float inset = outline ? 0.0f : 0.5f;
    const Vec2 inside(0.0f, 0.0f);
    const auto insetPoint = [&](std::size_t i) {
        return vertex(vertices[i] - corners[i].offset * inset, fill, inside);
    };
    for (std::size_t i = 0; i + 2 < points; ++i) {
        appendTriangle(insetPoint(0), insetPoint(i + 1), insetPoint(i + 2));
    }

    const float halfWidth = outline ? borderWidth : 0.5f;
    const Color4B edge = outline ? Color4B(borderColor) : fill;
    for (std::size_t i = 0; i < points; ++i) {
        const std::size_t j = (i + 1) % points;
        const Vec2 m = corners[i].normal;
        const Vec2 innerAntialias = outline ? -m : inside;
        const V2F_C4B_T2F inner0 = vertex(vertices[i] - corners[i].offset * halfWidth, edge, innerAntialias);
        const V2F_C4B_T2F inner1 = vertex(vertices[j] - corners[j].offset * halfWidth, edge, innerAntialias);
        const V2F_C4B_T2F outer0 = vertex(vertices[i] + corners[i].offset * halfWidth, edge, m);
        const V2F_C4B_T2F outer1 = vertex(vertices[j] + corners[j].offset * halfWidth, edge, m);
        appendTriangle(inner0, inner1, outer1);
        appendTriangle(inner0, outer0, outer1);
    }
    _dirty = true;
}

void DrawNode::clear() {
    _bufferCount = 0;
    _dirty = true;
}

// ---- drawing ----

void DrawNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (_bufferCount == 0) {
        return;
    }
    _customCommand.init(getGlobalZOrder());
    _drawTransform = transform;
    _drawFlags = flags;
    _drawRenderer = renderer;
    renderer->addCommand(&_customCommand);
}

// Orphans the buffer at the full capacity, so the driver need not wait for draws that still read
// it, and writes the vertices in use.
void DrawNode::uploadVertices() {
    KV_GL(BufferData(GL_ARRAY_BUFFER, getVertexCapacity() * kVertexBytes, nullptr, GL_STREAM_DRAW));
    KV_GL(BufferSubData(GL_ARRAY_BUFFER, 0, _bufferCount * kVertexBytes, _buffer.data()));
    _dirty = false;
}

void DrawNode::onDraw(const Mat4& transform, uint32_t) {
    getGLProgramState()->apply(transform);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    if (_useVAO) {
        if (_dirty) {
            KV_GL(BindBuffer(GL_ARRAY_BUFFER, _vbo));
            uploadVertices();
        }
        GL::bindVAO(_vao);
    } else {
        GL::enableVertexAttribs(GLProgram::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        KV_GL(BindBuffer(GL_ARRAY_BUFFER, _vbo));
        if (_dirty) {
            uploadVertices();
        }
        setV2FC4BT2FAttributePointers();
    }
    KV_GL(DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(_bufferCount)));
    // Left bound, the VAO would take the attribute changes of code that does not know of it.
    GL::bindVAO(0);
    KV_GL(BindBuffer(GL_ARRAY_BUFFER, 0));
    _drawRenderer->addDrawnBatches(1);
    _drawRenderer->addDrawnVertices(_bufferCount);
}

} // namespace kovra

// DrawNode: shapes into triangles, points and lines into their lists, the vertex buffers, and the
// custom commands that draw them.
#include "engine/scene/DrawNode.h"

#include "engine/core/Configuration.h"
#include "engine/core/Log.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/VertexLayout.h"

#include <algorithm>
#include <cstddef>
#include <new>

namespace kovra {
namespace {

// Bytes per vertex; every buffer allocation and upload below is a vertex count times this.
constexpr auto kVertexBytes = static_cast<GLsizeiptr>(sizeof(V2F_C4B_T2F));
// 1 + the cosine of a polygon corner's turn, below which the miter stops growing: corners that turn
// back on themselves would otherwise divide by zero.
constexpr float kMinMiterDenominator = 1.0e-4f;

// The third field holds the anti-alias vector in the texture-coordinate slot, so each vertex
// carries its place relative to the shape's soft edge.
V2F_C4B_T2F vertex(const Vec2& position, const Color4B& color, const Vec2& antialias) {
    return {position, color, Tex2F(antialias.x, antialias.y)};
}

// Where a polygon corner's edges meet when both are pushed out by one unit, and the outward normal
// of the edge that leaves it.
struct Corner {
    Vec2 offset;
    Vec2 normal;
};

// in and out are the unit perpendiculars of the incoming and outgoing edges, and (in + out) / (1 +
// in·out) is where the two edges meet once each is pushed one unit out. On a straight run in =
// out, the denominator is 2 and the offset is in itself. At a right angle the dot is 0, so the
// offset is in + out, of length √2. When an edge turns back, the denominator is clamped to
// kMinMiterDenominator.
Corner cornerOf(const Vec2& previous, const Vec2& point, const Vec2& next) {
    const Vec2 in = (point - previous).getPerp().getNormalized();
    const Vec2 out = (next - point).getPerp().getNormalized();
    const float denominator = std::max(in.dot(out) + 1.0f, kMinMiterDenominator);
    return {(in + out) * (1.0f / denominator), out};
}

} // namespace

// A failed init releases the node and yields null. A node that succeeds is handed back
// autoreleased.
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

// Frees the GL buffer and VAO of each of the three vertex lists.
DrawNode::~DrawNode() {
    deleteBuffer(_triangles);
    deleteBuffer(_points);
    deleteBuffer(_lines);
}

// Capacities are set before setupBuffer, because setupBuffer sizes each GL buffer from the list's
// storage. _useVAO must also be known before that call.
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
    ensureCapacityGLPoint(kInitialPointCapacity);
    ensureCapacityGLLine(kInitialLineCapacity);
    _useVAO = GL::vaoSupported();
    // A dirty list is uploaded on its first draw.
    for (VertexList* list : {&_triangles, &_lines, &_points}) {
        setupBuffer(*list);
        list->dirty = true;
    }
    // The commands run later, during rendering. They read the transform and flags that draw()
    // stored, not values captured here.
    _triangles.command.func = [this] {
        onDraw(_drawTransform, _drawFlags);
    };
    _points.command.func = [this] {
        onDrawGLPoint(_drawTransform, _drawFlags);
    };
    _lines.command.func = [this] {
        onDrawGLLine(_drawTransform, _drawFlags);
    };
    return true;
}

// The VAO holds the buffer and the attribute arrays, enabled directly: the state cache's record
// describes the default vertex-array state, not this one.
void DrawNode::setupBuffer(VertexList& list) {
    // Deleting first lets a list be set up again without leaking its old buffer or VAO.
    deleteBuffer(list);
    if (_useVAO) {
        KV_GL(GenVertexArraysOES(1, &list.vao));
        GL::bindVAO(list.vao);
    }
    KV_GL(GenBuffers(1, &list.vbo));
    KV_GL(BindBuffer(GL_ARRAY_BUFFER, list.vbo));
    KV_GL(BufferData(GL_ARRAY_BUFFER, capacityOf(list) * kVertexBytes, list.storage.data(), GL_STREAM_DRAW));
    if (_useVAO) {
        enableV2FC4BT2FAttributeArrays();
        setV2FC4BT2FAttributePointers();
        // Unbinding keeps later attribute calls from being recorded into this VAO.
        GL::bindVAO(0);
    }
    KV_GL(BindBuffer(GL_ARRAY_BUFFER, 0));
}

void DrawNode::deleteBuffer(VertexList& list) {
    if (list.vbo != 0) {
        KV_GL(DeleteBuffers(1, &list.vbo));
        list.vbo = 0;
    }
    GL::deleteVAO(list.vao);
}

// Grows only when the new vertices do not fit. The increase is the larger of the current capacity
// and the request. For example, with capacity 64, 50 vertices used and 18 requested, 68 > 64, so
// storage grows to 128. The GL buffer takes the new size at its next upload, since that upload
// reallocates at full capacity.
void DrawNode::grow(VertexList& list, ssize_t count) {
    const ssize_t capacity = capacityOf(list);
    if (count <= 0 || list.count + count <= capacity) {
        return;
    }
    list.storage.resize(static_cast<std::size_t>(capacity + std::max(capacity, count)));
}

void DrawNode::ensureCapacity(ssize_t count) {
    grow(_triangles, count);
}

void DrawNode::ensureCapacityGLPoint(ssize_t count) {
    grow(_points, count);
}

void DrawNode::ensureCapacityGLLine(ssize_t count) {
    grow(_lines, count);
}

// ---- shapes ----

// Room was ensured before.
void DrawNode::append(VertexList& list, const V2F_C4B_T2F& vertex) {
    // Writes without a bounds check, and marks the list for upload.
    list.storage[static_cast<std::size_t>(list.count++)] = vertex;
    list.dirty = true;
}

void DrawNode::appendTriangle(const V2F_C4B_T2F& a, const V2F_C4B_T2F& b, const V2F_C4B_T2F& c) {
    for (const V2F_C4B_T2F* vertex : {&a, &b, &c}) {
        append(_triangles, *vertex);
    }
}

// Emits 6 triangles (18 vertices). The middle two are the band from one end to the other, one
// radius either side of the axis. The outer pairs are end caps, pushed one further radius along t:
// e0 and e1 by −t, e6 and e7 by +t.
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
}

// A square of side 2 × radius as two triangles. Its anti-alias vectors run from (−1, −1) to (1, 1)
// across it.
void DrawNode::drawDot(const Vec2& position, float radius, const Color4F& color) {
    ensureCapacity(6);
    const Color4B colour(color);
    const V2F_C4B_T2F bottomLeft = vertex(position + Vec2(-radius, -radius), colour, Vec2(-1.0f, -1.0f));
    const V2F_C4B_T2F topLeft = vertex(position + Vec2(-radius, radius), colour, Vec2(-1.0f, 1.0f));
    const V2F_C4B_T2F topRight = vertex(position + Vec2(radius, radius), colour, Vec2(1.0f, 1.0f));
    const V2F_C4B_T2F bottomRight = vertex(position + Vec2(radius, -radius), colour, Vec2(1.0f, -1.0f));
    appendTriangle(bottomLeft, topLeft, topRight);
    appendTriangle(bottomLeft, topRight, bottomRight);
}

// Without an outline, the fill is pulled in half a unit and a half-unit band in the fill colour
// straddles each edge. With an outline, the fill reaches the vertices and the border band spans
// borderWidth on each side of every edge.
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
    // The fan takes 3(n − 2) vertices and the border 6 per edge, so 9n − 6 in all. A quad needs 6
    // + 24 = 30.
    ensureCapacity(9 * static_cast<ssize_t>(count) - 6);

    const Color4B fill(fillColor);
    const float inset = outline ? 0.0f : 0.5f;
    const Vec2 inside(0.0f, 0.0f);
    const auto insetPoint = [&](std::size_t i) {
        return vertex(vertices[i] - corners[i].offset * inset, fill, inside);
    };
    // A fan from the first vertex: n − 2 triangles.
    for (std::size_t i = 0; i + 2 < points; ++i) {
        appendTriangle(insetPoint(0), insetPoint(i + 1), insetPoint(i + 2));
    }

    const float halfWidth = outline ? borderWidth : 0.5f;
    const Color4B edge = outline ? Color4B(borderColor) : fill;
    // Each edge becomes a quad between its two corners' inner and outer miter points. Its outer
    // vertices carry the edge's normal, and with an outline its inner ones carry the reversed
    // normal.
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
}

// Size and colour are kept node-wide and set as uniforms when points are drawn, so the last call's
// values apply to every point.
void DrawNode::drawPoint(const Vec2& position, float pointSize, const Color4F& color) {
    ensureCapacityGLPoint(1);
    _pointSize = pointSize;
    _pointColor = color;
    append(_points, vertex(position, Color4B(color), Vec2::ZERO));
}

void DrawNode::drawLine(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    ensureCapacityGLLine(2);
    const Color4B colour(color);
    append(_lines, vertex(origin, colour, Vec2::ZERO));
    append(_lines, vertex(destination, colour, Vec2::ZERO));
}

// Keeps the storage and the GL buffers. Only the counts drop, and the dirty flag clears the
// buffers' contents at the next draw.
void DrawNode::clear() {
    for (VertexList* list : {&_triangles, &_points, &_lines}) {
        list->count = 0;
        list->dirty = true;
    }
}

// ---- drawing ----

void DrawNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // Stored for the command functions, which run when the renderer executes its queue.
    _drawTransform = transform;
    _drawFlags = flags;
    _drawRenderer = renderer;
    for (VertexList* list : {&_triangles, &_points, &_lines}) {
        queue(*list, renderer);
    }
}

// Empty lists queue nothing, so they cost no draw call.
void DrawNode::queue(VertexList& list, Renderer* renderer) {
    if (list.count > 0) {
        list.command.init(getGlobalZOrder());
        renderer->addCommand(&list.command);
    }
}

// An upload orphans the buffer at the full capacity, so the driver need not wait for draws that
// still read it, and writes the vertices in use.
void DrawNode::bindVertices(VertexList& list, bool upload, uint32_t attributes) {
    const bool uploading = upload || list.dirty;
    // Without a VAO, the attributes are enabled through the state cache at every draw. A VAO
    // already holds them.
    if (!_useVAO) {
        GL::enableVertexAttribs(attributes);
    }
    if (uploading || !_useVAO) {
        KV_GL(BindBuffer(GL_ARRAY_BUFFER, list.vbo));
    }
    if (uploading) {
        // Reallocating with null data orphans the old storage before the vertices in use are
        // written.
        KV_GL(BufferData(GL_ARRAY_BUFFER, capacityOf(list) * kVertexBytes, nullptr, GL_STREAM_DRAW));
        KV_GL(BufferSubData(GL_ARRAY_BUFFER, 0, list.count * kVertexBytes, list.storage.data()));
        list.dirty = false;
    }
    if (_useVAO) {
        GL::bindVAO(list.vao);
    } else {
        setV2FC4BT2FAttributePointers();
    }
}

// Counts one batch and this list's vertices in the renderer's statistics.
void DrawNode::drawVertices(const VertexList& list, GLenum mode) {
    KV_GL(DrawArrays(mode, 0, static_cast<GLsizei>(list.count)));
    // Left bound, the VAO would take the attribute changes of code that does not know of it.
    GL::bindVAO(0);
    KV_GL(BindBuffer(GL_ARRAY_BUFFER, 0));
    _drawRenderer->addDrawnBatches(1);
    _drawRenderer->addDrawnVertices(list.count);
}

void DrawNode::onDraw(const Mat4& transform, uint32_t) {
    getGLProgramState()->apply(transform);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    // Triangles use the node's own program state and blend function.
    bindVertices(_triangles, false, GLProgram::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    drawVertices(_triangles, GL_TRIANGLES);
}

void DrawNode::onDrawGLPoint(const Mat4& transform, uint32_t) {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    if (program == nullptr) {
        return; // the program cache logged why
    }
    program->use();
    program->setUniformsForBuiltins(transform);
    program->setUniformLocationWith4f(program->getUniformLocation("u_color"), _pointColor.r, _pointColor.g,
                                      _pointColor.b, _pointColor.a);
    program->setUniformLocationWith1f(program->getUniformLocation("u_pointSize"), _pointSize);
    // Points always upload and use only position and colour; their colour comes from the uniform
    // set above.
    bindVertices(_points, true, GLProgram::VERTEX_ATTRIB_FLAG_POSITION | GLProgram::VERTEX_ATTRIB_FLAG_COLOR);
    drawVertices(_points, GL_POINTS);
}

void DrawNode::onDrawGLLine(const Mat4& transform, uint32_t) {
    GLProgram* program = getGLProgram();
    program->use();
    program->setUniformsForBuiltins(transform);
    bindVertices(_lines, false, GLProgram::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    // Lines are drawn 2 units wide.
    KV_GL(LineWidth(2.0f));
    drawVertices(_lines, GL_LINES);
}

} // namespace kovra

// DrawNode: a node that collects antialiased thick segments, dots and polygons, points and lines,
// and draws them every frame.
#pragma once

#include "engine/math/Color.h"
#include "engine/math/Vec2.h"
#include "engine/math/VertexTypes.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/scene/Node.h"

#include <sys/types.h>

#include <cstdint>
#include <vector>

namespace kovra {

// Shapes become coloured triangles in one vertex list, each vertex carrying an antialiasing vector
// as its texture coordinate ((0, 0) inside, a unit vector on the edge) for the program
// "ShaderPositionLengthTextureColor"; points and lines have lists of their own. Everything appended
// stays until clear and is drawn every frame, one custom command and one draw call per list that
// holds anything (triangles, then points, then lines); a list's vertex buffer is refilled at the
// draw only when the list changed (the points' at every draw). Colours are converted to bytes when
// a shape is appended. Main thread only.
class DrawNode : public Node {
public:
    // Vertices each list has room for at first.
    static constexpr ssize_t kInitialCapacity = 512; // triangles
    static constexpr ssize_t kInitialPointCapacity = 64;
    static constexpr ssize_t kInitialLineCapacity = 256;

    // An autoreleased draw node, or null when init fails.
    static DrawNode* create();

    ~DrawNode() override;
    bool init() override;

    // The segment widened by radius on each side, with a cap of depth radius beyond each end whose
    // corners fade out: 18 vertices. A zero-length segment has no direction and draws nothing
    // visible.
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
    // A disc: 6 vertices.
    void drawDot(const Vec2& position, float radius, const Color4F& color);
    // A filled polygon (a fan from the first point) with a border of half-width borderWidth, or,
    // without a visible border, a half-unit soft rim: 9 × count - 6 vertices. Fewer than 3 points
    // are refused with a log line; the corner of a reversing edge keeps a bounded miter.
    void drawPolygon(const Vec2* vertices, int count, const Color4F& fillColor, float borderWidth,
                     const Color4F& borderColor);
    // A square point of pointSize pixels (program "ShaderPosition_uColor"). All points of a node
    // share one size and one colour: the ones given last.
    void drawPoint(const Vec2& position, float pointSize, const Color4F& color);
    // A line two pixels wide, without antialiasing.
    void drawLine(const Vec2& origin, const Vec2& destination, const Color4F& color);
    // Forgets every shape, point and line; the storage stays.
    void clear();

    // Room for count more vertices in a list: its capacity grows by itself or by count, whichever is
    // more.
    void ensureCapacity(ssize_t count);
    void ensureCapacityGLPoint(ssize_t count);
    void ensureCapacityGLLine(ssize_t count);
    ssize_t getVertexCount() const { return _triangles.count; }
    ssize_t getVertexCapacity() const { return capacityOf(_triangles); }
    const V2F_C4B_T2F* getVertices() const { return _triangles.storage.data(); }
    ssize_t getPointCount() const { return _points.count; }
    ssize_t getPointCapacity() const { return capacityOf(_points); }
    ssize_t getLineVertexCount() const { return _lines.count; }
    const V2F_C4B_T2F* getLineVertices() const { return _lines.storage.data(); }
    ssize_t getLineCapacity() const { return capacityOf(_lines); }

    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    DrawNode() = default;

    // Run inside the render pass, from the custom commands.
    void onDraw(const Mat4& transform, uint32_t flags);
    void onDrawGLPoint(const Mat4& transform, uint32_t flags);
    void onDrawGLLine(const Mat4& transform, uint32_t flags);

private:
    // One list of vertices with its GL buffer and the command that draws it.
    struct VertexList {
        GLuint vao = 0; // 0 without vertex-array objects
        GLuint vbo = 0;
        std::vector<V2F_C4B_T2F> storage; // sized to the capacity
        ssize_t count = 0;
        bool dirty = false; // changed since the last upload
        CustomCommand command;
    };

    static ssize_t capacityOf(const VertexList& list) { return static_cast<ssize_t>(list.storage.size()); }
    static void grow(VertexList& list, ssize_t count);
    static void append(VertexList& list, const V2F_C4B_T2F& vertex);
    void appendTriangle(const V2F_C4B_T2F& a, const V2F_C4B_T2F& b, const V2F_C4B_T2F& c);
    void setupBuffer(VertexList& list);
    static void deleteBuffer(VertexList& list);
    // Binds the list's vertices for drawing, uploading them when they changed or when asked to;
    // without vertex-array objects the attributes of the mask are enabled and pointed at them.
    void bindVertices(VertexList& list, bool upload, uint32_t attributes);
    // Draws the list's vertices, unbinds and counts the draw call.
    void drawVertices(const VertexList& list, GLenum mode);
    void queue(VertexList& list, Renderer* renderer);

    bool _useVAO = false; // as the configuration said at init
    VertexList _triangles;
    VertexList _points;
    VertexList _lines;
    Color4F _pointColor = Color4F::WHITE;
    float _pointSize = 1.0f; // pixels
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    // What the commands draw with, kept here so that binding the commands allocates nothing.
    Mat4 _drawTransform;
    uint32_t _drawFlags = 0;
    Renderer* _drawRenderer = nullptr;
};

} // namespace kovra

// DrawNode: a node that collects antialiased thick segments, dots and polygons and draws them every
// frame.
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
// "ShaderPositionLengthTextureColor". Everything appended stays until clear and is drawn by one
// custom command per frame, in one draw call; the vertex buffer is refilled at the draw only when
// the list changed. Colours are converted to bytes when a shape is appended. Main thread only.
class DrawNode : public Node {
public:
    static constexpr ssize_t kInitialCapacity = 512; // vertices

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
    // Forgets every shape; the storage stays.
    void clear();

    // Room for count more vertices: the capacity grows by itself or by count, whichever is more.
    void ensureCapacity(ssize_t count);
    ssize_t getVertexCount() const { return _bufferCount; }
    ssize_t getVertexCapacity() const { return static_cast<ssize_t>(_buffer.size()); }
    const V2F_C4B_T2F* getVertices() const { return _buffer.data(); }

    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    DrawNode() = default;

    // Runs inside the render pass, from the custom command.
    void onDraw(const Mat4& transform, uint32_t flags);

private:
    void appendTriangle(const V2F_C4B_T2F& a, const V2F_C4B_T2F& b, const V2F_C4B_T2F& c);
    void setupBuffer();
    void uploadVertices();
    void deleteBuffer();

    GLuint _vao = 0; // 0 without vertex-array objects
    GLuint _vbo = 0;
    bool _useVAO = false;             // as the configuration said at init
    std::vector<V2F_C4B_T2F> _buffer; // sized to the capacity
    ssize_t _bufferCount = 0;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    CustomCommand _customCommand;
    bool _dirty = false; // the list changed since the last upload
    // What the command draws with, kept here so that binding the command allocates nothing.
    Mat4 _drawTransform;
    uint32_t _drawFlags = 0;
    Renderer* _drawRenderer = nullptr;
};

} // namespace kovra

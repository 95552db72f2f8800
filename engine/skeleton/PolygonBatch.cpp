// skel::PolygonBatch: appending checked geometry and drawing it from two refilled GL buffers.
#include "engine/skeleton/PolygonBatch.h"

#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/VertexLayout.h"

#include <algorithm>
#include <cstddef>
#include <new>

namespace kovra::skel {
namespace {

// The triangles come from files or from code that the reader never checked.
bool isDrawable(const Texture2D* texture, const float* vertices, const float* uvs, int verticesCount,
                const int* triangles, int trianglesCount) {
    // Rejects a null texture, and a negative or odd float count. It also rejects more than
    // kMaxVertices vertices and an index count that is not a multiple of three.
    if (!texture || verticesCount < 0 || verticesCount % 2 != 0 ||
        verticesCount / 2 > PolygonBatch::kMaxVertices || trianglesCount < 0 || trianglesCount % 3 != 0) {
        return false;
    }
    // A pointer may be null only when its own count is zero.
    if ((verticesCount > 0 && (!vertices || !uvs)) || (trianglesCount > 0 && !triangles)) {
        return false;
    }
    const int vertexCount = verticesCount / 2;
    // Indices are local to this call, so each must name one of its own vertices. add rebases them
    // later.
    return std::all_of(triangles, triangles + trianglesCount,
                       [vertexCount](int index) { return index >= 0 && index < vertexCount; });
}

// Orphans the bound buffer at its full size, so that the driver need not wait for draws still reading
// it, and writes the part in use.
void refill(GLenum target, std::size_t capacityBytes, std::size_t usedBytes, const void* data) {
    // Null data at the full capacity orphans the old storage. BufferSubData then writes only the
    // used prefix.
    KV_GL(BufferData(target, static_cast<GLsizeiptr>(capacityBytes), nullptr, GL_STREAM_DRAW));
    KV_GL(BufferSubData(target, 0, static_cast<GLsizeiptr>(usedBytes), data));
}

} // namespace

PolygonBatch* PolygonBatch::createWithCapacity(int capacity) {
    // Capacity is clamped to 1..kMaxVertices (0 becomes 1), so neither array starts empty. A
    // failed nothrow allocation returns null without calling autorelease.
    auto* batch = new (std::nothrow) PolygonBatch(std::clamp(capacity, 1, kMaxVertices));
    if (batch) {
        batch->autorelease();
    }
    return batch;
}

// The index array starts at three entries per vertex of capacity.
PolygonBatch::PolygonBatch(int capacity)
    : _capacity(capacity), _vertices(static_cast<std::size_t>(capacity)),
      _triangles(static_cast<std::size_t>(capacity) * 3) {}

PolygonBatch::~PolygonBatch() {
    // upload creates both names together on the first draw, so a zero first name means no buffers
    // exist.
    if (_buffers[0] != 0) {
        KV_GL(DeleteBuffers(2, _buffers));
    }
}

bool PolygonBatch::add(Texture2D* texture, const float* vertices, const float* uvs, int verticesCount,
                       const int* triangles, int trianglesCount, const Color4B& color) {
    if (!isDrawable(texture, vertices, uvs, verticesCount, triangles, trianglesCount)) {
        return false;
    }
    const int vertexCount = verticesCount / 2;
    // A texture change, or an overflow of either array, flushes pending geometry first. For
    // example, with capacity 100, 90 pending vertices and a 20-vertex mesh, the batch flushes and
    // the mesh is written from slot 0.
    if (texture != _texture || _verticesCount + vertexCount > _capacity ||
        _trianglesCount + trianglesCount > static_cast<int>(_triangles.size())) {
        flush();
        _texture = texture;
        // After the flush both counts are zero, so grow only needs room for this one mesh.
        grow(vertexCount, trianglesCount);
    }
    // Local indices are shifted by the vertices already pending. Triangle 0,1,2 added after 10
    // vertices is stored as 10,11,12.
    const auto base = static_cast<uint16_t>(_verticesCount);
    for (int i = 0; i < trianglesCount; ++i) {
        _triangles[static_cast<std::size_t>(_trianglesCount++)] = static_cast<uint16_t>(base + triangles[i]);
    }
    for (int i = 0; i < verticesCount; i += 2) {
        V2F_C4B_T2F& vertex = _vertices[static_cast<std::size_t>(_verticesCount++)];
        vertex.vertices = Vec2(vertices[i], vertices[i + 1]);
        vertex.colors = color;
        vertex.texCoords = Tex2F(uvs[i], uvs[i + 1]);
    }
    return true;
}

void PolygonBatch::grow(int vertexCount, int indexCount) {
    // Vertex storage grows only when a single mesh exceeds capacity. Index storage keeps at least
    // three per vertex, or indexCount if that is larger.
    if (vertexCount > _capacity) {
        _capacity = vertexCount;
        _vertices.resize(static_cast<std::size_t>(_capacity));
    }
    const auto indices =
        std::max(static_cast<std::size_t>(_capacity) * 3, static_cast<std::size_t>(indexCount));
    if (indices > _triangles.size()) {
        _triangles.resize(indices);
    }
}

void PolygonBatch::flush() {
    // With no vertices pending, no texture is bound and nothing is drawn.
    if (_verticesCount == 0) {
        return;
    }
    if (_trianglesCount > 0) {
        // The batch's texture is bound before the draw so the triangles sample it.
        GL::bindTexture2D(_texture->getName());
        upload();
        KV_GL(DrawElements(GL_TRIANGLES, _trianglesCount, GL_UNSIGNED_SHORT, nullptr));
        // Both buffers are unbound after the draw, so later draws do not pick them up.
        KV_GL(BindBuffer(GL_ARRAY_BUFFER, 0));
        KV_GL(BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
        if (Renderer* renderer = Renderer::getCurrent()) {
            renderer->addDrawnBatches(1);
            renderer->addDrawnVertices(_verticesCount);
        }
    }
    // The counts reset even when there were no triangles, so vertex-only geometry is dropped.
    _verticesCount = 0;
    _trianglesCount = 0;
}

// The arrays of the default vertex-array state point into the buffers, so no VAO may be bound.
void PolygonBatch::upload() {
    if (_buffers[0] == 0) {
        KV_GL(GenBuffers(2, _buffers));
    }
    GL::bindVAO(0);
    GL::enableVertexAttribs(GLProgram::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    KV_GL(BindBuffer(GL_ARRAY_BUFFER, _buffers[0]));
    refill(GL_ARRAY_BUFFER, _vertices.size() * sizeof(V2F_C4B_T2F),
           static_cast<std::size_t>(_verticesCount) * sizeof(V2F_C4B_T2F), _vertices.data());
    // The pointers are set while the vertex buffer is bound, so they are offsets into it. Binding
    // the buffer and refilling it must come first.
    setV2FC4BT2FAttributePointers();
    KV_GL(BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffers[1]));
    // The element buffer stays bound, and DrawElements with a null offset reads its indices from
    // the start.
    refill(GL_ELEMENT_ARRAY_BUFFER, _triangles.size() * sizeof(uint16_t),
           static_cast<std::size_t>(_trianglesCount) * sizeof(uint16_t), _triangles.data());
}

} // namespace kovra::skel

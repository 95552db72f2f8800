// skel::PolygonBatch: the triangle batcher that the skeleton nodes draw their attachments through.
#pragma once

#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/math/VertexTypes.h"
#include "engine/platform/GLFunctions.h"

#include <cstdint>
#include <vector>

namespace kovra {
class Texture2D;
} // namespace kovra

namespace kovra::skel {

// Collects textured, coloured triangles of one texture and draws them in one indexed call, from the
// custom command of a skeleton node (the caller applies the program and the blend function first).
// Vertex and index storage keep their size from frame to frame and grow when one attachment needs
// more than the capacity, up to what 16-bit indices reach. Each flush refills the batch's two GL
// buffers by orphaning and counts one draw call and its vertices in the current renderer. Main
// thread only, with the GL context current for flush.
class PolygonBatch : public Ref {
public:
    static constexpr int kMaxVertices = 65536; // 16-bit indices

    // Room for capacity vertices and capacity × 3 indices, no texture; autoreleased. The capacity is
    // brought into 1..kMaxVertices.
    static PolygonBatch* createWithCapacity(int capacity);

    ~PolygonBatch() override;
    PolygonBatch(const PolygonBatch&) = delete;
    PolygonBatch& operator=(const PolygonBatch&) = delete;

    // Appends verticesCount / 2 vertices (positions and texture coordinates in pairs) and their
    // triangles, flushing first when the texture changes or the batch is full. Returns false, adding
    // nothing, for geometry that cannot be drawn as it is: no texture, an odd or too large vertex
    // count, a triangle count that is not a multiple of 3, or an index outside the vertices. The
    // caller reports it.
    bool add(Texture2D* texture, const float* vertices, const float* uvs, int verticesCount,
             const int* triangles, int trianglesCount, const Color4B& color);
    // Draws what the batch holds, if anything, and empties it; the texture stays.
    void flush();

    int getCapacity() const { return _capacity; }
    int getVerticesCount() const { return _verticesCount; }
    int getTrianglesCount() const { return _trianglesCount; }
    const V2F_C4B_T2F* getVertices() const { return _vertices.data(); }
    const uint16_t* getTriangles() const { return _triangles.data(); }
    Texture2D* getTexture() const { return _texture; }

private:
    explicit PolygonBatch(int capacity);

    // Makes room for one attachment of this size in an empty batch.
    void grow(int vertexCount, int indexCount);
    void upload();

    int _capacity;                      // vertices
    std::vector<V2F_C4B_T2F> _vertices; // _capacity entries
    int _verticesCount = 0;             // in use
    std::vector<uint16_t> _triangles;   // at least _capacity × 3 entries
    int _trianglesCount = 0;            // indices in use
    Texture2D* _texture = nullptr;      // not retained
    GLuint _buffers[2] = {0, 0};        // vertices and indices, made at the first flush
};

} // namespace kovra::skel

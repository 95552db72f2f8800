// TextureAtlas: a growable array of quads over one texture, with the GL buffers that draw them in
// one call.
#pragma once

#include "engine/core/Ref.h"
#include "engine/math/VertexTypes.h"
#include "engine/platform/GLFunctions.h"

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kovra {

class Texture2D;

// Sprite batch nodes, atlas nodes and labels keep their quads here. The index buffer holds a fixed
// pattern (corners 0, 1, 2 and 3, 2, 1 of each quad) and is written only when the capacity changes;
// the vertex buffer is refilled before a draw when the quads changed, by orphaning it and
// glBufferSubData. Indices are 16-bit, so the capacity is at most kMaxCapacity quads. A quad index
// outside the array is a programmer error: asserted in debug, refused with a log line otherwise.
// Main thread only.
class TextureAtlas : public Ref {
public:
    // 4 × 16384 vertices are as many as 16-bit indices reach.
    static constexpr ssize_t kMaxCapacity = 16384;

    // Autoreleased; null when initWithTexture fails.
    static TextureAtlas* createWithTexture(Texture2D* texture, ssize_t capacity);

    TextureAtlas() = default;
    ~TextureAtlas() override;

    // Retains the texture; all quads zero, none in use. False for a capacity outside 0 to
    // kMaxCapacity.
    bool initWithTexture(Texture2D* texture, ssize_t capacity);

    // Raises the quads in use to index + 1 when that is more. The index must be below the capacity.
    void updateQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index);
    // Moves the quads from the index up by one. Needs a free quad and an index of at most the total.
    void insertQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index);
    // Moves the later quads down. The removed quads must be in use.
    void removeQuadAtIndex(ssize_t index);
    void removeQuadsAtIndex(ssize_t index, ssize_t amount);
    void removeAllQuads() { _totalQuads = 0; }
    // The total stays within 0 and the capacity.
    void increaseTotalQuadsWith(ssize_t amount);

    // Keeps the first quads (the total is cut to the new capacity) and zeroes the added ones; the GL
    // buffers keep their names. False, with nothing changed, outside 0 to kMaxCapacity.
    bool resizeCapacity(ssize_t newCapacity);

    // Draws the quads in use. The caller has set the program, its uniforms and the blend function.
    void drawQuads();
    // One glDrawElements over the quads start to start + count - 1, which must be in use; counted in
    // the current renderer's statistics.
    void drawNumberOfQuads(ssize_t numberOfQuads, ssize_t start = 0);

    // The quads, for changes in place: marks the atlas dirty. The array moves when the capacity
    // changes.
    V3F_C4B_T2F_Quad* getQuads();
    ssize_t getTotalQuads() const { return _totalQuads; }
    ssize_t getCapacity() const { return _capacity; }
    Texture2D* getTexture() const { return _texture; }
    void setTexture(Texture2D* texture);
    bool isDirty() const { return _dirty; }
    void setDirty(bool dirty) { _dirty = dirty; }

    virtual std::string getDescription() const;

private:
    // Whether the quads from index to index + count - 1 lie below the limit; refused otherwise.
    static bool checkRange(const char* operation, ssize_t index, ssize_t count, ssize_t limit);

    void setupIndices();
    void setupVBOandVAO();
    void mapBuffers();
    void refillVertices();
    void drawElements(ssize_t numberOfQuads, ssize_t start);
    void deleteGLObjects();

    std::vector<uint16_t> _indices; // six per quad of capacity
    GLuint _vao = 0;
    GLuint _buffersVBO[2] = {}; // vertices, indices
    bool _useVAO = false;       // as the configuration said at init
    bool _dirty = false;        // the quads differ from the vertex buffer
    ssize_t _totalQuads = 0;
    ssize_t _capacity = 0;
    Texture2D* _texture = nullptr; // retained
    std::vector<V3F_C4B_T2F_Quad> _quads;
};

} // namespace kovra

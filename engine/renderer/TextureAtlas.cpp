// TextureAtlas: quad bookkeeping, GL buffers and the one draw call.
#include "engine/renderer/TextureAtlas.h"

#include "engine/core/Configuration.h"
#include "engine/core/Log.h"
#include "engine/core/StringUtils.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"

#include <algorithm>
#include <cassert>
#include <cstddef>

namespace kovra {
namespace {

// Two triangles per quad share corners 1 and 2, so each quad takes six indices; drawElements and
// the draw statistics turn quad counts into index counts with this.
constexpr ssize_t kAtlasIndicesPerQuad = 6;
// Bytes per quad in the vertex buffer; buffers are sized as capacity times this, while refills
// write only the quads in use.
constexpr ssize_t kQuadBytes = sizeof(V3F_C4B_T2F_Quad);

// The layout of V3F_C4B_T2F for attributes 0 (position), 1 (colour) and 2 (texture coordinate).
struct QuadAttributeLayout {
    GLuint index;
    GLint size;
    GLenum type;
    GLboolean normalized;
    size_t offset;
};

// setupVBOandVAO and setAttributePointers both walk this table, so an attribute added here is
// enabled in the VAO and given a pointer. The stride is one V3F_C4B_T2F and the offsets are byte
// offsets within it.
constexpr QuadAttributeLayout kQuadAttributes[] = {
    {GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, offsetof(V3F_C4B_T2F, vertices)},
    {GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(V3F_C4B_T2F, colors)},
    {GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, offsetof(V3F_C4B_T2F, texCoords)},
};

// With a buffer bound to GL_ARRAY_BUFFER, the pointer argument is a byte offset into that buffer.
// The vertex buffer must therefore be bound before this runs, as both callers do.
void setAttributePointers() {
    for (const QuadAttributeLayout& attribute : kQuadAttributes) {
        KV_GL(VertexAttribPointer(attribute.index, attribute.size, attribute.type, attribute.normalized,
                                  sizeof(V3F_C4B_T2F), reinterpret_cast<const void*>(attribute.offset)));
    }
}

// Both ends are inclusive. A capacity of 0 is accepted and gives empty arrays. 16384 is accepted,
// 16385 is logged and refused.
bool capacityInRange(ssize_t capacity) {
    if (capacity >= 0 && capacity <= TextureAtlas::kMaxCapacity) {
        return true;
    }
    log("TextureAtlas: a capacity of %zd quads is outside 0 to %zd", capacity, TextureAtlas::kMaxCapacity);
    return false;
}

} // namespace

// ---- Creation ----

TextureAtlas* TextureAtlas::createWithTexture(Texture2D* texture, ssize_t capacity) {
    // On a failed init the atlas is released and null is returned. Otherwise it is autoreleased,
    // as the header states.
    auto* atlas = new TextureAtlas();
    if (!atlas->initWithTexture(texture, capacity)) {
        atlas->release();
        return nullptr;
    }
    atlas->autorelease();
    return atlas;
}

// The GL buffers and VAO are deleted first, then setTexture(nullptr) drops the retained texture.
TextureAtlas::~TextureAtlas() {
    deleteGLObjects();
    setTexture(nullptr);
}

// The capacity is checked before anything changes, so a refused init leaves an earlier atlas
// intact. deleteGLObjects lets a second init replace the buffers made by the first.
bool TextureAtlas::initWithTexture(Texture2D* texture, ssize_t capacity) {
    if (!capacityInRange(capacity)) {
        return false;
    }
    deleteGLObjects();
    setTexture(texture);
    _totalQuads = 0;
    _capacity = capacity;
    // assign zeroes every quad, including any left from an earlier init.
    _quads.assign(static_cast<size_t>(capacity), V3F_C4B_T2F_Quad{});
    // Indices are built before the buffers because both setupVBOandVAO and mapBuffers upload
    // _indices.
    setupIndices();
    // The VAO path is chosen once. resizeCapacity later refills the same buffers through
    // mapBuffers whichever path was taken.
    _useVAO = GL::vaoSupported();
    if (_useVAO) {
        setupVBOandVAO();
    } else {
        mapBuffers();
    }
    _dirty = true;
    return true;
}

void TextureAtlas::setupIndices() {
    // Quad q uses vertices 4q to 4q+3. For i = 7: quad 1, corner kCorners[1] = 1, so the index is
    // 4 + 1 = 5. At the largest capacity the top index is 4 × 16383 + 3 = 65535, which still fits
    // 16 bits.
    constexpr uint16_t kCorners[kAtlasIndicesPerQuad] = {0, 1, 2, 3, 2, 1};
    _indices.resize(static_cast<size_t>(_capacity * kAtlasIndicesPerQuad));
    for (size_t i = 0; i < _indices.size(); ++i) {
        _indices[i] =
            static_cast<uint16_t>(i / kAtlasIndicesPerQuad * 4 + kCorners[i % kAtlasIndicesPerQuad]);
    }
}

// The VAO holds both buffers and the attribute arrays, enabled directly: the state cache's record
// describes the default vertex-array state, not this one.
void TextureAtlas::setupVBOandVAO() {
    KV_GL(GenVertexArraysOES(1, &_vao));
    GL::bindVAO(_vao);
    KV_GL(GenBuffers(2, _buffersVBO));
    KV_GL(BindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]));
    KV_GL(BufferData(GL_ARRAY_BUFFER, _capacity * kQuadBytes, _quads.data(), GL_DYNAMIC_DRAW));
    for (const QuadAttributeLayout& attribute : kQuadAttributes) {
        KV_GL(EnableVertexAttribArray(attribute.index));
    }
    // The pointers are set while buffer 0 is bound, so the VAO records that buffer as their
    // source.
    setAttributePointers();
    // The element-buffer binding belongs to the VAO, so it is bound while the VAO is.
    KV_GL(BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]));
    KV_GL(BufferData(GL_ELEMENT_ARRAY_BUFFER, _capacity * kAtlasIndicesPerQuad * sizeof(uint16_t),
                     _indices.data(), GL_STATIC_DRAW));
    // The VAO is unbound before the element buffer. Unbinding the element buffer first would clear
    // the VAO's own binding.
    GL::bindVAO(0);
    KV_GL(BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
    KV_GL(BindBuffer(GL_ARRAY_BUFFER, 0));
}

// Fills both buffers (made on first use) with the arrays as they are; a VAO keeps referring to them.
void TextureAtlas::mapBuffers() {
    // Unbinding the VAO first keeps the element-array bind below from changing the binding the VAO
    // recorded. The VAO still names these buffers, and BufferData only replaces their storage.
    GL::bindVAO(0);
    // On the non-VAO path the buffers are made here at init. On a resize they already exist and
    // keep their names.
    if (_buffersVBO[0] == 0) {
        KV_GL(GenBuffers(2, _buffersVBO));
    }
    KV_GL(BindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]));
    KV_GL(BufferData(GL_ARRAY_BUFFER, _capacity * kQuadBytes, _quads.data(), GL_DYNAMIC_DRAW));
    KV_GL(BindBuffer(GL_ARRAY_BUFFER, 0));
    KV_GL(BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]));
    KV_GL(BufferData(GL_ELEMENT_ARRAY_BUFFER, _capacity * kAtlasIndicesPerQuad * sizeof(uint16_t),
                     _indices.data(), GL_STATIC_DRAW));
    KV_GL(BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
}

// Zeroing the names lets a later mapBuffers generate new buffers and makes a repeated call
// harmless.
void TextureAtlas::deleteGLObjects() {
    if (_buffersVBO[0] != 0) {
        KV_GL(DeleteBuffers(2, _buffersVBO));
        _buffersVBO[0] = 0;
        _buffersVBO[1] = 0;
    }
    GL::deleteVAO(_vao);
}

// ---- Quads ----

bool TextureAtlas::checkRange(const char* operation, ssize_t index, ssize_t count, ssize_t limit) {
    // count <= limit - index is used instead of index + count <= limit so large values cannot
    // overflow. Example: index 3, count 2, limit 4 gives 2 > 1, so the range is refused.
    if (index >= 0 && count >= 0 && index <= limit && count <= limit - index) {
        return true;
    }
    log("TextureAtlas::%s: %zd quads at %zd refused (limit %zd)", operation, count, index, limit);
    // Debug builds stop here. Where asserts are compiled out, the caller gets false after the log
    // line.
    assert(false && "quad index outside the atlas");
    return false;
}

void TextureAtlas::updateQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index) {
    if (quad == nullptr || !checkRange("updateQuad", index, 1, _capacity)) {
        return;
    }
    // Writing past the end raises the total. With a total of 2 and index 5 the total becomes 6,
    // and quads 2 to 4 are drawn with whatever the array holds.
    _totalQuads = std::max(index + 1, _totalQuads);
    _quads[static_cast<size_t>(index)] = *quad;
    _dirty = true;
}

void TextureAtlas::insertQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index) {
    // The first check needs a free slot (total < capacity). The second allows an index up to the
    // total itself, which appends the quad.
    if (quad == nullptr || !checkRange("insertQuad", _totalQuads, 1, _capacity) ||
        !checkRange("insertQuad", index, 1, _totalQuads + 1)) {
        return;
    }
    const auto at = _quads.begin() + index;
    // copy_backward moves the quads from index to the total up one, starting from the right end so
    // the overlapping copy does not overwrite quads not yet moved. The first check keeps total + 1
    // within the array.
    std::copy_backward(at, _quads.begin() + _totalQuads, _quads.begin() + _totalQuads + 1);
    *at = *quad;
    ++_totalQuads;
    _dirty = true;
}

void TextureAtlas::removeQuadAtIndex(ssize_t index) {
    removeQuadsAtIndex(index, 1);
}

void TextureAtlas::removeQuadsAtIndex(ssize_t index, ssize_t amount) {
    if (!checkRange("removeQuadsAtIndex", index, amount, _totalQuads)) {
        return;
    }
    // Quads past the new total keep stale copies. They are neither drawn nor uploaded, since both
    // refillVertices and drawing stop at the total.
    std::copy(_quads.begin() + index + amount, _quads.begin() + _totalQuads, _quads.begin() + index);
    _totalQuads -= amount;
    _dirty = true;
}

void TextureAtlas::increaseTotalQuadsWith(ssize_t amount) {
    // A negative amount is allowed while the result stays at 0 or more. With a total of 5, an
    // amount of -7 gives a count of -2 and is refused. The atlas is not marked dirty here.
    if (checkRange("increaseTotalQuadsWith", 0, _totalQuads + amount, _capacity)) {
        _totalQuads += amount;
    }
}

bool TextureAtlas::resizeCapacity(ssize_t newCapacity) {
    // An unchanged capacity returns before any GL work or index rebuild.
    if (newCapacity == _capacity) {
        return true;
    }
    if (!capacityInRange(newCapacity)) {
        return false;
    }
    // Shrinking cuts the total. resize keeps the first quads and value-initialises any added ones.
    _totalQuads = std::min(_totalQuads, newCapacity);
    _capacity = newCapacity;
    _quads.resize(static_cast<size_t>(newCapacity));
    setupIndices();
    mapBuffers();
    _dirty = true;
    return true;
}

V3F_C4B_T2F_Quad* TextureAtlas::getQuads() {
    // The caller may write through the pointer, so the atlas is assumed changed. The pointer
    // becomes invalid after resizeCapacity.
    _dirty = true;
    return _quads.data();
}

void TextureAtlas::setTexture(Texture2D* texture) {
    exchangeRetained(_texture, texture);
}

// ---- Drawing ----

void TextureAtlas::drawQuads() {
    // Nothing is drawn when no quads are in use, because a count of 0 returns early.
    drawNumberOfQuads(_totalQuads, 0);
}

void TextureAtlas::drawNumberOfQuads(ssize_t numberOfQuads, ssize_t start) {
    // A count of 0 returns before the range check, so it is never logged even for a start beyond
    // the total.
    if (numberOfQuads == 0 || !checkRange("drawNumberOfQuads", start, numberOfQuads, _totalQuads)) {
        return;
    }
    // Texture name 0 is bound when the atlas has no texture.
    GL::bindTexture2D(_texture != nullptr ? _texture->getName() : 0);
    if (_useVAO) {
        // The array-buffer binding is not part of VAO state, so the buffer can be refilled outside
        // the VAO.
        if (_dirty) {
            KV_GL(BindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]));
            refillVertices();
            KV_GL(BindBuffer(GL_ARRAY_BUFFER, 0));
        }
        GL::bindVAO(_vao);
        drawElements(numberOfQuads, start);
        // Left bound, the VAO would take the element-buffer binds of code that does not know of it.
        GL::bindVAO(0);
    } else {
        KV_GL(BindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]));
        if (_dirty) {
            refillVertices();
        }
        // Without a VAO, the attribute arrays go through the state cache and the pointers are set
        // each draw while buffer 0 is bound.
        GL::enableVertexAttribs(GLProgram::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        setAttributePointers();
        KV_GL(BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]));
        drawElements(numberOfQuads, start);
        KV_GL(BindBuffer(GL_ARRAY_BUFFER, 0));
        KV_GL(BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
    }
    if (Renderer* renderer = Renderer::getCurrent()) {
        renderer->addDrawnBatches(1);
        // The vertex statistic counts indices (six per quad), not the four distinct vertices.
        renderer->addDrawnVertices(numberOfQuads * kAtlasIndicesPerQuad);
    }
}

// Orphans the bound vertex buffer, so the driver need not wait for draws that still read it, and
// writes the quads in use.
void TextureAtlas::refillVertices() {
    // A null data pointer with the full capacity size orphans the old storage. Only the quads in
    // use are then written; a total of 0 writes nothing.
    KV_GL(BufferData(GL_ARRAY_BUFFER, _capacity * kQuadBytes, nullptr, GL_DYNAMIC_DRAW));
    KV_GL(BufferSubData(GL_ARRAY_BUFFER, 0, _totalQuads * kQuadBytes, _quads.data()));
    _dirty = false;
}

void TextureAtlas::drawElements(ssize_t numberOfQuads, ssize_t start) {
    // The offset is in bytes. With start 3 it is 3 × 6 × 2 = 36, and a count of 2 draws 12
    // indices.
    KV_GL(DrawElements(GL_TRIANGLES, static_cast<GLsizei>(numberOfQuads * kAtlasIndicesPerQuad),
                       GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(start * kAtlasIndicesPerQuad * sizeof(uint16_t))));
}

std::string TextureAtlas::getDescription() const {
    // The total is cast to int to match %d.
    return StringUtils::format("<TextureAtlas | totalQuads = %d>", static_cast<int>(_totalQuads));
}

} // namespace kovra

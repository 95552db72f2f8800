// Vertex and index buffers, vertex data and primitives.
#include "engine/renderer/Primitive.h"

#include "engine/core/Log.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/GLStateCache.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>

namespace kovra {
namespace {

// Bounds a stream's semantic; use() turns each semantic into a bit of a 32-bit mask with 1u <<
// semantic, so a semantic below 16 keeps that shift in range.
constexpr int kMaxVertexAttribs = 16;

// The tail of every create: the new object autoreleased when its init succeeded, else deleted.
template <class Object> Object* autoreleasedIf(Object* object, bool initialised) {
    // Callers pass "object != nullptr && init(...)", so init never runs on a failed allocation,
    // and deleting the null pointer does nothing.
    if (!initialised) {
        delete object;
        return nullptr;
    }
    object->autorelease();
    return object;
}

// Whether [begin, begin + count) lies inside [0, total), in 64-bit arithmetic.
bool rangeInside(int64_t begin, int64_t count, int64_t total) {
    // The sum is taken in 64 bits so that int inputs cannot wrap: begin INT_MAX with count 1 gives
    // 2147483648, which is then compared correctly. An empty range (count 0) lies inside whenever
    // begin is within [0, total].
    return begin >= 0 && count >= 0 && begin + count <= total;
}

// A new buffer object of the given size on the target, contents undefined; 0 on failure.
GLuint createBuffer(GLenum target, int64_t bytes) {
    GLuint buffer = 0;
    KV_GL(GenBuffers(1, &buffer));
    // The buffer is bound only long enough to allocate its storage, then the target is left
    // unbound.
    KV_GL(BindBuffer(target, buffer));
    KV_GL(BufferData(target, static_cast<GLsizeiptr>(bytes), nullptr, GL_STATIC_DRAW));
    KV_GL(BindBuffer(target, 0));
    return buffer;
}

// Offset and size are in bytes; callers scale element positions by the element size before
// calling.
void uploadRange(GLenum target, GLuint buffer, int64_t offset, int64_t bytes, const void* data) {
    KV_GL(BindBuffer(target, buffer));
    KV_GL(BufferSubData(target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes), data));
    KV_GL(BindBuffer(target, 0));
}

void deleteBuffer(GLuint buffer) {
    // A buffer whose init was refused never got a name, so its _vbo is still 0 and nothing is
    // deleted.
    if (buffer != 0) {
        KV_GL(DeleteBuffers(1, &buffer));
    }
}

} // namespace

// ---- VertexBuffer ----

VertexBuffer* VertexBuffer::create(int sizePerVertex, int vertexNumber) {
    // The nothrow form yields null instead of throwing, and autoreleasedIf handles that null.
    auto* buffer = new (std::nothrow) VertexBuffer();
    return autoreleasedIf(buffer, buffer != nullptr && buffer->init(sizePerVertex, vertexNumber));
}

VertexBuffer::~VertexBuffer() {
    deleteBuffer(_vbo);
}

bool VertexBuffer::init(int sizePerVertex, int vertexNumber) {
    // The byte size is checked in 64 bits before it is formed: 64-byte vertices times 40,000,000
    // vertices is 2,560,000,000, above INT_MAX, and is refused.
    if (sizePerVertex <= 0 || vertexNumber <= 0 || int64_t{sizePerVertex} * vertexNumber > int64_t{INT_MAX}) {
        log("VertexBuffer: refused a buffer of %d vertices of %d bytes", vertexNumber, sizePerVertex);
        return false;
    }
    _sizePerVertex = sizePerVertex;
    _vertexNumber = vertexNumber;
    _vbo = createBuffer(GL_ARRAY_BUFFER, int64_t{sizePerVertex} * vertexNumber);
    return true;
}

bool VertexBuffer::updateVertices(const void* vertices, int count, int begin) {
    // A null source or a range outside the buffer is refused before GL is touched. For a buffer of
    // 100 vertices, begin 90 with count 10 passes and count 11 fails.
    if (vertices == nullptr || !rangeInside(begin, count, _vertexNumber)) {
        log("VertexBuffer: refused an update of %d vertices at %d in a buffer of %d", count, begin,
            _vertexNumber);
        return false;
    }
    // Vertex positions become byte positions: begin 3 with 24-byte vertices writes from byte 72.
    uploadRange(GL_ARRAY_BUFFER, _vbo, int64_t{begin} * _sizePerVertex, int64_t{count} * _sizePerVertex,
                vertices);
    return true;
}

// ---- IndexBuffer ----

IndexBuffer* IndexBuffer::create(IndexType type, int number) {
    auto* buffer = new (std::nothrow) IndexBuffer();
    return autoreleasedIf(buffer, buffer != nullptr && buffer->init(type, number));
}

IndexBuffer::~IndexBuffer() {
    deleteBuffer(_vbo);
}

bool IndexBuffer::init(IndexType type, int number) {
    // The type is stored first because getSizePerIndex, used in the size check below, reads it.
    _type = type;
    // With 32-bit indices the limit is INT_MAX / 4 indices; with 16-bit ones it is INT_MAX / 2.
    if (number <= 0 || int64_t{number} * getSizePerIndex() > int64_t{INT_MAX}) {
        log("IndexBuffer: refused a buffer of %d indices", number);
        return false;
    }
    _indexNumber = number;
    _vbo = createBuffer(GL_ELEMENT_ARRAY_BUFFER, int64_t{number} * getSizePerIndex());
    return true;
}

bool IndexBuffer::updateIndices(const void* indices, int count, int begin) {
    if (indices == nullptr || !rangeInside(begin, count, _indexNumber)) {
        log("IndexBuffer: refused an update of %d indices at %d in a buffer of %d", count, begin,
            _indexNumber);
        return false;
    }
    // With 16-bit indices, begin 5 with count 4 writes 8 bytes starting at byte 10.
    uploadRange(GL_ELEMENT_ARRAY_BUFFER, _vbo, int64_t{begin} * getSizePerIndex(),
                int64_t{count} * getSizePerIndex(), indices);
    return true;
}

// ---- VertexData ----

VertexData* VertexData::create() {
    auto* data = new (std::nothrow) VertexData();
    // Nothing to initialise, so only a failed allocation yields null.
    return autoreleasedIf(data, data != nullptr);
}

VertexData::~VertexData() {
    // Each stream holds one reference to its buffer, taken in setStream; this gives those
    // references back.
    for (auto& [semantic, stream] : _streams) {
        stream.buffer->release();
    }
}

bool VertexData::setStream(VertexBuffer* buffer, const VertexStreamAttribute& stream) {
    if (buffer == nullptr || stream.semantic < 0 || stream.semantic >= kMaxVertexAttribs) {
        log("VertexData: refused a stream of semantic %d", stream.semantic);
        return false;
    }
    // Retained before the old stream is removed, so replacing a stream with the same buffer cannot
    // drop that buffer's last reference inside removeStream.
    buffer->retain();
    removeStream(stream.semantic);
    _streams[stream.semantic] = Stream{buffer, stream};
    return true;
}

void VertexData::removeStream(int semantic) {
    // Removing a semantic that has no stream does nothing.
    const auto found = _streams.find(semantic);
    if (found == _streams.end()) {
        return;
    }
    found->second.buffer->release();
    _streams.erase(found);
}

int VertexData::getVertexNumber() const {
    // With no streams there are no vertices to draw.
    if (_streams.empty()) {
        return 0;
    }
    // Streams over buffers of 100 and 60 vertices give 60, because a draw past 60 would read
    // beyond the shorter buffer.
    int fewest = INT_MAX;
    for (const auto& [semantic, stream] : _streams) {
        fewest = std::min(fewest, stream.buffer->getVertexNumber());
    }
    return fewest;
}

void VertexData::use() const {
    // One bit per stream semantic: streams at semantics 0 and 2 give the mask 0b101, that is 5.
    uint32_t flags = 0;
    for (const auto& [semantic, stream] : _streams) {
        flags |= 1u << semantic;
    }
    GL::enableVertexAttribs(flags);
    // Named copies: the GL call's checking wrapper is a lambda, which cannot capture structured bindings
    // on every compiler we build with.
    for (const auto& entry : _streams) {
        // The attribute's byte offset goes in as a pointer value because a buffer is bound; the
        // stride is the whole vertex size of that stream's buffer.
        const int semantic = entry.first;
        const auto& stream = entry.second;
        const VertexStreamAttribute& attribute = stream.attribute;
        KV_GL(BindBuffer(GL_ARRAY_BUFFER, stream.buffer->getVBO()));
        // VertexAttribPointer reads the buffer bound to GL_ARRAY_BUFFER at this moment, so the
        // bind on the previous line must come first.
        KV_GL(VertexAttribPointer(static_cast<GLuint>(semantic), attribute.size,
                                  static_cast<GLenum>(attribute.type),
                                  attribute.normalize ? GL_TRUE : GL_FALSE, stream.buffer->getSizePerVertex(),
                                  reinterpret_cast<const void*>(static_cast<intptr_t>(attribute.offset))));
    }
}

// ---- Primitive ----

Primitive* Primitive::create(VertexData* verts, IndexBuffer* indices, int type) {
    auto* primitive = new (std::nothrow) Primitive();
    return autoreleasedIf(primitive, primitive != nullptr && primitive->init(verts, indices, type));
}

Primitive::~Primitive() {
    // Both checks matter: init refuses before it retains anything, so a refused primitive reaches
    // this destructor with null pointers.
    if (_verts != nullptr) {
        _verts->release();
    }
    if (_indices != nullptr) {
        _indices->release();
    }
}

bool Primitive::init(VertexData* verts, IndexBuffer* indices, int type) {
    // Nothing is retained on refusal, so the destructor has nothing to release.
    if (verts == nullptr) {
        log("Primitive: refused a primitive without vertex data");
        return false;
    }
    _verts = verts;
    _verts->retain();
    // A null index buffer is allowed; draw then reads vertices directly with DrawArrays.
    _indices = indices;
    if (_indices != nullptr) {
        _indices->retain();
    }
    _type = type;
    return true;
}

bool Primitive::rangeFits() const {
    // An indexed primitive is checked against its index count, and an unindexed one against the
    // fewest vertices of its streams. With 300 indices, start 290 with count 20 is refused.
    const int available = _indices != nullptr ? _indices->getIndexNumber() : _verts->getVertexNumber();
    return rangeInside(_start, _count, available);
}

bool Primitive::draw() const {
    if (!rangeFits()) {
        log("Primitive: refused to draw %d %s from %d, past the end of its buffers", _count,
            _indices != nullptr ? "indices" : "vertices", _start);
        return false;
    }
    // Sets up every stream's attribute array before the draw call reads them.
    _verts->use();
    if (_indices != nullptr) {
        const bool wide = _indices->getType() == IndexBuffer::IndexType::INDEX_TYPE_UINT_32;
        // The start index becomes a byte offset into the bound index buffer: start 12 of 16-bit
        // indices is byte 24.
        const intptr_t offset = intptr_t{_start} * _indices->getSizePerIndex();
        KV_GL(BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indices->getVBO()));
        KV_GL(DrawElements(static_cast<GLenum>(_type), _count, wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                           reinterpret_cast<const void*>(offset)));
    } else {
        KV_GL(DrawArrays(static_cast<GLenum>(_type), _start, _count));
    }
    // Both targets are left unbound after the draw; use() left the last stream's buffer bound to
    // GL_ARRAY_BUFFER.
    KV_GL(BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
    KV_GL(BindBuffer(GL_ARRAY_BUFFER, 0));
    return true;
}

} // namespace kovra

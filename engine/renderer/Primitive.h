// Vertex and index buffers, the vertex streams over them, and a primitive drawn from those streams.
#pragma once

#include "engine/core/Ref.h"

#include <cstdint>
#include <map>
#include <sys/types.h>

namespace kovra {

// A GL array buffer of a fixed number of vertices of one size.
class VertexBuffer : public Ref {
public:
    // Autoreleased; null, with a log line, when a size is not positive.
    static VertexBuffer* create(int sizePerVertex, int vertexNumber);
    ~VertexBuffer() override;

    // Copies count vertices into the buffer from vertex begin on; false, with a log line, when that
    // range is not inside the buffer.
    bool updateVertices(const void* vertices, int count, int begin);

    uint32_t getVBO() const { return _vbo; }
    int getSizePerVertex() const { return _sizePerVertex; }
    int getVertexNumber() const { return _vertexNumber; }

private:
    VertexBuffer() = default;
    bool init(int sizePerVertex, int vertexNumber);

    uint32_t _vbo = 0;
    int _sizePerVertex = 0; // bytes
    int _vertexNumber = 0;
};

// A GL element array buffer of a fixed number of 16- or 32-bit indices.
class IndexBuffer : public Ref {
public:
    enum class IndexType { INDEX_TYPE_SHORT_16, INDEX_TYPE_UINT_32 };

    // Autoreleased; null, with a log line, when the number is not positive.
    static IndexBuffer* create(IndexType type, int number);
    ~IndexBuffer() override;

    // As VertexBuffer::updateVertices, in indices.
    bool updateIndices(const void* indices, int count, int begin);

    uint32_t getVBO() const { return _vbo; }
    IndexType getType() const { return _type; }
    int getSizePerIndex() const { return _type == IndexType::INDEX_TYPE_SHORT_16 ? 2 : 4; }
    int getIndexNumber() const { return _indexNumber; }

private:
    IndexBuffer() = default;
    bool init(IndexType type, int number);

    uint32_t _vbo = 0;
    IndexType _type = IndexType::INDEX_TYPE_SHORT_16;
    int _indexNumber = 0;
};

// Where one attribute lies inside a vertex: the program attribute index it feeds (semantic), its GL
// component type and count, its byte offset and whether integers are normalised.
struct VertexStreamAttribute {
    bool normalize = false;
    int offset = 0;
    int semantic = 0;
    int type = 0;
    int size = 0;
};

// The vertex streams of a primitive, one per attribute, each read from a vertex buffer.
class VertexData : public Ref {
public:
    // Autoreleased.
    static VertexData* create();
    ~VertexData() override;

    // Retains the buffer; replaces a stream of the same semantic. False for a null buffer or a
    // semantic outside the 16 attribute arrays.
    bool setStream(VertexBuffer* buffer, const VertexStreamAttribute& stream);
    void removeStream(int semantic);
    ssize_t getVertexStreamCount() const { return static_cast<ssize_t>(_streams.size()); }
    // The fewest vertices any stream's buffer holds: how many a draw may read.
    int getVertexNumber() const;

    // Enables exactly the streams' attribute arrays and points each at its buffer.
    void use() const;

private:
    struct Stream {
        VertexBuffer* buffer; // retained
        VertexStreamAttribute attribute;
    };

    VertexData() = default;

    std::map<int, Stream> _streams; // by semantic, applied in ascending order
};

// Vertex data, an optional index buffer, and the range and GL primitive mode to draw.
class Primitive : public Ref {
public:
    // Autoreleased; retains both. Null, with a log line, without vertex data.
    static Primitive* create(VertexData* verts, IndexBuffer* indices, int type);
    ~Primitive() override;

    // Draws count vertices (or indices) from start on. A range that is not inside the buffers is
    // refused with a log line and false.
    bool draw() const;

    void setStart(int start) { _start = start; }
    void setCount(int count) { _count = count; }
    int getStart() const { return _start; }
    int getCount() const { return _count; }
    int getType() const { return _type; }

private:
    Primitive() = default;
    bool init(VertexData* verts, IndexBuffer* indices, int type);
    bool rangeFits() const;

    VertexData* _verts = nullptr;    // retained
    IndexBuffer* _indices = nullptr; // retained; may be null
    int _start = 0;
    int _count = 0;
    int _type = 0; // GL primitive mode
};

} // namespace kovra

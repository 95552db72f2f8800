// Attribute layout of the 2D vertex record.
#include "engine/renderer/VertexLayout.h"

#include "engine/math/VertexTypes.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/GLProgram.h"

#include <cstddef>

namespace kovra {
namespace {

// The arguments of one glVertexAttribPointer call, with the offset kept as a byte count inside the
// record.
struct AttributeLayout {
    GLuint index;
    GLint size;
    GLenum type;
    GLboolean normalized;
    std::size_t offset;
};

// Both functions below walk this one table, so an attribute added here is both pointed at and
// enabled. Colour is four normalized unsigned bytes, so 255 reaches the shader as 1.0.
constexpr AttributeLayout kAttributes[] = {
    {GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, offsetof(V2F_C4B_T2F, vertices)},
    {GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(V2F_C4B_T2F, colors)},
    {GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, offsetof(V2F_C4B_T2F, texCoords)},
};

} // namespace

void setV2FC4BT2FAttributePointers() {
    for (const AttributeLayout& attribute : kAttributes) {
        // The stride is the whole interleaved record, and the offset travels as a pointer because
        // GL reads it as a byte offset into the bound array buffer.
        KV_GL(VertexAttribPointer(attribute.index, attribute.size, attribute.type, attribute.normalized,
                                  static_cast<GLsizei>(sizeof(V2F_C4B_T2F)),
                                  reinterpret_cast<const void*>(attribute.offset)));
    }
}

void enableV2FC4BT2FAttributeArrays() {
    for (const AttributeLayout& attribute : kAttributes) {
        KV_GL(EnableVertexAttribArray(attribute.index));
    }
}

} // namespace kovra

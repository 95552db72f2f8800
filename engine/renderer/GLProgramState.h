// GLProgramState: a shader program paired with the uniform and attribute values applied before a
// draw; GLProgramStateCache hands out one shared state per program.
#pragma once

#include "engine/core/Map.h"
#include "engine/core/Ref.h"
#include "engine/math/Mat4.h"
#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"
#include "engine/math/Vec4.h"
#include "engine/renderer/GLProgram.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

namespace kovra {

// The value of one user uniform: plain data, sent according to the uniform's GL type, or a callback
// that sets it itself. Keeps its own copy of the uniform record, so that relinking the program never
// leaves it pointing at a freed one.
class UniformValue {
public:
    using Callback = std::function<void(GLProgram*, Uniform*)>;

    UniformValue() = default;
    UniformValue(const Uniform& uniform, GLProgram* program);

    // Sends the value through the program's uniform cache. Types other than int, float, vec2 to vec4,
    // mat4 and sampler2D (a mat3, for one) are not sent.
    void apply();

    // Each plain setter drops a callback held before.
    void setCallback(Callback callback);
    void setInt(GLint value);
    void setFloat(GLfloat value);
    void setVec2(const Vec2& value);
    void setVec3(const Vec3& value);
    void setVec4(const Vec4& value);
    void setMat4(const Mat4& value);
    // A sampler: the texture goes to the unit, and the uniform names the unit.
    void setTexture(GLuint textureId, GLuint textureUnit);

    const Uniform& getUniform() const { return _uniform; }

private:
    void usePlainValue();

    Uniform _uniform;
    GLProgram* _program = nullptr; // not owned: the state holding this value retains it
    bool _useCallback = false;
    GLint _int = 0;
    GLfloat _floats[16] = {}; // a float, a vector or a 4×4 matrix
    GLuint _textureId = 0;
    GLuint _textureUnit = 0;
    Callback _callback;
};

// The value of one vertex attribute: a client-side pointer or a callback. Disabled until one of them
// is set; a disabled value applies nothing.
class VertexAttribValue {
public:
    using Callback = std::function<void(VertexAttrib*)>;

    VertexAttribValue() = default;
    explicit VertexAttribValue(const VertexAttrib& attribute);

    void apply();

    void setCallback(Callback callback);
    void setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride, const GLvoid* pointer);

    bool isEnabled() const { return _enabled; }
    const VertexAttrib& getVertexAttrib() const { return _attribute; }

private:
    struct Pointer {
        GLint size = 0;
        GLenum type = 0;
        GLboolean normalized = GL_FALSE;
        GLsizei stride = 0;
        const GLvoid* data = nullptr;
    };

    VertexAttrib _attribute;
    bool _useCallback = false;
    bool _enabled = false;
    Pointer _pointer;
    Callback _callback;
};

// What a drawing node holds: its program (retained) and the values of the program's user uniforms
// and attributes. Render commands call apply with the node's model-view before drawing. Setting a
// value under a name that is not a user uniform (or attribute) of the program does nothing.
class GLProgramState : public Ref {
public:
    // A new state of its own for the program, autoreleased; null for a null program.
    static GLProgramState* create(GLProgram* program);
    // The shared state of the program, from GLProgramStateCache.
    static GLProgramState* getOrCreateWithGLProgram(GLProgram* program);
    // The shared state of the program cache's program under the name; null when there is none.
    static GLProgramState* getOrCreateWithGLProgramName(const std::string& glProgramName);

    ~GLProgramState() override;

    // Makes a disabled value for every attribute and an empty value for every user uniform.
    bool init(GLProgram* program);

    // applyGLProgram, then applyAttributes (enabling the arrays), then applyUniforms.
    void apply(const Mat4& modelView);
    // Makes the program current and sets its built-in uniforms for the model-view.
    void applyGLProgram(const Mat4& modelView);
    // Nothing while no attribute value is enabled.
    void applyAttributes(bool applyAttribFlags = true);
    void applyUniforms();

    GLProgram* getGLProgram() const { return _program; }

    // Bit n for every enabled attribute value of index n.
    uint32_t getVertexAttribsFlags() const { return _vertexAttribsFlags; }
    std::size_t getVertexAttribCount() const { return _attributes.size(); }
    void setVertexAttribCallback(const std::string& name, VertexAttribValue::Callback callback);
    void setVertexAttribPointer(const std::string& name, GLint size, GLenum type, GLboolean normalized,
                                GLsizei stride, const GLvoid* pointer);

    std::size_t getUniformCount() const { return _uniforms.size(); }
    // The value of the user uniform, or null.
    UniformValue* getUniformValue(const std::string& name);
    void setUniformInt(const std::string& name, GLint value);
    void setUniformFloat(const std::string& name, GLfloat value);
    void setUniformVec2(const std::string& name, const Vec2& value);
    void setUniformVec3(const std::string& name, const Vec3& value);
    void setUniformVec4(const std::string& name, const Vec4& value);
    void setUniformMat4(const std::string& name, const Mat4& value);
    void setUniformCallback(const std::string& name, UniformValue::Callback callback);
    // Each sampler name gets a texture unit of its own, from 1 up (unit 0 carries the node's own
    // texture); names beyond unit 15 are refused with a log line.
    void setUniformTexture(const std::string& name, GLuint textureId);

protected:
    GLProgramState() = default;

private:
    friend class GLProgramStateCache; // makes its states without the autorelease pool

    VertexAttribValue* getVertexAttribValue(const std::string& name);
    void enableAttribute(const VertexAttribValue& value);

    std::unordered_map<std::string, GLint> _uniformsByName;
    std::unordered_map<GLint, UniformValue> _uniforms; // by location
    std::unordered_map<std::string, VertexAttribValue> _attributes;
    std::unordered_map<std::string, GLuint> _textureUnits; // by sampler name
    uint32_t _vertexAttribsFlags = 0;
    GLProgram* _program = nullptr; // retained
};

// The process-wide table of shared program states, one per program; it keeps a reference on each.
class GLProgramStateCache {
public:
    static GLProgramStateCache* getInstance();
    // Releases every state, then the instance.
    static void destroyInstance();

    // The stored state of the program, or a new one made and stored.
    GLProgramState* getGLProgramState(GLProgram* program);

private:
    GLProgramStateCache() = default;

    static GLProgramStateCache* s_sharedCache;

    Map<GLProgram*, GLProgramState*> _states;
};

} // namespace kovra

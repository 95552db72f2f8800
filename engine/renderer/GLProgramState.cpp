// Program states: uniform and attribute values applied before a draw, and their shared cache.
#include "engine/renderer/GLProgramState.h"

#include "engine/core/Log.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLStateCache.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace kovra {
namespace {

// Unit 0 is left to the node's own texture.
constexpr GLuint kFirstUserTextureUnit = 1;

} // namespace

// ---- UniformValue ----

UniformValue::UniformValue(const Uniform& uniform, GLProgram* program)
    : _uniform(uniform), _program(program) {}

void UniformValue::apply() {
    // A held callback takes precedence over any plain value and does all the setting itself.
    if (_useCallback) {
        _callback(_program, &_uniform);
        return;
    }
    const GLint location = _uniform.location;
    switch (_uniform.type) {
    case GL_INT:
        // Only GL_INT reads _int; every float type reads the leading slots of _floats.
        _program->setUniformLocationWith1i(location, _int);
        break;
    case GL_FLOAT:
        _program->setUniformLocationWith1f(location, _floats[0]);
        break;
    case GL_FLOAT_VEC2:
        _program->setUniformLocationWith2f(location, _floats[0], _floats[1]);
        break;
    case GL_FLOAT_VEC3:
        _program->setUniformLocationWith3f(location, _floats[0], _floats[1], _floats[2]);
        break;
    case GL_FLOAT_VEC4:
        _program->setUniformLocationWith4f(location, _floats[0], _floats[1], _floats[2], _floats[3]);
        break;
    case GL_FLOAT_MAT4:
        // Count 1: the 16 floats go as one matrix.
        _program->setUniformLocationWithMatrix4fv(location, _floats, 1);
        break;
    case GL_SAMPLER_2D:
        // A sampler needs two steps: the uniform gets the unit number, and the texture is bound to
        // that same unit.
        _program->setUniformLocationWith1i(location, static_cast<GLint>(_textureUnit));
        GL::bindTexture2DN(_textureUnit, _textureId);
        break;
    default:
        // Any other uniform type is skipped without a message.
        break;
    }
}

void UniformValue::setCallback(Callback callback) {
    _callback = std::move(callback);
    // An empty callback leaves _useCallback false, so apply goes back to the last plain value,
    // which setCallback does not clear.
    _useCallback = static_cast<bool>(_callback);
}

void UniformValue::usePlainValue() {
    // Called first by every plain setter, so that the next apply sends the new data rather than an
    // older callback.
    _useCallback = false;
    _callback = nullptr;
}

void UniformValue::setInt(GLint value) {
    usePlainValue();
    _int = value;
}

void UniformValue::setFloat(GLfloat value) {
    usePlainValue();
    _floats[0] = value;
}

void UniformValue::setVec2(const Vec2& value) {
    // Only the slots that the uniform's type sends are written. A vec2 set after a mat4, for
    // example, leaves slots 2 to 15 holding matrix data that apply never sends.
    usePlainValue();
    _floats[0] = value.x;
    _floats[1] = value.y;
}

void UniformValue::setVec3(const Vec3& value) {
    usePlainValue();
    _floats[0] = value.x;
    _floats[1] = value.y;
    _floats[2] = value.z;
}

void UniformValue::setVec4(const Vec4& value) {
    usePlainValue();
    _floats[0] = value.x;
    _floats[1] = value.y;
    _floats[2] = value.z;
    _floats[3] = value.w;
}

void UniformValue::setMat4(const Mat4& value) {
    usePlainValue();
    std::copy(std::begin(value.m), std::end(value.m), _floats);
}

void UniformValue::setTexture(GLuint textureId, GLuint textureUnit) {
    usePlainValue();
    _textureId = textureId;
    _textureUnit = textureUnit;
}

// ---- VertexAttribValue ----

VertexAttribValue::VertexAttribValue(const VertexAttrib& attribute) : _attribute(attribute) {}

void VertexAttribValue::apply() {
    // A disabled value sends nothing, not even through a callback.
    if (!_enabled) {
        return;
    }
    if (_useCallback) {
        _callback(&_attribute);
        return;
    }
    // A client-side array: the memory behind the pointer must stay valid until the draw that reads
    // it.
    KV_GL(VertexAttribPointer(_attribute.index, _pointer.size, _pointer.type, _pointer.normalized,
                              _pointer.stride, _pointer.data));
}

void VertexAttribValue::setCallback(Callback callback) {
    _callback = std::move(callback);
    _useCallback = static_cast<bool>(_callback);
    // Enabled exactly when a real callback is held; an empty one disables the value.
    _enabled = _useCallback;
}

void VertexAttribValue::setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                   const GLvoid* pointer) {
    // A pointer replaces any callback and enables the value.
    _callback = nullptr;
    _useCallback = false;
    _pointer = Pointer{size, type, normalized, stride, pointer};
    _enabled = true;
}

// ---- GLProgramState ----

GLProgramState* GLProgramState::create(GLProgram* program) {
    auto* state = new GLProgramState();
    if (!state->init(program)) {
        // init fails only for a null program. The state was never handed out, so it is deleted
        // directly.
        delete state;
        return nullptr;
    }
    // Callers that keep the state must retain it.
    state->autorelease();
    return state;
}

GLProgramState* GLProgramState::getOrCreateWithGLProgram(GLProgram* program) {
    return GLProgramStateCache::getInstance()->getGLProgramState(program);
}

GLProgramState* GLProgramState::getOrCreateWithGLProgramName(const std::string& glProgramName) {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(glProgramName);
    // An unknown name yields null before a state could be made with a null program.
    return program == nullptr ? nullptr : getOrCreateWithGLProgram(program);
}

GLProgramState::~GLProgramState() {
    if (_program != nullptr) {
        // Balances the retain in init.
        _program->release();
    }
}

bool GLProgramState::init(GLProgram* program) {
    assert(program != nullptr && "program state without a program");
    if (program == nullptr) {
        log("GLProgramState: a null program is refused");
        return false;
    }
    program->retain();
    _program = program;
    // One disabled value per attribute, keyed by attribute name.
    for (const auto& [name, attribute] : program->getVertexAttribs()) {
        _attributes.emplace(name, VertexAttribValue(attribute));
    }
    // Only user uniforms get values; the built-in ones are set by setUniformsForBuiltins. The
    // values are kept by location, and a second map leads from name to location.
    for (const auto& [name, uniform] : program->getUserUniforms()) {
        _uniforms.emplace(uniform.location, UniformValue(uniform, program));
        _uniformsByName.emplace(name, uniform.location);
    }
    return true;
}

void GLProgramState::apply(const Mat4& modelView) {
    // The program is made current first, because GL uniform calls act on the current program.
    applyGLProgram(modelView);
    applyAttributes(true);
    applyUniforms();
}

void GLProgramState::applyGLProgram(const Mat4& modelView) {
    _program->use();
    _program->setUniformsForBuiltins(modelView);
}

void GLProgramState::applyAttributes(bool applyAttribFlags) {
    // With no enabled attribute, even enabling the arrays is skipped.
    if (_vertexAttribsFlags == 0) {
        return;
    }
    if (applyAttribFlags) {
        // With false, enabling the arrays is left to the caller, and only the pointers and
        // callbacks are applied.
        GL::enableVertexAttribs(_vertexAttribsFlags);
    }
    for (auto& [name, value] : _attributes) {
        value.apply();
    }
}

void GLProgramState::applyUniforms() {
    for (auto& [location, value] : _uniforms) {
        value.apply();
    }
}

// ---- Attribute values ----

VertexAttribValue* GLProgramState::getVertexAttribValue(const std::string& name) {
    const auto it = _attributes.find(name);
    return it == _attributes.end() ? nullptr : &it->second;
}

void GLProgramState::enableAttribute(const VertexAttribValue& value) {
    // The mask has room for indices 0 to 31; GL::enableVertexAttribs handles 0 to 15.
    const GLuint index = value.getVertexAttrib().index;
    if (index < 32) {
        _vertexAttribsFlags |= 1u << index;
    }
}

void GLProgramState::setVertexAttribCallback(const std::string& name, VertexAttribValue::Callback callback) {
    // An empty callback is ignored here, so this path cannot disable a value that is already
    // enabled.
    if (VertexAttribValue* value = getVertexAttribValue(name); value != nullptr && callback) {
        value->setCallback(std::move(callback));
        enableAttribute(*value);
    }
}

void GLProgramState::setVertexAttribPointer(const std::string& name, GLint size, GLenum type,
                                            GLboolean normalized, GLsizei stride, const GLvoid* pointer) {
    if (VertexAttribValue* value = getVertexAttribValue(name); value != nullptr) {
        value->setPointer(size, type, normalized, stride, pointer);
        enableAttribute(*value);
    }
}

// ---- Uniform values ----

UniformValue* GLProgramState::getUniformValue(const std::string& name) {
    // Two lookups: the name gives the location, and the location gives the value.
    const auto location = _uniformsByName.find(name);
    if (location == _uniformsByName.end()) {
        return nullptr;
    }
    const auto value = _uniforms.find(location->second);
    return value == _uniforms.end() ? nullptr : &value->second;
}

void GLProgramState::setUniformInt(const std::string& name, GLint value) {
    if (UniformValue* uniform = getUniformValue(name); uniform != nullptr) {
        uniform->setInt(value);
    }
}

void GLProgramState::setUniformFloat(const std::string& name, GLfloat value) {
    if (UniformValue* uniform = getUniformValue(name); uniform != nullptr) {
        uniform->setFloat(value);
    }
}

void GLProgramState::setUniformVec2(const std::string& name, const Vec2& value) {
    if (UniformValue* uniform = getUniformValue(name); uniform != nullptr) {
        uniform->setVec2(value);
    }
}

void GLProgramState::setUniformVec3(const std::string& name, const Vec3& value) {
    if (UniformValue* uniform = getUniformValue(name); uniform != nullptr) {
        uniform->setVec3(value);
    }
}

void GLProgramState::setUniformVec4(const std::string& name, const Vec4& value) {
    if (UniformValue* uniform = getUniformValue(name); uniform != nullptr) {
        uniform->setVec4(value);
    }
}

void GLProgramState::setUniformMat4(const std::string& name, const Mat4& value) {
    if (UniformValue* uniform = getUniformValue(name); uniform != nullptr) {
        uniform->setMat4(value);
    }
}

void GLProgramState::setUniformCallback(const std::string& name, UniformValue::Callback callback) {
    if (UniformValue* uniform = getUniformValue(name); uniform != nullptr) {
        uniform->setCallback(std::move(callback));
    }
}

void GLProgramState::setUniformTexture(const std::string& name, GLuint textureId) {
    UniformValue* uniform = getUniformValue(name);
    if (uniform == nullptr) {
        return;
    }
    // A sampler name keeps the unit it got the first time, so setting it again only changes the
    // texture.
    auto unit = _textureUnits.find(name);
    if (unit == _textureUnits.end()) {
        // Units are handed out in order of first use: the first sampler name gets unit 1, the
        // second gets unit 2, and so on.
        const auto next = static_cast<GLuint>(kFirstUserTextureUnit + _textureUnits.size());
        if (next >= GL::kMaxTrackedTextureUnits) {
            // Nothing is stored for a refused name, so its uniform keeps whatever value it held
            // before.
            log("GLProgramState: no texture unit left for the sampler \"%s\"", name.c_str());
            return;
        }
        unit = _textureUnits.emplace(name, next).first;
    }
    uniform->setTexture(textureId, unit->second);
}

// ---- GLProgramStateCache ----

GLProgramStateCache* GLProgramStateCache::s_sharedCache = nullptr;

GLProgramStateCache* GLProgramStateCache::getInstance() {
    if (s_sharedCache == nullptr) {
        s_sharedCache = new GLProgramStateCache();
    }
    return s_sharedCache;
}

void GLProgramStateCache::destroyInstance() {
    if (s_sharedCache != nullptr) {
        // Emptying the map gives up the cache's reference on each state before the cache itself is
        // deleted.
        s_sharedCache->_states.clear();
        delete s_sharedCache;
        s_sharedCache = nullptr;
    }
}

GLProgramState* GLProgramStateCache::getGLProgramState(GLProgram* program) {
    // A null result means no state is stored for this program yet.
    if (GLProgramState* state = _states.at(program); state != nullptr) {
        return state;
    }
    // Made with new rather than create, so the state never goes through the autorelease pool.
    auto* state = new GLProgramState();
    if (!state->init(program)) {
        delete state;
        return nullptr;
    }
    _states.insert(program, state);
    state->release(); // the map's reference keeps it
    return state;
}

} // namespace kovra

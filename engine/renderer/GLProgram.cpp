// Compiling, linking and feeding one shader program.
#include "engine/renderer/GLProgram.h"

#include "engine/core/Log.h"
#include "engine/core/StringUtils.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/MatrixStack.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

namespace kovra {
namespace {

// Placed first among each stage's sources, so the default precision also covers the built-in
// header and the caller's code: highp in the vertex stage, mediump in the fragment stage.
constexpr const char* kVertexPrecisionPrefix = "precision highp float;\n precision highp int;\n";
constexpr const char* kFragmentPrecisionPrefix = "precision mediump float;\n precision mediump int;\n";

// Declares the built-in uniforms in front of every stage.
constexpr const char* kBuiltInUniformHeader = "uniform mat4 KV_PMatrix;\n"
                                              "uniform mat4 KV_MVMatrix;\n"
                                              "uniform mat4 KV_MVPMatrix;\n"
                                              "uniform mat3 KV_NormalMatrix;\n"
                                              "uniform vec4 KV_Time;\n"
                                              "uniform vec4 KV_SinTime;\n"
                                              "uniform vec4 KV_CosTime;\n"
                                              "uniform vec4 KV_Random01;\n"
                                              "uniform sampler2D KV_Texture0;\n"
                                              "uniform sampler2D KV_Texture1;\n"
                                              "uniform sampler2D KV_Texture2;\n"
                                              "uniform sampler2D KV_Texture3;\n"
                                              "//KV INCLUDES END\n\n";

// Indexed by the UNIFORM_ slot enum, so the order must follow it: updateUniforms stores entry n's
// location in slot n. KV_AmbientColor is not in the header, so its slot stays -1 unless a shader
// declares it.
constexpr const char* kBuiltInUniformNames[GLProgram::UNIFORM_MAX] = {
    GLProgram::UNIFORM_NAME_AMBIENT_COLOR, GLProgram::UNIFORM_NAME_P_MATRIX,
    GLProgram::UNIFORM_NAME_MV_MATRIX,     GLProgram::UNIFORM_NAME_MVP_MATRIX,
    GLProgram::UNIFORM_NAME_NORMAL_MATRIX, GLProgram::UNIFORM_NAME_TIME,
    GLProgram::UNIFORM_NAME_SIN_TIME,      GLProgram::UNIFORM_NAME_COS_TIME,
    GLProgram::UNIFORM_NAME_RANDOM01,      GLProgram::UNIFORM_NAME_SAMPLER0,
    GLProgram::UNIFORM_NAME_SAMPLER1,      GLProgram::UNIFORM_NAME_SAMPLER2,
    GLProgram::UNIFORM_NAME_SAMPLER3,
};

// Bound before every link, so each program puts a_position at 0, a_color at 1 and so on, matching
// the VERTEX_ATTRIB_FLAG_ bits whatever order the shader declares them in.
constexpr struct {
    const char* name;
    GLuint index;
} kPredefinedAttributes[] = {
    {GLProgram::ATTRIBUTE_NAME_POSITION, GLProgram::VERTEX_ATTRIB_POSITION},
    {GLProgram::ATTRIBUTE_NAME_COLOR, GLProgram::VERTEX_ATTRIB_COLOR},
    {GLProgram::ATTRIBUTE_NAME_TEX_COORD, GLProgram::VERTEX_ATTRIB_TEX_COORD},
    {GLProgram::ATTRIBUTE_NAME_TEX_COORD1, GLProgram::VERTEX_ATTRIB_TEX_COORD1},
    {GLProgram::ATTRIBUTE_NAME_TEX_COORD2, GLProgram::VERTEX_ATTRIB_TEX_COORD2},
    {GLProgram::ATTRIBUTE_NAME_TEX_COORD3, GLProgram::VERTEX_ATTRIB_TEX_COORD3},
    {GLProgram::ATTRIBUTE_NAME_NORMAL, GLProgram::VERTEX_ATTRIB_NORMAL},
};

float g_frameTime = 0.0f;

// "KV_Random01" draws from an engine of its own, so that drawing never moves the game's random
// sequence (RandomHelper), whose seed tests and replays rely on.
std::mt19937& shaderRandomEngine() {
    // Default-constructed, so it starts from the standard default seed on every run; all programs
    // share it.
    static std::mt19937 engine;
    return engine;
}

float randomUnit() {
    // Divides a 32-bit output by 2^32 to get a fraction from 0 to 1; an output of 2147483648 gives
    // 0.5.
    return static_cast<float>(shaderRandomEngine()() / 4294967296.0);
}

const char* stageName(GLenum type) {
    return type == GL_VERTEX_SHADER ? "vertex" : "fragment";
}

// The driver's info log of a shader or a program, or "" when it has none.
template <class GetLength, class GetLog>
std::string infoLog(GLuint object, GetLength getLength, GetLog getLog) {
    GLint length = 0;
    getLength(object, GL_INFO_LOG_LENGTH, &length);
    // A log length of 0 means the driver has nothing to report, so no buffer is made.
    if (length <= 0) {
        return {};
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    GLsizei written = 0;
    getLog(object, length, &written, text.data());
    // The reported length counts the terminator but the written count does not, so a log of length
    // 12 becomes an 11-character string; the clamp keeps a stray count from growing or
    // underflowing the size.
    text.resize(static_cast<std::size_t>(std::clamp<GLsizei>(written, 0, length)));
    return text;
}

std::string shaderInfoLog(GLuint shader) {
    return infoLog(
        shader, [](GLuint s, GLenum name, GLint* value) { KV_GL(GetShaderiv(s, name, value)); },
        [](GLuint s, GLsizei size, GLsizei* written, GLchar* text) {
            KV_GL(GetShaderInfoLog(s, size, written, text));
        });
}

std::string programInfoLog(GLuint program) {
    return infoLog(
        program, [](GLuint p, GLenum name, GLint* value) { KV_GL(GetProgramiv(p, name, value)); },
        [](GLuint p, GLsizei size, GLsizei* written, GLchar* text) {
            KV_GL(GetProgramInfoLog(p, size, written, text));
        });
}

GLint programParameter(GLuint program, GLenum name) {
    GLint value = 0;
    KV_GL(GetProgramiv(program, name, &value));
    return value;
}

// A name buffer of the longest active name plus its terminator.
std::vector<GLchar> nameBuffer(GLint longestName) {
    // A negative length counts as 0; a longest name of 10 gives an 11-character buffer.
    return std::vector<GLchar>(static_cast<std::size_t>(std::max(longestName, 0)) + 1, '\0');
}

bool isBuiltInName(const char* name) {
    // Only the first three characters are compared, so any uniform a user names with the KV_
    // prefix is treated as built-in too.
    return std::strncmp(name, "KV_", 3) == 0;
}

} // namespace

// ---- Creation ----

GLProgram* GLProgram::create() {
    // No GL object is made here; the program handle stays 0 until initWithByteArrays.
    auto* program = new GLProgram();
    program->autorelease();
    return program;
}

GLProgram* GLProgram::createWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray) {
    auto* program = new GLProgram();
    // A failed init or link deletes the object outright instead of autoreleasing it, and the
    // caller gets null; updateUniforms runs only after a good link, since the built-in locations
    // exist only then.
    if (!program->initWithByteArrays(vShaderByteArray, fShaderByteArray) || !program->link()) {
        delete program;
        return nullptr;
    }
    program->updateUniforms();
    program->autorelease();
    return program;
}

GLProgram::~GLProgram() {
    deleteShaders();
    if (_program != 0) {
        GL::deleteProgram(_program);
    }
}

void GLProgram::setFrameTime(float seconds) {
    g_frameTime = seconds;
}

// ---- Compiling and linking ----

bool GLProgram::initWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray) {
    // A second initialisation starts over rather than leaking the first program's GL objects.
    deleteShaders();
    if (_program != 0) {
        GL::deleteProgram(_program);
    }
    // The program object exists even when a compile below fails; the next init or the destructor
    // deletes it.
    _program = KV_GL(CreateProgram());
    // A null stage is skipped and does not fail init, whereas compileShader itself rejects a null
    // source.
    if (vShaderByteArray != nullptr && !compileShader(&_vertShader, GL_VERTEX_SHADER, vShaderByteArray)) {
        return false;
    }
    if (fShaderByteArray != nullptr && !compileShader(&_fragShader, GL_FRAGMENT_SHADER, fShaderByteArray)) {
        return false;
    }
    if (_vertShader != 0) {
        KV_GL(AttachShader(_program, _vertShader));
    }
    if (_fragShader != 0) {
        KV_GL(AttachShader(_program, _fragShader));
    }
    // Cached bytes belong to the old program's locations; left in place they could suppress sends
    // the new program needs.
    _uniformCache.clear();
    return true;
}

bool GLProgram::compileShader(GLuint* shader, GLenum type, const GLchar* source) {
    if (source == nullptr) {
        return false;
    }
    // Three strings are compiled as one shader: the stage's precision prefix, the built-in uniform
    // header, then the caller's source.
    const GLchar* sources[] = {type == GL_VERTEX_SHADER ? kVertexPrecisionPrefix : kFragmentPrecisionPrefix,
                               kBuiltInUniformHeader, source};
    *shader = KV_GL(CreateShader(type));
    KV_GL(ShaderSource(*shader, 3, sources, nullptr));
    KV_GL(CompileShader(*shader));
    GLint status = GL_FALSE;
    KV_GL(GetShaderiv(*shader, GL_COMPILE_STATUS, &status));
    // On failure the handle stays in the member and deleteShaders removes it at the next init,
    // link or destruction.
    if (status != GL_TRUE) {
        log("GLProgram: the %s shader failed to compile:\n%s", stageName(type),
            shaderInfoLog(*shader).c_str());
        return false;
    }
    return true;
}

bool GLProgram::link() {
    assert(_program != 0 && "link before initWithByteArrays");
    // Attribute bindings take effect only when the program is linked, so they must come before
    // LinkProgram.
    bindPredefinedVertexAttribs();
    KV_GL(LinkProgram(_program));
    // The linked program no longer needs its shader objects, so they are released before the
    // status is even checked.
    deleteShaders();
    if (programParameter(_program, GL_LINK_STATUS) != GL_TRUE) {
        log("GLProgram: program %u failed to link:\n%s", _program, programInfoLog(_program).c_str());
        return false;
    }
    parseVertexAttribs();
    parseUniforms();
    return true;
}

void GLProgram::bindPredefinedVertexAttribs() const {
    for (const auto& attribute : kPredefinedAttributes) {
        KV_GL(BindAttribLocation(_program, attribute.index, attribute.name));
    }
}

void GLProgram::deleteShaders() {
    // Each handle is reset to 0 after deletion, so a second call does nothing.
    for (GLuint* shader : {&_vertShader, &_fragShader}) {
        if (*shader != 0) {
            KV_GL(DeleteShader(*shader));
            *shader = 0;
        }
    }
}

void GLProgram::parseVertexAttribs() {
    _vertexAttribs.clear();
    const GLint count = programParameter(_program, GL_ACTIVE_ATTRIBUTES);
    if (count <= 0) {
        return;
    }
    std::vector<GLchar> name = nameBuffer(programParameter(_program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH));
    for (GLint i = 0; i < count; ++i) {
        VertexAttrib attribute;
        // The buffer holds the longest name plus terminator, so GL can write any attribute name
        // whole; the length output is not needed because the name comes back terminated.
        KV_GL(GetActiveAttrib(_program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), nullptr,
                              &attribute.size, &attribute.type, name.data()));
        attribute.name = name.data();
        // Asked of GL after linking, so a fixed attribute reports its bound index; a_texCoord
        // gives 2.
        attribute.index = static_cast<GLuint>(KV_GL(GetAttribLocation(_program, name.data())));
        _vertexAttribs[attribute.name] = attribute;
    }
}

void GLProgram::parseUniforms() {
    _userUniforms.clear();
    const GLint count = programParameter(_program, GL_ACTIVE_UNIFORMS);
    std::vector<GLchar> name = nameBuffer(programParameter(_program, GL_ACTIVE_UNIFORM_MAX_LENGTH));
    for (GLint i = 0; i < count; ++i) {
        Uniform uniform;
        KV_GL(GetActiveUniform(_program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), nullptr,
                               &uniform.size, &uniform.type, name.data()));
        // Built-ins are left to updateUniforms, which keeps their locations by slot in
        // _builtInUniforms.
        if (isBuiltInName(name.data())) {
            continue;
        }
        // An array is reported as "name[0]"; plain names have no bracket to cut.
        if (char* bracket = std::strrchr(name.data(), '['); bracket != nullptr) {
            *bracket = '\0';
        }
        // After the cut, "u_weights[0]" is stored as "u_weights", and its location is that of
        // element 0.
        uniform.name = name.data();
        uniform.location = KV_GL(GetUniformLocation(_program, name.data()));
        _userUniforms[uniform.name] = uniform;
    }
}

void GLProgram::updateUniforms() {
    for (int slot = 0; slot < UNIFORM_MAX; ++slot) {
        // A name the linked program does not use gets -1 from GL.
        _builtInUniforms[slot] = getUniformLocationForName(kBuiltInUniformNames[slot]);
    }
    // These flags let setUniformsForBuiltins skip matrices a program never reads, such as the
    // inverse behind the normal matrix.
    _builtInUsage.usesP = _builtInUniforms[UNIFORM_P_MATRIX] != -1;
    _builtInUsage.usesMV = _builtInUniforms[UNIFORM_MV_MATRIX] != -1;
    _builtInUsage.usesMVP = _builtInUniforms[UNIFORM_MVP_MATRIX] != -1;
    _builtInUsage.usesNormal = _builtInUniforms[UNIFORM_NORMAL_MATRIX] != -1;
    // Any one of the three time uniforms enables all three setters; those with a -1 location are
    // dropped by updateUniformLocation.
    _builtInUsage.usesTime = _builtInUniforms[UNIFORM_TIME] != -1 ||
                             _builtInUniforms[UNIFORM_SIN_TIME] != -1 ||
                             _builtInUniforms[UNIFORM_COS_TIME] != -1;
    _builtInUsage.usesRandom = _builtInUniforms[UNIFORM_RANDOM01] != -1;

    // glUniform acts on the current program, so this one is made current before the sampler units
    // are set.
    use();
    for (int unit = 0; unit < 4; ++unit) {
        const GLint location = _builtInUniforms[UNIFORM_SAMPLER0 + unit];
        if (location != -1) {
            // Sampler n reads texture unit n, so KV_Texture2 samples unit 2; the value passes
            // through the cache like any other.
            setUniformLocationWith1i(location, unit);
        }
    }
}

// ---- Queries ----

Uniform* GLProgram::getUniform(const std::string& name) {
    const auto it = _userUniforms.find(name);
    // The pointer stays valid until the next parseUniforms clears the map.
    return it == _userUniforms.end() ? nullptr : &it->second;
}

VertexAttrib* GLProgram::getVertexAttrib(const std::string& name) {
    const auto it = _vertexAttribs.find(name);
    return it == _vertexAttribs.end() ? nullptr : &it->second;
}

GLint GLProgram::getUniformLocation(const std::string& name) const {
    return getUniformLocationForName(name.c_str());
}

GLint GLProgram::getUniformLocationForName(const char* name) const {
    assert(name != nullptr && "uniform name is null");
    // With asserts compiled out this guard answers -1; a program never created also gives -1
    // without a GL call.
    if (name == nullptr || _program == 0) {
        return -1;
    }
    return KV_GL(GetUniformLocation(_program, name));
}

void GLProgram::bindAttribLocation(const std::string& attributeName, GLuint index) const {
    KV_GL(BindAttribLocation(_program, index, attributeName.c_str()));
}

void GLProgram::use() {
    GL::useProgram(_program);
}

std::string GLProgram::getDescription() const {
    return StringUtils::format("<GLProgram = %08zX | Program = %i, VertexShader = %i, FragmentShader = %i>",
                               reinterpret_cast<std::size_t>(this), static_cast<int>(_program),
                               static_cast<int>(_vertShader), static_cast<int>(_fragShader));
}

// ---- Uniform values ----

bool GLProgram::updateUniformLocation(GLint location, const GLvoid* data, unsigned int bytes) {
    // GL answers -1 for a uniform the program lacks, so setters on such a location neither store
    // nor send anything.
    if (location < 0) {
        return false;
    }
    const auto* first = static_cast<const unsigned char*>(data);
    // A location's first value inserts an empty buffer and always counts as a change:
    // setUniformLocationWith1i(5, 0) called twice sends once, the second call matching its 4
    // stored bytes.
    const auto [it, inserted] = _uniformCache.try_emplace(location);
    std::vector<unsigned char>& stored = it->second;
    // The size is compared first, so a stored value of another length is never read past its end.
    if (!inserted && stored.size() == bytes && std::equal(first, first + bytes, stored.begin())) {
        return false;
    }
    // A value of another size (an array uniform set with another count) takes a buffer of its size.
    stored.assign(first, first + bytes);
    return true;
}

void GLProgram::setUniformLocationWith1i(GLint location, GLint i1) {
    if (updateUniformLocation(location, &i1, sizeof(i1))) {
        KV_GL(Uniform1i(location, i1));
    }
}

void GLProgram::setUniformLocationWith1f(GLint location, GLfloat f1) {
    if (updateUniformLocation(location, &f1, sizeof(f1))) {
        KV_GL(Uniform1f(location, f1));
    }
}

void GLProgram::setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2) {
    const GLfloat floats[] = {f1, f2};
    if (updateUniformLocation(location, floats, sizeof(floats))) {
        KV_GL(Uniform2f(location, f1, f2));
    }
}

void GLProgram::setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3) {
    const GLfloat floats[] = {f1, f2, f3};
    if (updateUniformLocation(location, floats, sizeof(floats))) {
        KV_GL(Uniform3f(location, f1, f2, f3));
    }
}

void GLProgram::setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4) {
    const GLfloat floats[] = {f1, f2, f3, f4};
    if (updateUniformLocation(location, floats, sizeof(floats))) {
        KV_GL(Uniform4f(location, f1, f2, f3, f4));
    }
}

void GLProgram::setUniformLocationWith1fv(GLint location, const GLfloat* floats,
                                          unsigned int numberOfArrays) {
    // The byte count is 4 per float; 3 floats give 12 bytes to compare.
    if (updateUniformLocation(location, floats, sizeof(GLfloat) * numberOfArrays)) {
        KV_GL(Uniform1fv(location, static_cast<GLsizei>(numberOfArrays), floats));
    }
}

void GLProgram::setUniformLocationWith3fv(GLint location, const GLfloat* floats,
                                          unsigned int numberOfArrays) {
    // Each vec3 is 3 floats, so 2 vectors give 24 bytes.
    if (updateUniformLocation(location, floats, sizeof(GLfloat) * 3 * numberOfArrays)) {
        KV_GL(Uniform3fv(location, static_cast<GLsizei>(numberOfArrays), floats));
    }
}

void GLProgram::setUniformLocationWith4fv(GLint location, const GLfloat* floats,
                                          unsigned int numberOfArrays) {
    if (updateUniformLocation(location, floats, sizeof(GLfloat) * 4 * numberOfArrays)) {
        KV_GL(Uniform4fv(location, static_cast<GLsizei>(numberOfArrays), floats));
    }
}

void GLProgram::setUniformLocationWithMatrix3fv(GLint location, const GLfloat* matrices,
                                                unsigned int numberOfMatrices) {
    // A mat3 is 9 floats, 36 bytes; GL is given the count of matrices, not of floats.
    if (updateUniformLocation(location, matrices, sizeof(GLfloat) * 9 * numberOfMatrices)) {
        KV_GL(UniformMatrix3fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrices));
    }
}

void GLProgram::setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrices,
                                                unsigned int numberOfMatrices) {
    // With GL_FALSE, GL reads the 16 floats as column-major, so the array is passed as stored;
    // each matrix takes 64 bytes in the cache.
    if (updateUniformLocation(location, matrices, sizeof(GLfloat) * 16 * numberOfMatrices)) {
        KV_GL(UniformMatrix4fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrices));
    }
}

// ---- Built-in uniforms ----

void GLProgram::setUniformsForBuiltins() {
    setUniformsForBuiltins(MatrixStack::shared().top(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW));
}

void GLProgram::setUniformsForBuiltins(const Mat4& modelView) {
    const Mat4& projection = MatrixStack::shared().top(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    if (_builtInUsage.usesP) {
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_P_MATRIX], projection.m, 1);
    }
    if (_builtInUsage.usesMV) {
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MV_MATRIX], modelView.m, 1);
    }
    if (_builtInUsage.usesMVP) {
        // Projection times model-view: the model-view is applied to a vertex first, then the
        // projection.
        const Mat4 modelViewProjection = projection * modelView;
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MVP_MATRIX], modelViewProjection.m, 1);
    }
    if (_builtInUsage.usesNormal) {
        // The inverse-transpose keeps normals perpendicular to surfaces under non-uniform scale;
        // the 3x3 part is the first three floats of each of the first three groups of four.
        const Mat4 normal = modelView.getInversed().getTransposed();
        const GLfloat upperLeft[9] = {normal.m[0], normal.m[1], normal.m[2], normal.m[4], normal.m[5],
                                      normal.m[6], normal.m[8], normal.m[9], normal.m[10]};
        setUniformLocationWithMatrix3fv(_builtInUniforms[UNIFORM_NORMAL_MATRIX], upperLeft, 1);
    }
    if (_builtInUsage.usesTime) {
        setTimeUniforms();
    }
    if (_builtInUsage.usesRandom) {
        setRandomUniform();
    }
}

void GLProgram::setTimeUniforms() {
    const float t = g_frameTime;
    // For t = 20, KV_Time is (2, 20, 40, 80), KV_SinTime (2.5, 5, 10, sin 20) and KV_CosTime (2.5,
    // 5, 10, cos 20); only the w of the last two is a sine or cosine.
    setUniformLocationWith4f(_builtInUniforms[UNIFORM_TIME], t / 10.0f, t, t * 2.0f, t * 4.0f);
    setUniformLocationWith4f(_builtInUniforms[UNIFORM_SIN_TIME], t / 8.0f, t / 4.0f, t / 2.0f, std::sin(t));
    setUniformLocationWith4f(_builtInUniforms[UNIFORM_COS_TIME], t / 8.0f, t / 4.0f, t / 2.0f, std::cos(t));
}

void GLProgram::setRandomUniform() {
    // Drawn one by one so that the order of the four draws is fixed.
    const float x = randomUnit();
    const float y = randomUnit();
    const float z = randomUnit();
    const float w = randomUnit();
    // The shared engine advances by four on each call, so the values a program sees depend on how
    // many draws other programs made before it.
    setUniformLocationWith4f(_builtInUniforms[UNIFORM_RANDOM01], x, y, z, w);
}

} // namespace kovra

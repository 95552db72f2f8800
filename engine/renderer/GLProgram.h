// GLProgram: one linked GLSL ES shader program with the engine's fixed attributes, its built-in
// uniforms and a cache of the uniform values last sent.
#pragma once

#include "engine/core/Ref.h"
#include "engine/math/Mat4.h"
#include "engine/platform/GLFunctions.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace kovra {

// An active uniform of a program, as GL reports it (arrays under their base name).
struct Uniform {
    GLint location = -1;
    GLint size = 0;
    GLenum type = 0;
    std::string name;
};

// An active vertex attribute of a program.
struct VertexAttrib {
    GLuint index = 0;
    GLint size = 0;
    GLenum type = 0;
    std::string name;
};

// Compiles both stages behind a fixed prefix that declares the built-in uniforms ("KV_PMatrix" and
// the rest), binds the fixed attribute indices before linking, and records the active attributes and
// its own (non built-in) uniforms. Every uniform setter goes through a per-location byte cache, so
// that a value equal to the last one sent costs no GL call; the program must be current when one is
// called. Compile and link failures are logged with the driver's info log. Main thread only.
class GLProgram : public Ref {
public:
    // Fixed attribute indices; bit n of an attribute mask stands for index n.
    enum {
        VERTEX_ATTRIB_POSITION,
        VERTEX_ATTRIB_COLOR,
        VERTEX_ATTRIB_TEX_COORD,
        VERTEX_ATTRIB_TEX_COORD1,
        VERTEX_ATTRIB_TEX_COORD2,
        VERTEX_ATTRIB_TEX_COORD3,
        VERTEX_ATTRIB_NORMAL,
        VERTEX_ATTRIB_MAX,
    };

    // Masks for GL::enableVertexAttribs.
    enum : uint32_t {
        VERTEX_ATTRIB_FLAG_NONE = 0,
        VERTEX_ATTRIB_FLAG_POSITION = 1u << VERTEX_ATTRIB_POSITION,
        VERTEX_ATTRIB_FLAG_COLOR = 1u << VERTEX_ATTRIB_COLOR,
        VERTEX_ATTRIB_FLAG_TEX_COORD = 1u << VERTEX_ATTRIB_TEX_COORD,
        VERTEX_ATTRIB_FLAG_NORMAL = 1u << VERTEX_ATTRIB_NORMAL,
        VERTEX_ATTRIB_FLAG_POS_COLOR_TEX =
            VERTEX_ATTRIB_FLAG_POSITION | VERTEX_ATTRIB_FLAG_COLOR | VERTEX_ATTRIB_FLAG_TEX_COORD,
    };

    // Built-in uniform slots, in the order their locations are looked up.
    enum {
        UNIFORM_AMBIENT_COLOR,
        UNIFORM_P_MATRIX,
        UNIFORM_MV_MATRIX,
        UNIFORM_MVP_MATRIX,
        UNIFORM_NORMAL_MATRIX,
        UNIFORM_TIME,
        UNIFORM_SIN_TIME,
        UNIFORM_COS_TIME,
        UNIFORM_RANDOM01,
        UNIFORM_SAMPLER0,
        UNIFORM_SAMPLER1,
        UNIFORM_SAMPLER2,
        UNIFORM_SAMPLER3,
        UNIFORM_MAX,
    };

    // Keys of the built-in programs in the program cache.
    static constexpr const char* SHADER_NAME_POSITION_TEXTURE_COLOR = "ShaderPositionTextureColor";
    static constexpr const char* SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP =
        "ShaderPositionTextureColor_noMVP";
    static constexpr const char* SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST =
        "ShaderPositionTextureColorAlphaTest";
    static constexpr const char* SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV =
        "ShaderPositionTextureColorAlphaTest_NoMV";
    static constexpr const char* SHADER_NAME_POSITION_COLOR = "ShaderPositionColor";
    static constexpr const char* SHADER_NAME_POSITION_COLOR_NO_MVP = "ShaderPositionColor_noMVP";
    static constexpr const char* SHADER_NAME_POSITION_TEXTURE = "ShaderPositionTexture";
    static constexpr const char* SHADER_NAME_POSITION_TEXTURE_U_COLOR = "ShaderPositionTexture_uColor";
    static constexpr const char* SHADER_NAME_POSITION_TEXTURE_A8_COLOR = "ShaderPositionTextureA8Color";
    static constexpr const char* SHADER_NAME_POSITION_U_COLOR = "ShaderPosition_uColor";
    static constexpr const char* SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR =
        "ShaderPositionLengthTextureColor";
    static constexpr const char* SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL = "ShaderLabelDFNormal";
    static constexpr const char* SHADER_NAME_LABEL_DISTANCEFIELD_GLOW = "ShaderLabelDFGlow";
    static constexpr const char* SHADER_NAME_LABEL_NORMAL = "ShaderLabelNormal";
    static constexpr const char* SHADER_NAME_LABEL_OUTLINE = "ShaderLabelOutline";
    static constexpr const char* SHADER_3D_POSITION = "Shader3DPosition";
    static constexpr const char* SHADER_3D_POSITION_TEXTURE = "Shader3DPositionTexture";
    static constexpr const char* SHADER_3D_SKINPOSITION_TEXTURE = "Shader3DSkinPositionTexture";
    static constexpr const char* SHADER_3D_POSITION_NORMAL = "Shader3DPositionNormal";
    static constexpr const char* SHADER_3D_POSITION_NORMAL_TEXTURE = "Shader3DPositionNormalTexture";
    static constexpr const char* SHADER_3D_SKINPOSITION_NORMAL_TEXTURE = "Shader3DSkinPositionNormalTexture";

    // Built-in uniform names, by slot, and the threshold of the alpha-test programs.
    static constexpr const char* UNIFORM_NAME_AMBIENT_COLOR = "KV_AmbientColor";
    static constexpr const char* UNIFORM_NAME_P_MATRIX = "KV_PMatrix";
    static constexpr const char* UNIFORM_NAME_MV_MATRIX = "KV_MVMatrix";
    static constexpr const char* UNIFORM_NAME_MVP_MATRIX = "KV_MVPMatrix";
    static constexpr const char* UNIFORM_NAME_NORMAL_MATRIX = "KV_NormalMatrix";
    static constexpr const char* UNIFORM_NAME_TIME = "KV_Time";
    static constexpr const char* UNIFORM_NAME_SIN_TIME = "KV_SinTime";
    static constexpr const char* UNIFORM_NAME_COS_TIME = "KV_CosTime";
    static constexpr const char* UNIFORM_NAME_RANDOM01 = "KV_Random01";
    static constexpr const char* UNIFORM_NAME_SAMPLER0 = "KV_Texture0";
    static constexpr const char* UNIFORM_NAME_SAMPLER1 = "KV_Texture1";
    static constexpr const char* UNIFORM_NAME_SAMPLER2 = "KV_Texture2";
    static constexpr const char* UNIFORM_NAME_SAMPLER3 = "KV_Texture3";
    static constexpr const char* UNIFORM_NAME_ALPHA_TEST_VALUE = "KV_alpha_value";

    // Fixed attribute names, by index.
    static constexpr const char* ATTRIBUTE_NAME_POSITION = "a_position";
    static constexpr const char* ATTRIBUTE_NAME_COLOR = "a_color";
    static constexpr const char* ATTRIBUTE_NAME_TEX_COORD = "a_texCoord";
    static constexpr const char* ATTRIBUTE_NAME_TEX_COORD1 = "a_texCoord1";
    static constexpr const char* ATTRIBUTE_NAME_TEX_COORD2 = "a_texCoord2";
    static constexpr const char* ATTRIBUTE_NAME_TEX_COORD3 = "a_texCoord3";
    static constexpr const char* ATTRIBUTE_NAME_NORMAL = "a_normal";

    // An empty program, autoreleased: initWithByteArrays, link and updateUniforms make it usable.
    static GLProgram* create();
    // A compiled, linked and ready program, autoreleased; null (with the driver's log) on failure.
    static GLProgram* createWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray);

    ~GLProgram() override;

    // Creates the GL program and compiles the given stages (either may be null); false as soon as
    // one fails to compile, and then nothing is attached.
    bool initWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray);
    // False for a null source or a failed compile (logged with the driver's info log).
    bool compileShader(GLuint* shader, GLenum type, const GLchar* source);
    // Links with the fixed attribute indices, then records the active attributes and uniforms. False
    // when the driver refuses the link (logged with its info log). The shaders are deleted either way.
    bool link();
    // Looks up the built-in uniform locations, makes the program current and points "KV_Texture0" to
    // "KV_Texture3" at texture units 0 to 3.
    void updateUniforms();
    void parseVertexAttribs();
    // Built-in names ("KV_…") are left out; an array is stored under its base name.
    void parseUniforms();

    // The recorded user uniform or attribute, or null.
    Uniform* getUniform(const std::string& name);
    VertexAttrib* getVertexAttrib(const std::string& name);
    const std::unordered_map<std::string, Uniform>& getUserUniforms() const { return _userUniforms; }
    const std::unordered_map<std::string, VertexAttrib>& getVertexAttribs() const { return _vertexAttribs; }
    std::size_t getUniformCount() const { return _userUniforms.size(); }

    // Asked of GL directly.
    GLint getUniformLocation(const std::string& name) const;
    GLint getUniformLocationForName(const char* name) const;
    // Takes effect at the next link.
    void bindAttribLocation(const std::string& attributeName, GLuint index) const;

    // Makes the program current through the GL state cache.
    void use();
    GLuint getProgram() const { return _program; }
    virtual std::string getDescription() const;

    // Each sends its value only when updateUniformLocation reports a change.
    void setUniformLocationWith1i(GLint location, GLint i1);
    void setUniformLocationWith1f(GLint location, GLfloat f1);
    void setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2);
    void setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3);
    void setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4);
    void setUniformLocationWith1fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWith3fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWith4fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWithMatrix3fv(GLint location, const GLfloat* matrices,
                                         unsigned int numberOfMatrices);
    void setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrices,
                                         unsigned int numberOfMatrices);

    // Stores the bytes as the location's last value and tells whether they differ from the stored
    // ones (in size or content). False for a negative location, which is never stored.
    bool updateUniformLocation(GLint location, const GLvoid* data, unsigned int bytes);

    // Sets the built-in uniforms that the program uses, the projection being the top of the shared
    // projection stack; without an argument the model-view is the top of the shared model-view stack.
    void setUniformsForBuiltins();
    void setUniformsForBuiltins(const Mat4& modelView);

    // The time the "KV_Time" family is computed from: the director passes its total frame count times
    // its animation interval each frame.
    static void setFrameTime(float seconds);

protected:
    GLProgram() = default;

private:
    struct BuiltInUsage {
        bool usesP = false;
        bool usesMV = false;
        bool usesMVP = false;
        bool usesNormal = false;
        bool usesTime = false;
        bool usesRandom = false;
    };

    void bindPredefinedVertexAttribs() const;
    void deleteShaders();
    void setTimeUniforms();
    void setRandomUniform();

    GLuint _program = 0;
    GLuint _vertShader = 0; // 0 once linked
    GLuint _fragShader = 0;
    GLint _builtInUniforms[UNIFORM_MAX] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::unordered_map<GLint, std::vector<unsigned char>> _uniformCache; // last bytes sent, by location
    BuiltInUsage _builtInUsage;
    std::unordered_map<std::string, Uniform> _userUniforms;
    std::unordered_map<std::string, VertexAttrib> _vertexAttribs;
};

} // namespace kovra

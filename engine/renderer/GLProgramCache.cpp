// The built-in programs by name.
#include "engine/renderer/GLProgramCache.h"

#include "engine/core/Configuration.h"
#include "engine/core/Log.h"
#include "engine/core/StringUtils.h"
#include "engine/renderer/Shaders.h"

#include <cassert>
#include <span>

namespace kovra {
namespace {

struct BuiltInProgram {
    const char* key;
    const char* vertex;
    const char* fragment;
    bool lit; // both stages take the light-count defines first
};

// Indexed by kind.
std::span<const BuiltInProgram> builtInPrograms() {
    // Built once on the first call and kept for the whole process, so the span handed out never
    // dangles. A row's position in the array is its kind, so kKindPositionUColor and every caller
    // that passes a kind depend on this order; a row inserted in the middle shifts every later
    // kind by one.
    static const BuiltInProgram programs[] = {
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, kvPositionTextureColor_vert,
         kvPositionTextureColor_frag, false},
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, kvPositionTextureColor_noMVP_vert,
         kvPositionTextureColor_frag, false},
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST, kvPositionTextureColor_vert,
         kvPositionTextureColorAlphaTest_frag, false},
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV, kvPositionTextureColor_noMVP_vert,
         kvPositionTextureColorAlphaTest_frag, false},
        {GLProgram::SHADER_NAME_POSITION_COLOR, kvPositionColor_vert, kvPositionColor_frag, false},
        {GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP, kvPositionTextureColor_noMVP_vert,
         kvPositionColor_frag, false},
        {GLProgram::SHADER_NAME_POSITION_TEXTURE, kvPositionTexture_vert, kvPositionTexture_frag, false},
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR, kvPositionTexture_vert,
         kvPositionTexture_uColor_frag, false},
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR, kvPositionTextureColor_vert,
         kvPositionTextureA8Color_frag, false},
        {GLProgram::SHADER_NAME_POSITION_U_COLOR, kvPosition_uColor_vert, kvPositionColor_frag, false},
        {GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR, kvPositionColorLengthTexture_vert,
         kvPositionColorLengthTexture_frag, false},
        {GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL, kvLabel_vert, kvLabelDistanceFieldNormal_frag,
         false},
        {GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW, kvLabel_vert, kvLabelDistanceFieldGlow_frag, false},
        {GLProgram::SHADER_NAME_LABEL_NORMAL, kvLabel_vert, kvLabelNormal_frag, false},
        {GLProgram::SHADER_NAME_LABEL_OUTLINE, kvLabel_vert, kvLabelOutline_frag, false},
        {GLProgram::SHADER_3D_POSITION, kv3D_PositionTex_vert, kv3D_Color_frag, false},
        {GLProgram::SHADER_3D_POSITION_TEXTURE, kv3D_PositionTex_vert, kv3D_ColorTex_frag, false},
        {GLProgram::SHADER_3D_SKINPOSITION_TEXTURE, kv3D_SkinPositionTex_vert, kv3D_ColorTex_frag, false},
        {GLProgram::SHADER_3D_POSITION_NORMAL, kv3D_PositionNormalTex_vert, kv3D_ColorNormal_frag, true},
        {GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE, kv3D_PositionNormalTex_vert, kv3D_ColorNormalTex_frag,
         true},
        {GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE, kv3D_SkinPositionNormalTex_vert,
         kv3D_ColorNormalTex_frag, true},
    };
    // The array converts to a span of its 21 rows.
    return programs;
}

// This kind also takes its position under the name "aVertex".
constexpr int kKindPositionUColor = 9;

// The kind of the built-in program with the key; -1 for any other key.
int builtInKind(const std::string& key) {
    const std::span<const BuiltInProgram> programs = builtInPrograms();
    // Linear search over the rows; the first row whose key matches gives the kind.
    for (std::size_t kind = 0; kind < programs.size(); ++kind) {
        if (key == programs[kind].key) {
            return static_cast<int>(kind);
        }
    }
    return -1;
}

} // namespace

// Stays null until the first getInstance call.
GLProgramCache* GLProgramCache::s_sharedCache = nullptr;

GLProgramCache* GLProgramCache::getInstance() {
    if (s_sharedCache == nullptr) {
        s_sharedCache = new GLProgramCache();
    }
    return s_sharedCache;
}

void GLProgramCache::destroyInstance() {
    if (s_sharedCache != nullptr) {
        // Released rather than deleted, because the cache is reference-counted; the pointer is
        // cleared so that a later getInstance makes a new instance.
        s_sharedCache->release();
        s_sharedCache = nullptr;
    }
}

GLProgramCache::~GLProgramCache() = default;

void GLProgramCache::loadDefaultGLPrograms() {
    const std::span<const BuiltInProgram> programs = builtInPrograms();
    for (std::size_t kind = 0; kind < programs.size(); ++kind) {
        // The same null-for-absent lookup that getGLProgram uses; only missing keys are built, so
        // a second call builds nothing and never replaces a program already in use.
        if (_programs.at(programs[kind].key) == nullptr) {
            buildDefaultGLProgram(kind);
        }
    }
}

// Declared const so that the const getGLProgram can build lazily; it writes to the mutable map.
// The program is stored even when loading it failed.
GLProgram* GLProgramCache::buildDefaultGLProgram(std::size_t kind) const {
    auto* program = GLProgram::create();
    loadDefaultGLProgram(program, static_cast<int>(kind));
    _programs.insert(builtInPrograms()[kind].key, program);
    return program;
}

void GLProgramCache::reloadDefaultGLPrograms() {
    const std::span<const BuiltInProgram> programs = builtInPrograms();
    for (std::size_t kind = 0; kind < programs.size(); ++kind) {
        // Only programs already built are reloaded, in place, so pointers held by program states
        // stay valid; unbuilt kinds wait for their first request.
        if (GLProgram* program = _programs.at(programs[kind].key); program != nullptr) {
            loadDefaultGLProgram(program, static_cast<int>(kind));
        }
    }
}

void GLProgramCache::loadDefaultGLProgram(GLProgram* program, int kind) {
    const std::span<const BuiltInProgram> programs = builtInPrograms();
    // A kind outside the table leaves the program untouched.
    if (kind < 0 || static_cast<std::size_t>(kind) >= programs.size()) {
        return;
    }
    const BuiltInProgram& builtIn = programs[static_cast<std::size_t>(kind)];
    // Lit rows get the same light-count defines in front of both stages, so both stages see the
    // same counts.
    const std::string header = builtIn.lit ? getShaderMacrosForLight() : std::string();
    const std::string vertex = header + builtIn.vertex;
    const std::string fragment = header + builtIn.fragment;
    // On failure the log names the row's key, and the early return leaves the program unlinked and
    // without updateUniforms.
    if (!program->initWithByteArrays(vertex.c_str(), fragment.c_str())) {
        log("GLProgramCache: the built-in program \"%s\" failed to compile", builtIn.key);
        return;
    }
    // GL applies attribute bindings when the program links, so this must come before link. It ties
    // the name "aVertex" to the position slot, so data set for VERTEX_ATTRIB_POSITION feeds it.
    if (kind == kKindPositionUColor) {
        program->bindAttribLocation("aVertex", GLProgram::VERTEX_ATTRIB_POSITION);
    }
    if (!program->link()) {
        log("GLProgramCache: the built-in program \"%s\" failed to link", builtIn.key);
        return;
    }
    // Runs only after a successful link, when the uniform locations exist.
    program->updateUniforms();
}

GLProgram* GLProgramCache::getGLProgram(const std::string& key) const {
    // A stored program is returned first; only a missing key falls through to the built-in table.
    if (GLProgram* program = _programs.at(key)) {
        return program;
    }
    const int kind = builtInKind(key);
    // Unknown keys return null and store nothing, so a later addGLProgram under that key is still
    // possible.
    return kind >= 0 ? buildDefaultGLProgram(static_cast<std::size_t>(kind)) : nullptr;
}

void GLProgramCache::addGLProgram(GLProgram* program, const std::string& key) {
    // Debug builds stop here; other builds log and refuse instead, keeping null out of the table.
    assert(program != nullptr && "null program");
    if (program == nullptr) {
        log("GLProgramCache: null program refused for \"%s\"", key.c_str());
        return;
    }
    _programs.insert(key, program);
}

std::string GLProgramCache::getShaderMacrosForLight() {
    const Configuration* configuration = Configuration::getInstance();
    // The counts are read at each call, so a reload uses the current configuration. For example,
    // counts 1, 2 and 3 give three lines such as "#define MAX_POINT_LIGHT_NUM 2", each set apart
    // by newlines from whatever follows.
    return StringUtils::format("\n#define MAX_DIRECTIONAL_LIGHT_NUM %d \n"
                               "\n#define MAX_POINT_LIGHT_NUM %d \n"
                               "\n#define MAX_SPOT_LIGHT_NUM %d \n",
                               configuration->getMaxSupportDirLightInShader(),
                               configuration->getMaxSupportPointLightInShader(),
                               configuration->getMaxSupportSpotLightInShader());
}

} // namespace kovra

// Mesh command: buffers, shared render state, the matrix palette, lights and drawing.
#include "engine/renderer/MeshCommand.h"

#include "engine/core/Configuration.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/LightSource.h"
#include "engine/renderer/Renderer.h"

#include <xxhash.h>

#include <algorithm>
#include <vector>

namespace kovra {
namespace {

// The render state that the meshes switch on and the last one of a run switches off again.
struct MeshRenderState {
    // Each flag says a mesh of the current run switched that state on; restoreRenderState undoes
    // only those.
    bool cullFace = false;
    bool depthTest = false;
    bool depthWrite = false;
    // The face last passed to glCullFace, kept only while culling stays on.
    uint32_t cullFaceMode = 0;
};

// One record for all mesh commands, since GL's render state is shared too.
MeshRenderState g_renderState;

// The values the lit programs' light uniforms take, one entry per light up to each kind's maximum.
struct LightUniforms {
    // Sized by resetLightUniformValues to each kind's maximum; slots no light fills stay zero.
    std::vector<Vec3> dirColors, dirDirections;
    std::vector<Vec3> pointColors, pointPositions;
    std::vector<float> pointRangeInverses;
    std::vector<Vec3> spotColors, spotPositions, spotDirections;
    std::vector<float> spotInnerCosines, spotOuterCosines, spotRangeInverses;
};

LightUniforms& lightUniforms() {
    // Created on first use.
    static auto* const uniforms = new LightUniforms(); // never destroyed: meshes may draw at exit
    return *uniforms;
}

bool lights(const LightSource& light, uint32_t mask) {
    // For example flag 0b0100 against mask 0b0110 shares bit 2, so an enabled light of that flag
    // lights the mesh.
    return light.isEnabled() && (light.getLightFlag() & mask) != 0;
}

// Its colour from bytes, times its intensity.
Vec3 shedColor(const LightSource& light) {
    const Color3B color = light.getLightColor();
    // Bytes scale to 0–1 and then by intensity: (255, 128, 0) at intensity 0.5 gives about (0.5,
    // 0.25, 0).
    return Vec3(color.r, color.g, color.b) * (light.getIntensity() / 255.0f);
}

void setVec3Array(GLProgram* program, const char* name, const std::vector<Vec3>& values) {
    static_assert(sizeof(Vec3) == 3 * sizeof(GLfloat));
    // The static_assert makes the Vec3 array readable as packed floats, three per element; callers
    // pass only non-empty vectors.
    program->setUniformLocationWith3fv(program->getUniformLocation(name), &values.data()->x,
                                       static_cast<unsigned int>(values.size()));
}

void setFloatArray(GLProgram* program, const char* name, const std::vector<float>& values) {
    program->setUniformLocationWith1fv(program->getUniformLocation(name), values.data(),
                                       static_cast<unsigned int>(values.size()));
}

} // namespace

MeshCommand::MeshCommand() : RenderCommand(Type::MESH_COMMAND) {}

MeshCommand::~MeshCommand() {
    // GL::deleteVAO does nothing for a VAO that was never built.
    releaseVAO();
}

void MeshCommand::init(float globalOrder, uint32_t textureID, GLProgramState* glProgramState,
                       const BlendFunc& blendType, uint32_t vertexBuffer, uint32_t indexBuffer,
                       uint32_t primitive, uint32_t indexFormat, ssize_t indexCount, const Mat4& mv) {
    // The per-draw values are stored even when the early return below leaves the material alone.
    _globalOrder = globalOrder;
    _primitive = primitive;
    _indexFormat = indexFormat;
    _indexCount = indexCount;
    _mv = mv;
    if (textureID == _textureID && glProgramState == _glProgramState && blendType == _blendType &&
        vertexBuffer == _vertexBuffer && indexBuffer == _indexBuffer) {
        return;
    }
    _textureID = textureID;
    _glProgramState = glProgramState;
    _blendType = blendType;
    // Only a change of buffers releases the VAO; the next preBatchDraw builds it again.
    if (vertexBuffer != _vertexBuffer || indexBuffer != _indexBuffer) {
        releaseVAO();
        _vertexBuffer = vertexBuffer;
        _indexBuffer = indexBuffer;
    }
    genMaterialID();
}

void MeshCommand::genMaterialID() {
    if (_glProgramState == nullptr) {
        _materialID = 0;
        return;
    }
    // The key holds the GL program name, so two program states on one program share an id when the
    // rest matches.
    const uint32_t key[6] = {_glProgramState->getGLProgram()->getProgram(),
                             _textureID,
                             _blendType.src,
                             _blendType.dst,
                             _vertexBuffer,
                             _indexBuffer};
    // XXH32 with seed 0 over the six 32-bit values, 24 bytes.
    _materialID = XXH32(key, sizeof(key), 0);
}

// Run once for the first mesh of a run; later meshes of that material reuse the texture, blend and
// buffers it set.
void MeshCommand::preBatchDraw() {
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    // The VAO is built once and then kept, until the buffers change or the command is destroyed.
    if (Configuration::getInstance()->supportsShareableVAO() && _vao == 0) {
        buildVAO();
    }
    if (_vao != 0) {
        // The VAO holds the buffer bindings, so binding it replaces bindBuffers.
        GL::bindVAO(_vao);
        return;
    }
    bindBuffers();
}

void MeshCommand::batchDraw() const {
    // Render state is applied before the null check, so a mesh without a program state still
    // switches it on.
    applyRenderState();
    if (_glProgramState == nullptr) {
        return;
    }
    setUniforms();
    _glProgramState->applyGLProgram(_mv);
    _glProgramState->applyUniforms();
    // Lights come after applyUniforms because, without normals, setLightUniforms overwrites the
    // "u_color" those uniforms just set.
    applyLights();
    drawAndCount();
}

void MeshCommand::postBatchDraw() const {
    // Unbinding the VAO, or the buffers without one, leaves GL as the run found it.
    restoreRenderState();
    if (_vao != 0) {
        GL::bindVAO(0);
        return;
    }
    KV_GL(BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
    KV_GL(BindBuffer(GL_ARRAY_BUFFER, 0));
}

void MeshCommand::execute() const {
    // The transparent pass uses no VAO: each draw binds its buffers, applies the whole program
    // state and restores afterwards.
    applyRenderState();
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    if (_glProgramState != nullptr) {
        bindBuffers();
        setUniforms();
        _glProgramState->apply(_mv);
        applyLights();
        drawAndCount();
    }
    restoreRenderState();
    KV_GL(BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
    KV_GL(BindBuffer(GL_ARRAY_BUFFER, 0));
}

void MeshCommand::buildVAO() {
    releaseVAO();
    GLuint vao = 0;
    KV_GL(GenVertexArraysOES(1, &vao));
    _vao = vao;
    // Binding through the cache keeps its VAO record in step with GL.
    GL::bindVAO(_vao);
    bindBuffers();
    // Array enables inside a VAO belong to it, not to the default state the cache describes.
    const uint32_t flags = _glProgramState != nullptr ? _glProgramState->getVertexAttribsFlags() : 0;
    // For example flags 0b11 enables arrays 0 and 1 inside the object.
    for (GLuint index = 0; index < 32; ++index) {
        if ((flags & (1u << index)) != 0) {
            KV_GL(EnableVertexAttribArray(index));
        }
    }
    // The VAO is unbound before the buffers, since the element-array binding is part of VAO state
    // and unbinding it first would empty the object.
    GL::bindVAO(0);
    KV_GL(BindBuffer(GL_ARRAY_BUFFER, 0));
    KV_GL(BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
}

void MeshCommand::releaseVAO() {
    GL::deleteVAO(_vao);
}

void MeshCommand::applyRenderState() const {
    // State is only ever switched on here; a later mesh of the run that does not want it still
    // draws with it until restoreRenderState.
    if (_cullFaceEnabled && !g_renderState.cullFace) {
        KV_GL(Enable(GL_CULL_FACE));
        // glCullFace is skipped when the recorded face already matches.
        if (g_renderState.cullFaceMode != _cullFace) {
            KV_GL(CullFace(_cullFace));
            g_renderState.cullFaceMode = _cullFace;
        }
        g_renderState.cullFace = true;
    }
    if (_depthTestEnabled && !g_renderState.depthTest) {
        KV_GL(Enable(GL_DEPTH_TEST));
        g_renderState.depthTest = true;
    }
    if (_depthWriteEnabled && !g_renderState.depthWrite) {
        KV_GL(DepthMask(GL_TRUE));
        g_renderState.depthWrite = true;
    }
}

void MeshCommand::restoreRenderState() {
    if (g_renderState.cullFace) {
        KV_GL(Disable(GL_CULL_FACE));
    }
    if (g_renderState.depthTest) {
        KV_GL(Disable(GL_DEPTH_TEST));
    }
    if (g_renderState.depthWrite) {
        KV_GL(DepthMask(GL_FALSE));
    }
    // The reset also zeroes cullFaceMode, so the next run calls glCullFace again unless its face
    // is 0.
    g_renderState = MeshRenderState{};
}

void MeshCommand::setUniforms() const {
    _glProgramState->setUniformVec4("u_color", _displayColor);
    if (_matrixPalette != nullptr && _matrixPaletteSize != 0) {
        // The callback keeps the pointer and count, and reads the rows when the program state
        // applies, so the caller's palette must stay alive until then.
        _glProgramState->setUniformCallback(
            "u_matrixPalette",
            [palette = _matrixPalette, rows = _matrixPaletteSize](GLProgram* program, Uniform* uniform) {
                static_assert(sizeof(Vec4) == 4 * sizeof(GLfloat));
                // Rows are vec4s: 2 joints × 3 rows is 6 rows, 24 floats.
                program->setUniformLocationWith4fv(uniform->location, &palette->x,
                                                   static_cast<unsigned int>(rows));
            });
    }
}

void MeshCommand::applyLights() const {
    if (const Renderer* renderer = Renderer::getCurrent();
        renderer != nullptr && !renderer->getLights().empty()) {
        setLightUniforms();
    }
}

void MeshCommand::resetLightUniformValues() {
    const Configuration* configuration = Configuration::getInstance();
    // A negative maximum counts as 0, so that kind's arrays stay empty and are never sent.
    const auto directional =
        static_cast<std::size_t>(std::max(configuration->getMaxSupportDirLightInShader(), 0));
    const auto point =
        static_cast<std::size_t>(std::max(configuration->getMaxSupportPointLightInShader(), 0));
    const auto spot = static_cast<std::size_t>(std::max(configuration->getMaxSupportSpotLightInShader(), 0));
    LightUniforms& uniforms = lightUniforms();
    for (std::vector<Vec3>* values : {&uniforms.dirColors, &uniforms.dirDirections}) {
        values->assign(directional, Vec3::ZERO);
    }
    uniforms.pointColors.assign(point, Vec3::ZERO);
    uniforms.pointPositions.assign(point, Vec3::ZERO);
    uniforms.pointRangeInverses.assign(point, 0.0f);
    for (std::vector<Vec3>* values :
         {&uniforms.spotColors, &uniforms.spotPositions, &uniforms.spotDirections}) {
        values->assign(spot, Vec3::ZERO);
    }
    for (std::vector<float>* values :
         {&uniforms.spotInnerCosines, &uniforms.spotOuterCosines, &uniforms.spotRangeInverses}) {
        values->assign(spot, 0.0f);
    }
}

void MeshCommand::setLightUniforms() const {
    GLProgram* program = _glProgramState->getGLProgram();
    const std::vector<LightSource*>& sceneLights = Renderer::getCurrent()->getLights();
    // A program without a normal attribute gets no light arrays, only the ambient tint.
    if ((_glProgramState->getVertexAttribsFlags() & GLProgram::VERTEX_ATTRIB_FLAG_NORMAL) == 0) {
        Vec3 ambient = Vec3::ZERO;
        for (const LightSource* light : sceneLights) {
            if (lights(*light, _lightMask) && light->getLightType() == LightSource::Type::AMBIENT) {
                const Color3B color = light->getLightColor();
                ambient += Vec3(color.r, color.g, color.b) * light->getIntensity();
            }
        }
        // Dividing after summing: one white ambient light at intensity 0.5 gives 127.5/255 = 0.5,
        // halving red, green and blue while alpha stays.
        ambient *= 1.0f / 255.0f;
        program->setUniformLocationWith4f(program->getUniformLocation("u_color"), _displayColor.x * ambient.x,
                                          _displayColor.y * ambient.y, _displayColor.z * ambient.z,
                                          _displayColor.w);
        return;
    }
    // Refilling from zero on every call keeps the previous mesh's lights out of unused slots.
    resetLightUniformValues();
    LightUniforms& uniforms = lightUniforms();
    std::size_t directional = 0;
    std::size_t point = 0;
    std::size_t spot = 0;
    Vec3 ambient = Vec3::ZERO;
    for (const LightSource* light : sceneLights) {
        if (!lights(*light, _lightMask)) {
            continue;
        }
        const Vec3 color = shedColor(*light);
        switch (light->getLightType()) {
        case LightSource::Type::DIRECTIONAL:
            // Lights beyond a kind's maximum are dropped, in scene order.
            if (directional < uniforms.dirColors.size()) {
                uniforms.dirColors[directional] = color;
                uniforms.dirDirections[directional++] = light->getWorldDirection().getNormalized();
            }
            break;
        case LightSource::Type::POINT:
            if (point < uniforms.pointColors.size()) {
                uniforms.pointColors[point] = color;
                uniforms.pointPositions[point] = light->getWorldPosition();
                // The shader gets range inverses: range 200 is sent as 0.005.
                uniforms.pointRangeInverses[point++] = 1.0f / light->getRange();
            }
            break;
        case LightSource::Type::SPOT:
            if (spot < uniforms.spotColors.size()) {
                uniforms.spotColors[spot] = color;
                uniforms.spotPositions[spot] = light->getWorldPosition();
                uniforms.spotDirections[spot] = light->getWorldDirection().getNormalized();
                uniforms.spotInnerCosines[spot] = light->getCosInnerAngle();
                uniforms.spotOuterCosines[spot] = light->getCosOuterAngle();
                uniforms.spotRangeInverses[spot++] = 1.0f / light->getRange();
            }
            break;
        case LightSource::Type::AMBIENT:
            ambient += color;
            break;
        }
    }
    // Whole arrays are sent, zero slots included, whenever that kind's maximum is above 0.
    if (!uniforms.dirColors.empty()) {
        setVec3Array(program, "u_DirLightSourceColor", uniforms.dirColors);
        setVec3Array(program, "u_DirLightSourceDirection", uniforms.dirDirections);
    }
    if (!uniforms.pointColors.empty()) {
        setVec3Array(program, "u_PointLightSourceColor", uniforms.pointColors);
        setVec3Array(program, "u_PointLightSourcePosition", uniforms.pointPositions);
        setFloatArray(program, "u_PointLightSourceRangeInverse", uniforms.pointRangeInverses);
    }
    if (!uniforms.spotColors.empty()) {
        setVec3Array(program, "u_SpotLightSourceColor", uniforms.spotColors);
        setVec3Array(program, "u_SpotLightSourcePosition", uniforms.spotPositions);
        setVec3Array(program, "u_SpotLightSourceDirection", uniforms.spotDirections);
        setFloatArray(program, "u_SpotLightSourceInnerAngleCos", uniforms.spotInnerCosines);
        setFloatArray(program, "u_SpotLightSourceOuterAngleCos", uniforms.spotOuterCosines);
        setFloatArray(program, "u_SpotLightSourceRangeInverse", uniforms.spotRangeInverses);
    }
    // The ambient sum is sent even when it is zero.
    program->setUniformLocationWith3f(program->getUniformLocation("u_AmbientLightSourceColor"), ambient.x,
                                      ambient.y, ambient.z);
}

// The attribute pointers come from the program state's attribute values; the buffers are ours.
void MeshCommand::bindBuffers() const {
    KV_GL(BindBuffer(GL_ARRAY_BUFFER, _vertexBuffer));
    KV_GL(BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer));
}

void MeshCommand::drawAndCount() const {
    // The indices come from the bound element buffer, starting at offset 0.
    KV_GL(DrawElements(_primitive, static_cast<GLsizei>(_indexCount), _indexFormat, nullptr));
    if (Renderer* renderer = Renderer::getCurrent()) {
        renderer->addDrawnBatches(1);
        // Every index counts as a vertex drawn, so shared vertices are counted once per use.
        renderer->addDrawnVertices(_indexCount);
    }
}

} // namespace kovra

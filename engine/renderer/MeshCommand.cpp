// Mesh command: buffers, shared render state and drawing.
#include "engine/renderer/MeshCommand.h"

#include "engine/core/Configuration.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"

#include <xxhash.h>

namespace kovra {
namespace {

// The render state that the meshes switch on and the last one of a run switches off again.
struct MeshRenderState {
    bool cullFace = false;
    bool depthTest = false;
    bool depthWrite = false;
    uint32_t cullFaceMode = 0;
};

MeshRenderState g_renderState;

} // namespace

MeshCommand::MeshCommand() : RenderCommand(Type::MESH_COMMAND) {}

MeshCommand::~MeshCommand() {
    releaseVAO();
}

void MeshCommand::init(float globalOrder, uint32_t textureID, GLProgramState* glProgramState,
                       const BlendFunc& blendType, uint32_t vertexBuffer, uint32_t indexBuffer,
                       uint32_t primitive, uint32_t indexFormat, ssize_t indexCount, const Mat4& mv) {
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
    const uint32_t key[6] = {_glProgramState->getGLProgram()->getProgram(),
                             _textureID,
                             _blendType.src,
                             _blendType.dst,
                             _vertexBuffer,
                             _indexBuffer};
    _materialID = XXH32(key, sizeof(key), 0);
}

void MeshCommand::preBatchDraw() {
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    if (Configuration::getInstance()->supportsShareableVAO() && _vao == 0) {
        buildVAO();
    }
    if (_vao != 0) {
        GL::bindVAO(_vao);
        return;
    }
    bindBuffers();
}

void MeshCommand::batchDraw() const {
    applyRenderState();
    if (_glProgramState == nullptr) {
        return;
    }
    _glProgramState->setUniformVec4("u_color", _displayColor);
    _glProgramState->apply(_mv);
    drawAndCount();
}

void MeshCommand::postBatchDraw() const {
    restoreRenderState();
    if (_vao != 0) {
        GL::bindVAO(0);
        return;
    }
    KV_GL(BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
    KV_GL(BindBuffer(GL_ARRAY_BUFFER, 0));
}

void MeshCommand::execute() const {
    applyRenderState();
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    if (_glProgramState != nullptr) {
        bindBuffers();
        _glProgramState->setUniformVec4("u_color", _displayColor);
        _glProgramState->apply(_mv);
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
    GL::bindVAO(_vao);
    bindBuffers();
    // Array enables inside a VAO belong to it, not to the default state the cache describes.
    const uint32_t flags = _glProgramState != nullptr ? _glProgramState->getVertexAttribsFlags() : 0;
    for (GLuint index = 0; index < 32; ++index) {
        if ((flags & (1u << index)) != 0) {
            KV_GL(EnableVertexAttribArray(index));
        }
    }
    GL::bindVAO(0);
    KV_GL(BindBuffer(GL_ARRAY_BUFFER, 0));
    KV_GL(BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
}

void MeshCommand::releaseVAO() {
    GL::deleteVAO(_vao);
}

void MeshCommand::applyRenderState() const {
    if (_cullFaceEnabled && !g_renderState.cullFace) {
        KV_GL(Enable(GL_CULL_FACE));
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
    g_renderState = MeshRenderState{};
}

// The attribute pointers come from the program state's attribute values; the buffers are ours.
void MeshCommand::bindBuffers() const {
    KV_GL(BindBuffer(GL_ARRAY_BUFFER, _vertexBuffer));
    KV_GL(BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer));
}

void MeshCommand::drawAndCount() const {
    KV_GL(DrawElements(_primitive, static_cast<GLsizei>(_indexCount), _indexFormat, nullptr));
    if (Renderer* renderer = Renderer::getCurrent()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(_indexCount);
    }
}

} // namespace kovra

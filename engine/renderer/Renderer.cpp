// The renderer: queues, batching, buffer upload and culling.
#include "engine/renderer/Renderer.h"

#include "engine/core/Configuration.h"
#include "engine/core/Log.h"
#include "engine/math/Vec4.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/BatchCommand.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/GroupCommand.h"
#include "engine/renderer/MeshCommand.h"
#include "engine/renderer/PrimitiveCommand.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/renderer/TrianglesCommand.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>

namespace kovra {
namespace {

constexpr size_t kBatchedCommandsReserve = 64;
// Two triangles of three corners each per quad.
constexpr ssize_t kIndicesPerQuad = 6;

// Set to the first renderer constructed and cleared when that renderer is destroyed;
// PrimitiveCommand reads it for statistics.
Renderer* s_currentRenderer = nullptr;

// The quad batch's index pattern: corners 0, 1, 2 and 3, 2, 1 of each quad.
std::vector<uint16_t> quadIndexPattern() {
    std::vector<uint16_t> indices(static_cast<size_t>(Renderer::INDEX_VBO_SIZE));
    for (size_t quad = 0; quad < static_cast<size_t>(Renderer::QUAD_BATCH_SIZE); ++quad) {
        // Quad 2 starts at vertex 8 and yields 8, 9, 10 and 11, 10, 9.
        const auto first = static_cast<uint16_t>(quad * 4);
        uint16_t* six = &indices[quad * kIndicesPerQuad];
        six[0] = first;
        six[1] = static_cast<uint16_t>(first + 1);
        six[2] = static_cast<uint16_t>(first + 2);
        six[3] = static_cast<uint16_t>(first + 3);
        six[4] = static_cast<uint16_t>(first + 2);
        six[5] = static_cast<uint16_t>(first + 1);
    }
    return indices;
}

// Position, colour and texture coordinate of the vertex layout both batches share.
void setVertexAttribPointers() {
    // Every vertex in both batches is one V3F_C4B_T2F, so the stride is that struct's size and the
    // offsets are its members' offsets.
    constexpr GLsizei stride = sizeof(V3F_C4B_T2F);
    KV_GL(VertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, vertices))));
    KV_GL(VertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, colors))));
    KV_GL(VertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, texCoords))));
}

// Refills a bound buffer: the old storage is orphaned so the driver need not wait for draws that
// still read it.
void refillBuffer(GLenum target, const void* data, ssize_t bytes) {
    // Allocating with a null pointer first, then copying the data, gives new storage each frame.
    KV_GL(BufferData(target, static_cast<GLsizeiptr>(bytes), nullptr, GL_DYNAMIC_DRAW));
    KV_GL(BufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data));
}

// The vertex moved into world space; colour and texture coordinate unchanged.
inline void copyTransformed(const V3F_C4B_T2F& source, const Mat4& modelView, V3F_C4B_T2F& target) {
    modelView.transformPoint(source.vertices, &target.vertices);
    target.colors = source.colors;
    target.texCoords = source.texCoords;
}

// Makes the reserved batch hold `count` elements; it never shrinks, so each element is
// initialised once.
template <class Element> void growToHold(std::vector<Element>& batch, ssize_t count) {
    // Only growth resizes; a smaller count leaves the vector as it is, so earlier elements stay
    // allocated.
    if (static_cast<size_t>(count) > batch.size()) {
        batch.resize(static_cast<size_t>(count));
    }
}

} // namespace

// ---- Creation ----

Renderer::Renderer()
    : _commandGroupStack{DEFAULT_RENDER_QUEUE}, _renderGroups(1), _visitingGroups(1, 0),
      _groupCommandManager(new GroupCommandManager(this)) {
    // Sized for the usual number of batched commands per frame, so that pushes seldom reallocate.
    _batchedTriangles.reserve(kBatchedCommandsReserve);
    _batchedQuads.reserve(kBatchedCommandsReserve);
    // Reserved, not filled: a batch grows only as far as frames fill it, so memory no frame
    // reaches is never touched.
    _verts.reserve(static_cast<size_t>(VBO_SIZE));
    _indices.reserve(static_cast<size_t>(INDEX_VBO_SIZE));
    _quads.reserve(static_cast<size_t>(QUAD_BATCH_SIZE));
    // Only the first renderer becomes current; later ones do not replace it.
    if (s_currentRenderer == nullptr) {
        s_currentRenderer = this;
    }
}

Renderer::~Renderer() {
    _groupCommandManager->release();
    // Buffers exist only once initGLView has run, so they are deleted only then.
    if (_glViewAssigned) {
        deleteBuffers();
    }
    if (s_currentRenderer == this) {
        s_currentRenderer = nullptr;
    }
}

Renderer* Renderer::getCurrent() {
    return s_currentRenderer;
}

const std::vector<LightSource*>& Renderer::getLights() const {
    // Never destroyed, so that nothing at exit reads a destroyed list.
    static const auto* const none = new std::vector<LightSource*>();
    // A renderer without a light list gets a shared empty one instead.
    return _lights != nullptr ? *_lights : *none;
}

void Renderer::initGLView() {
    // A second call does nothing, so buffers are never created twice.
    if (_glViewAssigned) {
        return;
    }
    setupBuffer();
    _glViewAssigned = true;
}

void Renderer::setupBuffer() {
    // The choice is kept in _useVAO, which the drawing and deletion code read to pick their path.
    _useVAO = Configuration::getInstance()->supportsShareableVAO();
    if (_useVAO) {
        setupVBOAndVAO();
    } else {
        mapBuffers();
    }
}

// Only the quad batch's index pattern is stored here: every other buffer is specified afresh at each
// draw (refillBuffer), so storage made now would be zeroed by the driver and never read.
// Each batch gets a VAO holding its buffers and attribute arrays. The arrays are enabled directly:
// the state cache describes the default vertex-array state, not a VAO's.
void Renderer::setupVBOAndVAO() {
    // The quad indices never change, so they are written once into the quad batch's index buffer;
    // the triangle batch's indices are refilled at every draw.
    const std::vector<uint16_t> quadIndices = quadIndexPattern();
    for (GLBatch* batch : {&_triangleBatch, &_quadBatch}) {
        GLuint vao = 0;
        GLuint buffers[2] = {};
        KV_GL(GenVertexArraysOES(1, &vao));
        batch->vao = vao;
        GL::bindVAO(vao);
        KV_GL(GenBuffers(2, buffers));
        batch->vbo = buffers[0];
        batch->ibo = buffers[1];
        KV_GL(BindBuffer(GL_ARRAY_BUFFER, batch->vbo));
        for (GLuint attribute : {GLProgram::VERTEX_ATTRIB_POSITION, GLProgram::VERTEX_ATTRIB_COLOR,
                                 GLProgram::VERTEX_ATTRIB_TEX_COORD}) {
            KV_GL(EnableVertexAttribArray(attribute));
        }
        setVertexAttribPointers();
        // Binding the index buffer while the VAO is bound records it in that VAO, so the VAO later
        // restores it.
        KV_GL(BindBuffer(GL_ELEMENT_ARRAY_BUFFER, batch->ibo));
        if (batch == &_quadBatch) {
            KV_GL(BufferData(GL_ELEMENT_ARRAY_BUFFER, INDEX_VBO_SIZE * sizeof(uint16_t), quadIndices.data(),
                             GL_STATIC_DRAW));
        }
    }
    // The VAO is unbound before the element buffer: the element buffer binding belongs to the
    // bound VAO, and unbinding it first would detach it from the quad batch's VAO.
    GL::bindVAO(0);
    KV_GL(BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
    KV_GL(BindBuffer(GL_ARRAY_BUFFER, 0));
}

// Without VAOs: the buffers alone, attribute arrays set at every draw.
void Renderer::mapBuffers() {
    const std::vector<uint16_t> quadIndices = quadIndexPattern();
    // The default vertex-array state must be current, so that the index buffer bindings below are
    // not recorded in some other VAO.
    GL::bindVAO(0);
    for (GLBatch* batch : {&_triangleBatch, &_quadBatch}) {
        GLuint buffers[2] = {};
        KV_GL(GenBuffers(2, buffers));
        batch->vbo = buffers[0];
        batch->ibo = buffers[1];
        KV_GL(BindBuffer(GL_ARRAY_BUFFER, batch->vbo));
        KV_GL(BindBuffer(GL_ELEMENT_ARRAY_BUFFER, batch->ibo));
        if (batch == &_quadBatch) {
            KV_GL(BufferData(GL_ELEMENT_ARRAY_BUFFER, INDEX_VBO_SIZE * sizeof(uint16_t), quadIndices.data(),
                             GL_STATIC_DRAW));
        }
    }
    KV_GL(BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
    KV_GL(BindBuffer(GL_ARRAY_BUFFER, 0));
}

void Renderer::deleteBuffers() {
    for (GLBatch* batch : {&_triangleBatch, &_quadBatch}) {
        const GLuint buffers[2] = {batch->vbo, batch->ibo};
        KV_GL(DeleteBuffers(2, buffers));
        if (_useVAO) {
            const GLuint vao = batch->vao;
            KV_GL(DeleteVertexArraysOES(1, &vao));
        }
        *batch = GLBatch{};
    }
    if (_useVAO) {
        GL::bindVAO(0);
    }
}

// ---- Queues ----

bool Renderer::isKnownQueue(int renderQueue) const {
    // Queue ids are positions in _renderGroups: 0 is the default queue, and createRenderQueue adds
    // the others.
    return renderQueue >= 0 && renderQueue < static_cast<int>(_renderGroups.size());
}

void Renderer::addCommand(RenderCommand* command) {
    addCommand(command, _commandGroupStack.back());
}

void Renderer::addCommand(RenderCommand* command, int renderQueue) {
    if (command == nullptr || !isKnownQueue(renderQueue)) {
        log("Renderer::addCommand: refused a %s for render queue %d of %zu",
            command ? "command" : "null command", renderQueue, _renderGroups.size());
        // In debug builds the bad call stops here; in release builds it is only logged and
        // skipped.
        assert(false && "addCommand of a null command or to an unknown render queue");
        return;
    }
    // A transparent command goes to the one transparent queue whatever render queue it was sent
    // to.
    if (command->isTransparent()) {
        _transparentRenderGroups.push_back(command);
        return;
    }
    // During the transparent pass the opaque queues have already been walked, so an opaque command
    // added now could not be drawn in this frame.
    if (_inTransparentPass) {
        log("Renderer::addCommand: refused an opaque command during the transparent pass");
        return;
    }
    _renderGroups[static_cast<size_t>(renderQueue)].push_back(command);
}

void Renderer::pushGroup(int renderQueueID) {
    _commandGroupStack.push_back(renderQueueID);
}

void Renderer::popGroup() {
    // The bottom of the stack is the default queue, which addCommand relies on, so it is never
    // popped.
    if (_commandGroupStack.size() <= 1) {
        log("Renderer::popGroup: refused, only the default queue is left");
        assert(false && "popGroup without a matching pushGroup");
        return;
    }
    _commandGroupStack.pop_back();
}

int Renderer::createRenderQueue() {
    // _visitingGroups is kept parallel to _renderGroups, so each new queue also gets a "not being
    // visited" flag.
    _renderGroups.emplace_back();
    _visitingGroups.push_back(0);
    return static_cast<int>(_renderGroups.size()) - 1;
}

void Renderer::clean() {
    // Every per-frame list and counter goes back to empty. Clearing _lastMaterialID means the next
    // frame's first batch always applies its material.
    for (RenderQueue& queue : _renderGroups) {
        queue.clear();
    }
    _batchedTriangles.clear();
    _batchedQuads.clear();
    _filledVertex = 0;
    _filledIndex = 0;
    _numberQuads = 0;
    _lastMaterialID = 0;
    _lastBatchedMeshCommand = nullptr;
    _transparentRenderGroups.clear();
}

// ---- Rendering ----

void Renderer::render() {
    // Refuses re-entry, for instance from a command whose execution calls render again.
    if (_isRendering) {
        log("Renderer::render: refused, a render is running");
        assert(false && "render called while rendering");
        return;
    }
    _isRendering = true;
    // Without a GL view, nothing is drawn, but clean still runs, so commands never carry over into
    // the next frame.
    if (_glViewAssigned) {
        for (RenderQueue& queue : _renderGroups) {
            // All queues are sorted up front, since group commands may visit any of them during
            // the walk.
            queue.sort();
        }
        visitRenderQueue(DEFAULT_RENDER_QUEUE);
        // Pending opaque batches are drawn before the transparent pass, so the two passes never
        // share a batch.
        flush();
        visitTransparentRenderQueue();
    }
    clean();
    _isRendering = false;
}

// Each list is walked by index, re-reading its size, and the walk repeats until no list has grown:
// commands added meanwhile run once each, and no list is read through a stale iterator.
void Renderer::visitRenderQueue(int renderQueue) {
    const auto queueIndex = static_cast<size_t>(renderQueue);
    // While this flag is set, a group command pointing back at this queue is refused, which stops
    // recursion.
    _visitingGroups[queueIndex] = 1;
    ssize_t walked[RenderQueue::QUEUE_COUNT] = {};
    bool grew = true;
    while (grew) {
        grew = false;
        for (int group = 0; group < RenderQueue::QUEUE_COUNT; ++group) {
            const auto list = static_cast<RenderQueue::QUEUE_GROUP>(group);
            while (walked[group] < _renderGroups[queueIndex].getSubQueueSize(list)) {
                // Indexing the vector afresh each time is needed because processing a command may
                // add commands and reallocate the list. A command added to an earlier list runs in
                // the next outer pass, after the later lists' commands.
                const auto index = static_cast<size_t>(walked[group]++);
                processRenderCommand(_renderGroups[queueIndex].getSubQueue(list)[index]);
                grew = true;
            }
        }
    }
    _visitingGroups[queueIndex] = 0;
}

void Renderer::processRenderCommand(RenderCommand* command) {
    switch (command->getType()) {
    case RenderCommand::Type::QUAD_COMMAND:
        // Quads batch with the quads before them: a pending mesh batch and pending triangles are
        // drawn first so that drawing keeps command order.
        flushMesh();
        if (_filledIndex > 0) {
            flushTriangles();
        }
        appendQuads(*static_cast<QuadCommand*>(command));
        break;
    case RenderCommand::Type::TRIANGLES_COMMAND:
        flushMesh();
        if (_numberQuads > 0) {
            flushQuads();
        }
        appendTriangles(*static_cast<TrianglesCommand*>(command));
        break;
    case RenderCommand::Type::CUSTOM_COMMAND:
        // Commands that issue their own GL calls first draw every pending batch, so the batches
        // appear before them.
        flush();
        static_cast<CustomCommand*>(command)->execute();
        break;
    case RenderCommand::Type::BATCH_COMMAND:
        flush();
        static_cast<BatchCommand*>(command)->execute();
        break;
    case RenderCommand::Type::GROUP_COMMAND:
        flush();
        processGroupCommand(command);
        break;
    case RenderCommand::Type::MESH_COMMAND:
        processMeshCommand(static_cast<MeshCommand*>(command));
        break;
    case RenderCommand::Type::PRIMITIVE_COMMAND:
        flush();
        static_cast<PrimitiveCommand*>(command)->execute();
        break;
    default:
        break;
    }
}

void Renderer::processGroupCommand(RenderCommand* command) {
    const int renderQueue = static_cast<GroupCommand*>(command)->getRenderQueueID();
    if (!isKnownQueue(renderQueue) || _visitingGroups[static_cast<size_t>(renderQueue)] != 0) {
        log("Renderer: refused a group command for render queue %d, unknown or already being drawn",
            renderQueue);
        return;
    }
    visitRenderQueue(renderQueue);
}

void Renderer::processMeshCommand(MeshCommand* command) {
    // Flushing quads and triangles also resets _lastMaterialID, since the mesh is about to change
    // GL state.
    flushQuads();
    flushTriangles();
    // Meshes of the same non-zero material share one pre and post step: only batchDraw runs for
    // each later one. Id 0 never joins.
    if (_lastBatchedMeshCommand != nullptr && command->getMaterialID() != 0 &&
        _lastBatchedMeshCommand->getMaterialID() == command->getMaterialID()) {
        command->batchDraw();
        return;
    }
    // The previous mesh run is ended with postBatchDraw before the new mesh's preBatchDraw.
    flushMesh();
    command->preBatchDraw();
    command->batchDraw();
    _lastBatchedMeshCommand = command;
}

// One command at a time, highest Z first, with depth testing. Whatever a command other than quads
// or triangles does to GL state, the next quads or triangles apply their material again.
void Renderer::visitTransparentRenderQueue() {
    if (_transparentRenderGroups.size() == 0) {
        return;
    }
    _transparentRenderGroups.sort();
    _inTransparentPass = true;
    KV_GL(Enable(GL_DEPTH_TEST));
    // Indexed by position in the queue, with its size read again on each pass of the loop.
    for (ssize_t index = 0; index < _transparentRenderGroups.size(); ++index) {
        processTransparentCommand(_transparentRenderGroups[index]);
    }
    KV_GL(Disable(GL_DEPTH_TEST));
    _inTransparentPass = false;
}

void Renderer::processTransparentCommand(RenderCommand* command) {
    switch (command->getType()) {
    case RenderCommand::Type::QUAD_COMMAND:
        // Each quad or triangle command is drawn on its own straight away, keeping the
        // back-to-front order. drawRuns records its material id, so no reset is needed.
        appendQuads(*static_cast<QuadCommand*>(command));
        drawBatchedQuads();
        return;
    case RenderCommand::Type::TRIANGLES_COMMAND:
        appendTriangles(*static_cast<TrianglesCommand*>(command));
        drawBatchedTriangles();
        return;
    case RenderCommand::Type::CUSTOM_COMMAND:
        static_cast<CustomCommand*>(command)->execute();
        break;
    case RenderCommand::Type::BATCH_COMMAND:
        static_cast<BatchCommand*>(command)->execute();
        break;
    case RenderCommand::Type::GROUP_COMMAND:
        processGroupCommand(command);
        // The group's queue is walked with opaque batching, so its leftover batches are drawn
        // before the next transparent command.
        flush();
        break;
    case RenderCommand::Type::MESH_COMMAND:
        static_cast<MeshCommand*>(command)->execute();
        break;
    case RenderCommand::Type::PRIMITIVE_COMMAND:
        static_cast<PrimitiveCommand*>(command)->execute();
        break;
    default:
        return;
    }
    // Any other command may have changed texture, blend or program, so the next batch must apply
    // its material again.
    _lastMaterialID = 0;
}

// ---- Batching ----

// A command that does not fit behind the pending quads starts a batch of its own; one bigger than a
// batch is cut into full batches.
void Renderer::appendQuads(const QuadCommand& command) {
    const ssize_t total = command.getQuadCount();
    // An empty or missing array of quads adds nothing, not even an empty batch entry.
    if (total <= 0 || command.getQuads() == nullptr) {
        return;
    }
    // If the batch held 100 quads, with 90 pending and 25 arriving, the 90 are drawn first. The 25
    // then start a fresh batch instead of being split 10 and 15.
    if (_numberQuads + total > QUAD_BATCH_SIZE) {
        drawBatchedQuads();
    }
    for (ssize_t first = 0; first < total;) {
        // Reached only when a command is bigger than the room left in the batch; each full batch
        // is drawn and filling continues at quad 0.
        if (_numberQuads == QUAD_BATCH_SIZE) {
            drawBatchedQuads();
        }
        const ssize_t count = std::min(total - first, QUAD_BATCH_SIZE - _numberQuads);
        fillQuads(command, first, count);
        first += count;
    }
}

void Renderer::fillQuads(const QuadCommand& command, ssize_t first, ssize_t count) {
    const Mat4& modelView = command.getModelView();
    const V3F_C4B_T2F_Quad* source = command.getQuads() + first;
    // Quads are written in place after the pending ones; growToHold makes sure that room exists.
    growToHold(_quads, _numberQuads + count);
    V3F_C4B_T2F_Quad* target = _quads.data() + _numberQuads;
    for (ssize_t quad = 0; quad < count; ++quad) {
        copyTransformed(source[quad].tl, modelView, target[quad].tl);
        copyTransformed(source[quad].bl, modelView, target[quad].bl);
        copyTransformed(source[quad].tr, modelView, target[quad].tr);
        copyTransformed(source[quad].br, modelView, target[quad].br);
    }
    _numberQuads += count;
    // The entry records its index count for drawRuns: 5 quads take 30 indices of the shared
    // pattern.
    _batchedQuads.push_back({&command, count * kIndicesPerQuad});
}

// Indices are 16-bit, so the vertices must fit one batch; the indices may take several, cut
// between triangles.
void Renderer::appendTriangles(const TrianglesCommand& command) {
    const ssize_t vertexCount = command.getVertexCount();
    const ssize_t indexCount = command.getIndexCount();
    if (vertexCount <= 0 || indexCount <= 0 || command.getVertices() == nullptr ||
        command.getIndices() == nullptr) {
        return;
    }
    // A batch-local vertex number must fit a 16-bit index, so a command with more vertices than
    // one batch holds cannot be drawn at all.
    if (vertexCount > VBO_SIZE) {
        log("Renderer: refused a triangles command of %zd vertices; 16-bit indices reach %zd", vertexCount,
            VBO_SIZE);
        return;
    }
    // If either the vertices or the indices would overflow, the pending triangles are drawn first,
    // so this command starts at vertex 0.
    if (_filledVertex + vertexCount > VBO_SIZE || _filledIndex + indexCount > INDEX_VBO_SIZE) {
        drawBatchedTriangles();
    }
    static_assert(INDEX_VBO_SIZE % 3 == 0, "a full triangle batch ends between triangles");
    for (ssize_t first = 0; first < indexCount;) {
        // Each later chunk follows a draw, so the batch is empty and all the command's vertices
        // fit again.
        if (first > 0) {
            drawBatchedTriangles();
        }
        // Every chunk copies all of the command's vertices again, because any index in the chunk
        // may refer to any of them.
        const ssize_t count = std::min(indexCount - first, INDEX_VBO_SIZE);
        fillVerticesAndIndices(command, first, count);
        first += count;
    }
}

void Renderer::fillVerticesAndIndices(const TrianglesCommand& command, ssize_t firstIndex,
                                      ssize_t indexCount) {
    const Mat4& modelView = command.getModelView();
    const V3F_C4B_T2F* sourceVertices = command.getVertices();
    const ssize_t vertexCount = command.getVertexCount();
    growToHold(_verts, _filledVertex + vertexCount);
    growToHold(_indices, _filledIndex + indexCount);
    V3F_C4B_T2F* targetVertices = _verts.data() + _filledVertex;
    for (ssize_t vertex = 0; vertex < vertexCount; ++vertex) {
        copyTransformed(sourceVertices[vertex], modelView, targetVertices[vertex]);
    }
    const uint16_t* sourceIndices = command.getIndices() + firstIndex;
    uint16_t* targetIndices = _indices.data() + _filledIndex;
    // Indices are moved past the vertices already pending: with 40 vertices pending, the command's
    // index 3 becomes 43.
    const auto base = static_cast<uint16_t>(_filledVertex);
    for (ssize_t index = 0; index < indexCount; ++index) {
        targetIndices[index] = static_cast<uint16_t>(sourceIndices[index] + base);
    }
    _filledVertex += vertexCount;
    _filledIndex += indexCount;
    // The entry records its index count, which drawRuns uses to size the draw call.
    _batchedTriangles.push_back({&command, indexCount});
}

// ---- Drawing ----

void Renderer::drawBatchedQuads() {
    if (_numberQuads <= 0 || _batchedQuads.empty()) {
        return;
    }
    // The quads need no index upload, because their index buffer already holds the fixed pattern.
    uploadVertices(_quadBatch, _quads.data(), _numberQuads * static_cast<ssize_t>(sizeof(V3F_C4B_T2F_Quad)));
    drawRuns(_batchedQuads, _quadBatch);
    _batchedQuads.clear();
    _numberQuads = 0;
}

void Renderer::drawBatchedTriangles() {
    if (_filledVertex <= 0 || _filledIndex <= 0 || _batchedTriangles.empty()) {
        return;
    }
    uploadVertices(_triangleBatch, _verts.data(), _filledVertex * static_cast<ssize_t>(sizeof(V3F_C4B_T2F)));
    // The batch's index buffer is bound at this point, either through its VAO or by
    // uploadVertices, so this refill reaches the triangle batch's indices.
    refillBuffer(GL_ELEMENT_ARRAY_BUFFER, _indices.data(),
                 _filledIndex * static_cast<ssize_t>(sizeof(uint16_t)));
    drawRuns(_batchedTriangles, _triangleBatch);
    _batchedTriangles.clear();
    _filledVertex = 0;
    _filledIndex = 0;
}

// Consecutive commands of one non-zero material share a draw call; each new run applies its
// material. The last material id survives, so a following batch of the same material need not
// apply it again.
template <class Command>
void Renderer::drawRuns(const std::vector<Batched<Command>>& batched, const GLBatch& batch) {
    ssize_t start = 0;
    ssize_t pending = 0;
    // Materials A, A, B, 0, 0 give four draw calls: A with A, then B, then each 0 on its own.
    for (const Batched<Command>& entry : batched) {
        const uint32_t materialID = entry.command->getMaterialID();
        // The first entry's draw has a count of 0 and draws nothing. If its id matches the last
        // material, no new run starts at all and the material is not applied again.
        if (materialID == 0 || materialID != _lastMaterialID) {
            drawIndices(start, pending);
            start += pending;
            pending = 0;
            entry.command->useMaterial();
            _lastMaterialID = materialID;
            // The state is restored after useMaterial because applying the program state may
            // change vertex-array state.
            restoreBatchGeometry(batch);
        }
        pending += entry.indexCount;
    }
    // Draws the final run; the unbind after it leaves GL with no batch buffers bound for the
    // commands that follow.
    drawIndices(start, pending);
    unbindBatch();
}

// Leaves the batch's vertex and index buffers bound with the attribute arrays pointing into them.
void Renderer::uploadVertices(const GLBatch& batch, const void* vertices, ssize_t bytes) const {
    // With a VAO, binding it restores the attribute arrays and the index buffer. Without one, both
    // are set here on every upload.
    if (_useVAO) {
        GL::bindVAO(batch.vao);
    }
    KV_GL(BindBuffer(GL_ARRAY_BUFFER, batch.vbo));
    refillBuffer(GL_ARRAY_BUFFER, vertices, bytes);
    if (!_useVAO) {
        GL::enableVertexAttribs(GLProgram::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        setVertexAttribPointers();
        KV_GL(BindBuffer(GL_ELEMENT_ARRAY_BUFFER, batch.ibo));
    }
}

// Applying a program state may touch vertex-array state; the cache makes this free when it did not.
void Renderer::restoreBatchGeometry(const GLBatch& batch) const {
    if (_useVAO) {
        GL::bindVAO(batch.vao);
    } else {
        GL::enableVertexAttribs(GLProgram::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    }
}

void Renderer::unbindBatch() const {
    if (_useVAO) {
        // The element buffer is left alone here, because it belongs to the VAO and unbinding the
        // VAO has already taken it off.
        GL::bindVAO(0);
        KV_GL(BindBuffer(GL_ARRAY_BUFFER, 0));
        return;
    }
    KV_GL(BindBuffer(GL_ARRAY_BUFFER, 0));
    KV_GL(BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
}

void Renderer::drawIndices(ssize_t start, ssize_t count) {
    if (count <= 0) {
        return;
    }
    // The start index becomes a byte offset into the index buffer: start 30 is byte 60.
    KV_GL(DrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(start * static_cast<ssize_t>(sizeof(uint16_t)))));
    addDrawnBatches(1);
    // The vertex statistic counts indices drawn, so a quad counts as 6.
    addDrawnVertices(count);
}

void Renderer::flushQuads() {
    drawBatchedQuads();
    // Forgetting the last material forces the next batch to apply its material again after
    // whatever GL work follows.
    _lastMaterialID = 0;
}

void Renderer::flushTriangles() {
    drawBatchedTriangles();
    _lastMaterialID = 0;
}

void Renderer::flushMesh() {
    if (_lastBatchedMeshCommand != nullptr) {
        _lastBatchedMeshCommand->postBatchDraw();
        _lastBatchedMeshCommand = nullptr;
    }
}

void Renderer::flush() {
    // Quads, triangles, then the mesh run, leaving nothing pending before a command that draws on
    // its own.
    flushQuads();
    flushTriangles();
    flushMesh();
}

// ---- Culling ----

bool Renderer::checkVisibility(const Mat4& transform, const Size& size) const {
    if (!_cullingEnabled) {
        // With culling off, every node counts as visible.
        return true;
    }
    const float hw = _cullingWindowSize.width / 2.0f;
    const float hh = _cullingWindowSize.height / 2.0f;
    const float sx = size.width / 2.0f;
    const float sy = size.height / 2.0f;
    // The centre of the node's box, in its own space, is moved by the transform, translation
    // included.
    Vec4 centre(sx, sy, 0.0f, 1.0f);
    transform.transformVector(&centre);
    // Offset of the box centre from the window centre.
    const float wx = centre.x - hw;
    const float wy = centre.y - hh;
    const float* m = transform.m;
    // How far the transformed box reaches in x and in y, over both diagonals of its half axes, so
    // a rotated box is covered.
    const float ex = std::max(std::fabs(sx * m[0] + sy * m[4]), std::fabs(sx * m[0] - sy * m[4]));
    const float ey = std::max(std::fabs(sx * m[1] + sy * m[5]), std::fabs(sx * m[1] - sy * m[5]));
    // Visible when the box comes within the half-window on both axes. For a 100 by 100 window and
    // a 20 by 20 box at the origin under the identity, wx is -40 and ex is 10; 40 - 10 = 30 < 50,
    // so the box is visible.
    return std::fabs(wx) - ex < hw && std::fabs(wy) - ey < hh;
}

} // namespace kovra

// The renderer: one frame's render commands, sorted by global Z and merged into batched draw calls.
#pragma once

#include "engine/math/Mat4.h"
#include "engine/math/Size.h"
#include "engine/math/VertexTypes.h"
#include "engine/renderer/RenderQueue.h"

#include <cstdint>
#include <sys/types.h>
#include <vector>

namespace kovra {

class GroupCommandManager;
class LightSource;
class MeshCommand;
class QuadCommand;
class RenderCommand;
class TrianglesCommand;

// While the scene is visited, nodes hand their commands to addCommand; render then sorts them,
// executes them in order and merges runs of quad (or triangle) commands of one material into single
// indexed draws over two vertex buffers it owns, refilled by orphaning and glBufferSubData. Every
// queue is emptied after the frame; the commands belong to the nodes. A command bigger than a batch
// is drawn in several calls (triangle commands split between triangles; one with more vertices than
// 16-bit indices reach is refused with a log line).
//
// Commands added while render runs are drawn in the same pass, after those already in their list
// and unsorted, except that an opaque command added during the transparent pass is refused with a
// log line: its queue has been drawn.
//
// Main thread only, on the thread of the GL context.
class Renderer {
public:
    static constexpr int DEFAULT_RENDER_QUEUE = 0;
    static constexpr ssize_t VBO_SIZE = 65536;                  // vertices of each batch
    static constexpr ssize_t INDEX_VBO_SIZE = VBO_SIZE * 6 / 4; // indices of each batch
    static constexpr ssize_t QUAD_BATCH_SIZE = VBO_SIZE / 4;    // quads of the quad batch

    // No GL call. The first renderer alive becomes the current one.
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The renderer that group and primitive commands report to; null when none exists.
    static Renderer* getCurrent();

    // Creates the GL buffers; the context must be current. Until then render draws nothing.
    void initGLView();

    // To the queue on top of the group stack.
    void addCommand(RenderCommand* command);
    // A transparent command goes to the transparent queue whatever the id. An id that names no
    // queue is a programmer error: asserted in debug, refused with a log line otherwise.
    void addCommand(RenderCommand* command, int renderQueue);
    void pushGroup(int renderQueueID);
    // The default queue is never popped (asserted in debug, refused otherwise).
    void popGroup();
    // Appends an empty queue; queues live as long as the renderer.
    int createRenderQueue();

    // Draws and empties the frame's queues; before initGLView it only empties them. A command that
    // calls it again is a programmer error (asserted in debug, refused otherwise).
    void render();
    // Empties every queue and the pending batches without drawing.
    void clean();

    // Whether a node of this content size under this transform overlaps the window. Always true
    // while culling is disabled (the director disables it while another camera than the default
    // one visits).
    bool checkVisibility(const Mat4& transform, const Size& size) const;
    void setCullingWindowSize(const Size& size) { _cullingWindowSize = size; }
    void setCullingEnabled(bool enabled) { _cullingEnabled = enabled; }

    // The lights of the scene being rendered, which mesh commands light themselves with; the scene
    // hands them over for its passes (not owned; null for none).
    void setLights(const std::vector<LightSource*>* lights) { _lights = lights; }
    const std::vector<LightSource*>& getLights() const;

    // Draw calls, and vertices (indices for indexed draws), since the last clearDrawStats.
    ssize_t getDrawnBatches() const { return _drawnBatches; }
    ssize_t getDrawnVertices() const { return _drawnVertices; }
    void addDrawnBatches(ssize_t number) { _drawnBatches += number; }
    void addDrawnVertices(ssize_t number) { _drawnVertices += number; }
    void clearDrawStats() {
        _drawnBatches = 0;
        _drawnVertices = 0;
    }

    bool isRendering() const { return _isRendering; }
    GroupCommandManager* getGroupCommandManager() const { return _groupCommandManager; }

private:
    // One pair of GL buffers with its VAO (0 without VAO support).
    struct GLBatch {
        uint32_t vao = 0;
        uint32_t vbo = 0;
        uint32_t ibo = 0;
    };
    // The part of a command that lies in the current batch, in indices.
    template <class Command> struct Batched {
        const Command* command;
        ssize_t indexCount;
    };

    void setupBuffer();
    void setupVBOAndVAO();
    void mapBuffers();
    void deleteBuffers();

    bool isKnownQueue(int renderQueue) const;
    void visitRenderQueue(int renderQueue);
    void processRenderCommand(RenderCommand* command);
    void visitTransparentRenderQueue();
    void processTransparentCommand(RenderCommand* command);
    void processGroupCommand(RenderCommand* command);
    void processMeshCommand(MeshCommand* command);

    void appendQuads(const QuadCommand& command);
    void fillQuads(const QuadCommand& command, ssize_t first, ssize_t count);
    void appendTriangles(const TrianglesCommand& command);
    void fillVerticesAndIndices(const TrianglesCommand& command, ssize_t firstIndex, ssize_t indexCount);

    void drawBatchedQuads();
    void drawBatchedTriangles();
    template <class Command>
    void drawRuns(const std::vector<Batched<Command>>& batched, const GLBatch& batch);
    void uploadVertices(const GLBatch& batch, const void* vertices, ssize_t bytes) const;
    void restoreBatchGeometry(const GLBatch& batch) const;
    void unbindBatch() const;
    void drawIndices(ssize_t start, ssize_t count);
    void flushTriangles();
    void flushQuads();
    void flushMesh();
    void flush();

    std::vector<int> _commandGroupStack;
    std::vector<RenderQueue> _renderGroups; // index = render-queue id
    std::vector<char> _visitingGroups;      // per queue: being visited now (a group can't nest itself)
    TransparentRenderQueue _transparentRenderGroups;

    uint32_t _lastMaterialID = 0; // of the run whose material is in force; 0 = none
    MeshCommand* _lastBatchedMeshCommand = nullptr;
    std::vector<Batched<TrianglesCommand>> _batchedTriangles;
    std::vector<Batched<QuadCommand>> _batchedQuads;

    std::vector<V3F_C4B_T2F> _verts; // triangle batch, in world space
    std::vector<uint16_t> _indices;  // triangle batch, rebased
    GLBatch _triangleBatch;
    ssize_t _filledVertex = 0;
    ssize_t _filledIndex = 0;

    std::vector<V3F_C4B_T2F_Quad> _quads; // quad batch, in world space
    GLBatch _quadBatch;                   // its index buffer holds a fixed pattern
    ssize_t _numberQuads = 0;

    bool _glViewAssigned = false;
    bool _useVAO = false; // as the configuration said at initGLView
    ssize_t _drawnBatches = 0;
    ssize_t _drawnVertices = 0;
    bool _isRendering = false;
    bool _inTransparentPass = false;
    GroupCommandManager* _groupCommandManager; // owned

    Size _cullingWindowSize;
    bool _cullingEnabled = true;
    const std::vector<LightSource*>* _lights = nullptr; // the scene's
};

} // namespace kovra

// The render command that opens a nested render queue, and the manager of those queues' ids.
#pragma once

#include "engine/core/Ref.h"
#include "engine/renderer/RenderCommand.h"

#include <map>

namespace kovra {

class Renderer;

// Hands out render-queue ids to group commands, reusing the lowest free one before asking its
// renderer for a new queue. Owned by that renderer.
class GroupCommandManager : public Ref {
public:
    explicit GroupCommandManager(Renderer* renderer) : _renderer(renderer) {}

    int getGroupID();
    void releaseGroupID(int groupID);

private:
    Renderer* _renderer;               // the owner
    std::map<int, bool> _groupMapping; // queue id → in use
};

// The commands submitted between the renderer's pushGroup and popGroup of this command's id are
// drawn where the group command stands in its own queue (render-to-texture, stencil clipping).
class GroupCommand : public RenderCommand {
public:
    // Takes a queue id from the current renderer; without one the id is -1 (logged) and the group
    // draws nothing.
    GroupCommand();
    // Frees the queue id.
    ~GroupCommand() override;
    GroupCommand(const GroupCommand&) = delete;
    GroupCommand& operator=(const GroupCommand&) = delete;

    // Frees the queue id and takes one again, possibly another.
    void init(float globalOrder);

    int getRenderQueueID() const { return _renderQueueID; }

private:
    int _renderQueueID = -1;
};

} // namespace kovra

// Group command and the manager of group queue ids.
#include "engine/renderer/GroupCommand.h"

#include "engine/core/Log.h"
#include "engine/renderer/Renderer.h"

namespace kovra {
namespace {

GroupCommandManager* currentManager() {
    Renderer* renderer = Renderer::getCurrent();
    if (renderer == nullptr) {
        log("GroupCommand: no current renderer; the group gets no render queue");
        return nullptr;
    }
    return renderer->getGroupCommandManager();
}

} // namespace

// ---- GroupCommandManager ----

int GroupCommandManager::getGroupID() {
    // The map is ordered by id, so the first free entry is the lowest free id.
    for (auto& [groupID, inUse] : _groupMapping) {
        if (!inUse) {
            inUse = true;
            return groupID;
        }
    }
    // No free id: the renderer makes a new queue and its id is recorded as in use.
    const int groupID = _renderer->createRenderQueue();
    _groupMapping[groupID] = true;
    return groupID;
}

// Ids not in the map, such as -1, are ignored; a released id keeps its queue for reuse.
void GroupCommandManager::releaseGroupID(int groupID) {
    const auto found = _groupMapping.find(groupID);
    if (found != _groupMapping.end()) {
        found->second = false;
    }
}

// ---- GroupCommand ----

GroupCommand::GroupCommand() : RenderCommand(Type::GROUP_COMMAND) {
    // Without a current renderer the id stays -1.
    if (GroupCommandManager* manager = currentManager()) {
        _renderQueueID = manager->getGroupID();
    }
}

GroupCommand::~GroupCommand() {
    // Without a current renderer nothing is released.
    if (Renderer* renderer = Renderer::getCurrent()) {
        renderer->getGroupCommandManager()->releaseGroupID(_renderQueueID);
    }
}

void GroupCommand::init(float globalOrder) {
    _globalOrder = globalOrder;
    GroupCommandManager* manager = currentManager();
    if (manager == nullptr) {
        return;
    }
    // Releasing first lets the same id come back; with id 0 free and this command on 1, it takes 0
    // instead.
    manager->releaseGroupID(_renderQueueID);
    _renderQueueID = manager->getGroupID();
}

} // namespace kovra

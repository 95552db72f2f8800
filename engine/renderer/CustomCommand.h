// The render command that runs a function of its node at its place in the frame.
#pragma once

#include "engine/renderer/RenderCommand.h"

#include <functional>

namespace kovra {

// For drawing that needs GL state of its own: the renderer draws what it has batched, then calls the
// function. Nodes usually bind a draw routine of theirs with the model-view and flags captured.
class CustomCommand : public RenderCommand {
public:
    CustomCommand();

    void init(float globalOrder) { _globalOrder = globalOrder; }
    // Calls the function when one is set.
    void execute() const;

    std::function<void()> func;
};

} // namespace kovra

// The popups a layer holds, in the order they were added: queued and shown ones alike.
#pragma once

#include "engine/scene/Node.h"
#include "game/shell/KovraPopup.h"

#include <vector>

namespace kovra::test {

inline std::vector<KovraPopup*> popupsOn(const Node* layer) {
    std::vector<KovraPopup*> found;
    for (Node* child : layer->getChildren()) {
        if (auto* popup = dynamic_cast<KovraPopup*>(child)) {
            found.push_back(popup);
        }
    }
    return found;
}

} // namespace kovra::test

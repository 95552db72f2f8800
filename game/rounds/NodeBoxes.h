// A node's size as drawn in its parent: its bounding box's width and height.
#pragma once

#include "engine/scene/Node.h"

inline float boxWidth(const kovra::Node* node) {
    return node->getBoundingBox().size.width;
}

inline float boxHeight(const kovra::Node* node) {
    return node->getBoundingBox().size.height;
}

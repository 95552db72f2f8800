// Small helpers shared by the widget classes: finishing a create function and walking the widget
// children of a node.
#pragma once

#include "engine/scene/ChildWalk.h"

namespace kovra::ui {

class Widget;

// Runs init on a freshly allocated object and autoreleases it; null when allocation or init failed.
template <class T> T* finishCreate(T* object) {
    if (object == nullptr) {
        return nullptr;
    }
    if (!object->init()) {
        delete object;
        return nullptr;
    }
    object->autorelease();
    return object;
}

// Calls call(widget) for every child of the node that is a widget, in child order; the callee may
// change the children.
template <class Call, class W = Widget> void forEachWidgetChild(const Node* node, Call&& call) {
    forEachChild(node->getChildren(), [&](Node* child) {
        if (auto* widget = dynamic_cast<W*>(child)) {
            call(widget);
        }
    });
}

} // namespace kovra::ui

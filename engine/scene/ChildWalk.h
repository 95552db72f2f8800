// Walks over a list of child nodes that call out and survive the callee changing the list.
#pragma once

#include "engine/core/Vector.h"
#include "engine/scene/Node.h"

#include <sys/types.h>

#include <cstdint>

namespace kovra {

// The index to go on from after a call on `child`, which stood at `index` before the call: the
// callee may have added, removed or reordered children.
inline ssize_t indexAfter(const Vector<Node*>& children, Node* child, ssize_t index) {
    if (index < children.size() && children.at(index) == child) {
        return index + 1;
    }
    const ssize_t moved = children.getIndex(child);
    return moved >= 0 ? moved + 1 : index;
}

// Calls call(child) on the child at index, holding the child meanwhile; returns the next index.
template <class Call> ssize_t callOnChildAt(const Vector<Node*>& children, ssize_t index, Call&& call) {
    Node* child = children.at(index);
    child->retain();
    call(child);
    const ssize_t next = indexAfter(children, child, index);
    child->release();
    return next;
}

// Calls visit(child) on each child in order until it returns true; true when it did.
template <class Visit> bool walkChildren(const Vector<Node*>& children, Visit&& visit) {
    bool stop = false;
    for (ssize_t i = 0; i < children.size() && !stop;) {
        i = callOnChildAt(children, i, [&](Node* child) { stop = visit(child); });
    }
    return stop;
}

template <class Call> void forEachChild(const Vector<Node*>& children, Call&& call) {
    walkChildren(children, [&](Node* child) {
        call(child);
        return false;
    });
}

// The node's ordinary children, then its protected ones: a walk over the whole tree below it.
template <class Call> void forEachChildAndPart(const Node& node, Call&& call) {
    forEachChild(node.getChildren(), call);
    if (const Vector<Node*>* parts = node.getProtectedChildList()) {
        forEachChild(*parts, call);
    }
}

// Visits the children from index on, stopping at the first whose local Z order is not negative when
// negativeOnly is set; returns where it stopped.
inline ssize_t visitChildrenFrom(const Vector<Node*>& children, ssize_t index, Renderer* renderer,
                                 const Mat4& transform, uint32_t flags, bool negativeOnly) {
    while (index < children.size() && (!negativeOnly || children.at(index)->getLocalZOrder() < 0)) {
        index =
            callOnChildAt(children, index, [&](Node* child) { child->visit(renderer, transform, flags); });
    }
    return index;
}

} // namespace kovra

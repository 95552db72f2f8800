// ProtectedNode: a node with a second child list for its own internal parts.
#pragma once

#include "engine/core/Vector.h"
#include "engine/scene/Node.h"

#include <cstdint>

namespace kovra {

// The protected children are parts of a composite node (a widget's renderers, a layout's
// background) that the ordinary child operations neither see nor change. They share the node's
// lifecycle and cleanup, always follow its displayed colour and opacity (cascading or not), and are
// drawn interleaved with the ordinary children: ordinary below zero, protected below zero, the node
// itself, protected from zero, ordinary from zero. A node that the visiting camera does not see
// skips its whole subtree. Main thread only.
class ProtectedNode : public Node {
public:
    // An autoreleased protected node, or null.
    static ProtectedNode* create();

    // Lets go of the protected children, which are told that they have no parent any more.
    ~ProtectedNode() override;

    // ---- protected children ----
    // The child's own local Z order and tag.
    virtual void addProtectedChild(Node* child);
    virtual void addProtectedChild(Node* child, int localZOrder);
    // Refuses, with a log line, a null child, a child that has a parent and the node itself. Under a
    // scene with a physics world, the child's bodies and its descendants' join that world.
    virtual void addProtectedChild(Node* child, int localZOrder, int tag);
    // The first in the list's current order; null when none.
    virtual Node* getProtectedChildByTag(int tag);
    // Nothing when the child is not a protected child of this node.
    virtual void removeProtectedChild(Node* child, bool cleanup = true);
    virtual void removeProtectedChildByTag(int tag, bool cleanup = true);
    virtual void removeAllProtectedChildren();
    virtual void removeAllProtectedChildrenWithCleanup(bool cleanup);
    virtual void reorderProtectedChild(Node* child, int localZOrder);
    // Sorts only when an add or a reorder marked the list.
    virtual void sortAllProtectedChildren();
    const Vector<Node*>& getProtectedChildren() const { return _protectedChildren; }
    const Vector<Node*>* getProtectedChildList() const override { return &_protectedChildren; }

    // ---- node operations that also reach the protected children ----
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void cleanup() override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onExitTransitionDidStart() override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;

protected:
    ProtectedNode() = default;

    void disableCascadeOpacity() override;
    void disableCascadeColor() override;

    // The inner part of the visit, under this node's model-view: sorts both lists, then visits the
    // negative ordinary and protected children, draws this node, and visits the rest of the
    // protected and ordinary children.
    void visitChildrenInOrder(Renderer* renderer, uint32_t flags);

private:
    // Exit, physics, cleanup and unparenting of one protected child, already out of the list.
    void detachProtectedChild(Node* child, bool cleanup);

    Vector<Node*> _protectedChildren;
    bool _reorderProtectedChildDirty = false;
};

} // namespace kovra

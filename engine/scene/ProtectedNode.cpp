// ProtectedNode: the protected child list, its lifecycle, cascades and the interleaved visit.
#include "engine/scene/ProtectedNode.h"

#include "engine/core/Log.h"
#include "engine/renderer/MatrixStack.h"
#include "engine/scene/ChildWalk.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <new>

namespace kovra {

ProtectedNode* ProtectedNode::create() {
    // A failed init deletes the node. Success hands it to the autorelease pool.
    auto* node = new (std::nothrow) ProtectedNode();
    if (node == nullptr) {
        return nullptr;
    }
    if (!node->init()) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

// A protected child that outlives this node must not keep pointing at it.
ProtectedNode::~ProtectedNode() {
    for (Node* child : _protectedChildren) {
        // Only the parent link is cleared. The children receive no exit or cleanup calls here.
        child->setParent(nullptr);
    }
}

// ---- protected children ----

void ProtectedNode::addProtectedChild(Node* child) {
    if (child != nullptr) {
        addProtectedChild(child, child->getLocalZOrder(), child->getTag());
    }
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder) {
    if (child != nullptr) {
        addProtectedChild(child, localZOrder, child->getTag());
    }
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder, int tag) {
    // A child with any parent is refused, including one that is an ordinary child elsewhere.
    if (child == nullptr || child == this || child->getParent() != nullptr) {
        log("ProtectedNode::addProtectedChild: refused a null node, the node itself or a node that has a "
            "parent");
        return;
    }
    if (_protectedChildren.empty()) {
        _protectedChildren.reserve(4);
    }
    // The list is marked dirty so the next visit re-sorts it.
    _reorderProtectedChildDirty = true;
    _protectedChildren.pushBack(child);
    child->setLocalZOrder(localZOrder);
    child->setTag(tag);
    child->setParent(this);
    child->setOrderOfArrival(nextOrderOfArrival());
    if (Scene* scene = physicsScene()) {
        scene->addChildToPhysicsWorld(child);
    }
    // A node that is already running enters the child at once. The finish call follows only when
    // the node's own transition has finished, keeping the enter-then-finish order.
    if (isRunning()) {
        child->onEnter();
        if (isTransitionFinished()) {
            child->onEnterTransitionDidFinish();
        }
    }
    // The cascades re-push this node's displayed colour and opacity, which reaches the new child.
    if (isCascadeColorEnabled()) {
        updateCascadeColor();
    }
    if (isCascadeOpacityEnabled()) {
        updateCascadeOpacity();
    }
}

Node* ProtectedNode::getProtectedChildByTag(int tag) {
    // This is a linear scan. Null entries are skipped.
    for (Node* child : _protectedChildren) {
        if (child != nullptr && child->getTag() == tag) {
            return child;
        }
    }
    return nullptr;
}

void ProtectedNode::detachProtectedChild(Node* child, bool cleanup) {
    // Exit runs in the reverse of the enter order, with the transition start first. The parent
    // link is cleared last, so every earlier callee still sees this node as the parent.
    if (isRunning()) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    child->removeFromPhysicsWorld();
    if (cleanup) {
        child->cleanup();
    }
    child->setParent(nullptr);
}

// The child leaves the list first (held meanwhile), so that a callee removing it again finds
// nothing to do.
void ProtectedNode::removeProtectedChild(Node* child, bool cleanup) {
    if (child == nullptr || !_protectedChildren.contains(child)) {
        return;
    }
    child->retain();
    _protectedChildren.eraseObject(child);
    detachProtectedChild(child, cleanup);
    child->release();
}

void ProtectedNode::removeProtectedChildByTag(int tag, bool cleanup) {
    if (Node* child = getProtectedChildByTag(tag)) {
        removeProtectedChild(child, cleanup);
    }
}

void ProtectedNode::removeAllProtectedChildren() {
    removeAllProtectedChildrenWithCleanup(true);
}

// Protected children that the callees add meanwhile stay.
void ProtectedNode::removeAllProtectedChildrenWithCleanup(bool cleanup) {
    Vector<Node*> leaving;
    // The swap empties the member list at once, and the loop walks the taken-out copy.
    leaving.swap(_protectedChildren);
    for (Node* child : leaving) {
        detachProtectedChild(child, cleanup);
    }
}

void ProtectedNode::reorderProtectedChild(Node* child, int localZOrder) {
    if (child == nullptr || !_protectedChildren.contains(child)) {
        return;
    }
    // Only the dirty mark and the keys change here. The child moves at the next sort.
    _reorderProtectedChildDirty = true;
    child->setOrderOfArrival(nextOrderOfArrival());
    child->setLocalZOrder(localZOrder);
}

void ProtectedNode::sortAllProtectedChildren() {
    if (!_reorderProtectedChildDirty) {
        return;
    }
    // std::sort is not stable, so children with equal keys keep no set order unless
    // nodeComparisonLess tells them apart.
    std::sort(_protectedChildren.begin(), _protectedChildren.end(), nodeComparisonLess);
    _reorderProtectedChildDirty = false;
}

// ---- visit ----

void ProtectedNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // When the node is hidden or unseen, the whole subtree is skipped, protected children
    // included.
    if (!isVisible() || !isVisitableByVisitingCamera()) {
        return;
    }
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    MatrixStack& stack = MatrixStack::shared();
    // The model-view is pushed and loaded so that the children and draw all see this node's
    // transform. It is popped afterwards.
    stack.push(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    stack.load(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, getModelViewTransform());
    visitChildrenInOrder(renderer, flags);
    stack.pop(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void ProtectedNode::visitChildrenInOrder(Renderer* renderer, uint32_t flags) {
    sortAllChildren();
    sortAllProtectedChildren();
    const Mat4& transform = getModelViewTransform();
    const Vector<Node*>& children = getChildren();
    // Each first pass returns the index where it stopped. The matching later pass resumes from
    // there, following the order given in the header.
    const ssize_t ordinary = visitChildrenFrom(children, 0, renderer, transform, flags, true);
    const ssize_t parts = visitChildrenFrom(_protectedChildren, 0, renderer, transform, flags, true);
    draw(renderer, transform, flags);
    visitChildrenFrom(_protectedChildren, parts, renderer, transform, flags, false);
    visitChildrenFrom(children, ordinary, renderer, transform, flags, false);
}

// ---- lifecycle ----

void ProtectedNode::cleanup() {
    // The base class cleans up the node and its ordinary children first, then each protected
    // child.
    Node::cleanup();
    forEachChild(_protectedChildren, [](Node* child) { child->cleanup(); });
}

void ProtectedNode::onEnter() {
    // When the script extension takes the enter call, neither the base class nor the protected
    // children get onEnter here.
    if (offerEnterToScriptExtended()) {
        return;
    }
    Node::onEnter();
    // The base class runs first, so the node is already running when the protected children enter.
    forEachChild(_protectedChildren, [](Node* child) { child->onEnter(); });
}

void ProtectedNode::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    forEachChild(_protectedChildren, [](Node* child) { child->onEnterTransitionDidFinish(); });
}

void ProtectedNode::onExit() {
    // Exit follows the same base-then-children order as enter.
    Node::onExit();
    forEachChild(_protectedChildren, [](Node* child) { child->onExit(); });
}

void ProtectedNode::onExitTransitionDidStart() {
    Node::onExitTransitionDidStart();
    forEachChild(_protectedChildren, [](Node* child) { child->onExitTransitionDidStart(); });
}

// ---- colour and opacity ----

void ProtectedNode::updateDisplayedOpacity(uint8_t parentOpacity) {
    // The base class computes the displayed opacity first. The protected children receive it
    // whether cascading is on or off.
    Node::updateDisplayedOpacity(parentOpacity);
    const uint8_t opacity = getDisplayedOpacity();
    forEachChild(_protectedChildren, [opacity](Node* child) { child->updateDisplayedOpacity(opacity); });
}

void ProtectedNode::updateDisplayedColor(const Color3B& parentColor) {
    Node::updateDisplayedColor(parentColor);
    const Color3B color = getDisplayedColor();
    forEachChild(_protectedChildren, [&color](Node* child) { child->updateDisplayedColor(color); });
}

void ProtectedNode::disableCascadeOpacity() {
    Node::disableCascadeOpacity();
    // Disabling the cascade resets the protected children to full opacity (and to white below).
    // Without this they would keep the last darkened values.
    forEachChild(_protectedChildren, [](Node* child) { child->updateDisplayedOpacity(255); });
}

void ProtectedNode::disableCascadeColor() {
    Node::disableCascadeColor();
    forEachChild(_protectedChildren, [](Node* child) { child->updateDisplayedColor(Color3B::WHITE); });
}

} // namespace kovra

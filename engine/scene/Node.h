// The scene-graph node: the tree with its order and lifecycle, the visit, the node's hold on the
// scheduler, the action manager and the event dispatcher, its transform, and its colour and opacity.
#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Scheduler.h"
#include "engine/core/ScriptEngine.h"
#include "engine/core/Vector.h"
#include "engine/math/AffineTransform.h"
#include "engine/math/Color.h"
#include "engine/math/Mat4.h"
#include "engine/math/Rect.h"
#include "engine/math/Size.h"
#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kovra {

class Action;
class ActionManager;
class Component;
class ComponentContainer;
class EventDispatcher;
class GLProgram;
class GLProgramState;
class Node;
class PhysicsBody;
class Renderer;
class Scene;
class Touch;

// The flags handed down a visit: what changed in this node or an ancestor since the last visit.
constexpr uint32_t kVisitFlagTransformDirty = 1u;
constexpr uint32_t kVisitFlagContentSizeDirty = 2u;
constexpr uint32_t kVisitFlagDirtyMask = kVisitFlagTransformDirty | kVisitFlagContentSizeDirty;

// Sibling order: ascending local Z order, then ascending order of arrival.
bool nodeComparisonLess(Node* a, Node* b);

// An element of the scene tree and the base of everything drawn or grouped. A node retains its
// children (never its parent), orders them by local Z order with the order of arrival breaking ties,
// and is visited once per frame: children below zero, then the node's own draw, then the rest. It
// schedules callbacks and runs actions through the director's scheduler and action manager, which it
// pauses while it is out of the running scene and which it leaves clean when it is destroyed.
//
// Walks over the children that call out (lifecycle, cleanup, removal, visit, cascades) tolerate the
// callee adding or removing children. Adding a null child, a child that has a parent or a node to
// itself or its descendant, and reordering a node that is not a child, are refused with a log line.
// Main thread only.
class Node : public Ref {
public:
    static constexpr int INVALID_TAG = -1;

    // An autoreleased node, or null when init fails.
    static Node* create();

    ~Node() override;
    virtual bool init();
    virtual std::string getDescription() const;

    // ---- order ----
    // Re-sorts among the siblings (as the newest of its Z order) and tells the event dispatcher.
    virtual void setLocalZOrder(int localZOrder);
    virtual void setZOrder(int localZOrder);
    // Stores the value and nothing else.
    virtual void _setLocalZOrder(int localZOrder);
    virtual int getLocalZOrder() const;
    virtual int getZOrder() const;
    // The order of this node's render commands in the renderer.
    virtual void setGlobalZOrder(float globalZOrder);
    virtual float getGlobalZOrder() const;
    void setOrderOfArrival(int orderOfArrival) { _orderOfArrival = orderOfArrival; }
    int getOrderOfArrival() const { return _orderOfArrival; }

    // ---- position, scale, rotation, skew, anchor and size ----
    virtual void setScaleX(float scaleX);
    virtual float getScaleX() const;
    virtual void setScaleY(float scaleY);
    virtual float getScaleY() const;
    virtual void setScaleZ(float scaleZ);
    virtual float getScaleZ() const;
    virtual void setScale(float scale);
    // Scale X.
    virtual float getScale() const;
    virtual void setScale(float scaleX, float scaleY);
    virtual void setPosition(const Vec2& position);
    // The position becomes this fraction of the parent's content size at the next visit.
    virtual void setNormalizedPosition(const Vec2& position);
    virtual const Vec2& getPosition() const;
    virtual const Vec2& getNormalizedPosition() const;
    // Every other position setter ends here; it ends the use of the normalized position.
    virtual void setPosition(float x, float y);
    virtual void getPosition(float* x, float* y) const;
    virtual void setPositionX(float x);
    virtual float getPositionX() const;
    virtual void setPositionY(float y);
    virtual float getPositionY() const;
    virtual void setPosition3D(const Vec3& position);
    virtual Vec3 getPosition3D() const;
    // The Z position doubles as the global Z order.
    virtual void setPositionZ(float positionZ);
    virtual void setVertexZ(float vertexZ);
    virtual float getPositionZ() const;
    virtual float getVertexZ() const;
    virtual void setSkewX(float skewX);
    virtual float getSkewX() const;
    virtual void setSkewY(float skewY);
    virtual float getSkewY() const;
    virtual void setAnchorPoint(const Vec2& anchorPoint);
    virtual const Vec2& getAnchorPoint() const;
    virtual const Vec2& getAnchorPointInPoints() const;
    virtual void setContentSize(const Size& contentSize);
    virtual const Size& getContentSize() const;
    // An invisible node and its subtree are not visited.
    virtual void setVisible(bool visible);
    virtual bool isVisible() const;
    // Degrees, clockwise on screen; sets both rotation skews.
    virtual void setRotation(float rotation);
    // Rotation skew X.
    virtual float getRotation() const;
    // x and y rotate about those axes; z sets both rotation skews.
    virtual void setRotation3D(const Vec3& rotation);
    virtual Vec3 getRotation3D() const;
    virtual void setRotationSkewX(float rotationX);
    // The rotation skews, not the 3D rotations.
    virtual void setRotationX(float rotationX);
    virtual float getRotationSkewX() const;
    virtual float getRotationX() const;
    virtual void setRotationSkewY(float rotationY);
    virtual void setRotationY(float rotationY);
    virtual float getRotationSkewY() const;
    virtual float getRotationY() const;
    // When ignored, the position places the bottom-left corner instead of the anchor point.
    virtual void ignoreAnchorPointForPosition(bool ignore);
    virtual bool isIgnoreAnchorPointForPosition() const;

    // ---- children ----
    // Keeps the child's local Z order and name.
    virtual void addChild(Node* child);
    // Keeps the child's name.
    virtual void addChild(Node* child, int localZOrder);
    // Keeps the child's name.
    virtual void addChild(Node* child, int localZOrder, int tag);
    // Keeps the child's tag.
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    // The first child with the tag, -1 included; null when none.
    virtual Node* getChildByTag(int tag) const;
    virtual Node* getChildByName(const std::string& name) const;
    // Calls callback with every node that the path of regular expressions separated by "/" reaches
    // (each matching a whole name), until it returns true. "//" in front starts the path at every
    // descendant; "/.." at the end starts it one level down, under any child named with letters and
    // digits. An invalid expression is logged and ends the enumeration.
    virtual void enumerateChildren(const std::string& name, std::function<bool(Node*)> callback) const;
    virtual Vector<Node*>& getChildren() { return _children; }
    virtual const Vector<Node*>& getChildren() const { return _children; }
    virtual ssize_t getChildrenCount() const;
    virtual void setParent(Node* parent);
    virtual Node* getParent() { return _parent; }
    virtual const Node* getParent() const { return _parent; }
    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    // Nothing when the node is not a child.
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    // Puts the child behind its siblings of the new local Z order.
    virtual void reorderChild(Node* child, int localZOrder);
    // Sorts only when an add or a reorder marked the children.
    virtual void sortAllChildren();

    // ---- identity and user data ----
    virtual int getTag() const;
    virtual void setTag(int tag);
    virtual std::string getName() const;
    virtual void setName(const std::string& name);
    virtual void* getUserData() { return _userData; }
    virtual const void* getUserData() const { return _userData; }
    // Never dereferenced.
    virtual void setUserData(void* userData);
    virtual Ref* getUserObject() { return _userObject; }
    virtual const Ref* getUserObject() const { return _userObject; }
    // Retained.
    virtual void setUserObject(Ref* userObject);
    // Retained; read by drawing subclasses.
    virtual void setGLProgramState(GLProgramState* glProgramState);
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    // The shared program state of the program.
    virtual void setGLProgram(GLProgram* glProgram);
    GLProgram* getGLProgram() const;
    // Drawn only in the passes of cameras whose flag shares a bit with the mask.
    void setCameraMask(uint16_t mask) { _cameraMask = mask; }
    uint16_t getCameraMask() const { return _cameraMask; }

    // ---- lifecycle ----
    // Between onEnter and onExit: the node is in the running scene.
    virtual bool isRunning() const;
    // Enters the children first, then resumes this node's callbacks, actions and listeners.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    // Pauses this node first, then exits the children.
    virtual void onExit();
    virtual void onExitTransitionDidStart();
    // Drops the actions and scheduled callbacks of the node and its subtree for good.
    virtual void cleanup();
    // Hooks that run first in the operations of the same name.
    void setOnEnterCallback(std::function<void()> callback) { _onEnterCallback = std::move(callback); }
    void setOnExitCallback(std::function<void()> callback) { _onExitCallback = std::move(callback); }
    void setOnEnterTransitionDidFinishCallback(std::function<void()> callback) {
        _onEnterTransitionDidFinishCallback = std::move(callback);
    }
    void setOnExitTransitionDidStartCallback(std::function<void()> callback) {
        _onExitTransitionDidStartCallback = std::move(callback);
    }

    // ---- drawing ----
    // Hands render commands to the renderer; a plain node draws nothing.
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    virtual void draw();
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    // Visits with the director's renderer from the top of the model-view stack.
    virtual void visit();
    // The transform computed by the last visit.
    const Mat4& getModelViewTransform() const { return _modelViewTransform; }
    // True outside a camera pass; inside one, whether the mask meets the camera's flag.
    bool isVisitableByVisitingCamera() const;
    // The nearest scene above (a scene answers itself); null when detached.
    virtual Scene* getScene() const;
    // The content rectangle in the parent's space, axis-aligned.
    virtual Rect getBoundingBox() const;
    virtual Rect boundingBox() const;

    // ---- services ----
    // Each setter drops what this node registered with the old service; null is refused.
    virtual void setEventDispatcher(EventDispatcher* dispatcher);
    virtual EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    virtual void setActionManager(ActionManager* actionManager);
    virtual ActionManager* getActionManager() { return _actionManager; }
    virtual const ActionManager* getActionManager() const { return _actionManager; }
    virtual void setScheduler(Scheduler* scheduler);
    virtual Scheduler* getScheduler() { return _scheduler; }
    virtual const Scheduler* getScheduler() const { return _scheduler; }

    // ---- actions ----
    // Registered paused while the node is not running. Returns the action; null is refused.
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag);
    ssize_t getNumberOfRunningActions() const;

    // ---- scheduling (paused while the node is not running) ----
    // Calls update(dt) every frame.
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    // Every frame, for ever.
    void schedule(SEL_SCHEDULE selector);
    void schedule(SEL_SCHEDULE selector, float interval);
    // Fires repeat + 1 times (kRepeatForever: for ever), the first time after delay.
    void schedule(SEL_SCHEDULE selector, float interval, uint32_t repeat, float delay);
    // Fires once, after delay.
    void scheduleOnce(SEL_SCHEDULE selector, float delay);
    void unschedule(SEL_SCHEDULE selector);
    void unscheduleAllCallbacks();
    // Resumes this node's scheduled callbacks, actions and listeners (not the children's).
    virtual void resume();
    virtual void pause();
    virtual void update(float dt);
    // Asks every child to refresh what it keeps in a shared atlas.
    virtual void updateTransform();

    // ---- transforms and conversions ----
    virtual const Mat4& getNodeToParentTransform() const;
    virtual AffineTransform getNodeToParentAffineTransform() const;
    // Used as it is until a setter marks the transform dirty again.
    virtual void setNodeToParentTransform(const Mat4& transform);
    virtual AffineTransform nodeToParentTransform() const;
    // The inverses below never hold infinities or NaNs: a transform that cannot be inverted (a
    // node or ancestor scaled to 0) maps every point to (-FLT_MAX, -FLT_MAX), which no content
    // rectangle contains, so a hit test on a collapsed node fails.
    virtual const Mat4& getParentToNodeTransform() const;
    virtual AffineTransform getParentToNodeAffineTransform() const;
    virtual AffineTransform parentToNodeTransform() const;
    // Up to the root; the scene and camera transforms above it are not included.
    virtual Mat4 getNodeToWorldTransform() const;
    virtual AffineTransform getNodeToWorldAffineTransform() const;
    virtual AffineTransform nodeToWorldTransform() const;
    virtual Mat4 getWorldToNodeTransform() const;
    virtual AffineTransform getWorldToNodeAffineTransform() const;
    virtual AffineTransform worldToNodeTransform() const;
    // parentTransform × the node-to-parent transform.
    Mat4 transform(const Mat4& parentTransform) const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // The same, with node points measured from the anchor point.
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    Vec2 convertTouchToNodeSpace(const Touch* touch) const;

    // ---- components (the container is made on the first add; update hands them the frame time) ----
    virtual bool addComponent(Component* component);
    // False without a container or without such a component.
    virtual bool removeComponent(const std::string& name);
    virtual bool removeComponent(Component* component);
    virtual void removeAllComponents();
    // Null when no component has the name.
    Component* getComponent(const std::string& name) const;

    // ---- colour and opacity ----
    virtual uint8_t getOpacity() const;
    // The opacity after cascading: real × the parent's displayed opacity / 255.
    virtual uint8_t getDisplayedOpacity() const;
    virtual void setOpacity(uint8_t opacity);
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual bool isCascadeOpacityEnabled() const;
    virtual void setCascadeOpacityEnabled(bool enabled);
    virtual const Color3B& getColor() const;
    virtual const Color3B& getDisplayedColor() const;
    virtual void setColor(const Color3B& color);
    virtual void updateDisplayedColor(const Color3B& parentColor);
    virtual bool isCascadeColorEnabled() const;
    virtual void setCascadeColorEnabled(bool enabled);
    // Subclasses that premultiply colour by opacity override both.
    virtual void setOpacityModifyRGB(bool value);
    virtual bool isOpacityModifyRGB() const;

    // ---- physics (no world exists in this engine; an extension brings one to a scene) ----
    // Retained; sets the anchor point to the middle. The body joins the world of the scene this
    // node is in, and so do the bodies of every child added under such a scene.
    void setPhysicsBody(PhysicsBody* body);
    PhysicsBody* getPhysicsBody() const { return _physicsBody; }
    // This node's body and those of every node below, protected children included, leave their world.
    void removeFromPhysicsWorld();
    virtual void updatePhysicsBodyPosition(Scene* scene);
    virtual void updatePhysicsBodyRotation(Scene* scene);
    virtual void updatePhysicsBodyScale(Scene* scene);
    // The protected children (a composite node's parts), which walks over the whole tree reach too;
    // null for a node that has none.
    virtual const Vector<Node*>* getProtectedChildList() const { return nullptr; }

protected:
    // Takes the director's scheduler, action manager and event dispatcher.
    Node();

    virtual void updateCascadeOpacity();
    virtual void disableCascadeOpacity();
    virtual void updateCascadeColor();
    virtual void disableCascadeColor();
    // Drawing subclasses copy the displayed colour and opacity into their vertices.
    virtual void updateColor();

    // Refreshes the model-view transform when this node or an ancestor changed, and returns the
    // flags for the subtree.
    uint32_t processParentFlags(const Mat4& parentTransform, uint32_t parentFlags);
    // The next visit recomputes the transform and the cached inverse.
    void markTransformDirty();
    // The next order of arrival; the counter starts at 1.
    static int nextOrderOfArrival();
    // Offers the enter event to a JavaScript engine through the extended hook; true when it
    // handled it, so that the caller does nothing more.
    bool offerEnterToScriptExtended();
    // Whether onEnterTransitionDidFinish has run since the last onEnter.
    bool isTransitionFinished() const { return _isTransitionFinished; }
    // The scene this node is in when that scene has a physics world; null otherwise.
    Scene* physicsScene() const;

    static int s_globalOrderOfArrival;

private:
    // Logs and answers false when the child cannot be added here.
    bool acceptsChild(const Node* child) const;
    void addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag);
    // Exit, physics, cleanup and unparenting of one child, which stays in the vector.
    void detachChild(Node* child, bool cleanup);
    // Stores a changed value and marks the transform dirty; false when the value was already there.
    bool changeGeometry(float& field, float value);
    void rebuildTransform() const;
    // Whether any node has a physics body: without one the physics hooks have nothing to tell.
    static bool physicsHooksNeeded();
    void updatePhysicsAfterScale();
    void sendScriptNodeEvent(ScriptNodeAction action);
    // Offers the event to a JavaScript engine; true when it handled it.
    bool offerScriptNodeEvent(ScriptNodeAction action);

    // What every visit of a moving node reads or writes comes first, so that it shares few cache
    // lines; the rest follows.
    bool _visible = true;
    bool _transformUpdated = true; // the next visit recomputes the model-view transform
    mutable bool _transformDirty = true;
    mutable bool _inverseDirty = true;
    bool _contentSizeDirty = true; // the first visit tells the children
    bool _usingNormalizedPosition = false;
    bool _normalizedPositionDirty = false;
    bool _reorderChildDirty = false;
    bool _ignoreAnchorPointForPosition = false;
    uint16_t _cameraMask = 1;
    int _localZOrder = 0;
    Vec2 _position;
    float _positionZ = 0.0f;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _scaleZ = 1.0f;
    float _rotationX = 0.0f; // about the X axis, degrees
    float _rotationY = 0.0f;
    float _rotationZ_X = 0.0f; // the X part of the rotation about Z
    float _rotationZ_Y = 0.0f;
    float _skewX = 0.0f;
    float _skewY = 0.0f;
    Vec2 _anchorPointInPoints;
    Vector<Node*> _children;
    Node* _parent = nullptr; // not retained
    int _orderOfArrival = 0;
    mutable Mat4 _transform; // node to parent, rebuilt lazily
    Mat4 _modelViewTransform;

    Vec2 _anchorPoint;
    Size _contentSize;
    Vec2 _normalizedPosition;
    float _globalZOrder = 0.0f;
    mutable Mat4 _inverse; // parent to node, rebuilt lazily
    int _tag = INVALID_TAG;
    std::string _name;
    std::size_t _hashOfName = 0;
    void* _userData = nullptr;
    Ref* _userObject = nullptr;                // retained
    GLProgramState* _glProgramState = nullptr; // retained

    Scheduler* _scheduler;             // retained
    ActionManager* _actionManager;     // retained
    EventDispatcher* _eventDispatcher; // retained

    bool _running = false;
    bool _isTransitionFinished = false;
    bool _detaching = false; // a removal of this node is under way; a nested one does nothing
    ScriptType _scriptType;

    std::unique_ptr<ComponentContainer> _componentContainer; // made on the first addComponent
    PhysicsBody* _physicsBody = nullptr;                     // retained
    float _physicsScaleStartX = 1.0f;
    float _physicsScaleStartY = 1.0f;

    uint8_t _displayedOpacity = 255;
    uint8_t _realOpacity = 255;
    Color3B _displayedColor = Color3B::WHITE;
    Color3B _realColor = Color3B::WHITE;
    bool _cascadeColorEnabled = false;
    bool _cascadeOpacityEnabled = false;

    std::function<void()> _onEnterCallback;
    std::function<void()> _onExitCallback;
    std::function<void()> _onEnterTransitionDidFinishCallback;
    std::function<void()> _onExitTransitionDidStartCallback;
};

} // namespace kovra

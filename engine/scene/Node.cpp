// The scene-graph node: tree, order, lifecycle, visit, services, transform, colour and opacity.
#include "engine/scene/Node.h"

#include "engine/core/Log.h"
#include "engine/core/PhysicsHooks.h"
#include "engine/core/Touch.h"
#include "engine/math/MathBase.h"
#include "engine/math/Saturate.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/MatrixStack.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/Camera.h"
#include "engine/scene/ChildWalk.h"
#include "engine/scene/Component.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <new>
#include <regex>
#include <type_traits>
#include <vector>

namespace kovra {
namespace {

// Nodes that hold a physics body; while there are none the physics hooks are skipped.
int s_nodesWithPhysicsBody = 0;

// A large tree is walked through pointers that the processor cannot predict: asking for the
// leading bytes of a child (where the fields a visit touches sit) a few children ahead keeps the
// visit from waiting on memory at every node.
constexpr ssize_t kPrefetchAhead = 4;
constexpr int kHotBytes = 320;

void prefetchChild(const Vector<Node*>& children, ssize_t index) {
    // Indexes past the end are ignored, so callers may ask for a few children ahead without
    // checking the count.
    if (index >= children.size()) {
        return;
    }
    const char* node = reinterpret_cast<const char*>(children.at(index));
    // Five hints per child, at offsets 0, 64, 128, 192 and 256; prefetching loads nothing into the
    // program and changes no value.
    for (int offset = 0; offset < kHotBytes; offset += 64) {
        __builtin_prefetch(node + offset);
    }
}

// ---- enumeration by name ----

using Callback = std::function<bool(Node*)>;

// Every child whose whole name matches parts[index] either goes on with the next part or, at the
// last part, goes to the callback. True when the callback asked to stop.
bool enumerateParts(const Node* node, const std::vector<std::regex>& parts, size_t index,
                    const Callback& callback) {
    // regex_match needs the whole name to match: the part "en" skips a child named "enemy", while
    // "en.*" takes it. With parts {"a", "b.*"}, each child named "a" has its own children tested
    // against "b.*", and those go to the callback.
    return walkChildren(node->getChildren(), [&](Node* child) {
        if (!std::regex_match(child->getName(), parts[index])) {
            return false;
        }
        // Recursion goes one level deeper per part, so a path of three parts reaches grandchildren
        // of grandchildren only through named matches.
        return index + 1 < parts.size() ? enumerateParts(child, parts, index + 1, callback) : callback(child);
    });
}

bool enumerateRecursively(const Node* node, const std::vector<std::regex>& parts, const Callback& callback) {
    // Tries the whole path starting from this node's children, then again from every descendant,
    // so "//a" reaches each node named "a" at any depth; a stop from the callback ends every level
    // at once.
    if (enumerateParts(node, parts, 0, callback)) {
        return true;
    }
    return walkChildren(node->getChildren(),
                        [&](Node* child) { return enumerateRecursively(child, parts, callback); });
}

// The parts of a path between its slashes, empty ones included, each compiled once.
std::vector<std::regex> compilePath(const std::string& path) {
    // Splitting "a//b" gives "a", "", "b"; an empty part matches only an empty name, and "" alone
    // gives one empty part.
    std::vector<std::regex> parts;
    size_t start = 0;
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', start)) {
        parts.emplace_back(path.substr(start, slash - start), std::regex::ECMAScript);
        start = slash + 1;
    }
    // The text after the last slash is always added, so a trailing slash leaves an empty last
    // part.
    parts.emplace_back(path.substr(start), std::regex::ECMAScript);
    return parts;
}

// ---- inverses ----

bool isFinite(const Mat4& m) {
    return std::all_of(std::begin(m.m), std::end(m.m), [](float value) { return std::isfinite(value); });
}

// What a transform that cannot be inverted inverts to: every point lands on (-FLT_MAX, -FLT_MAX),
// finite and outside every content rectangle.
Mat4 unreachableTransform() {
    // The linear part is zero, so any point maps to the translation, (-FLT_MAX, -FLT_MAX, 0);
    // m[15] keeps w at 1.
    Mat4 m = Mat4::ZERO;
    m.m[12] = -FLT_MAX;
    m.m[13] = -FLT_MAX;
    m.m[15] = 1.0f;
    return m;
}

Mat4 invertOrUnreachable(const Mat4& m) {
    Mat4 inverse = m;
    // A matrix can invert yet be so close to singular that entries overflow to infinity; those are
    // refused too.
    if (!inverse.inverse() || !isFinite(inverse)) {
        return unreachableTransform();
    }
    return inverse;
}

AffineTransform invertOrUnreachable(const AffineTransform& t) {
    // Exact test on the 2×2 determinant: a node with scaleX 0 has a = b = 0, so it gets the
    // unreachable transform.
    if (t.a * t.d - t.b * t.c != 0.0f) {
        const AffineTransform inverse = AffineTransformInvert(t);
        const float values[] = {inverse.a, inverse.b, inverse.c, inverse.d, inverse.tx, inverse.ty};
        if (std::all_of(std::begin(values), std::end(values), [](float v) { return std::isfinite(v); })) {
            return inverse;
        }
    }
    // Same result as the matrix version, so affine and matrix conversions agree on singular nodes.
    return AffineTransformMake(0.0f, 0.0f, 0.0f, 0.0f, -FLT_MAX, -FLT_MAX);
}

AffineTransform toAffine(const Mat4& m) {
    AffineTransform t;
    // Only the 2D parts are kept; Z rows and columns are dropped.
    GLToCGAffine(m.m, &t);
    return t;
}

// m × translation(x, y, 0), summed in the order the full product sums it.
void translateXY(Mat4& m, float x, float y) {
    for (int row = 0; row < 4; ++row) {
        // Column-major, so only the last column changes. With m a scale of 2 and a translation of
        // (10, 0), translating by (3, 0) gives m[12] = 2·3 + 10 = 16.
        m.m[12 + row] = m.m[row] * x + m.m[4 + row] * y + m.m[12 + row];
    }
}

// ---- references ----

// Puts next in slot, retained before the old one is released (the old one may own the new one).
template <class T> void exchangeRetained(T*& slot, std::type_identity_t<T>* next) {
    // Retaining first also matters when next equals slot: releasing first could free the object
    // before it is retained again.
    if (next != nullptr) {
        next->retain();
    }
    if (slot != nullptr) {
        slot->release();
    }
    slot = next;
}

// ---- colour ----

uint8_t scaleChannel(uint8_t real, uint8_t parent) {
    // Both channels are at most 255, so the product over 255 never exceeds 255: 200 with a parent
    // of 128 gives 200·128/255 ≈ 100.4, which becomes 100; 255 with 255 stays 255.
    return truncateSaturating<uint8_t>(static_cast<double>(real) * parent / 255.0);
}

// The director's renderer: the first renderer made is the current one.
Renderer* directorRenderer() {
    return Renderer::getCurrent();
}

// ---- what a node asks of the camera and the event dispatcher ----

// The camera flag of the render pass under way, or 0 outside a pass.
uint16_t visitingCameraFlag() {
    const Camera* camera = Camera::getVisitingCamera();
    // A node visited outside any camera pass gets 0, which isVisitableByVisitingCamera treats as
    // visible.
    return camera != nullptr ? camera->getCameraFlag() : 0;
}

// What a node asks of the event dispatcher about its scene-graph listeners: pausing, resuming and
// removing reach only the node's own; a change of order re-sorts its whole subtree's.
void markListenersDirty(EventDispatcher* dispatcher, Node* node) {
    dispatcher->setDirtyForNode(node);
}
void pauseListeners(EventDispatcher* dispatcher, Node* node) {
    dispatcher->pauseEventListenersForTarget(node, false);
}
void resumeListeners(EventDispatcher* dispatcher, Node* node) {
    dispatcher->resumeEventListenersForTarget(node, false);
}
void removeListeners(EventDispatcher* dispatcher, Node* node) {
    dispatcher->removeEventListenersForTarget(node, false);
}

} // namespace

// Starts at 1 and grows with every add or reorder, so later arrivals sort after earlier ones at
// equal local Z.
int Node::s_globalOrderOfArrival = 1;

bool nodeComparisonLess(Node* a, Node* b) {
    // Local Z decides first, then arrival: siblings (z 1, arrival 3), (z 0, arrival 9) and (z 0,
    // arrival 4) sort as arrival 4, 9, then the z 1 one.
    const int za = a->getLocalZOrder();
    const int zb = b->getLocalZOrder();
    return za < zb || (za == zb && a->getOrderOfArrival() < b->getOrderOfArrival());
}

// ---- life ----

Node* Node::create() {
    // Nothrow allocation turns a failed allocation into null; a node whose init fails is deleted
    // at once, never autoreleased.
    auto* node = new (std::nothrow) Node();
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

Node::Node() {
    // The three services are retained here and released in the destructor, so they outlive every
    // node that uses them.
    Director* director = Director::getInstance();
    _actionManager = director->getActionManager();
    _actionManager->retain();
    _scheduler = director->getScheduler();
    _scheduler->retain();
    _eventDispatcher = director->getEventDispatcher();
    _eventDispatcher->retain();
    const ScriptEngineProtocol* engine = ScriptEngineManager::installedEngine();
    // The script type is fixed at construction; nodes made before an engine is installed keep
    // NONE.
    _scriptType = engine != nullptr ? engine->getScriptType() : ScriptType::NONE;
}

// Nothing registered for this node survives it, even when it was never cleaned up: a callback or
// an action left behind would later call into freed memory.
Node::~Node() {
    exchangeRetained(_userObject, nullptr);
    exchangeRetained(_glProgramState, nullptr);
    // Children are only unlinked here, not exited or cleaned, so none keeps a parent pointer to
    // freed memory.
    forEachChild(_children, [](Node* child) { child->setParent(nullptr); });
    removeAllComponents();
    _componentContainer.reset();
    // Dropping the body through the setter keeps the count of nodes with bodies balanced.
    setPhysicsBody(nullptr);
    // Removal comes before the release so the manager is still alive for it; the same holds for
    // the scheduler and dispatcher below.
    _actionManager->removeAllActionsFromTarget(this);
    _actionManager->release();
    _scheduler->unscheduleAllForTarget(this);
    _scheduler->release();
    removeListeners(_eventDispatcher, this);
    _eventDispatcher->release();
}

bool Node::init() {
    return true;
}

std::string Node::getDescription() const {
    return "<Node | Tag = " + std::to_string(_tag) + ">";
}

// ---- order ----

int Node::nextOrderOfArrival() {
    // Saturates rather than overflowing; ties are then broken by the sort.
    return s_globalOrderOfArrival == INT_MAX ? INT_MAX : s_globalOrderOfArrival++;
}

void Node::setLocalZOrder(int localZOrder) {
    // An equal value returns early, so it neither re-sorts nor takes a new arrival number.
    if (localZOrder == _localZOrder) {
        return;
    }
    _localZOrder = localZOrder;
    if (_parent != nullptr) {
        // The parent's reorder gives a new arrival number, so the node moves behind siblings of
        // the same Z.
        _parent->reorderChild(this, localZOrder);
    }
    markListenersDirty(_eventDispatcher, this);
}

void Node::setZOrder(int localZOrder) {
    setLocalZOrder(localZOrder);
}

// Writes the field alone: the parent's list is not marked for sorting and the dispatcher is not
// told, so the order changes only after something else marks it.
void Node::_setLocalZOrder(int localZOrder) {
    _localZOrder = localZOrder;
}

int Node::getLocalZOrder() const {
    return _localZOrder;
}

int Node::getZOrder() const {
    return getLocalZOrder();
}

void Node::setGlobalZOrder(float globalZOrder) {
    // Exact comparison; any change, even a tiny one, re-sorts listeners.
    if (globalZOrder == _globalZOrder) {
        return;
    }
    _globalZOrder = globalZOrder;
    markListenersDirty(_eventDispatcher, this);
}

float Node::getGlobalZOrder() const {
    return _globalZOrder;
}

// ---- position, scale, rotation, skew, anchor and size ----

void Node::markTransformDirty() {
    // Three separate flags: _transformUpdated makes the next visit recompute the model-view,
    // _transformDirty rebuilds the local matrix, _inverseDirty the cached inverse.
    _transformUpdated = true;
    _transformDirty = true;
    _inverseDirty = true;
}

bool Node::changeGeometry(float& field, float value) {
    // Exact comparison; a NaN never equals itself, so setting NaN always marks the transform
    // dirty.
    if (field == value) {
        return false;
    }
    field = value;
    markTransformDirty();
    return true;
}

bool Node::physicsHooksNeeded() {
    return s_nodesWithPhysicsBody > 0;
}

void Node::updatePhysicsAfterScale() {
    if (physicsHooksNeeded()) {
        Scene* scene = getScene();
        updatePhysicsBodyScale(scene);
        updatePhysicsBodyPosition(scene);
        updatePhysicsBodyRotation(scene);
    }
}

void Node::setScaleX(float scaleX) {
    if (changeGeometry(_scaleX, scaleX)) {
        updatePhysicsAfterScale();
    }
}

float Node::getScaleX() const {
    return _scaleX;
}

void Node::setScaleY(float scaleY) {
    if (changeGeometry(_scaleY, scaleY)) {
        updatePhysicsAfterScale();
    }
}

float Node::getScaleY() const {
    return _scaleY;
}

void Node::setScaleZ(float scaleZ) {
    // A Z scale calls no physics hook.
    changeGeometry(_scaleZ, scaleZ);
}

float Node::getScaleZ() const {
    return _scaleZ;
}

void Node::setScale(float scale) {
    // Returns only when all three already equal the value; otherwise Z changes too.
    if (_scaleX == scale && _scaleY == scale && _scaleZ == scale) {
        return;
    }
    _scaleX = _scaleY = _scaleZ = scale;
    markTransformDirty();
    updatePhysicsAfterScale();
}

float Node::getScale() const {
    // Reports X alone; after setScale(2, 3) it returns 2.
    return _scaleX;
}

void Node::setScale(float scaleX, float scaleY) {
    // The two-argument form leaves Z as it is.
    if (_scaleX == scaleX && _scaleY == scaleY) {
        return;
    }
    _scaleX = scaleX;
    _scaleY = scaleY;
    markTransformDirty();
    updatePhysicsAfterScale();
}

void Node::setPosition(const Vec2& position) {
    setPosition(position.x, position.y);
}

void Node::setNormalizedPosition(const Vec2& position) {
    // Stored only: the position is worked out on the next visit, from the parent's size. (0.5,
    // 0.5) in a 200 × 100 parent becomes (100, 50).
    if (position.equals(_normalizedPosition)) {
        return;
    }
    _normalizedPosition = position;
    _usingNormalizedPosition = true;
    _normalizedPositionDirty = true;
    markTransformDirty();
}

const Vec2& Node::getPosition() const {
    return _position;
}

const Vec2& Node::getNormalizedPosition() const {
    return _normalizedPosition;
}

void Node::setPosition(float x, float y) {
    // Setting the current position again returns here, so normalized mode, if on, stays on.
    if (_position.x == x && _position.y == y) {
        return;
    }
    _position.set(x, y);
    markTransformDirty();
    // Any new absolute position turns normalized positioning off until setNormalizedPosition is
    // called again.
    _usingNormalizedPosition = false;
    if (physicsHooksNeeded()) {
        updatePhysicsBodyPosition(getScene());
    }
}

void Node::getPosition(float* x, float* y) const {
    *x = _position.x;
    *y = _position.y;
}

void Node::setPositionX(float x) {
    setPosition(x, _position.y);
}

float Node::getPositionX() const {
    return _position.x;
}

void Node::setPositionY(float y) {
    setPosition(_position.x, y);
}

float Node::getPositionY() const {
    return _position.y;
}

void Node::setPosition3D(const Vec3& position) {
    // Z first: it also sets the global Z order, so a 3D position changes draw order across the
    // whole scene.
    setPositionZ(position.z);
    setPosition(position.x, position.y);
}

Vec3 Node::getPosition3D() const {
    return Vec3(_position.x, _position.y, _positionZ);
}

void Node::setPositionZ(float positionZ) {
    if (changeGeometry(_positionZ, positionZ)) {
        // Only an actual change of Z touches the global Z order; an equal value leaves a
        // separately set global order alone.
        setGlobalZOrder(positionZ);
    }
}

void Node::setVertexZ(float vertexZ) {
    setPositionZ(vertexZ);
}

float Node::getPositionZ() const {
    return _positionZ;
}

float Node::getVertexZ() const {
    return getPositionZ();
}

void Node::setSkewX(float skewX) {
    changeGeometry(_skewX, skewX);
}

float Node::getSkewX() const {
    return _skewX;
}

void Node::setSkewY(float skewY) {
    changeGeometry(_skewY, skewY);
}

float Node::getSkewY() const {
    return _skewY;
}

void Node::setAnchorPoint(const Vec2& anchorPoint) {
    // While a body is attached only the middle anchor is taken; any other is dropped without a
    // log.
    if (_physicsBody != nullptr && !anchorPoint.equals(Vec2::ANCHOR_MIDDLE)) {
        return;
    }
    if (anchorPoint.equals(_anchorPoint)) {
        return;
    }
    _anchorPoint = anchorPoint;
    // In points: a 100 × 50 content with anchor (0.5, 0.5) gives (50, 25).
    _anchorPointInPoints.set(_contentSize.width * anchorPoint.x, _contentSize.height * anchorPoint.y);
    markTransformDirty();
}

const Vec2& Node::getAnchorPoint() const {
    return _anchorPoint;
}

const Vec2& Node::getAnchorPointInPoints() const {
    return _anchorPointInPoints;
}

void Node::setContentSize(const Size& contentSize) {
    if (contentSize.equals(_contentSize)) {
        return;
    }
    _contentSize = contentSize;
    // Recomputed so the anchor keeps its relative place when the size changes.
    _anchorPointInPoints.set(contentSize.width * _anchorPoint.x, contentSize.height * _anchorPoint.y);
    markTransformDirty();
    // The visit passes this down as a flag, so children with normalized positions recompute them.
    _contentSizeDirty = true;
}

const Size& Node::getContentSize() const {
    return _contentSize;
}

void Node::setVisible(bool visible) {
    if (visible == _visible) {
        return;
    }
    _visible = visible;
    // While hidden the node's visit returns early and misses parents' dirty flags, so showing it
    // forces a fresh model-view.
    if (visible) {
        markTransformDirty();
    }
}

bool Node::isVisible() const {
    return _visible;
}

void Node::setRotation(float rotation) {
    // Sets both skew rotations; the early return compares only X, so with differing X and Y skew
    // rotations an X-equal value changes nothing.
    if (rotation == _rotationZ_X) {
        return;
    }
    _rotationZ_X = _rotationZ_Y = rotation;
    markTransformDirty();
    if (physicsHooksNeeded()) {
        updatePhysicsBodyRotation(getScene());
    }
}

float Node::getRotation() const {
    return _rotationZ_X;
}

void Node::setRotation3D(const Vec3& rotation) {
    // rotation.z sets both skew rotations, as setRotation does, but no physics hook runs here.
    if (_rotationX == rotation.x && _rotationY == rotation.y && _rotationZ_X == rotation.z) {
        return;
    }
    _rotationX = rotation.x;
    _rotationY = rotation.y;
    _rotationZ_X = _rotationZ_Y = rotation.z;
    markTransformDirty();
}

Vec3 Node::getRotation3D() const {
    return Vec3(_rotationX, _rotationY, _rotationZ_X);
}

void Node::setRotationSkewX(float rotationX) {
    // Only the X skew rotation changes, so the node skews rather than turns; no physics hook.
    changeGeometry(_rotationZ_X, rotationX);
}

void Node::setRotationX(float rotationX) {
    // These aliases change the Z-axis skew rotation, not the 3D rotation about X set by
    // setRotation3D.
    setRotationSkewX(rotationX);
}

float Node::getRotationSkewX() const {
    return _rotationZ_X;
}

float Node::getRotationX() const {
    return getRotationSkewX();
}

void Node::setRotationSkewY(float rotationY) {
    changeGeometry(_rotationZ_Y, rotationY);
}

void Node::setRotationY(float rotationY) {
    setRotationSkewY(rotationY);
}

float Node::getRotationSkewY() const {
    return _rotationZ_Y;
}

float Node::getRotationY() const {
    return getRotationSkewY();
}

void Node::ignoreAnchorPointForPosition(bool ignore) {
    if (ignore == _ignoreAnchorPointForPosition) {
        return;
    }
    _ignoreAnchorPointForPosition = ignore;
    markTransformDirty();
}

bool Node::isIgnoreAnchorPointForPosition() const {
    return _ignoreAnchorPointForPosition;
}

// ---- children ----

bool Node::acceptsChild(const Node* child) const {
    if (child == nullptr) {
        log("Node::addChild: refused a null child");
        return false;
    }
    if (child->_parent != nullptr) {
        log("Node::addChild: refused %s, which already has a parent", child->getDescription().c_str());
        return false;
    }
    // Walks up from this node: adding this node or one of its ancestors would make a cycle, and
    // visiting would then recurse without end.
    for (const Node* ancestor = this; ancestor != nullptr; ancestor = ancestor->_parent) {
        if (ancestor == child) {
            log("Node::addChild: refused to add %s to itself or to its descendant",
                child->getDescription().c_str());
            return false;
        }
    }
    return true;
}

void Node::addChild(Node* child) {
    if (acceptsChild(child)) {
        // Goes through the name overload, so the child's own name is set again (rehashing it) and
        // its tag is left as it is.
        addChild(child, child->_localZOrder, child->_name);
    }
}

void Node::addChild(Node* child, int localZOrder) {
    if (acceptsChild(child)) {
        addChild(child, localZOrder, child->_name);
    }
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    if (acceptsChild(child)) {
        // The tag path leaves the child's name untouched; the empty string is not applied.
        addChildHelper(child, localZOrder, tag, std::string(), true);
    }
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (acceptsChild(child)) {
        addChildHelper(child, localZOrder, INVALID_TAG, name, false);
    }
}

void Node::addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag) {
    if (_children.empty()) {
        _children.reserve(4);
    }
    _transformUpdated = true;
    // Marked rather than sorted: the sort waits for the next visit, so many adds cost one sort.
    _reorderChildDirty = true;
    _children.pushBack(child);
    // Written directly: setLocalZOrder would ask this parent to reorder a child it is still
    // adding.
    child->_localZOrder = localZOrder;
    if (setTag) {
        child->setTag(tag);
    } else {
        child->setName(name);
    }
    child->setParent(this);
    // A fresh arrival number puts the new child after earlier siblings of the same Z.
    child->setOrderOfArrival(nextOrderOfArrival());
    if (Scene* scene = physicsScene()) {
        child->updatePhysicsBodyScale(scene);
        child->updatePhysicsBodyPosition(scene);
        child->updatePhysicsBodyRotation(scene);
        scene->addChildToPhysicsWorld(child);
    }
    // Joining a running parent enters the child at once; the transition-finished call follows only
    // if the parent's transition has finished.
    if (_running) {
        child->onEnter();
        if (_isTransitionFinished) {
            child->onEnterTransitionDidFinish();
        }
    }
    // Recomputes this node's displayed colour from its parent and pushes it through the whole
    // subtree, the new child included.
    if (_cascadeColorEnabled) {
        updateCascadeColor();
    }
    if (_cascadeOpacityEnabled) {
        updateCascadeOpacity();
    }
}

Node* Node::getChildByTag(int tag) const {
    // The first match in the list's current order wins; tags need not be unique.
    for (Node* child : _children) {
        if (child->_tag == tag) {
            return child;
        }
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    // The cached hash rejects most children cheaply; the string compare settles hash collisions.
    const std::size_t hash = std::hash<std::string>{}(name);
    for (Node* child : _children) {
        if (child->_hashOfName == hash && child->_name == name) {
            return child;
        }
    }
    return nullptr;
}

void Node::enumerateChildren(const std::string& name, std::function<bool(Node*)> callback) const {
    const size_t length = name.size();
    std::string path = name;
    // Only a name longer than two characters counts as recursive, so "//" alone is split into
    // three empty parts.
    const bool recursive = length > 2 && path.compare(0, 2, "//") == 0;
    if (recursive) {
        path.erase(0, 2);
    }
    // Tested on the path after any "//" is removed: "a/.." becomes "[[:alnum:]]+/a", matching
    // children with alphanumeric names and handing their children named "a" to the callback. "/.."
    // alone is too short and is left unchanged.
    if (length > 3 && path.size() >= 3 && path.compare(path.size() - 3, 3, "/..") == 0) {
        path = "[[:alnum:]]+/" + path.substr(0, path.size() - 3);
    }
    // A malformed part throws while compiling, before any callback runs; the error is logged and
    // nothing is enumerated.
    try {
        const std::vector<std::regex> parts = compilePath(path);
        if (recursive) {
            enumerateRecursively(this, parts, callback);
        } else {
            enumerateParts(this, parts, 0, callback);
        }
    } catch (const std::regex_error& error) {
        log("Node::enumerateChildren: \"%s\" is not a usable regular expression (%s)", name.c_str(),
            error.what());
    }
}

ssize_t Node::getChildrenCount() const {
    return _children.size();
}

void Node::setParent(Node* parent) {
    // Does not touch either parent's child list; it only re-links and marks the transform chain
    // dirty.
    _parent = parent;
    markTransformDirty();
}

void Node::removeFromParent() {
    removeFromParentAndCleanup(true);
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (_parent != nullptr) {
        _parent->removeChild(this, cleanup);
    }
}

void Node::removeChild(Node* child, bool cleanup) {
    // _detaching turns away a second removal started from inside this child's own onExit or
    // cleanup.
    if (child == nullptr || child->_parent != this || child->_detaching || !_children.contains(child)) {
        return;
    }
    // The extra reference keeps the child alive through the exit callbacks and the erase; the
    // release may then destroy it.
    child->retain();
    detachChild(child, cleanup);
    _children.eraseObject(child);
    child->release();
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) {
        removeChild(child, cleanup);
    }
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* child = getChildByName(name)) {
        removeChild(child, cleanup);
    }
}

void Node::removeAllChildren() {
    removeAllChildrenWithCleanup(true);
}

// Walks a held copy: children that the callees add meanwhile stay, and only the detached ones leave.
void Node::removeAllChildrenWithCleanup(bool cleanup) {
    const Vector<Node*> leaving = _children;
    for (Node* child : leaving) {
        // Skips children that a callee already took away or that are being detached.
        if (child->_parent == this && !child->_detaching) {
            detachChild(child, cleanup);
        }
    }
    Vector<Node*> kept;
    for (Node* child : _children) {
        if (child->_parent == this) {
            kept.pushBack(child);
        }
    }
    // The kept list holds only children still linked to this node, in their current order.
    _children.swap(kept);
}

void Node::detachChild(Node* child, bool cleanup) {
    // Set for the whole detach so re-entrant removals of this child return early.
    child->_detaching = true;
    // Exit callbacks run only for a running parent; a child that never entered is not exited.
    if (_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    // The body leaves the world before cleanup and before the parent link is cleared, while the
    // child can still reach its scene.
    child->removeFromPhysicsWorld();
    if (cleanup) {
        child->cleanup();
    }
    // The link is cleared last, so exit and cleanup callbacks still see the parent.
    child->setParent(nullptr);
    child->_detaching = false;
}

void Node::reorderChild(Node* child, int localZOrder) {
    if (child == nullptr || child->_parent != this) {
        log("Node::reorderChild: refused a node that is not a child of %s", getDescription().c_str());
        return;
    }
    _reorderChildDirty = true;
    // A new arrival number even for an unchanged Z: siblings at Z 0 with arrivals 5 and 6,
    // reordering the first to Z 0, give it 7, so it now sorts last.
    child->setOrderOfArrival(nextOrderOfArrival());
    child->_localZOrder = localZOrder;
}

void Node::sortAllChildren() {
    // Arrival numbers are unique until they saturate, so the unstable sort still yields one order.
    if (!_reorderChildDirty) {
        return;
    }
    std::sort(_children.begin(), _children.end(), nodeComparisonLess);
    _reorderChildDirty = false;
}

// ---- identity and user data ----

int Node::getTag() const {
    return _tag;
}

void Node::setTag(int tag) {
    _tag = tag;
}

std::string Node::getName() const {
    return _name;
}

void Node::setName(const std::string& name) {
    _name = name;
    // The hash is cached for the lookup by name.
    _hashOfName = std::hash<std::string>{}(name);
}

void Node::setUserData(void* userData) {
    _userData = userData;
}

void Node::setUserObject(Ref* userObject) {
    // The object is retained until replaced or the node is destroyed; user data above is a raw
    // pointer and is not retained.
    exchangeRetained(_userObject, userObject);
}

void Node::setGLProgramState(GLProgramState* glProgramState) {
    if (glProgramState != _glProgramState) {
        exchangeRetained(_glProgramState, glProgramState);
    }
}

void Node::setGLProgram(GLProgram* glProgram) {
    // The same program returns early, so an existing state with its uniforms is kept rather than
    // looked up again.
    if (_glProgramState != nullptr && _glProgramState->getGLProgram() == glProgram) {
        return;
    }
    setGLProgramState(GLProgramState::getOrCreateWithGLProgram(glProgram));
}

GLProgram* Node::getGLProgram() const {
    return _glProgramState != nullptr ? _glProgramState->getGLProgram() : nullptr;
}

// ---- lifecycle ----

bool Node::isRunning() const {
    return _running;
}

bool Node::offerScriptNodeEvent(ScriptNodeAction action) {
    // True means a JavaScript engine took the event, and the node skips its own handling.
    return _scriptType == ScriptType::JAVASCRIPT && ScriptEngineManager::sendNodeEventToJS(this, action);
}

bool Node::offerEnterToScriptExtended() {
    return _scriptType == ScriptType::JAVASCRIPT &&
           ScriptEngineManager::sendNodeEventToJSExtended(this, ScriptNodeAction::ENTER);
}

void Node::sendScriptNodeEvent(ScriptNodeAction action) {
    if (_scriptType == ScriptType::LUA) {
        ScriptEngineManager::sendNodeEventToLua(this, action);
    }
}

void Node::onEnter() {
    // The callback runs first, then JavaScript may take over; in that case children do not enter
    // and the node stays not running.
    if (_onEnterCallback) {
        _onEnterCallback();
    }
    if (offerScriptNodeEvent(ScriptNodeAction::ENTER)) {
        return;
    }
    _isTransitionFinished = false;
    // Children enter before this node resumes and is marked running.
    forEachChild(_children, [](Node* child) { child->onEnter(); });
    // Actions and scheduled callbacks added while not running start paused, and this resumes them
    // with the node's listeners.
    resume();
    _running = true;
    sendScriptNodeEvent(ScriptNodeAction::ENTER);
}

void Node::onEnterTransitionDidFinish() {
    if (_onEnterTransitionDidFinishCallback) {
        _onEnterTransitionDidFinishCallback();
    }
    if (offerScriptNodeEvent(ScriptNodeAction::ENTER_TRANSITION_DID_FINISH)) {
        return;
    }
    _isTransitionFinished = true;
    forEachChild(_children, [](Node* child) { child->onEnterTransitionDidFinish(); });
    sendScriptNodeEvent(ScriptNodeAction::ENTER_TRANSITION_DID_FINISH);
}

void Node::onExit() {
    if (_onExitCallback) {
        _onExitCallback();
    }
    if (offerScriptNodeEvent(ScriptNodeAction::EXIT)) {
        return;
    }
    // Paused before the children exit, so none of the node's actions or callbacks fire during
    // their exit.
    pause();
    _running = false;
    forEachChild(_children, [](Node* child) { child->onExit(); });
    sendScriptNodeEvent(ScriptNodeAction::EXIT);
}

void Node::onExitTransitionDidStart() {
    if (_onExitTransitionDidStartCallback) {
        _onExitTransitionDidStartCallback();
    }
    if (offerScriptNodeEvent(ScriptNodeAction::EXIT_TRANSITION_DID_START)) {
        return;
    }
    forEachChild(_children, [](Node* child) { child->onExitTransitionDidStart(); });
    sendScriptNodeEvent(ScriptNodeAction::EXIT_TRANSITION_DID_START);
}

// Held meanwhile: dropping the actions may drop the last reference to this node.
void Node::cleanup() {
    retain();
    _actionManager->removeAllActionsFromTarget(this);
    _scheduler->unscheduleAllForTarget(this);
    // At most one of the two script calls fires, since the script type is one value.
    if (_scriptType == ScriptType::JAVASCRIPT) {
        ScriptEngineManager::sendNodeEventToJS(this, ScriptNodeAction::CLEANUP);
    }
    sendScriptNodeEvent(ScriptNodeAction::CLEANUP);
    // Children are cleaned after the node itself, down the whole subtree.
    forEachChild(_children, [](Node* child) { child->cleanup(); });
    release();
}

// ---- drawing ----

void Node::draw(Renderer*, const Mat4&, uint32_t) {}

void Node::draw() {
    // Uses the model-view of the last visit and marks the transform dirty.
    draw(directorRenderer(), _modelViewTransform, kVisitFlagTransformDirty);
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // A hidden node skips its whole subtree: neither it nor any child draws.
    if (!_visible) {
        return;
    }
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    MatrixStack& stack = MatrixStack::shared();
    // The model-view is also put on the shared stack for code that reads it there; it is popped at
    // the end.
    stack.push(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    stack.load(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    // The camera mask gates only this node's draw; children are still visited and each checks its
    // own mask.
    const bool seen = isVisitableByVisitingCamera();
    if (_children.empty()) {
        if (seen) {
            draw(renderer, _modelViewTransform, flags);
        }
    } else {
        sortAllChildren();
        // The first four children are requested before any visit; each visit then requests the one
        // four places further on.
        for (ssize_t ahead = 0; ahead < kPrefetchAhead; ++ahead) {
            prefetchChild(_children, ahead);
        }
        ssize_t i = 0;
        const auto visitChild = [&](Node* child) {
            prefetchChild(_children, i + kPrefetchAhead);
            child->visit(renderer, _modelViewTransform, flags);
        };
        // Children with negative local Z are drawn before the node, the rest after: children at Z
        // -1, 0 and 2 give the -1 child, the node, then the others.
        while (i < _children.size() && _children.at(i)->_localZOrder < 0) {
            i = callOnChildAt(_children, i, visitChild);
        }
        if (seen) {
            draw(renderer, _modelViewTransform, flags);
        }
        while (i < _children.size()) {
            i = callOnChildAt(_children, i, visitChild);
        }
    }
    stack.pop(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void Node::visit() {
    // A copy: the visit pushes onto the stack the reference would point into.
    const Mat4 top = MatrixStack::shared().top(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    visit(directorRenderer(), top, kVisitFlagTransformDirty);
}

// Without a parent a normalized position waits, marked, until the node has one.
uint32_t Node::processParentFlags(const Mat4& parentTransform, uint32_t parentFlags) {
    // Recomputed when the parent's size changed this frame or the normalized position was set
    // since.
    const bool positionStale = (parentFlags & kVisitFlagContentSizeDirty) != 0 || _normalizedPositionDirty;
    if (_usingNormalizedPosition && positionStale && _parent != nullptr) {
        const Size& size = _parent->getContentSize();
        _position.set(_normalizedPosition.x * size.width, _normalizedPosition.y * size.height);
        markTransformDirty();
        _normalizedPositionDirty = false;
    }
    uint32_t flags = parentFlags;
    // Flags only accumulate down the tree, so an ancestor's move recomputes every descendant's
    // model-view.
    if (_transformUpdated) {
        flags |= kVisitFlagTransformDirty;
    }
    if (_contentSizeDirty) {
        flags |= kVisitFlagContentSizeDirty;
    }
    if ((flags & kVisitFlagDirtyMask) != 0) {
        // Model-view equals the parent's model-view times the node-to-parent matrix.
        Mat4::multiply(parentTransform, getNodeToParentTransform(), &_modelViewTransform);
        // Written only when set: a clean frame leaves the node's memory untouched.
        _transformUpdated = false;
        _contentSizeDirty = false;
    }
    return flags;
}

bool Node::isVisitableByVisitingCamera() const {
    const uint16_t flag = visitingCameraFlag();
    // Flag 0 (outside a camera pass) always draws; otherwise a mask of 0b0010 under a camera flag
    // of 0b0100 does not draw.
    return flag == 0 || (_cameraMask & flag) != 0;
}

Scene* Node::getScene() const {
    // Walks to the root; unless something on the way answers otherwise, the root gives null.
    return _parent != nullptr ? _parent->getScene() : nullptr;
}

Rect Node::getBoundingBox() const {
    const Rect content(0.0f, 0.0f, _contentSize.width, _contentSize.height);
    // The box around the transformed content: a 10 × 10 node turned by 45 degrees gives a box
    // about 14.1 wide.
    return RectApplyAffineTransform(content, getNodeToParentAffineTransform());
}

Rect Node::boundingBox() const {
    return getBoundingBox();
}

// ---- services ----

void Node::setEventDispatcher(EventDispatcher* dispatcher) {
    if (dispatcher == nullptr) {
        log("Node::setEventDispatcher: refused a null dispatcher");
        return;
    }
    // An equal dispatcher is a no-op; otherwise the old dispatcher drops this node's listeners and
    // none are moved over.
    if (dispatcher == _eventDispatcher) {
        return;
    }
    removeListeners(_eventDispatcher, this);
    exchangeRetained(_eventDispatcher, dispatcher);
}

void Node::setActionManager(ActionManager* actionManager) {
    if (actionManager == nullptr) {
        log("Node::setActionManager: refused a null action manager");
        return;
    }
    if (actionManager == _actionManager) {
        return;
    }
    // Held meanwhile, as in cleanup, since dropping the actions may drop the last reference to the
    // node.
    retain();
    _actionManager->removeAllActionsFromTarget(this);
    exchangeRetained(_actionManager, actionManager);
    release();
}

void Node::setScheduler(Scheduler* scheduler) {
    if (scheduler == nullptr) {
        log("Node::setScheduler: refused a null scheduler");
        return;
    }
    if (scheduler == _scheduler) {
        return;
    }
    // Scheduled callbacks are dropped, not moved to the new scheduler.
    _scheduler->unscheduleAllForTarget(this);
    exchangeRetained(_scheduler, scheduler);
}

// ---- actions ----

Action* Node::runAction(Action* action) {
    if (action == nullptr) {
        log("Node::runAction: refused a null action");
        return nullptr;
    }
    // Paused while not running; onEnter resumes it.
    _actionManager->addAction(action, this, !_running);
    return action;
}

void Node::stopAllActions() {
    _actionManager->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
    _actionManager->removeAction(action);
}

void Node::stopActionByTag(int tag) {
    _actionManager->removeActionByTag(tag, this);
}

Action* Node::getActionByTag(int tag) {
    return _actionManager->getActionByTag(tag, this);
}

ssize_t Node::getNumberOfRunningActions() const {
    return _actionManager->getNumberOfRunningActionsInTarget(this);
}

// ---- scheduling ----

void Node::scheduleUpdate() {
    scheduleUpdateWithPriority(0);
}

void Node::scheduleUpdateWithPriority(int priority) {
    _scheduler->scheduleUpdate(this, priority, !_running);
}

void Node::unscheduleUpdate() {
    _scheduler->unscheduleUpdate(this);
}

void Node::schedule(SEL_SCHEDULE selector) {
    schedule(selector, 0.0f);
}

void Node::schedule(SEL_SCHEDULE selector, float interval) {
    schedule(selector, interval, kRepeatForever, 0.0f);
}

void Node::schedule(SEL_SCHEDULE selector, float interval, uint32_t repeat, float delay) {
    _scheduler->schedule(selector, this, interval, repeat, delay, !_running);
}

void Node::scheduleOnce(SEL_SCHEDULE selector, float delay) {
    // Interval 0 and repeat 0, after the delay.
    schedule(selector, 0.0f, 0, delay);
}

void Node::unschedule(SEL_SCHEDULE selector) {
    // A null selector is ignored.
    if (selector != nullptr) {
        _scheduler->unschedule(selector, this);
    }
}

void Node::unscheduleAllCallbacks() {
    _scheduler->unscheduleAllForTarget(this);
}

void Node::resume() {
    _scheduler->resumeTarget(this);
    _actionManager->resumeTarget(this);
    resumeListeners(_eventDispatcher, this);
}

void Node::pause() {
    _scheduler->pauseTarget(this);
    _actionManager->pauseTarget(this);
    pauseListeners(_eventDispatcher, this);
}

void Node::update(float dt) {
    // Only components: a node with none does nothing per frame.
    if (_componentContainer != nullptr && !_componentContainer->isEmpty()) {
        _componentContainer->visit(dt);
    }
}

void Node::updateTransform() {
    // Does nothing itself; it only passes the call to every child.
    forEachChild(_children, [](Node* child) { child->updateTransform(); });
}

// ---- transforms and conversions ----

const Mat4& Node::getNodeToParentTransform() const {
    // Built lazily from the fields, so many setters in a row cost one rebuild.
    if (_transformDirty) {
        rebuildTransform();
    }
    return _transform;
}

// Scales and rotates about the anchor point, then puts the anchor point at the position (the
// bottom-left corner when the anchor point is ignored); skew and the 3D rotations only when set.
void Node::rebuildTransform() const {
    float x = _position.x;
    float y = _position.y;
    // Ignoring the anchor adds it back here so the subtraction below cancels it: position (100,
    // 100), anchor (50, 25), scale 1 and no rotation give a corner at (50, 75) normally and at
    // (100, 100) when ignored.
    if (_ignoreAnchorPointForPosition) {
        x += _anchorPointInPoints.x;
        y += _anchorPointInPoints.y;
    }
    float cx = 1.0f;
    float sx = 0.0f;
    float cy = 1.0f;
    float sy = 0.0f;
    if (_rotationZ_X != 0.0f || _rotationZ_Y != 0.0f) {
        // Degrees negated, so a positive rotation turns clockwise in Y-up space.
        const float radiansX = -_rotationZ_X * kDegreesToRadians;
        const float radiansY = -_rotationZ_Y * kDegreesToRadians;
        cx = std::cos(radiansX);
        sx = std::sin(radiansX);
        cy = std::cos(radiansY);
        sy = std::sin(radiansY);
    }
    const bool needsSkew = _skewX != 0.0f || _skewY != 0.0f;
    const bool hasAnchor = !_anchorPointInPoints.equals(Vec2::ZERO);
    const Vec2 anchor(_anchorPointInPoints.x * _scaleX, _anchorPointInPoints.y * _scaleY);
    // With skew the anchor offset is applied after the skew matrix instead, further down.
    if (!needsSkew && hasAnchor) {
        x += -cy * anchor.x + sx * anchor.y;
        y += -sy * anchor.x - cx * anchor.y;
    }
    float* m = _transform.m;
    // Column 0, the X axis, takes the Y skew rotation and X scale; column 1 takes the X skew
    // rotation and Y scale, so differing skew rotations leave the axes non-perpendicular.
    m[0] = cy * _scaleX;
    m[1] = sy * _scaleX;
    m[2] = 0.0f;
    m[3] = 0.0f;
    m[4] = -sx * _scaleY;
    m[5] = cx * _scaleY;
    m[6] = 0.0f;
    m[7] = 0.0f;
    m[8] = 0.0f;
    m[9] = 0.0f;
    m[10] = _scaleZ;
    m[11] = 0.0f;
    m[12] = x;
    m[13] = y;
    m[14] = _positionZ;
    m[15] = 1.0f;
    // The 3D rotations are made about the anchor by moving to it, turning Y then X, and moving
    // back; an ignored anchor turns them about the origin.
    if (!_ignoreAnchorPointForPosition) {
        translateXY(_transform, anchor.x, anchor.y);
    }
    if (_rotationY != 0.0f) {
        _transform.rotateY(_rotationY * kDegreesToRadians);
    }
    if (_rotationX != 0.0f) {
        _transform.rotateX(_rotationX * kDegreesToRadians);
    }
    if (!_ignoreAnchorPointForPosition) {
        translateXY(_transform, -anchor.x, -anchor.y);
    }
    if (needsSkew) {
        // Column-major: entry 1, tan of the Y skew, shears X into Y; entry 4, tan of the X skew,
        // shears Y into X. A skew near 90 degrees gives a huge tangent.
        const float skew[16] = {1.0f,
                                std::tan(_skewY * kDegreesToRadians),
                                0.0f,
                                0.0f,
                                std::tan(_skewX * kDegreesToRadians),
                                1.0f,
                                0.0f,
                                0.0f,
                                0.0f,
                                0.0f,
                                1.0f,
                                0.0f,
                                0.0f,
                                0.0f,
                                0.0f,
                                1.0f};
        _transform.multiply(Mat4(skew));
        if (hasAnchor) {
            // The anchor offset goes through the skewed columns, so the anchor point still lands
            // at the position.
            m[12] += -m[0] * _anchorPointInPoints.x - m[4] * _anchorPointInPoints.y;
            m[13] += -m[1] * _anchorPointInPoints.x - m[5] * _anchorPointInPoints.y;
        }
    }
    _transformDirty = false;
}

AffineTransform Node::getNodeToParentAffineTransform() const {
    return toAffine(getNodeToParentTransform());
}

void Node::setNodeToParentTransform(const Mat4& transform) {
    // Kept until any setter marks the transform dirty, when the fields rebuild it and this matrix
    // is lost.
    _transform = transform;
    _transformDirty = false;
    _transformUpdated = true;
    _inverseDirty = true;
}

AffineTransform Node::nodeToParentTransform() const {
    return getNodeToParentAffineTransform();
}

const Mat4& Node::getParentToNodeTransform() const {
    if (_inverseDirty) {
        // The inverse is cached until the transform changes, and never holds infinities.
        _inverse = invertOrUnreachable(getNodeToParentTransform());
        _inverseDirty = false;
    }
    return _inverse;
}

AffineTransform Node::getParentToNodeAffineTransform() const {
    return toAffine(getParentToNodeTransform());
}

AffineTransform Node::parentToNodeTransform() const {
    return getParentToNodeAffineTransform();
}

Mat4 Node::getNodeToWorldTransform() const {
    Mat4 t = getNodeToParentTransform();
    for (const Node* ancestor = getParent(); ancestor != nullptr; ancestor = ancestor->getParent()) {
        // Parents multiply on the left, root last; nothing is cached, so each call costs one
        // product per level.
        t = ancestor->getNodeToParentTransform() * t;
    }
    return t;
}

AffineTransform Node::getNodeToWorldAffineTransform() const {
    AffineTransform t = getNodeToParentAffineTransform();
    for (const Node* ancestor = getParent(); ancestor != nullptr; ancestor = ancestor->getParent()) {
        // Concat applies t first and the ancestor after, matching the matrix order above.
        t = AffineTransformConcat(t, ancestor->getNodeToParentAffineTransform());
    }
    return t;
}

AffineTransform Node::nodeToWorldTransform() const {
    return getNodeToWorldAffineTransform();
}

Mat4 Node::getWorldToNodeTransform() const {
    // Inverted on every call, with the unreachable result for a singular chain.
    return invertOrUnreachable(getNodeToWorldTransform());
}

AffineTransform Node::getWorldToNodeAffineTransform() const {
    return invertOrUnreachable(getNodeToWorldAffineTransform());
}

AffineTransform Node::worldToNodeTransform() const {
    return getWorldToNodeAffineTransform();
}

Mat4 Node::transform(const Mat4& parentTransform) const {
    return parentTransform * getNodeToParentTransform();
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    Vec3 point(worldPoint.x, worldPoint.y, 0.0f);
    getWorldToNodeTransform().transformPoint(&point);
    return Vec2(point.x, point.y);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    Vec3 point(nodePoint.x, nodePoint.y, 0.0f);
    getNodeToWorldTransform().transformPoint(&point);
    return Vec2(point.x, point.y);
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    // Relative to the anchor point: with an anchor of (50, 25), a world point at the node's anchor
    // gives (0, 0).
    return convertToNodeSpace(worldPoint) - _anchorPointInPoints;
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + _anchorPointInPoints);
}

Vec2 Node::convertTouchToNodeSpace(const Touch* touch) const {
    return convertToNodeSpace(touch->getLocation());
}

// ---- components ----

bool Node::addComponent(Component* component) {
    if (_componentContainer == nullptr) {
        // Created on the first add, so removals and lookups before any add give false or null.
        _componentContainer = std::make_unique<ComponentContainer>(this);
    }
    return _componentContainer->add(component);
}

bool Node::removeComponent(const std::string& name) {
    return _componentContainer != nullptr && _componentContainer->remove(name);
}

bool Node::removeComponent(Component* component) {
    return _componentContainer != nullptr && _componentContainer->remove(component);
}

void Node::removeAllComponents() {
    if (_componentContainer != nullptr) {
        _componentContainer->removeAll();
    }
}

Component* Node::getComponent(const std::string& name) const {
    return _componentContainer != nullptr ? _componentContainer->get(name) : nullptr;
}

// ---- colour and opacity ----

uint8_t Node::getOpacity() const {
    return _realOpacity;
}

uint8_t Node::getDisplayedOpacity() const {
    return _displayedOpacity;
}

void Node::setOpacity(uint8_t opacity) {
    // Both values are set, then the displayed one is recomputed from the parent when the parent
    // cascades.
    _displayedOpacity = _realOpacity = opacity;
    updateCascadeOpacity();
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    // A real opacity of 200 under a displayed parent opacity of 128 shows 100.
    _displayedOpacity = scaleChannel(_realOpacity, parentOpacity);
    updateColor();
    if (_cascadeOpacityEnabled) {
        // Without cascading, children keep the displayed opacity they had.
        forEachChild(_children, [this](Node* child) { child->updateDisplayedOpacity(_displayedOpacity); });
    }
}

bool Node::isCascadeOpacityEnabled() const {
    return _cascadeOpacityEnabled;
}

void Node::setCascadeOpacityEnabled(bool enabled) {
    if (enabled == _cascadeOpacityEnabled) {
        return;
    }
    _cascadeOpacityEnabled = enabled;
    if (enabled) {
        updateCascadeOpacity();
    } else {
        // Children are recomputed as if under full opacity, so they show their own real values.
        disableCascadeOpacity();
    }
}

const Color3B& Node::getColor() const {
    return _realColor;
}

const Color3B& Node::getDisplayedColor() const {
    return _displayedColor;
}

void Node::setColor(const Color3B& color) {
    _displayedColor = _realColor = color;
    updateCascadeColor();
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
    _displayedColor.r = scaleChannel(_realColor.r, parentColor.r);
    _displayedColor.g = scaleChannel(_realColor.g, parentColor.g);
    _displayedColor.b = scaleChannel(_realColor.b, parentColor.b);
    updateColor();
    if (_cascadeColorEnabled) {
        forEachChild(_children, [this](Node* child) { child->updateDisplayedColor(_displayedColor); });
    }
}

bool Node::isCascadeColorEnabled() const {
    return _cascadeColorEnabled;
}

void Node::setCascadeColorEnabled(bool enabled) {
    if (enabled == _cascadeColorEnabled) {
        return;
    }
    _cascadeColorEnabled = enabled;
    if (enabled) {
        updateCascadeColor();
    } else {
        disableCascadeColor();
    }
}

// Ignored: isOpacityModifyRGB reports false.
void Node::setOpacityModifyRGB(bool) {}

bool Node::isOpacityModifyRGB() const {
    return false;
}

void Node::updateCascadeOpacity() {
    const bool fromParent = _parent != nullptr && _parent->isCascadeOpacityEnabled();
    // Only a cascading parent passes its value on; otherwise the node computes from full opacity,
    // showing its real value.
    updateDisplayedOpacity(fromParent ? _parent->getDisplayedOpacity() : 255);
}

void Node::disableCascadeOpacity() {
    _displayedOpacity = _realOpacity;
    forEachChild(_children, [](Node* child) { child->updateDisplayedOpacity(255); });
}

void Node::updateCascadeColor() {
    const bool fromParent = _parent != nullptr && _parent->isCascadeColorEnabled();
    // Same for colour: a parent that does not cascade gives white, which leaves the real colour
    // unchanged.
    updateDisplayedColor(fromParent ? _parent->getDisplayedColor() : Color3B::WHITE);
}

void Node::disableCascadeColor() {
    forEachChild(_children, [](Node* child) { child->updateDisplayedColor(Color3B::WHITE); });
}

// Empty here; nodes that draw coloured vertices rebuild them from the displayed values in their
// override.
void Node::updateColor() {}

// ---- physics ----

void Node::setPhysicsBody(PhysicsBody* body) {
    if (body == _physicsBody) {
        return;
    }
    if (body != nullptr) {
        // Counted before the old body is uncounted, so during a swap the hooks stay on.
        body->retain();
        // Set while the old body, if any, is still attached; the middle anchor passes that check.
        setAnchorPoint(Vec2::ANCHOR_MIDDLE);
        ++s_nodesWithPhysicsBody;
    }
    if (_physicsBody != nullptr) {
        _physicsBody->removeFromWorld();
        _physicsBody->release();
        --s_nodesWithPhysicsBody;
    }
    _physicsBody = body;
    if (body == nullptr) {
        return;
    }
    // The scale at attach time is kept with the body.
    _physicsScaleStartX = _scaleX;
    _physicsScaleStartY = _scaleY;
    // Outside a scene with a physics world the body is not added now.
    if (Scene* scene = physicsScene()) {
        scene->getPhysicsWorld()->addBody(body);
    }
    updatePhysicsAfterScale();
}

// Without any body there is nothing to add, so the walk up is skipped.
Scene* Node::physicsScene() const {
    if (!physicsHooksNeeded()) {
        return nullptr;
    }
    Scene* scene = getScene();
    return scene != nullptr && scene->getPhysicsWorld() != nullptr ? scene : nullptr;
}

void Node::removeFromPhysicsWorld() {
    if (!physicsHooksNeeded()) {
        return;
    }
    if (_physicsBody != nullptr) {
        _physicsBody->removeFromWorld();
    }
    // Walks the whole subtree, since each node may hold a body of its own.
    forEachChildAndPart(*this, [](Node* child) { child->removeFromPhysicsWorld(); });
}

// A body takes no pose in this engine (there is no world to place it in); the hooks pass the
// change down so that an extension overriding them sees every node below.
void Node::updatePhysicsBodyPosition(Scene* scene) {
    forEachChild(_children, [scene](Node* child) { child->updatePhysicsBodyPosition(scene); });
}

void Node::updatePhysicsBodyRotation(Scene* scene) {
    // Turning a parent moves its children's positions too, so each child gets both hooks.
    forEachChild(_children, [scene](Node* child) {
        child->updatePhysicsBodyRotation(scene);
        child->updatePhysicsBodyPosition(scene);
    });
}

void Node::updatePhysicsBodyScale(Scene* scene) {
    forEachChild(_children, [scene](Node* child) { child->updatePhysicsBodyScale(scene); });
}

} // namespace kovra

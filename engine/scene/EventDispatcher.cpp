// The event dispatcher: registration, removal, ordering and delivery of events to listeners.
#include "engine/scene/EventDispatcher.h"

#include "engine/core/EventCustom.h"
#include "engine/core/EventListener.h"
#include "engine/core/EventListenerAcceleration.h"
#include "engine/core/EventListenerCustom.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/core/EventTouch.h"
#include "engine/core/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <limits>

namespace kovra {
namespace {

// Room for the listeners of one id and for one dispatch's additions without reallocating.
constexpr std::size_t kListenerArrayCapacity = 100;
// Reserved for _toAddedListeners in the constructor.
constexpr std::size_t kWaitingCapacity = 50;

// Listeners of these ids survive removeAllEventListeners: the engine itself relies on them.
constexpr std::array<std::string_view, 3> kInternalCustomListenerIds = {
    "event_come_to_foreground", "event_come_to_background", "event_renderer_recreated"};

// The ids of the built-in kinds. A custom event under one of these names would reach listeners
// that read it as an event of another class.
constexpr std::array<std::string_view, 7> kReservedListenerIds = {
    EventListenerTouchOneByOne::LISTENER_ID, EventListenerTouchAllAtOnce::LISTENER_ID,
    EventListenerKeyboard::LISTENER_ID,      EventListenerAcceleration::LISTENER_ID,
    EventListener::FOCUS_LISTENER_ID,        EventListener::MOUSE_LISTENER_ID,
    EventListener::CONTROLLER_LISTENER_ID};

// A linear search that serves both the fixed id tables and removeListeners' growing vector of
// gathered ids.
bool isOneOf(std::string_view id, const auto& ids) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The id under which the listeners of an event are filed; touch events take their own road.
std::string_view listenerIdFor(const Event* event) {
    // The custom case returns a view into the event's own name, valid only while that event lives.
    // Touch gives an empty view; dispatchEvent sends touch events elsewhere before it asks for an
    // id.
    switch (event->getType()) {
    case Event::Type::KEYBOARD:
        return EventListenerKeyboard::LISTENER_ID;
    case Event::Type::ACCELERATION:
        return EventListenerAcceleration::LISTENER_ID;
    case Event::Type::MOUSE:
        return EventListener::MOUSE_LISTENER_ID;
    case Event::Type::FOCUS:
        return EventListener::FOCUS_LISTENER_ID;
    case Event::Type::GAME_CONTROLLER:
        return EventListener::CONTROLLER_LISTENER_ID;
    case Event::Type::CUSTOM:
        return static_cast<const EventCustom*>(event)->getEventName();
    case Event::Type::TOUCH:
        break;
    }
    return {};
}

// A removed listener is unregistered but can stay in its array until settling; this test is what
// makes walks skip it.
bool isListening(const EventListener* listener) {
    return listener->isEnabled() && !listener->isPaused() && listener->isRegistered();
}

// Moves the entries that match into out; the rest close up in order.
template <class Predicate>
void moveOut(std::vector<EventListener*>& array, Predicate& matches, std::vector<EventListener*>& out) {
    // Compacts in place: the write position never passes the read position, so the kept entries
    // close up in their old order. The matches keep their references, which pass to out for the
    // caller to release.
    auto kept = array.begin();
    for (EventListener* listener : array) {
        if (matches(listener)) {
            out.push_back(listener);
        } else {
            *kept++ = listener;
        }
    }
    array.erase(kept, array.end());
}

// Calls step on the listening entries of array[from, to), each held alive with its node through its
// call (the callback may remove either), and tells whether a step asked to stop. The size is read
// again at every step.
template <class Step>
bool walkRange(const std::vector<EventListener*>* array, std::size_t from, std::size_t to, Step& step) {
    // A null array walks nothing, and SIZE_MAX as the end means the whole array.
    for (std::size_t i = from; array != nullptr && i < std::min(to, array->size()); ++i) {
        EventListener* listener = (*array)[i];
        if (!isListening(listener)) {
            continue;
        }
        listener->retain();
        // The node is read before the call because unregister clears the association, and the
        // release below has to reach the node that was retained.
        Node* node = listener->getAssociatedNode();
        if (node != nullptr) {
            node->retain();
        }
        const bool stop = step(listener);
        if (node != nullptr) {
            node->release();
        }
        listener->release();
        if (stop) {
            return true;
        }
    }
    return false;
}

// Used once the containers have let go, so any listener destroyed here has already left all the
// bookkeeping.
void releaseAll(const std::vector<EventListener*>& listeners) {
    for (EventListener* listener : listeners) {
        listener->release();
    }
}

// The bucket of a global Z order. NaN has no place among the others; it ranks lowest.
float globalZBucket(float globalZOrder) {
    // NaN compares false with every value and so could not be ordered as a key; minus infinity
    // gives it a fixed place below all the others.
    return std::isnan(globalZOrder) ? -std::numeric_limits<float>::infinity() : globalZOrder;
}

// The roots of the scene-graph order in drawing order: the running scene, then the overlay. Null
// stands for a root that is not there.
struct SceneGraphRoots {
    Node* scene = nullptr;
    Node* overlay = nullptr;

    bool any() const { return scene != nullptr || overlay != nullptr; }
};

// Without a director both roots are null, so sortEventListeners keeps a pending scene-graph sort.
SceneGraphRoots sceneGraphRoots() {
    if (!Director::hasInstance()) {
        return {};
    }
    const Director* director = Director::getInstance();
    return {director->getRunningScene(), director->existingOverlayRoot()};
}

// Restores the nesting depth on every way out of a dispatch.
class DispatchDepth {
public:
    // Counts the nesting, so updateListeners can tell the outermost dispatch by a depth of 1.
    explicit DispatchDepth(int& depth) : _depth(depth) { ++_depth; }
    ~DispatchDepth() { --_depth; }
    DispatchDepth(const DispatchDepth&) = delete;
    DispatchDepth& operator=(const DispatchDepth&) = delete;

private:
    int& _depth;
};

// Pins a listener vector for the length of a walk, on every way out.
template <class Walked> class ScopedWalk {
public:
    // While the vector is marked as walked, its mutators assert and nested dispatches for the same
    // id put off sorting and settling.
    explicit ScopedWalk(Walked& walked) : _walked(walked) { _walked.beginWalk(); }
    ~ScopedWalk() { _walked.endWalk(); }
    ScopedWalk(const ScopedWalk&) = delete;
    ScopedWalk& operator=(const ScopedWalk&) = delete;

private:
    Walked& _walked;
};

} // namespace

// ---- EventListenerVector ----

bool EventDispatcher::EventListenerVector::empty() const {
    // Null and empty arrays both count as empty. takeOutIf resets emptied arrays, and
    // dropEmptyVectors removes the vectors this reports empty.
    return (_fixedListeners == nullptr || _fixedListeners->empty()) &&
           (_sceneGraphListeners == nullptr || _sceneGraphListeners->empty());
}

// Any nonzero priority goes to the fixed array and 0 to the scene-graph array. Each array is
// created on first use with room reserved. Nothing is re-sorted here; callers mark the id dirty
// instead.
void EventDispatcher::EventListenerVector::push_back(EventListener* listener) {
    assert(!isBeingWalked() && "listener array changed under a walk");
    std::unique_ptr<ListenerArray>& array =
        listener->getFixedPriority() != 0 ? _fixedListeners : _sceneGraphListeners;
    if (array == nullptr) {
        array = std::make_unique<ListenerArray>();
        array->reserve(kListenerArrayCapacity);
    }
    array->push_back(listener);
}

// Two linear searches, the scene-graph array first; NONE when the listener is in neither.
EventDispatcher::DirtyFlag
EventDispatcher::EventListenerVector::arrayOf(const EventListener* listener) const {
    const auto holds = [listener](const std::unique_ptr<ListenerArray>& array) {
        return array != nullptr && std::find(array->begin(), array->end(), listener) != array->end();
    };
    if (holds(_sceneGraphListeners)) {
        return SCENE_GRAPH_PRIORITY;
    }
    return holds(_fixedListeners) ? FIXED_PRIORITY : NONE;
}

void EventDispatcher::EventListenerVector::sortFixedPriorityListeners() {
    assert(!isBeingWalked() && "listener array sorted under a walk");
    if (_fixedListeners == nullptr) {
        return;
    }
    // Ascending and stable, so equal priorities keep their order of registration. For example,
    // priorities 1, -1, -2 become -2, -1, 1, with the first non-negative at index 2.
    std::ranges::stable_sort(*_fixedListeners, {}, &EventListener::getFixedPriority);
    updateFirstNonNegativeIndex();
}

template <class Rank>
void EventDispatcher::EventListenerVector::sortSceneGraphPriorityListeners(Rank rankOf) {
    assert(!isBeingWalked() && "listener array sorted under a walk");
    if (_sceneGraphListeners != nullptr) {
        std::ranges::stable_sort(*_sceneGraphListeners, std::greater<>{}, rankOf);
    }
}

void EventDispatcher::EventListenerVector::updateFirstNonNegativeIndex() {
    if (_fixedListeners == nullptr) {
        _firstNonNegativeIndex = 0;
        return;
    }
    // partition_point needs the negative priorities in front, which a sort gives. No fixed entry
    // has priority 0, so this is also the first positive one.
    const auto firstNonNegative = std::ranges::partition_point(
        *_fixedListeners, [](int priority) { return priority < 0; }, &EventListener::getFixedPriority);
    _firstNonNegativeIndex = static_cast<std::size_t>(firstNonNegative - _fixedListeners->begin());
}

template <class Predicate>
void EventDispatcher::EventListenerVector::takeOutIf(Predicate matches, ListenerArray& out) {
    assert(!isBeingWalked() && "listener array changed under a walk");
    if (_sceneGraphListeners != nullptr) {
        moveOut(*_sceneGraphListeners, matches, out);
        // Emptied arrays are dropped, so empty() and dropEmptyVectors see them as gone.
        if (_sceneGraphListeners->empty()) {
            _sceneGraphListeners.reset();
        }
    }
    if (_fixedListeners != nullptr) {
        moveOut(*_fixedListeners, matches, out);
        if (_fixedListeners->empty()) {
            _fixedListeners.reset();
        }
    }
    // Taking out keeps a sorted array sorted; an unsorted one is sorted before its next walk.
    updateFirstNonNegativeIndex();
}

// ---- Creation ----

EventDispatcher::EventDispatcher() {
    // Room for one dispatch's additions.
    _toAddedListeners.reserve(kWaitingCapacity);
}

EventDispatcher::~EventDispatcher() {
    // False: internal ids go as well, so no listener outlives the dispatcher in its maps.
    removeListeners(false);
}

// ---- Registration ----

EventListenerCustom*
EventDispatcher::addCustomEventListener(const std::string& eventName,
                                        const std::function<void(EventCustom*)>& callback) {
    // A failed create gives null and registers nothing.
    EventListenerCustom* listener = EventListenerCustom::create(eventName, callback);
    if (listener == nullptr) {
        return nullptr;
    }
    // A refused name still returns the listener, but it is never registered, so it hears nothing.
    if (isOneOf(eventName, kReservedListenerIds)) {
        log("EventDispatcher: \"%s\" names a built-in listener kind; custom listener refused",
            eventName.c_str());
        return listener;
    }
    // Priority 1 is non-negative, so these listeners run after all scene-graph listeners.
    addEventListenerWithFixedPriority(listener, 1);
    return listener;
}

bool EventDispatcher::acceptsListener(EventListener* listener) {
    assert(listener != nullptr && "null listener");
    if (listener == nullptr) {
        log("EventDispatcher: null listener refused");
        return false;
    }
    // Registration is set before a listener is queued, so this also refuses one that is still
    // waiting to be added.
    if (listener->isRegistered()) {
        log("EventDispatcher: listener \"%s\" is already registered", listener->getListenerID().c_str());
        return false;
    }
    return listener->checkAvailable();
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority) {
    if (!acceptsListener(listener)) {
        return;
    }
    // push_back files priority 0 in the scene-graph array, so a fixed listener at 0 would be
    // sorted and walked as a node listener.
    if (fixedPriority == 0) {
        log("EventDispatcher: fixed priority 0 is kept for scene-graph listeners; listener \"%s\" refused",
            listener->getListenerID().c_str());
        return;
    }
    // With no node, pausing or resuming a node never reaches this listener, and it never enters
    // _nodeListenersMap.
    listener->setAssociatedNode(nullptr);
    listener->setFixedPriority(fixedPriority);
    listener->setRegistered(true);
    listener->setPaused(false);
    addEventListener(listener);
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!acceptsListener(listener)) {
        return;
    }
    if (node == nullptr) {
        log("EventDispatcher: listener \"%s\" refused without a node", listener->getListenerID().c_str());
        return;
    }
    listener->setAssociatedNode(node);
    listener->setFixedPriority(0);
    listener->setRegistered(true);
    // It starts hearing when it is filed under a running node, not before.
    listener->setPaused(true);
    addEventListener(listener);
}

void EventDispatcher::addEventListener(EventListener* listener) {
    // This reference belongs to whichever container holds the listener, the queue or an array, and
    // is released when it is taken out. During a dispatch the listener waits until the outermost
    // dispatch settles.
    listener->retain();
    if (_inDispatch > 0) {
        _toAddedListeners.push_back(listener);
        return;
    }
    forceAddEventListener(listener);
}

void EventDispatcher::forceAddEventListener(EventListener* listener) {
    const std::string& listenerID = listener->getListenerID();
    auto found = _listenerMap.find(listenerID);
    if (found == _listenerMap.end()) {
        found = _listenerMap.emplace(listenerID, std::make_unique<EventListenerVector>()).first;
    }
    // A listener removed while a dispatch ran and added again still has its old entry: it is
    // filed once, at its new place.
    ListenerArray stale;
    found->second->takeOutIf([listener](const EventListener* entry) { return entry == listener; }, stale);
    found->second->push_back(listener);
    if (listener->getFixedPriority() != 0) {
        // Releasing the stale entry only after push_back means the listener's count never drops to
        // zero in between.
        setDirty(listenerID, FIXED_PRIORITY);
        releaseAll(stale);
        return;
    }
    // A waiting listener whose node went was taken out of the queue with it: the node is here.
    Node* node = listener->getAssociatedNode();
    setDirty(listenerID, SCENE_GRAPH_PRIORITY);
    // The node map is what lets pause, resume and removal by target find this listener.
    associateNodeAndEventListener(node, listener);
    // Resuming unpauses every listener of the node, this one included, and marks the node for
    // re-sorting. A listener of a node that is not running stays paused.
    if (node->isRunning()) {
        resumeEventListenersForTarget(node, false);
    }
    releaseAll(stale);
}

void EventDispatcher::associateNodeAndEventListener(Node* node, EventListener* listener) {
    _nodeListenersMap[node].push_back(listener);
}

void EventDispatcher::dissociateNodeAndEventListener(Node* node, EventListener* listener) {
    const auto found = _nodeListenersMap.find(node);
    if (found == _nodeListenersMap.end()) {
        return;
    }
    // All copies go, and an emptied entry is erased, so contains() in setDirtyForNode and
    // visitTarget means the node has listeners.
    std::erase(found->second, listener);
    if (found->second.empty()) {
        _nodeListenersMap.erase(found);
    }
}

// ---- Removal ----

void EventDispatcher::unregister(EventListener* listener) {
    // Leaves any array entry in place; only the flags and the node maps change.
    if (Node* node = listener->getAssociatedNode()) {
        dissociateNodeAndEventListener(node, listener);
    }
    listener->setRegistered(false);
    listener->setAssociatedNode(nullptr);
}

template <class Predicate> void EventDispatcher::takeOutOfQueue(Predicate matches, ListenerArray& out) {
    // Only the entries this call adds are unregistered; whatever out already held is left alone.
    const std::size_t first = out.size();
    moveOut(_toAddedListeners, matches, out);
    std::for_each(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                  [this](EventListener* listener) { unregister(listener); });
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (listener == nullptr) {
        return;
    }
    const auto same = [listener](const EventListener* entry) {
        return entry == listener;
    };
    ListenerArray released;
    // A listener has one id, so the search stops at the first vector that holds it.
    for (auto& [listenerID, listeners] : _listenerMap) {
        const DirtyFlag array = listeners->arrayOf(listener);
        if (array == NONE) {
            continue;
        }
        unregister(listener);
        setDirty(listenerID, array);
        // While a dispatch runs the entry stays, with its reference, until the dispatch settles.
        if (_inDispatch == 0) {
            listeners->takeOutIf(same, released);
        }
        break;
    }
    // A listener that is waiting to be added sits in no array, only in the queue.
    takeOutOfQueue(same, released);
    // During a dispatch a vector may be under a walk, so empty vectors stay until then.
    if (_inDispatch == 0) {
        dropEmptyVectors();
    }
    // Released last, after every container has let go.
    releaseAll(released);
}

void EventDispatcher::removeEventListenersForListenerID(std::string_view listenerID) {
    ListenerArray released;
    if (EventListenerVector* listeners = getListeners(listenerID)) {
        for (const ListenerArray* array :
             {listeners->getSceneGraphPriorityListeners(), listeners->getFixedPriorityListeners()}) {
            if (array != nullptr) {
                // Everything is unregistered first, so during a dispatch the walks already skip
                // these entries even though they stay in the arrays.
                std::ranges::for_each(*array, [this](EventListener* listener) { unregister(listener); });
            }
        }
        if (_inDispatch == 0) {
            listeners->takeOutIf([](const EventListener*) { return true; }, released);
            dropEmptyVectors();
        }
    }
    // The flag goes even when the vector has to stay because a dispatch is running.
    if (const auto flag = _priorityDirtyFlagMap.find(listenerID); flag != _priorityDirtyFlagMap.end()) {
        _priorityDirtyFlagMap.erase(flag);
    }
    // Queued listeners of the id are dropped too, or they would be filed once the dispatch
    // settles.
    takeOutOfQueue([listenerID](const EventListener* entry) { return entry->getListenerID() == listenerID; },
                   released);
    releaseAll(released);
}

void EventDispatcher::removeCustomEventListeners(const std::string& customEventName) {
    removeEventListenersForListenerID(customEventName);
}

void EventDispatcher::removeEventListenersForTarget(Node* target, bool recursive) {
    forTarget(target, recursive, [this](Node* node) {
        // The node's rank and dirty mark go, so no later sort or flag update reads this node.
        _nodePriorityMap.erase(node);
        _dirtyNodes.erase(node);
        if (const auto found = _nodeListenersMap.find(node); found != _nodeListenersMap.end()) {
            // A copy: each removal edits the node's list.
            const ListenerArray listeners = found->second;
            for (EventListener* listener : listeners) {
                removeEventListener(listener);
            }
        }
        ListenerArray released;
        // Listeners still waiting to be added under this node.
        takeOutOfQueue([node](const EventListener* entry) { return entry->getAssociatedNode() == node; },
                       released);
        releaseAll(released);
    });
}

void EventDispatcher::removeAllEventListeners() {
    removeListeners(true);
}

void EventDispatcher::removeListeners(bool keepInternal) {
    // Ids are gathered first: removal erases map entries, and the waiting queue may hold new ids.
    std::vector<std::string> listenerIDs;
    // Skips duplicates, because the queue can repeat ids that are already in the map.
    const auto gather = [&](const std::string& listenerID) {
        if (!(keepInternal && isOneOf(listenerID, kInternalCustomListenerIds)) &&
            !isOneOf(listenerID, listenerIDs)) {
            listenerIDs.push_back(listenerID);
        }
    };
    for (const auto& entry : _listenerMap) {
        gather(entry.first);
    }
    for (const EventListener* listener : _toAddedListeners) {
        gather(listener->getListenerID());
    }
    for (const std::string& listenerID : listenerIDs) {
        removeEventListenersForListenerID(listenerID);
    }
}

// ---- Nodes ----

template <class Call> void EventDispatcher::forEachListenerOf(Node* target, Call call) {
    // Reaches both the filed listeners of the node and those still waiting in the queue.
    if (const auto found = _nodeListenersMap.find(target); found != _nodeListenersMap.end()) {
        std::ranges::for_each(found->second, call);
    }
    for (EventListener* listener : _toAddedListeners) {
        if (listener->getAssociatedNode() == target) {
            call(listener);
        }
    }
}

// Pre-order: the target comes before its children.
template <class Call> void EventDispatcher::forTarget(Node* target, bool recursive, Call call) {
    if (target == nullptr) {
        return;
    }
    call(target);
    if (!recursive) {
        return;
    }
    // By index, each child held: what the call releases may reach back into the tree.
    const Vector<Node*>& children = target->getChildren();
    // The size is read again at each step, in case a call changes the children.
    for (ssize_t i = 0; i < children.size(); ++i) {
        Node* child = children.at(i);
        if (child == nullptr) {
            continue;
        }
        child->retain();
        forTarget(child, true, call);
        child->release();
    }
}

void EventDispatcher::pauseEventListenersForTarget(Node* target, bool recursive) {
    forTarget(target, recursive, [this](Node* node) {
        forEachListenerOf(node, [](EventListener* listener) { listener->setPaused(true); });
    });
}

void EventDispatcher::resumeEventListenersForTarget(Node* target, bool recursive) {
    forTarget(target, recursive, [this](Node* node) {
        forEachListenerOf(node, [](EventListener* listener) { listener->setPaused(false); });
    });
    // Marks the whole subtree, which covers every node resumed above.
    setDirtyForNode(target);
}

void EventDispatcher::setDirtyForNode(Node* node) {
    // When no node has listeners, the subtree walk is skipped entirely.
    if (_nodeListenersMap.empty()) {
        return;
    }
    forTarget(node, true, [this](Node* each) {
        // Only nodes with listeners are recorded; updateDirtyFlagForSceneGraph turns them into id
        // flags at the next dispatch.
        if (_nodeListenersMap.contains(each)) {
            _dirtyNodes.insert(each);
        }
    });
}

// ---- Ordering ----

EventDispatcher::EventListenerVector* EventDispatcher::getListeners(std::string_view listenerID) const {
    const auto found = _listenerMap.find(listenerID);
    return found == _listenerMap.end() ? nullptr : found->second.get();
}

void EventDispatcher::setDirty(std::string_view listenerID, DirtyFlag flag) {
    const auto found = _priorityDirtyFlagMap.find(listenerID);
    if (found == _priorityDirtyFlagMap.end()) {
        _priorityDirtyFlagMap.emplace(std::string(listenerID), flag);
        return;
    }
    // Flags build up by bitwise or until a sort clears them; a fixed mark followed by a
    // scene-graph mark asks for both sorts.
    found->second = static_cast<DirtyFlag>(found->second | flag);
}

void EventDispatcher::sortEventListeners(std::string_view listenerID) {
    const auto flag = _priorityDirtyFlagMap.find(listenerID);
    // No flag, or NONE, means the order is current.
    if (flag == _priorityDirtyFlagMap.end() || flag->second == NONE) {
        return;
    }
    EventListenerVector* listeners = getListeners(listenerID);
    // An outer dispatch is walking these arrays; the sort waits for the next dispatch.
    if (listeners != nullptr && listeners->isBeingWalked()) {
        return;
    }
    const DirtyFlag dirty = flag->second;
    const SceneGraphRoots roots = sceneGraphRoots();
    // Without a running scene (or overlay) there is no drawing order yet; that sort waits for one.
    flag->second = (dirty & SCENE_GRAPH_PRIORITY) != 0 && !roots.any() ? SCENE_GRAPH_PRIORITY : NONE;
    // The flag is settled even when the id has no vector.
    if (listeners == nullptr) {
        return;
    }
    if ((dirty & FIXED_PRIORITY) != 0) {
        listeners->sortFixedPriorityListeners();
    }
    if ((dirty & SCENE_GRAPH_PRIORITY) != 0 && roots.any()) {
        sortEventListenersOfSceneGraphPriority(listenerID, roots.scene, roots.overlay);
    }
}

void EventDispatcher::sortEventListenersOfSceneGraphPriority(std::string_view listenerID, Node* scene,
                                                             Node* overlay) {
    EventListenerVector* listeners = getListeners(listenerID);
    if (listeners == nullptr || listeners->getSceneGraphPriorityListeners() == nullptr) {
        return;
    }
    // Ranks are rebuilt from scratch at every sort.
    _nodePriorityIndex = 0;
    _nodePriorityMap.clear();
    // The overlay is drawn after the scene, so all of its nodes rank above the scene's.
    for (Node* root : {scene, overlay}) {
        if (root != nullptr) {
            // Each root pass numbers its buckets and clears them before the next pass starts, so
            // every overlay node ranks above every scene node whatever their global Z.
            visitTarget(root, true);
        }
    }
    // Listeners of nodes outside the running scene and the overlay rank 0, behind all others.
    listeners->sortSceneGraphPriorityListeners([this](const EventListener* listener) {
        // The sort is descending, so listeners of nodes drawn later come first.
        const auto found = _nodePriorityMap.find(listener->getAssociatedNode());
        return found == _nodePriorityMap.end() ? 0 : found->second;
    });
}

void EventDispatcher::visitTarget(Node* node, bool isRootNode) {
    // The children in the order the next visit draws them, even when it has not sorted them yet.
    node->sortAllChildren();
    const Vector<Node*>& children = node->getChildren();
    ssize_t i = 0;
    for (; i < children.size(); ++i) {
        Node* child = children.at(i);
        // Sorted children put the negative ones first, so the first non-negative child ends this
        // part; a null child ends it as well, and the loop below skips it.
        if (child == nullptr || child->getLocalZOrder() >= 0) {
            break;
        }
        visitTarget(child, false);
    }
    if (_nodeListenersMap.contains(node)) {
        _globalZOrderNodeMap[globalZBucket(node->getGlobalZOrder())].push_back(node);
    }
    for (; i < children.size(); ++i) {
        if (Node* child = children.at(i)) {
            visitTarget(child, false);
        }
    }
    if (!isRootNode) {
        return;
    }
    // Drawn later ranks higher: buckets ascending, each in drawing order.
    for (const auto& bucket : _globalZOrderNodeMap) {
        for (Node* ranked : bucket.second) {
            // For example, A and then B at global Z 0, and C at global Z 1, rank 1, 2 and 3, so
            // C's listeners run first, then B's, then A's.
            _nodePriorityMap[ranked] = ++_nodePriorityIndex;
        }
    }
    _globalZOrderNodeMap.clear();
}

void EventDispatcher::updateDirtyFlagForSceneGraph() {
    // Also marks the ids of queued listeners of the node.
    for (Node* node : _dirtyNodes) {
        forEachListenerOf(node, [this](const EventListener* listener) {
            setDirty(listener->getListenerID(), SCENE_GRAPH_PRIORITY);
        });
    }
    _dirtyNodes.clear();
}

// ---- Dispatch ----

template <class Step>
void EventDispatcher::dispatchEventToListeners(EventListenerVector& listeners, Step&& step) {
    // The mark covers the whole walk, including any dispatch that a callback starts.
    const ScopedWalk walk(listeners);
    const ListenerArray* fixed = listeners.getFixedPriorityListeners();
    const std::size_t firstNonNegative = listeners.getFirstNonNegativeIndex();
    // Negative fixed priorities come first, then the scene-graph listeners, then the positive
    // ones. With priorities -5 and 3, the order is -5, the node listeners, then 3.
    if (walkRange(fixed, 0, firstNonNegative, step)) {
        return;
    }
    if (walkRange(listeners.getSceneGraphPriorityListeners(), 0, SIZE_MAX, step)) {
        return;
    }
    walkRange(fixed, firstNonNegative, SIZE_MAX, step);
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* optionalUserData) {
    // The event lives only through this dispatch, and the user data pointer is only passed along.
    EventCustom event(eventName);
    event.setUserData(optionalUserData);
    dispatchEvent(&event);
}

void EventDispatcher::dispatchEvent(Event* event) {
    if (!_isEnabled || event == nullptr) {
        return;
    }
    // Runs before the depth goes up, turning node marks into id flags so that the sort below sees
    // them.
    updateDirtyFlagForSceneGraph();
    const DispatchDepth depth(_inDispatch);
    if (event->getType() == Event::Type::TOUCH) {
        dispatchTouchEvent(static_cast<EventTouch*>(event));
        return;
    }
    const std::string_view listenerID = listenerIdFor(event);
    // This path returns before updateListeners, so queued listeners wait for a later dispatch.
    if (event->getType() == Event::Type::CUSTOM && isOneOf(listenerID, kReservedListenerIds)) {
        log("EventDispatcher: custom event \"%.*s\" names a built-in listener kind; dropped",
            static_cast<int>(listenerID.size()), listenerID.data());
        return;
    }
    // Put off when an outer dispatch is walking the same vector.
    sortEventListeners(listenerID);
    if (EventListenerVector* listeners = getListeners(listenerID)) {
        dispatchEventToListeners(*listeners, [event](EventListener* listener) {
            event->setCurrentTarget(listener->getAssociatedNode());
            // Once the event is stopped, the walk ends and no later listener hears it.
            listener->_onEvent(event);
            return event->isStopped();
        });
    }
    // The depth still counts this dispatch, so a depth of 1 here means the outermost one.
    updateListeners(event);
}

namespace {

const EventListenerTouchAllAtOnce::TouchesCallback&
touchesCallbackFor(const EventListenerTouchAllAtOnce& listener, EventTouch::EventCode code) {
    // Cancellation, and any code not listed, both map to the cancelled callback.
    switch (code) {
    case EventTouch::EventCode::BEGAN:
        return listener.onTouchesBegan;
    case EventTouch::EventCode::MOVED:
        return listener.onTouchesMoved;
    case EventTouch::EventCode::ENDED:
        return listener.onTouchesEnded;
    case EventTouch::EventCode::CANCELLED:
        break;
    }
    return listener.onTouchesCancelled;
}

} // namespace

void EventDispatcher::dispatchTouchEvent(EventTouch* event) {
    sortEventListeners(EventListenerTouchOneByOne::LISTENER_ID);
    sortEventListeners(EventListenerTouchAllAtOnce::LISTENER_ID);
    EventListenerVector* oneByOne = getListeners(EventListenerTouchOneByOne::LISTENER_ID);
    EventListenerVector* allAtOnce = getListeners(EventListenerTouchAllAtOnce::LISTENER_ID);
    if (oneByOne == nullptr && allAtOnce == nullptr) {
        return;
    }
    // Swallowing keeps a touch from the all-at-once listeners only when there are some.
    const bool swallowingTakesTouches = oneByOne != nullptr && allAtOnce != nullptr;
    std::vector<Touch*> touchesLeft = event->getTouches();
    const bool ending = event->getEventCode() == EventTouch::EventCode::ENDED ||
                        event->getEventCode() == EventTouch::EventCode::CANCELLED;
    // Copied before any callback runs; these are the touches whose claims are released at the end.
    const std::vector<Touch*> endedTouches = ending ? touchesLeft : std::vector<Touch*>();

    // The event's own list is read by index: a callback may replace it.
    const std::vector<Touch*>& touches = event->getTouches();
    bool stopped = false;
    // Each touch walks the one-by-one listeners on its own; a stopped event ends the remaining
    // touches as well.
    for (std::size_t i = 0; oneByOne != nullptr && !stopped && i < touches.size(); ++i) {
        Touch* touch = touches[i];
        dispatchEventToListeners(*oneByOne, [&](EventListener* entry) {
            auto* listener = static_cast<EventListenerTouchOneByOne*>(entry);
            const bool claimed = dispatchTouchToListener(listener, touch, event);
            if (event->isStopped()) {
                return true;
            }
            // Returning false goes on to the next listener. A listener that claimed the touch and
            // swallows it ends the walk for that touch.
            if (!claimed || !listener->isRegistered() || !listener->isSwallowTouches()) {
                return false;
            }
            if (swallowingTakesTouches) {
                // The all-at-once listeners then never see this touch.
                std::erase(touchesLeft, touch);
            }
            return true;
        });
        stopped = event->isStopped();
    }

    // Skipped when the event was stopped or every touch was swallowed.
    if (!stopped && allAtOnce != nullptr && !touchesLeft.empty()) {
        dispatchEventToListeners(*allAtOnce, [&](EventListener* entry) {
            auto* listener = static_cast<EventListenerTouchAllAtOnce*>(entry);
            event->setCurrentTarget(listener->getAssociatedNode());
            const auto& callback = touchesCallbackFor(*listener, event->getEventCode());
            if (callback) {
                callback(touchesLeft, event);
            }
            return event->isStopped();
        });
    }
    if (ending) {
        // Runs after both walks, so no callback sees a released claim during them.
        releaseClaims(endedTouches);
    }
    updateListeners(event);
}

// The view deletes the touches of an end or a cancellation once they are dispatched, and a later
// touch may get the same record; so each goes from every claim, also where the walk never came.
void EventDispatcher::releaseClaims(const std::vector<Touch*>& touches) {
    EventListenerVector* listeners = getListeners(EventListenerTouchOneByOne::LISTENER_ID);
    if (listeners == nullptr) {
        return;
    }
    for (const ListenerArray* array :
         {listeners->getFixedPriorityListeners(), listeners->getSceneGraphPriorityListeners()}) {
        if (array == nullptr) {
            continue;
        }
        // The arrays are read directly, not through walkRange, so paused and unregistered entries
        // lose their claims too.
        for (EventListener* entry : *array) {
            for (const Touch* touch : touches) {
                static_cast<EventListenerTouchOneByOne*>(entry)->releaseTouch(touch);
            }
        }
    }
}

// On a began event, a touch is claimed only when onTouchBegan returns true. Later events reach
// only the listeners that hold a claim on the touch.
bool EventDispatcher::dispatchTouchToListener(EventListenerTouchOneByOne* listener, Touch* touch,
                                              EventTouch* event) {
    event->setCurrentTarget(listener->getAssociatedNode());
    const EventTouch::EventCode code = event->getEventCode();
    if (code == EventTouch::EventCode::BEGAN) {
        const bool claimed = listener->onTouchBegan && listener->onTouchBegan(touch, event);
        // A listener that stopped listening inside its callback keeps no claim.
        if (claimed && isListening(listener)) {
            listener->claimTouch(touch);
        }
        return claimed;
    }
    if (!listener->hasClaimed(touch)) {
        return false;
    }
    // Any code other than moved or ended counts as a cancellation.
    const auto& callback = code == EventTouch::EventCode::MOVED   ? listener->onTouchMoved
                           : code == EventTouch::EventCode::ENDED ? listener->onTouchEnded
                                                                  : listener->onTouchCancelled;
    if (callback) {
        callback(touch, event);
    }
    if (code != EventTouch::EventCode::MOVED) {
        listener->releaseTouch(touch);
    }
    return true;
}

// ---- Settling ----

void EventDispatcher::updateListeners(Event* event) {
    // Collects the entries taken out, so that their references are released after settling.
    ListenerArray released;
    const auto takeOutUnregistered = [&](std::string_view listenerID) {
        EventListenerVector* listeners = getListeners(listenerID);
        // An array that an outer dispatch walks is settled when that dispatch ends.
        if (listeners != nullptr && !listeners->isBeingWalked()) {
            // Entries unregistered during the walk leave their array here, and their references go
            // with released.
            listeners->takeOutIf([](const EventListener* entry) { return !entry->isRegistered(); }, released);
        }
    };
    if (event->getType() == Event::Type::TOUCH) {
        takeOutUnregistered(EventListenerTouchOneByOne::LISTENER_ID);
        takeOutUnregistered(EventListenerTouchAllAtOnce::LISTENER_ID);
    } else {
        takeOutUnregistered(listenerIdFor(event));
    }
    if (_inDispatch <= 1) {
        // Only the outermost dispatch changes the map and files the queue; by then its walk has
        // ended, so push_back does not assert.
        dropEmptyVectors();
        // The queue's references pass to the registration.
        for (EventListener* listener : _toAddedListeners) {
            forceAddEventListener(listener);
        }
        // Cleared after the loop; each queued reference now belongs to its array.
        _toAddedListeners.clear();
    }
    releaseAll(released);
}

void EventDispatcher::dropEmptyVectors() {
    // Dropping an id's dirty flag together with its vector means a vector later created under the
    // same id starts without a stale flag.
    std::erase_if(_listenerMap, [this](const auto& entry) {
        if (!entry.second->empty()) {
            return false;
        }
        if (const auto flag = _priorityDirtyFlagMap.find(entry.first); flag != _priorityDirtyFlagMap.end()) {
            _priorityDirtyFlagMap.erase(flag);
        }
        return true;
    });
}

} // namespace kovra

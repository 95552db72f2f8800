// The event dispatcher: files listeners by id and delivers events to them in a defined order.
#pragma once

#include "engine/core/Ref.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kovra {

class Event;
class EventCustom;
class EventListener;
class EventListenerCustom;
class EventListenerTouchOneByOne;
class EventTouch;
class Node;
class Touch;

// Delivers each event to the listeners of its id: negative fixed priorities first, then the
// scene-graph listeners (the node drawn on top first), then positive fixed priorities. Touches go
// first to the one-by-one listeners, touch by touch, then to the all-at-once listeners with the
// touches that no swallowing listener kept.
//
// Callbacks may add and remove listeners and dispatch further events. While a dispatch runs,
// additions wait in a queue and removals only unregister; both settle when the outermost dispatch
// ends. An array that some dispatch is walking is never reordered, shortened or freed, and every
// listener, with its node, is held alive while its callback runs. Main thread only.
//
// Scene-graph listeners follow their node: paused while it is out of the running scene, re-sorted
// when it moves, removed when it goes. The dispatcher does not retain nodes; a node removes its
// listeners before it is destroyed.
class EventDispatcher : public Ref {
public:
    EventDispatcher();
    // Releases every listener, the internal ones included.
    ~EventDispatcher() override;

    // Registers a custom-event listener at fixed priority 1. Returns the listener either way; it is
    // registered only when available (it has a callback).
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                const std::function<void(EventCustom*)>& callback);
    // Lower priorities hear first; negative ones before the scene-graph listeners. 0 belongs to
    // scene-graph listeners and is refused. An unavailable listener is silently not registered.
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    // Ties the listener to the node: it hears while the node is running, and the node drawn on top
    // hears first. An unavailable listener is silently not registered; a null node is refused.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);

    // Null is ignored. Outside a dispatch the dispatcher's reference goes at once.
    void removeEventListener(EventListener* listener);
    void removeEventListenersForListenerID(std::string_view listenerID);
    void removeCustomEventListeners(const std::string& customEventName);
    // Also drops the node's listeners that wait to be added; recursive takes the whole subtree.
    void removeEventListenersForTarget(Node* target, bool recursive = false);
    // Keeps the listeners of "event_come_to_foreground", "event_come_to_background" and
    // "event_renderer_recreated".
    void removeAllEventListeners();

    // Nodes pause their listeners when they leave the running scene and resume them when they enter
    // it. A paused listener hears nothing and lets go of the touches it claimed.
    void pauseEventListenersForTarget(Node* target, bool recursive = false);
    // Also re-sorts the subtree's listeners before their next dispatch.
    void resumeEventListenersForTarget(Node* target, bool recursive = false);
    // The node or one of its descendants moved in drawing order: their listeners are re-sorted
    // before their next dispatch.
    void setDirtyForNode(Node* node);

    // A disabled dispatcher drops every event. False when built; the director enables it.
    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }

    void dispatchEvent(Event* event);
    void dispatchCustomEvent(const std::string& eventName, void* optionalUserData = nullptr);

private:
    // Which orders of an id must be rebuilt before its next dispatch.
    enum DirtyFlag : uint8_t { NONE = 0, FIXED_PRIORITY = 1, SCENE_GRAPH_PRIORITY = 2, ALL = 3 };

    using ListenerArray = std::vector<EventListener*>;

    // The listeners of one id. Fixed-priority ones are kept sorted ascending (by the dispatcher,
    // lazily) with the index of the first non-negative priority; scene-graph ones in drawing order,
    // top first. Each array exists from its first listener until it is left empty. Entries hold the
    // dispatcher's reference but this class neither retains nor releases.
    class EventListenerVector {
    public:
        bool empty() const;
        // Into the fixed array when the listener has a fixed priority, else the scene-graph array.
        void push_back(EventListener* listener);

        const ListenerArray* getFixedPriorityListeners() const { return _fixedListeners.get(); }
        const ListenerArray* getSceneGraphPriorityListeners() const { return _sceneGraphListeners.get(); }
        std::size_t getFirstNonNegativeIndex() const { return _firstNonNegativeIndex; }

        // The array holding the listener (SCENE_GRAPH_PRIORITY or FIXED_PRIORITY), or NONE.
        DirtyFlag arrayOf(const EventListener* listener) const;
        // Stable by priority, so equal priorities keep their order of registration.
        void sortFixedPriorityListeners();
        // Descending by rank, stable, so listeners of one node keep their order of registration.
        template <class Rank> void sortSceneGraphPriorityListeners(Rank rankOf);
        // Moves the entries that match into out, keeping the order of the rest.
        template <class Predicate> void takeOutIf(Predicate matches, ListenerArray& out);

        // A walk in progress pins both arrays: no sort and no take-out until it ends.
        void beginWalk() { ++_walks; }
        void endWalk() { --_walks; }
        bool isBeingWalked() const { return _walks > 0; }

    private:
        void updateFirstNonNegativeIndex();

        std::unique_ptr<ListenerArray> _fixedListeners;
        std::unique_ptr<ListenerArray> _sceneGraphListeners;
        std::size_t _firstNonNegativeIndex = 0;
        int _walks = 0; // walks in progress, nested dispatches included
    };

    // Lets the maps be searched with a string_view without building a string.
    struct IdHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view id) const { return std::hash<std::string_view>{}(id); }
    };
    template <class Value> using IdMap = std::unordered_map<std::string, Value, IdHash, std::equal_to<>>;

    // Logs and answers false for a listener that cannot be registered; silent when unavailable.
    static bool acceptsListener(EventListener* listener);
    // Registers at once, or queues while a dispatch runs; retains either way.
    void addEventListener(EventListener* listener);
    void forceAddEventListener(EventListener* listener);
    void removeListeners(bool keepInternal);
    // Clears the registration and detaches the listener from its node.
    void unregister(EventListener* listener);
    // Moves the waiting listeners that match into out, unregistered.
    template <class Predicate> void takeOutOfQueue(Predicate matches, ListenerArray& out);

    // The node's registered listeners and its listeners waiting to be added.
    template <class Call> void forEachListenerOf(Node* target, Call call);
    // Calls call on the node and, when recursive, on every descendant, depth first.
    template <class Call> static void forTarget(Node* target, bool recursive, Call call);
    void associateNodeAndEventListener(Node* node, EventListener* listener);
    void dissociateNodeAndEventListener(Node* node, EventListener* listener);

    EventListenerVector* getListeners(std::string_view listenerID) const;
    void setDirty(std::string_view listenerID, DirtyFlag flag);
    void sortEventListeners(std::string_view listenerID);
    // Ranks the nodes of the running scene, then those of the director's overlay, by drawing order
    // and sorts the id's scene-graph listeners by the rank of their node, top first. Either root may
    // be null.
    void sortEventListenersOfSceneGraphPriority(std::string_view listenerID, Node* scene, Node* overlay);
    // Puts the subtree's nodes with listeners into their global-Z buckets in drawing order; at the
    // root, ranks them.
    void visitTarget(Node* node, bool isRootNode);
    // Every id with a listener on a moved node is marked for a scene-graph sort.
    void updateDirtyFlagForSceneGraph();

    // Calls step on the listening entries in dispatch order until it returns true (stop).
    template <class Step> void dispatchEventToListeners(EventListenerVector& listeners, Step&& step);
    void dispatchTouchEvent(EventTouch* event);
    // Hands one touch to one listener; true when the listener claims (or holds) the touch.
    bool dispatchTouchToListener(EventListenerTouchOneByOne* listener, Touch* touch, EventTouch* event);
    // Drops the touches from the claims of every one-by-one listener.
    void releaseClaims(const std::vector<Touch*>& touches);
    // Settles what callbacks changed: drops unregistered entries and, at the end of the outermost
    // dispatch, empty vectors and the waiting queue.
    void updateListeners(Event* event);
    void dropEmptyVectors();

    IdMap<std::unique_ptr<EventListenerVector>> _listenerMap;
    IdMap<DirtyFlag> _priorityDirtyFlagMap;
    std::unordered_map<Node*, ListenerArray> _nodeListenersMap; // registered scene-graph listeners
    std::unordered_map<Node*, int> _nodePriorityMap;            // drawing rank, top highest
    std::map<float, std::vector<Node*>> _globalZOrderNodeMap;   // scratch of the sort, ascending
    ListenerArray _toAddedListeners;       // registered during a dispatch; each holds a reference
    std::unordered_set<Node*> _dirtyNodes; // nodes whose listeners must be re-sorted
    int _inDispatch = 0;                   // nesting depth of running dispatches
    bool _isEnabled = false;
    int _nodePriorityIndex = 0; // the last rank handed out by the running sort
};

} // namespace kovra

// skel::SkeletonAnimation: the node's animation state, playing by name and the listener reports.
#include "engine/skeleton/SkeletonAnimation.h"

#include "engine/core/Log.h"
#include "engine/skeleton/AnimationStateData.h"
#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/SkeletonData.h"

#include <new>
#include <utility>

namespace kovra::skel {
namespace {

// Calls a copy, so that a listener may replace itself or drop the entry that carries it.
template <class Listener, class... Args> void call(const Listener& listener, Args... args) {
    // An empty std::function is skipped, so an unset listener costs nothing.
    if (listener) {
        const Listener copy = listener;
        copy(args...);
    }
}

void dispatch(const AnimationListeners& listeners, int trackIndex, skEventType type, skEvent* event,
              int loopCount) {
    // Each report type calls one listener kind; complete also gets the loop count and event gets
    // the event pointer. A value outside these four cases calls nothing.
    switch (type) {
    case SK_ANIMATION_START:
        call(listeners.start, trackIndex);
        break;
    case SK_ANIMATION_END:
        call(listeners.end, trackIndex);
        break;
    case SK_ANIMATION_COMPLETE:
        call(listeners.complete, trackIndex, loopCount);
        break;
    case SK_ANIMATION_EVENT:
        call(listeners.event, trackIndex, event);
        break;
    }
}

// Listeners may remove the node from the scene; it lives until the call that reached them is over.
class KeepAlive {
public:
    // Retains in the constructor and releases in the destructor, so the object outlives every
    // statement in the scope that holds the guard.
    explicit KeepAlive(Ref* object) : _object(object) { _object->retain(); }
    ~KeepAlive() { _object->release(); }
    KeepAlive(const KeepAlive&) = delete;
    KeepAlive& operator=(const KeepAlive&) = delete;

private:
    Ref* _object;
};

// The state data, then the state.
void disposeState(skAnimationState* state) {
    skAnimationStateData_dispose(state->data);
    skAnimationState_dispose(state);
}

} // namespace

void animationCallback(skAnimationState* state, int trackIndex, skEventType type, skEvent* event,
                       int loopCount) {
    // rendererObject is the node stored by createState; the report goes through the virtual
    // onAnimationStateEvent, so a subclass can intercept it.
    static_cast<SkeletonAnimation*>(state->rendererObject)
        ->onAnimationStateEvent(trackIndex, type, event, loopCount);
}

void disposeTrackEntry(skTrackEntry* entry) {
    // Deleting a null pointer does nothing, so entries without listeners pass through; the field
    // is cleared before the entry itself is disposed.
    delete static_cast<AnimationListeners*>(entry->rendererObject);
    entry->rendererObject = nullptr;
    skTrackEntry_dispose(entry);
}

// ---- Creation -------------------------------------------------------------------------------

SkeletonAnimation* SkeletonAnimation::createWithData(skSkeletonData* skeletonData) {
    // Empty files: the node owns neither the data nor any atlas.
    return adopt(new (std::nothrow) SkeletonAnimation(skeletonData, false), {});
}

SkeletonAnimation* SkeletonAnimation::createWithFile(const std::string& skeletonDataFile,
                                                     const std::string& atlasFile, float scale) {
    const SkeletonFiles files = readFiles(skeletonDataFile, atlasFile, scale);
    // Unreadable files give null without constructing a node; otherwise the node owns the data and
    // the atlas that readFiles made.
    return files.data ? adopt(new (std::nothrow) SkeletonAnimation(files.data, true), files) : nullptr;
}

// The base is built first, then the state over the same data it was given.
SkeletonAnimation::SkeletonAnimation(skSkeletonData* skeletonData, bool ownsSkeletonData)
    : SkeletonRenderer(skeletonData, ownsSkeletonData), _state(createState(skeletonData)) {}

skAnimationState* SkeletonAnimation::createState(skSkeletonData* skeletonData) {
    skAnimationState* state = skAnimationState_create(skAnimationStateData_create(skeletonData));
    // These three links tie the state to this node: reports reach animationCallback and from there
    // this node, and disposed entries go through disposeTrackEntry, so their listeners are
    // deleted.
    state->rendererObject = this;
    state->listener = animationCallback;
    state->disposeTrackEntry = disposeTrackEntry;
    return state;
}

SkeletonAnimation::~SkeletonAnimation() {
    disposeState(_state);
}

void SkeletonAnimation::initialize() {
    // std::exchange installs the new state before the old one is disposed, so _state never points
    // at a freed state while the old entries go away.
    disposeState(std::exchange(_state, createState(getSkeleton()->data)));
}

// ---- Updating -------------------------------------------------------------------------------

void SkeletonAnimation::update(float delta) {
    // Listeners reached from the state's update or apply may remove the node; the guard holds it
    // until the world transform is done.
    const KeepAlive alive(this);
    SkeletonRenderer::update(delta);
    // The state advances by the scaled delta; for example 0.016 × a time scale of 0.5 = 0.008.
    const float scaled = delta * getTimeScale();
    skAnimationState_update(_state, scaled);
    // Applying sets the bones' local pose, so the world transform must follow it for the drawn
    // pose to match.
    skAnimationState_apply(_state, getSkeleton());
    skSkeleton_updateWorldTransform(getSkeleton());
}

// ---- Playing by name ------------------------------------------------------------------------

skAnimation* SkeletonAnimation::findAnimation(const std::string& name) const {
    skAnimation* animation = skSkeletonData_findAnimation(getSkeleton()->data, name.c_str());
    if (!animation) {
        // Logs only; callers get null and leave the state unchanged.
        log("Skeleton: Animation not found: %s", name.c_str());
    }
    return animation;
}

skTrackEntry* SkeletonAnimation::setAnimation(int trackIndex, const std::string& name, bool loop) {
    skAnimation* animation = findAnimation(name);
    // Taken after the lookup because setting an animation may end the old entry and start the new
    // one, calling listeners that can remove the node.
    const KeepAlive alive(this);
    return animation ? skAnimationState_setAnimation(_state, trackIndex, animation, loop) : nullptr;
}

skTrackEntry* SkeletonAnimation::addAnimation(int trackIndex, const std::string& name, bool loop,
                                              float delay) {
    skAnimation* animation = findAnimation(name);
    return animation ? skAnimationState_addAnimation(_state, trackIndex, animation, loop, delay) : nullptr;
}

skTrackEntry* SkeletonAnimation::getCurrent(int trackIndex) const {
    return skAnimationState_getCurrent(_state, trackIndex);
}

void SkeletonAnimation::clearTrack(int trackIndex) {
    const KeepAlive alive(this);
    // Clearing ends entries and so may call end listeners; the guard keeps the node alive through
    // them.
    skAnimationState_clearTrack(_state, trackIndex);
}

void SkeletonAnimation::clearTracks() {
    const KeepAlive alive(this);
    skAnimationState_clearTracks(_state);
}

bool SkeletonAnimation::setMix(const std::string& fromAnimation, const std::string& toAnimation,
                               float duration) {
    skAnimation* from = findAnimation(fromAnimation);
    skAnimation* to = findAnimation(toAnimation);
    // Both names are looked up first, so each unknown one is logged before false is returned.
    if (!from || !to) {
        return false;
    }
    // The mix is stored in the state's data, which initialize replaces, so mixes must be set again
    // after it.
    skAnimationStateData_setMix(_state->data, from, to, duration);
    return true;
}

// ---- Listeners ------------------------------------------------------------------------------

void SkeletonAnimation::setStartListener(std::function<void(int trackIndex)> listener) {
    // Moved in; passing an empty function turns that report off.
    _listeners.start = std::move(listener);
}

void SkeletonAnimation::setEndListener(std::function<void(int trackIndex)> listener) {
    _listeners.end = std::move(listener);
}

void SkeletonAnimation::setCompleteListener(std::function<void(int trackIndex, int loopCount)> listener) {
    _listeners.complete = std::move(listener);
}

void SkeletonAnimation::setEventListener(std::function<void(int trackIndex, skEvent* event)> listener) {
    _listeners.event = std::move(listener);
}

void SkeletonAnimation::onAnimationStateEvent(int trackIndex, skEventType type, skEvent* event,
                                              int loopCount) {
    dispatch(_listeners, trackIndex, type, event, loopCount);
}

void SkeletonAnimation::onTrackEntryEvent(int trackIndex, skEventType type, skEvent* event, int loopCount) {
    const skTrackEntry* entry = skAnimationState_getCurrent(_state, trackIndex);
    // Nothing happens for an empty track or an entry without listeners; the listeners used are
    // those of the track's current entry at the time of the call.
    if (entry && entry->rendererObject) {
        dispatch(*static_cast<const AnimationListeners*>(entry->rendererObject), trackIndex, type, event,
                 loopCount);
    }
}

} // namespace kovra::skel

// skel::SkeletonAnimation: the skeleton node that plays animations by name on numbered tracks.
#pragma once

#include "engine/skeleton/AnimationState.h"
#include "engine/skeleton/SkeletonRenderer.h"

#include <functional>
#include <string>

namespace kovra::skel {

// What the animation state reports, per node or per track entry. An empty function is not called.
struct AnimationListeners {
    std::function<void(int trackIndex)> start;
    std::function<void(int trackIndex)> end;
    std::function<void(int trackIndex, int loopCount)> complete;
    std::function<void(int trackIndex, skEvent* event)> event;
};

// A skeleton node with its own animation state over the skeleton's data. Each update advances the
// skeleton's clock and the state by delta × time scale, applies the state to the skeleton and
// computes the world transforms. Animations are named as in the data; an unknown name is logged as
// "Skeleton: Animation not found: <name>" and changes nothing. The state's start, end, complete and
// event reports reach onAnimationStateEvent and from there the node's listeners, which may set or
// clear animations and may remove the node from the scene. Main thread only.
class SkeletonAnimation : public SkeletonRenderer {
public:
    // Autoreleased, over data that the node does not own; null, with a log line, for null data or
    // data without bones.
    static SkeletonAnimation* createWithData(skSkeletonData* skeletonData);
    // As SkeletonRenderer::createWithFile; the node owns the data and the atlas.
    static SkeletonAnimation* createWithFile(const std::string& skeletonDataFile,
                                             const std::string& atlasFile, float scale = 1.0f);

    ~SkeletonAnimation() override;

    // Gives the node a fresh animation state and state data over its skeleton's data, connected as
    // at creation; the earlier ones are disposed, their entries without end calls, and their mixes
    // forgotten. Not from inside one of the state's listeners.
    void initialize();

    void update(float delta) override;

    // ---- playing by name ----
    // Makes the animation current at once, dropping the track's queue; null when the name is
    // unknown or a start listener replaced the entry.
    skTrackEntry* setAnimation(int trackIndex, const std::string& name, bool loop);
    // Queues the animation after the track's last entry (at once on an empty track); a delay ≤ 0
    // counts from the end of the entry before. Null when the name is unknown.
    skTrackEntry* addAnimation(int trackIndex, const std::string& name, bool loop, float delay = 0.0f);
    // Null for an empty track.
    skTrackEntry* getCurrent(int trackIndex = 0) const;
    // Ends and drops the entries of one track, or of all.
    void clearTrack(int trackIndex = 0);
    void clearTracks();
    // The cross-fade from one animation to the other; false when either name is unknown.
    bool setMix(const std::string& fromAnimation, const std::string& toAnimation, float duration);
    skAnimationState* getState() const { return _state; }

    // ---- listeners ----
    void setStartListener(std::function<void(int trackIndex)> listener);
    void setEndListener(std::function<void(int trackIndex)> listener);
    void setCompleteListener(std::function<void(int trackIndex, int loopCount)> listener);
    void setEventListener(std::function<void(int trackIndex, skEvent* event)> listener);
    // Called by the state for every report; calls the node's listener of that kind.
    virtual void onAnimationStateEvent(int trackIndex, skEventType type, skEvent* event, int loopCount);
    // Calls the listeners that the track's current entry carries as its rendererObject (an
    // AnimationListeners made with new, deleted with the entry), when it carries any.
    virtual void onTrackEntryEvent(int trackIndex, skEventType type, skEvent* event, int loopCount);

protected:
    SkeletonAnimation(skSkeletonData* skeletonData, bool ownsSkeletonData);

private:
    // Logs the name when the data has no such animation.
    skAnimation* findAnimation(const std::string& name) const;

    // A new state over a new state data for the skeleton data, reporting to this node.
    skAnimationState* createState(skSkeletonData* skeletonData);

    skAnimationState* _state; // owned, with its state data
    AnimationListeners _listeners;
};

// The state's listener: hands every report to the node that is the state's rendererObject.
void animationCallback(skAnimationState* state, int trackIndex, skEventType type, skEvent* event,
                       int loopCount);
// The state's dispose-entry operation: deletes the entry's listeners, then disposes the entry as the
// default operation does.
void disposeTrackEntry(skTrackEntry* entry);

} // namespace kovra::skel

// skAnimationState: plays animations on numbered tracks, with queues, cross-fades and listeners.
#pragma once

#include "engine/skeleton/SkeletonRuntime.h"

namespace kovra {

enum skEventType : int {
    SK_ANIMATION_START = 0,
    SK_ANIMATION_END = 1,
    SK_ANIMATION_COMPLETE = 2,
    SK_ANIMATION_EVENT = 3,
};

// event is given with SK_ANIMATION_EVENT only, loopCount with SK_ANIMATION_COMPLETE only (0
// otherwise). During every call the reported entry is its track's current entry, an ending one
// too. A listener may set, queue or clear animations on any track: what an end listener sets on
// the ending entry's track is ended in turn when another entry is being made current, and stays
// when the track is being cleared; what it queues there follows the entry that comes next.
using skAnimationStateListener = void (*)(skAnimationState* state, int trackIndex, skEventType type,
                                          skEvent* event, int loopCount);

// One animation on a track: current, queued behind the current entry, or mixed out by it.
struct skTrackEntry {
    skAnimationState* state; // owner
    skTrackEntry* next;      // queued after this one
    skTrackEntry* previous;  // being mixed out by this one
    skAnimation* animation;  // not owned
    int loop;
    float delay; // seconds after the entry before it became current
    float time;
    float lastTime; // time at the last apply; -1 before the first
    float endTime;  // the animation's duration
    float timeScale;
    skAnimationStateListener listener;
    float mixTime, mixDuration;
    float mix; // weight of this entry
    void* rendererObject;
    int ending; // its end calls are running: the call that makes them disposes it
};

// The entry operations the node layer may replace; the defaults are skTrackEntry_create and
// skTrackEntry_dispose.
using skTrackEntryCreateFunction = skTrackEntry* (*)(skAnimationState* state);
using skTrackEntryDisposeFunction = void (*)(skTrackEntry* entry);

struct skAnimationState {
    skAnimationStateData* data; // not owned
    float timeScale;
    skAnimationStateListener listener;
    int tracksCount;
    skTrackEntry** tracks; // current entry per track, null for an empty track
    void* rendererObject;
    skEventList* events; // fired by one track in one apply; grows as needed
    skTrackEntryCreateFunction createTrackEntry;
    skTrackEntryDisposeFunction disposeTrackEntry;

    // Per track, a number that changes whenever the track's current entry does; it tells the
    // state whether a listener replaced the entry it was told about.
    unsigned* trackSerials;
    unsigned lastSerial;
};

skAnimationState* skAnimationState_create(skAnimationStateData* data);
// Disposes every entry; not the data.
void skAnimationState_dispose(skAnimationState* self);

// Makes a new entry current at once (dropping the track's queue) and returns it; null when a
// listener replaced it during its start call, and for a negative track or a null animation.
skTrackEntry* skAnimationState_setAnimation(skAnimationState* self, int trackIndex, skAnimation* animation,
                                            int loop);
// Queues a new entry after the track's last one, or makes it current at once (from time 0,
// without a start call) on an empty track. A delay ≤ 0 counts from the end of the entry before,
// less the mix between them. Null for a negative track or a null animation.
skTrackEntry* skAnimationState_addAnimation(skAnimationState* self, int trackIndex, skAnimation* animation,
                                            int loop, float delay);

// Advances every track; starts queued entries whose delay has passed and clears finished ones.
void skAnimationState_update(skAnimationState* self, float delta);
// Poses skeleton from every track and reports events and completions.
void skAnimationState_apply(skAnimationState* self, skSkeleton* skeleton);

// Calls end and disposes the track's entries.
void skAnimationState_clearTrack(skAnimationState* self, int trackIndex);
// Clears every track and leaves none.
void skAnimationState_clearTracks(skAnimationState* self);

// The track's current entry; null for an empty track or one beyond tracksCount.
skTrackEntry* skAnimationState_getCurrent(const skAnimationState* self, int trackIndex);

// The default entry operations: a zero-filled entry with the defaults, and a dispose that takes the
// previous entry with it (through the state's dispose operation).
skTrackEntry* skTrackEntry_create(skAnimationState* state);
void skTrackEntry_dispose(skTrackEntry* entry);

} // namespace kovra

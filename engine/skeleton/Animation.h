// skAnimation: a named list of timelines applied together to a skeleton.
#pragma once

#include "engine/skeleton/SkeletonRuntime.h"

namespace kovra {

struct skAnimation {
    char* name;
    float duration;     // set by the reader: the time of the last key of any timeline
    int timelinesCount; // in use
    int timelinesCapacity;
    skTimeline** timelines; // owned
};

// Copies name; room for timelinesCapacity timelines, none in use.
skAnimation* skAnimation_create(const char* name, int timelinesCapacity);
// Disposes every timeline in use.
void skAnimation_dispose(skAnimation* self);

// Appends a timeline and takes ownership of it. Returns 0 and disposes the timeline when the
// animation is full.
int skAnimation_addTimeline(skAnimation* self, skTimeline* timeline);

// Applies every timeline at time with alpha 1. With loop set and a duration other than 0 both
// times are first taken modulo the duration. Event timelines append to events, which may be null.
void skAnimation_apply(const skAnimation* self, skSkeleton* skeleton, float lastTime, float time, int loop,
                       skEventList* events);
// The same, mixed with the current pose by alpha.
void skAnimation_mix(const skAnimation* self, skSkeleton* skeleton, float lastTime, float time, int loop,
                     skEventList* events, float alpha);

} // namespace kovra

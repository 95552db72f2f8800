// skAnimation: a list of timelines applied or mixed together.
#include "engine/skeleton/Animation.h"

#include "engine/skeleton/Timeline.h"

#include <cmath>

namespace kovra {

skAnimation* skAnimation_create(const char* name, int timelinesCapacity) {
    auto* self = skNew(skAnimation);
    self->name = skCopyString(name);
    // A negative capacity becomes 0, so addTimeline then refuses every timeline, since a count of
    // 0 already reaches a capacity of 0.
    self->timelinesCapacity = timelinesCapacity > 0 ? timelinesCapacity : 0;
    self->timelines = skNewArray(skTimeline*, self->timelinesCapacity);
    return self;
}

void skAnimation_dispose(skAnimation* self) {
    if (!self) {
        return;
    }
    // Only the first timelinesCount slots hold timelines; the rest of the array is never read.
    for (int i = 0; i < self->timelinesCount; ++i) {
        skTimeline_dispose(self->timelines[i]);
    }
    skFree(self->timelines);
    skFree(self->name);
    skFree(self);
}

int skAnimation_addTimeline(skAnimation* self, skTimeline* timeline) {
    // With capacity 2 and two timelines added, a third call disposes its timeline and returns 0,
    // so the caller must not use that pointer afterwards.
    if (self->timelinesCount >= self->timelinesCapacity) {
        skTimeline_dispose(timeline);
        return 0;
    }
    self->timelines[self->timelinesCount++] = timeline;
    return 1;
}

void skAnimation_apply(const skAnimation* self, skSkeleton* skeleton, float lastTime, float time, int loop,
                       skEventList* events) {
    skAnimation_mix(self, skeleton, lastTime, time, loop, events, 1.0f);
}

void skAnimation_mix(const skAnimation* self, skSkeleton* skeleton, float lastTime, float time, int loop,
                     skEventList* events, float alpha) {
    // With duration 2, time 5.5 becomes 1.5 and lastTime 4.9 becomes 0.9. A duration of 0 skips
    // fmod, whose result there would not be a number.
    if (loop && self->duration != 0.0f) {
        time = std::fmod(time, self->duration);
        lastTime = std::fmod(lastTime, self->duration);
    }
    // Every timeline gets the same two times and alpha, in the order it was added.
    for (int i = 0; i < self->timelinesCount; ++i) {
        skTimeline_apply(self->timelines[i], skeleton, lastTime, time, events, alpha);
    }
}

} // namespace kovra

// skAnimationState: tracks of entries, queueing, cross-fades, and the listener calls.
#include "engine/skeleton/AnimationState.h"

#include "engine/skeleton/Animation.h"
#include "engine/skeleton/AnimationStateData.h"
#include "engine/skeleton/Event.h"

#include <cmath>
#include <cstring>

namespace kovra {

namespace {

// ---- Tracks ---------------------------------------------------------------------------------

void disposeEntry(skAnimationState* self, skTrackEntry* entry) {
    if (entry) {
        self->disposeTrackEntry(entry);
    }
}

void disposeQueue(skAnimationState* self, skTrackEntry* entry) {
    while (entry) {
        skTrackEntry* next = entry->next;
        disposeEntry(self, entry);
        entry = next;
    }
}

// Puts entry (or nothing) on the track and returns the track's new serial.
unsigned placeOnTrack(skAnimationState* self, int trackIndex, skTrackEntry* entry) {
    self->tracks[trackIndex] = entry;
    self->trackSerials[trackIndex] = ++self->lastSerial;
    return self->lastSerial;
}

// Whether the track still holds the entry that was placed with serial.
bool isStillCurrent(const skAnimationState* self, int trackIndex, unsigned serial) {
    return trackIndex < self->tracksCount && self->trackSerials[trackIndex] == serial;
}

template <class T> T* grownCopy(T* old, int oldCount, int newCount) {
    T* grown = skNewArray(T, newCount);
    if (oldCount > 0) {
        std::memcpy(grown, old, sizeof(T) * static_cast<std::size_t>(oldCount));
    }
    skFree(old);
    return grown;
}

// The track's current entry; a track beyond the list makes the list grow and has none.
skTrackEntry* expandToIndex(skAnimationState* self, int trackIndex) {
    if (trackIndex < self->tracksCount) {
        return self->tracks[trackIndex];
    }
    self->tracks = grownCopy(self->tracks, self->tracksCount, trackIndex + 1);
    self->trackSerials = grownCopy(self->trackSerials, self->tracksCount, trackIndex + 1);
    self->tracksCount = trackIndex + 1;
    return nullptr;
}

// ---- Listeners ------------------------------------------------------------------------------

void notify(skAnimationState* self, skAnimationStateListener listener, int trackIndex, skEventType type,
            skEvent* event, int loopCount) {
    if (listener) {
        listener(self, trackIndex, type, event, loopCount);
    }
}

// Calls the entry's listener and then the state's, stopping as soon as the track no longer holds
// the entry; returns whether it still does.
bool notifyBoth(skAnimationState* self, const skTrackEntry* entry, int trackIndex, unsigned serial,
                skEventType type, skEvent* event, int loopCount) {
    notify(self, entry->listener, trackIndex, type, event, loopCount);
    if (!isStillCurrent(self, trackIndex, serial)) {
        return false;
    }
    notify(self, self->listener, trackIndex, type, event, loopCount);
    return isStillCurrent(self, trackIndex, serial);
}

// ---- Changing the current entry -------------------------------------------------------------

// Takes the entries queued after entry off it.
skTrackEntry* takeQueue(skTrackEntry* entry) {
    skTrackEntry* queue = entry->next;
    entry->next = nullptr;
    return queue;
}

void appendQueue(skTrackEntry* entry, skTrackEntry* queue) {
    while (entry->next) {
        entry = entry->next;
    }
    entry->next = queue;
}

// Calls both end listeners while the entry is still the track's current one, so that they can look
// it up. Returns whether the track still holds it afterwards.
bool reportEnd(skAnimationState* self, int trackIndex, skTrackEntry* entry) {
    entry->ending = 1;
    const unsigned serial = self->trackSerials[trackIndex];
    notify(self, entry->listener, trackIndex, SK_ANIMATION_END, nullptr, 0);
    notify(self, self->listener, trackIndex, SK_ANIMATION_END, nullptr, 0);
    entry->ending = 0;
    return isStillCurrent(self, trackIndex, serial);
}

// Ends the track's current entry and hands it to entry: as the entry mixed out, or disposed. When
// an end listener puts another entry on the track, that one is ended in turn. An entry whose end is
// already being reported by an outer call is left to that call. Returns false when the entry was
// displaced during its start call.
bool setCurrent(skAnimationState* self, int trackIndex, skTrackEntry* entry) {
    for (skTrackEntry* current; (current = expandToIndex(self, trackIndex)) && !current->ending;) {
        skTrackEntry* previous = current->previous;
        current->previous = nullptr;
        const bool stillCurrent = reportEnd(self, trackIndex, current);
        appendQueue(entry, takeQueue(current)); // queued by an end listener
        if (!stillCurrent) {
            disposeEntry(self, current);
            disposeEntry(self, previous);
            continue;
        }
        entry->mixDuration = skAnimationStateData_getMix(self->data, current->animation, entry->animation);
        if (entry->mixDuration > 0.0f) {
            entry->mixTime = 0.0f;
            const bool barelyIn =
                current->mixDuration > 0.0f && current->mixTime / current->mixDuration < 0.5f;
            if (previous && barelyIn) {
                // The entry that is still mostly visible is the one to mix from.
                entry->previous = previous;
                previous = nullptr;
                disposeEntry(self, current);
            } else {
                entry->previous = current;
            }
        } else {
            disposeEntry(self, current);
        }
        disposeEntry(self, previous);
        break;
    }
    const unsigned serial = placeOnTrack(self, trackIndex, entry);
    notify(self, entry->listener, trackIndex, SK_ANIMATION_START, nullptr, 0);
    if (!isStillCurrent(self, trackIndex, serial)) {
        return false;
    }
    notify(self, self->listener, trackIndex, SK_ANIMATION_START, nullptr, 0);
    return isStillCurrent(self, trackIndex, serial);
}

skTrackEntry* newEntry(skAnimationState* self, skAnimation* animation, int loop) {
    skTrackEntry* entry = self->createTrackEntry(self);
    entry->animation = animation;
    entry->loop = loop;
    entry->endTime = animation->duration;
    return entry;
}

// Takes the track's entries off it and disposes them, without calls.
void disposeTrack(skAnimationState* self, int trackIndex) {
    skTrackEntry* current = self->tracks[trackIndex];
    placeOnTrack(self, trackIndex, nullptr);
    disposeQueue(self, current);
}

// ---- Applying one track ---------------------------------------------------------------------

void applyTrack(skAnimationState* self, int trackIndex, skSkeleton* skeleton) {
    skTrackEntry* current = self->tracks[trackIndex];
    const unsigned serial = self->trackSerials[trackIndex];
    skEventList_clear(self->events);
    float time = current->time;
    if (!current->loop && time > current->endTime) {
        time = current->endTime;
    }
    skTrackEntry* previous = current->previous;
    if (!previous) {
        if (current->mix == 1.0f) {
            skAnimation_apply(current->animation, skeleton, current->lastTime, time, current->loop,
                              self->events);
        } else {
            skAnimation_mix(current->animation, skeleton, current->lastTime, time, current->loop,
                            self->events, current->mix);
        }
    } else {
        float alpha =
            current->mixDuration > 0.0f ? current->mixTime / current->mixDuration * current->mix : 1.0f;
        float previousTime = previous->time;
        if (!previous->loop && previousTime > previous->endTime) {
            previousTime = previous->endTime;
        }
        skAnimation_apply(previous->animation, skeleton, previousTime, previousTime, previous->loop, nullptr);
        if (alpha >= 1.0f) {
            alpha = 1.0f;
            disposeEntry(self, previous);
            current->previous = nullptr;
        }
        skAnimation_mix(current->animation, skeleton, current->lastTime, time, current->loop, self->events,
                        alpha);
    }

    for (int i = 0; i < self->events->count; ++i) {
        if (!notifyBoth(self, current, trackIndex, serial, SK_ANIMATION_EVENT, self->events->events[i], 0)) {
            return;
        }
    }

    const float endTime = current->endTime;
    // A looping entry of duration 0 never wraps, so it never completes.
    const bool complete =
        current->loop ? endTime > 0.0f && std::fmod(current->lastTime, endTime) > std::fmod(time, endTime)
                      : current->lastTime < endTime && time >= endTime;
    if (complete) {
        const int loopCount = endTime > 0.0f ? skTruncateToInt(time / endTime) : 1;
        if (!notifyBoth(self, current, trackIndex, serial, SK_ANIMATION_COMPLETE, nullptr, loopCount)) {
            return;
        }
    }
    current->lastTime = current->time;
}

} // namespace

// ---- Creation -------------------------------------------------------------------------------

skTrackEntry* skTrackEntry_create(skAnimationState* state) {
    auto* entry = skNew(skTrackEntry);
    entry->state = state;
    entry->lastTime = -1.0f;
    entry->timeScale = 1.0f;
    entry->mix = 1.0f;
    return entry;
}

void skTrackEntry_dispose(skTrackEntry* entry) {
    if (!entry) {
        return;
    }
    if (entry->previous) {
        entry->state->disposeTrackEntry(entry->previous);
    }
    skFree(entry);
}

skAnimationState* skAnimationState_create(skAnimationStateData* data) {
    auto* self = skNew(skAnimationState);
    self->data = data;
    self->timeScale = 1.0f;
    self->events = skEventList_create();
    self->createTrackEntry = skTrackEntry_create;
    self->disposeTrackEntry = skTrackEntry_dispose;
    return self;
}

void skAnimationState_dispose(skAnimationState* self) {
    if (!self) {
        return;
    }
    for (int i = 0; i < self->tracksCount; ++i) {
        disposeQueue(self, self->tracks[i]);
    }
    skEventList_dispose(self->events);
    skFree(self->tracks);
    skFree(self->trackSerials);
    skFree(self);
}

// ---- Playing --------------------------------------------------------------------------------

skTrackEntry* skAnimationState_setAnimation(skAnimationState* self, int trackIndex, skAnimation* animation,
                                            int loop) {
    if (trackIndex < 0 || !animation) {
        return nullptr;
    }
    if (skTrackEntry* current = expandToIndex(self, trackIndex)) {
        disposeQueue(self, current->next);
        current->next = nullptr;
    }
    skTrackEntry* entry = newEntry(self, animation, loop);
    return setCurrent(self, trackIndex, entry) ? entry : nullptr;
}

skTrackEntry* skAnimationState_addAnimation(skAnimationState* self, int trackIndex, skAnimation* animation,
                                            int loop, float delay) {
    if (trackIndex < 0 || !animation) {
        return nullptr;
    }
    skTrackEntry* entry = newEntry(self, animation, loop);
    skTrackEntry* last = expandToIndex(self, trackIndex);
    if (last) {
        while (last->next) {
            last = last->next;
        }
        last->next = entry;
    } else {
        placeOnTrack(self, trackIndex, entry);
    }
    if (delay <= 0.0f) {
        delay =
            last ? delay + last->endTime - skAnimationStateData_getMix(self->data, last->animation, animation)
                 : 0.0f;
    }
    entry->delay = delay;
    return entry;
}

void skAnimationState_update(skAnimationState* self, float delta) {
    delta *= self->timeScale;
    for (int i = 0; i < self->tracksCount; ++i) {
        skTrackEntry* current = self->tracks[i];
        if (!current) {
            continue;
        }
        current->time += delta * current->timeScale;
        if (skTrackEntry* previous = current->previous) {
            const float previousDelta = delta * previous->timeScale;
            previous->time += previousDelta;
            current->mixTime += previousDelta;
        }
        if (skTrackEntry* next = current->next) {
            next->time = current->lastTime - next->delay;
            if (next->time >= 0.0f) {
                // Off the queue first, so that an end listener dropping the queue cannot free it.
                current->next = nullptr;
                setCurrent(self, i, next);
            }
        } else if (!current->loop && current->lastTime >= current->endTime) {
            skAnimationState_clearTrack(self, i);
        }
    }
}

void skAnimationState_apply(skAnimationState* self, skSkeleton* skeleton) {
    for (int i = 0; i < self->tracksCount; ++i) {
        if (self->tracks[i]) {
            applyTrack(self, i, skeleton);
        }
    }
}

// ---- Clearing -------------------------------------------------------------------------------

void skAnimationState_clearTrack(skAnimationState* self, int trackIndex) {
    if (trackIndex < 0 || trackIndex >= self->tracksCount || !self->tracks[trackIndex]) {
        return;
    }
    skTrackEntry* current = self->tracks[trackIndex];
    if (current->ending) {
        // Cleared by one of its own end listeners: the call reporting its end disposes it.
        disposeQueue(self, takeQueue(current));
        placeOnTrack(self, trackIndex, nullptr);
        return;
    }
    skTrackEntry* queue = takeQueue(current);
    if (reportEnd(self, trackIndex, current)) {
        // What an end listener queued starts at once, as on an empty track.
        placeOnTrack(self, trackIndex, takeQueue(current));
    }
    disposeQueue(self, current);
    disposeQueue(self, queue);
}

void skAnimationState_clearTracks(skAnimationState* self) {
    for (int i = 0; i < self->tracksCount; ++i) {
        skAnimationState_clearTrack(self, i);
    }
    // Whatever a listener set meanwhile goes too, since the tracks are dropped.
    for (int i = 0; i < self->tracksCount; ++i) {
        disposeTrack(self, i);
    }
    self->tracksCount = 0;
}

skTrackEntry* skAnimationState_getCurrent(const skAnimationState* self, int trackIndex) {
    if (trackIndex < 0 || trackIndex >= self->tracksCount) {
        return nullptr;
    }
    return self->tracks[trackIndex];
}

} // namespace kovra

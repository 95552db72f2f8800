// skAnimationStateData: the table of cross-fade durations.
#include "engine/skeleton/AnimationStateData.h"

namespace kovra {

namespace {

// A linear walk comparing animation pointers, not names. It returns null when no mix was ever set
// from this animation.
skAnimationMixFrom* findFrom(const skAnimationStateData* self, const skAnimation* from) {
    for (skAnimationMixFrom* entry = self->fromEntries; entry; entry = entry->next) {
        if (entry->animation == from) {
            return entry;
        }
    }
    return nullptr;
}

// The same walk over one from-entry's targets, again by pointer.
skAnimationMixTo* findTo(const skAnimationMixFrom* from, const skAnimation* to) {
    for (skAnimationMixTo* entry = from->toEntries; entry; entry = entry->next) {
        if (entry->animation == to) {
            return entry;
        }
    }
    return nullptr;
}

} // namespace

skAnimationStateData* skAnimationStateData_create(skSkeletonData* skeletonData) {
    auto* self = skNew(skAnimationStateData);
    self->skeletonData = skeletonData;
    return self;
}

void skAnimationStateData_dispose(skAnimationStateData* self) {
    if (!self) {
        return;
    }
    // Frees both levels of the list. The animations and skeletonData are not owned, so they are
    // left alone.
    skAnimationMixFrom* from = self->fromEntries;
    while (from) {
        skAnimationMixTo* to = from->toEntries;
        while (to) {
            // The next link is read before the entry is freed.
            skAnimationMixTo* nextTo = to->next;
            skFree(to);
            to = nextTo;
        }
        skAnimationMixFrom* nextFrom = from->next;
        skFree(from);
        from = nextFrom;
    }
    skFree(self);
}

void skAnimationStateData_setMix(skAnimationStateData* self, skAnimation* from, skAnimation* to,
                                 float duration) {
    // A new from-entry or to-entry is pushed at the head of its list. The lookups run first, so
    // each ordered pair is stored once and a repeat call only overwrites its duration.
    skAnimationMixFrom* fromEntry = findFrom(self, from);
    if (!fromEntry) {
        fromEntry = skNew(skAnimationMixFrom);
        fromEntry->animation = from;
        fromEntry->next = self->fromEntries;
        self->fromEntries = fromEntry;
    }
    skAnimationMixTo* toEntry = findTo(fromEntry, to);
    if (!toEntry) {
        toEntry = skNew(skAnimationMixTo);
        toEntry->animation = to;
        toEntry->next = fromEntry->toEntries;
        fromEntry->toEntries = toEntry;
    }
    toEntry->duration = duration;
}

// Direction matters: after setMix(A, B, 0.2), getMix(A, B) is 0.2, while getMix(B, A) is
// defaultMix unless it was set as well.
float skAnimationStateData_getMix(const skAnimationStateData* self, const skAnimation* from,
                                  const skAnimation* to) {
    const skAnimationMixFrom* fromEntry = findFrom(self, from);
    const skAnimationMixTo* toEntry = fromEntry ? findTo(fromEntry, to) : nullptr;
    // defaultMix is returned both when the from animation has no entries and when it has entries
    // but none for this target.
    return toEntry ? toEntry->duration : self->defaultMix;
}

} // namespace kovra

// skAnimationStateData: cross-fade durations between pairs of animations.
#pragma once

#include "engine/skeleton/SkeletonRuntime.h"

namespace kovra {

struct skAnimationMixTo {
    skAnimation* animation; // not owned
    float duration;
    skAnimationMixTo* next;
};

struct skAnimationMixFrom {
    skAnimation* animation; // not owned
    skAnimationMixTo* toEntries;
    skAnimationMixFrom* next;
};

struct skAnimationStateData {
    skSkeletonData* skeletonData; // not owned
    float defaultMix;
    skAnimationMixFrom* fromEntries;
};

skAnimationStateData* skAnimationStateData_create(skSkeletonData* skeletonData);
void skAnimationStateData_dispose(skAnimationStateData* self);

// Sets the cross-fade from one animation to another (replacing an earlier duration for the pair).
void skAnimationStateData_setMix(skAnimationStateData* self, skAnimation* from, skAnimation* to,
                                 float duration);
// The duration set for the pair (animations compared by identity), else defaultMix.
float skAnimationStateData_getMix(const skAnimationStateData* self, const skAnimation* from,
                                  const skAnimation* to);

} // namespace kovra

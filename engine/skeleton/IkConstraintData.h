// skIkConstraintData: an inverse-kinematics constraint of a skeleton definition.
#pragma once

#include "engine/skeleton/SkeletonRuntime.h"

namespace kovra {

struct skIkConstraintData {
    char* name;
    int bonesCount;     // 1 or 2 are applied; other counts do nothing
    skBoneData** bones; // parent first; the list is owned, the bones are not
    skBoneData* target; // not owned
    int bendDirection;  // 1 or -1
    float mix;
};

// Copies name; bend direction 1, mix 1, no bones.
skIkConstraintData* skIkConstraintData_create(const char* name);
void skIkConstraintData_dispose(skIkConstraintData* self);

} // namespace kovra

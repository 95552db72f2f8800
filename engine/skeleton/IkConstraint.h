// skIkConstraint: turns one bone, or a chain of two, so that its end reaches toward a target bone.
#pragma once

#include "engine/skeleton/SkeletonRuntime.h"

namespace kovra {

struct skIkConstraint {
    skIkConstraintData* data; // not owned
    int bonesCount;
    skBone** bones;    // the skeleton's bones for the data's, parent first; not owned
    skBone* target;    // not owned
    int bendDirection; // changed by IK timelines
    float mix;         // changed by IK timelines
};

// Finds the bones in skeleton by name.
skIkConstraint* skIkConstraint_create(skIkConstraintData* data, const skSkeleton* skeleton);
void skIkConstraint_dispose(skIkConstraint* self);

// Changes rotationIK of its bones; chains of other lengths than 1 or 2, or with a missing bone,
// are left alone.
void skIkConstraint_apply(skIkConstraint* self);
// Points bone at the target, blended with its animated rotation by alpha.
void skIkConstraint_apply1(skBone* bone, float targetX, float targetY, float alpha);
// Bends parent and child so that the child's end reaches the target when it can.
void skIkConstraint_apply2(skBone* parent, skBone* child, float targetX, float targetY, int bendDirection,
                           float alpha);

} // namespace kovra

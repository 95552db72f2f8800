// skBoneData: one bone of a skeleton definition, with its setup pose.
#pragma once

#include "engine/skeleton/SkeletonRuntime.h"

namespace kovra {

// Shared by every skeleton built from the same data; read-only once the reader is done.
struct skBoneData {
    char* name;
    skBoneData* parent; // null for the root; not owned
    float length;       // used by two-bone IK and debug drawing
    float x, y;         // setup position in the parent's space
    float rotation;     // degrees
    float scaleX, scaleY;
    int inheritScale;    // world scale multiplies the parent's
    int inheritRotation; // world rotation adds the parent's
};

// Copies name; scale 1 and both inherit flags set.
skBoneData* skBoneData_create(const char* name, skBoneData* parent);
void skBoneData_dispose(skBoneData* self);

} // namespace kovra

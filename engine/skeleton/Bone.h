// skBone: the runtime pose of one bone and its world transform.
#pragma once

#include "engine/skeleton/SkeletonRuntime.h"

namespace kovra {

// A point (px, py) of bone space lies at (px·m00 + py·m01 + worldX, px·m10 + py·m11 + worldY) in
// skeleton space.
struct skBone {
    skBoneData* data;                     // not owned
    skSkeleton* skeleton;                 // owner; not owned
    skBone* parent;                       // null for the root; not owned
    float x, y, rotation, scaleX, scaleY; // the local pose that animations change
    float rotationIK; // the rotation used for the world transform: rotation, then changed by IK
    float m00, m01, worldX;
    float m10, m11, worldY;
    float worldRotation, worldScaleX, worldScaleY;
};

// A bone in its setup pose; world transform zero until the first update.
skBone* skBone_create(skBoneData* data, skSkeleton* skeleton, skBone* parent);
void skBone_dispose(skBone* self);

void skBone_setToSetupPose(skBone* self);
// Needs the parent's world transform first; honours the skeleton's flips on the root and matrix.
void skBone_updateWorldTransform(skBone* self);

void skBone_worldToLocal(const skBone* self, float worldX, float worldY, float* localX, float* localY);
void skBone_localToWorld(const skBone* self, float localX, float localY, float* worldX, float* worldY);
// Transforms floatsCount / 2 pairs of bone space into skeleton space plus the skeleton's position.
void skBone_computeWorldVertices(const skBone* self, const float* local, int floatsCount, float* world);

} // namespace kovra

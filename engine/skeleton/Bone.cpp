// skBone: setup pose, world transform and conversions between bone and skeleton space.
#include "engine/skeleton/Bone.h"

#include "engine/skeleton/BoneData.h"
#include "engine/skeleton/Skeleton.h"

#include <cmath>

namespace kovra {

// Only the local pose is set here. The world fields keep skNew's initial values until the first
// skBone_updateWorldTransform.
skBone* skBone_create(skBoneData* data, skSkeleton* skeleton, skBone* parent) {
    auto* self = skNew(skBone);
    self->data = data;
    self->skeleton = skeleton;
    self->parent = parent;
    skBone_setToSetupPose(self);
    return self;
}

void skBone_dispose(skBone* self) {
    skFree(self);
}

void skBone_setToSetupPose(skBone* self) {
    const skBoneData* data = self->data;
    self->x = data->x;
    self->y = data->y;
    self->rotation = data->rotation;
    // rotationIK starts equal to rotation. The world transform reads rotationIK, so a bone that IK
    // leaves alone uses its own rotation.
    self->rotationIK = data->rotation;
    self->scaleX = data->scaleX;
    self->scaleY = data->scaleY;
}

void skBone_updateWorldTransform(skBone* self) {
    // The flips are read from the skeleton on each call. On the root they negate the position, and
    // on every bone they negate matrix rows below.
    const int flipX = self->skeleton->flipX;
    const int flipY = self->skeleton->flipY;
    const skBone* parent = self->parent;
    if (parent) {
        // The child's position is the parent's matrix applied to (x, y), plus the parent's world
        // position. The parent must be updated first, or its old values are used.
        self->worldX = self->x * parent->m00 + self->y * parent->m01 + parent->worldX;
        self->worldY = self->x * parent->m10 + self->y * parent->m11 + parent->worldY;
        const bool inheritScale = self->data->inheritScale;
        // Example: a parent worldScaleX of 2 and an own scaleX of 1.5 give 3 with inheritScale and
        // 1.5 without it.
        self->worldScaleX = inheritScale ? parent->worldScaleX * self->scaleX : self->scaleX;
        self->worldScaleY = inheritScale ? parent->worldScaleY * self->scaleY : self->scaleY;
        self->worldRotation =
            self->data->inheritRotation ? parent->worldRotation + self->rotationIK : self->rotationIK;
    } else {
        self->worldX = flipX ? -self->x : self->x;
        self->worldY = flipY ? -self->y : self->y;
        self->worldScaleX = self->scaleX;
        self->worldScaleY = self->scaleY;
        self->worldRotation = self->rotationIK;
    }
    // Example: worldRotation 90 with unit scales gives c≈0 and s=1, so m00≈0, m01=−1, m10=1,
    // m11≈0. The bone's x axis then points along skeleton y.
    const float radians = self->worldRotation * SK_DEG_RAD;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    self->m00 = c * self->worldScaleX;
    self->m01 = -s * self->worldScaleY;
    self->m10 = s * self->worldScaleX;
    self->m11 = c * self->worldScaleY;
    // flipX negates the first row, mirroring output x, and flipY negates the second row. Done
    // after the rotation, so children inherit the mirrored matrix.
    if (flipX) {
        self->m00 = -self->m00;
        self->m01 = -self->m01;
    }
    if (flipY) {
        self->m10 = -self->m10;
        self->m11 = -self->m11;
    }
}

// The exact inverse of the world matrix. For uniform scale it gives the same numbers as pairing m00
// with x (negated under a single flip); unlike that, it stays right for non-uniform scale.
void skBone_worldToLocal(const skBone* self, float worldX, float worldY, float* localX, float* localY) {
    const float dx = worldX - self->worldX;
    const float dy = worldY - self->worldY;
    // invDet is the reciprocal of the 2×2 determinant. Applying the adjugate to (dx, dy) undoes
    // skBone_localToWorld.
    const float invDet = 1.0f / (self->m00 * self->m11 - self->m01 * self->m10);
    *localX = dx * self->m11 * invDet - dy * self->m01 * invDet;
    *localY = dy * self->m00 * invDet - dx * self->m10 * invDet;
}

void skBone_localToWorld(const skBone* self, float localX, float localY, float* worldX, float* worldY) {
    *worldX = localX * self->m00 + localY * self->m01 + self->worldX;
    *worldY = localX * self->m10 + localY * self->m11 + self->worldY;
}

void skBone_computeWorldVertices(const skBone* self, const float* local, int floatsCount, float* world) {
    // Unlike skBone_localToWorld, this adds the skeleton's own x and y, so the output is placed
    // where the skeleton stands.
    const float x = self->worldX + self->skeleton->x;
    const float y = self->worldY + self->skeleton->y;
    // An odd trailing float is ignored. world must have room for floatsCount floats.
    for (int i = 0; i + 1 < floatsCount; i += 2) {
        const float px = local[i];
        const float py = local[i + 1];
        world[i] = px * self->m00 + py * self->m01 + x;
        world[i + 1] = px * self->m10 + py * self->m11 + y;
    }
}

} // namespace kovra

// skIkConstraint: one- and two-bone inverse kinematics on the bones' rotationIK.
#include "engine/skeleton/IkConstraint.h"

#include "engine/skeleton/Bone.h"
#include "engine/skeleton/BoneData.h"
#include "engine/skeleton/IkConstraintData.h"
#include "engine/skeleton/Skeleton.h"

#include <cmath>

namespace kovra {

namespace {

// The two-bone solution wraps its angles with a single step of 360.
float wrapOnce(float degrees) {
    // A single step of 360 brings any input between -540 and 540 into [-180, 180]. For example,
    // 200 becomes -160 and -190 becomes 170.
    if (degrees > 180.0f) {
        return degrees - 360.0f;
    }
    if (degrees < -180.0f) {
        return degrees + 360.0f;
    }
    return degrees;
}

// False when the target or any bone entry is null, so apply never dereferences a missing bone.
bool hasAllBones(const skIkConstraint* self) {
    if (!self->target) {
        return false;
    }
    for (int i = 0; i < self->bonesCount; ++i) {
        if (!self->bones[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

skIkConstraint* skIkConstraint_create(skIkConstraintData* data, const skSkeleton* skeleton) {
    auto* self = skNew(skIkConstraint);
    self->data = data;
    self->bendDirection = data->bendDirection;
    self->mix = data->mix;
    self->bonesCount = data->bonesCount;
    // The array holds bonesCount entries in the data's order, parent first. A null data bone
    // leaves a null entry, which hasAllBones later catches.
    self->bones = skNewArray(skBone*, data->bonesCount);
    for (int i = 0; i < data->bonesCount; ++i) {
        self->bones[i] = data->bones[i] ? skSkeleton_findBone(skeleton, data->bones[i]->name) : nullptr;
    }
    self->target = data->target ? skSkeleton_findBone(skeleton, data->target->name) : nullptr;
    return self;
}

void skIkConstraint_dispose(skIkConstraint* self) {
    if (!self) {
        return;
    }
    skFree(self->bones);
    skFree(self);
}

void skIkConstraint_apply(skIkConstraint* self) {
    if (!hasAllBones(self)) {
        return;
    }
    const float targetX = self->target->worldX;
    const float targetY = self->target->worldY;
    // The two-bone path also needs a parent on the child, because apply2 reads child->parent's
    // world rotation. Any other count changes nothing.
    if (self->bonesCount == 1) {
        skIkConstraint_apply1(self->bones[0], targetX, targetY, self->mix);
    } else if (self->bonesCount == 2 && self->bones[1]->parent) {
        skIkConstraint_apply2(self->bones[0], self->bones[1], targetX, targetY, self->bendDirection,
                              self->mix);
    }
}

void skIkConstraint_apply1(skBone* bone, float targetX, float targetY, float alpha) {
    // The parent's world rotation is subtracted only when the bone inherits rotation and has a
    // parent, so rotationIK stays local. For a target straight above the bone (90) under a parent
    // at 30, the full aim is 60; with rotation 0 and alpha 0.5 the result is 30.
    const float parentRotation =
        bone->data->inheritRotation && bone->parent ? bone->parent->worldRotation : 0.0f;
    const float rotation = bone->rotation;
    const float rotationIK =
        std::atan2(targetY - bone->worldY, targetX - bone->worldX) * SK_RAD_DEG - parentRotation;
    bone->rotationIK = rotation + (rotationIK - rotation) * alpha;
}

void skIkConstraint_apply2(skBone* parent, skBone* child, float targetX, float targetY, int bendDirection,
                           float alpha) {
    const float childRotation = child->rotation;
    const float parentRotation = parent->rotation;
    // At zero alpha the IK rotations copy the animated ones and the solve is skipped.
    if (alpha == 0.0f) {
        child->rotationIK = childRotation;
        parent->rotationIK = parentRotation;
        return;
    }
    // The target in the parent's local frame, in unscaled units.
    float tx;
    float ty;
    if (const skBone* grandparent = parent->parent) {
        float px;
        float py;
        skBone_worldToLocal(grandparent, targetX, targetY, &px, &py);
        // The target is taken into the grandparent's frame relative to the parent's position. It
        // is then scaled by the grandparent's world scale, so it is measured in the same scaled
        // units as len1 and len2.
        tx = (px - parent->x) * grandparent->worldScaleX;
        ty = (py - parent->y) * grandparent->worldScaleY;
    } else {
        tx = targetX - parent->x;
        ty = targetY - parent->y;
    }
    float positionX = child->x;
    float positionY = child->y;
    // When another bone sits between parent and child, the child's position goes through world
    // space into the parent's frame.
    if (child->parent != parent) {
        float worldX;
        float worldY;
        skBone_localToWorld(child->parent, child->x, child->y, &worldX, &worldY);
        skBone_worldToLocal(parent, worldX, worldY, &positionX, &positionY);
    }
    const float childX = positionX * parent->worldScaleX;
    const float childY = positionY * parent->worldScaleY;
    const float offset = std::atan2(childY, childX);
    const float len1 = std::sqrt(childX * childX + childY * childY);
    const float len2 = child->data->length * child->worldScaleX;
    const float cosDenom = 2.0f * len1 * len2;
    // If either bone length is near zero, the law of cosines cannot be used, so the child is aimed
    // straight at the target instead.
    if (cosDenom < 0.0001f) {
        const float toTarget = std::atan2(ty, tx) * SK_RAD_DEG;
        child->rotationIK = childRotation + (toTarget - parentRotation - childRotation) * alpha;
        return;
    }
    // Law of cosines. With len1 = len2 = 1 and a target at distance 2, cos is 1, so the chain is
    // straight. At distance 3, cos is 3.5 and is clamped to 1, so the chain stretches fully toward
    // the unreachable target.
    float cos = (tx * tx + ty * ty - len1 * len1 - len2 * len2) / cosDenom;
    cos = cos < -1.0f ? -1.0f : (cos > 1.0f ? 1.0f : cos);
    // The sign of bendDirection picks which side the joint bends to.
    const float childAngle = std::acos(cos) * static_cast<float>(bendDirection);
    const float adjacent = len1 + len2 * cos;
    const float opposite = len2 * std::sin(childAngle);
    // Rotates the target direction back by the angle the child's end makes with the parent's axis,
    // giving the parent's aim.
    const float parentAngle = std::atan2(ty * adjacent - tx * opposite, tx * adjacent + ty * opposite);
    const float parentTurn = wrapOnce((parentAngle - offset) * SK_RAD_DEG - parentRotation);
    parent->rotationIK = parentRotation + parentTurn * alpha;
    const float childTurn = wrapOnce((childAngle + offset) * SK_RAD_DEG - childRotation);
    // The difference of world rotations is zero when child->parent is the parent. It corrects the
    // turn when a bone sits between the two.
    child->rotationIK =
        childRotation + (childTurn + parent->worldRotation - child->parent->worldRotation) * alpha;
}

} // namespace kovra

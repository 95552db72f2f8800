// skSkeleton: the runtime pose of one figure built from shared skeleton data.
#pragma once

#include "engine/skeleton/SkeletonRuntime.h"

namespace kovra {

struct skSkeleton {
    skSkeletonData* data; // not owned

    int bonesCount;
    skBone** bones; // same order as the data's bones
    skBone* root;   // bones[0]

    int slotsCount;
    skSlot** slots;     // same order as the data's slots
    skSlot** drawOrder; // slotsCount entries: the order in which slots are drawn

    int ikConstraintsCount;
    skIkConstraint** ikConstraints;

    skSkin* skin; // searched before the default skin; null unless a caller sets it
    float r, g, b, a;
    float time; // the skeleton's clock
    int flipX, flipY;
    float x, y; // added to every world vertex

    // Order of the world update: level 0, IK constraint 0, level 1, IK constraint 1, ...
    int boneCacheCount;   // ikConstraintsCount + 1 levels
    int* boneCacheCounts; // bones per level
    skBone*** boneCache;
};

// Bones, slots (in their setup pose, from the default skin), draw order and IK constraints from
// the data. Data without bones gives null.
skSkeleton* skSkeleton_create(skSkeletonData* data);
// Frees what the skeleton built; never the data or the attachments.
void skSkeleton_dispose(skSkeleton* self);

// Rebuilds the level order of the world update from the IK chains.
void skSkeleton_updateCache(skSkeleton* self);
// Every bone's world transform, with the IK constraints applied between levels.
void skSkeleton_updateWorldTransform(skSkeleton* self);

void skSkeleton_setToSetupPose(skSkeleton* self);
// Bones to their setup pose; IK bend direction and mix back to the data's.
void skSkeleton_setBonesToSetupPose(skSkeleton* self);
// Draw order back to slot order, and every slot to its setup colour and attachment.
void skSkeleton_setSlotsToSetupPose(skSkeleton* self);

skBone* skSkeleton_findBone(const skSkeleton* self, const char* boneName);
int skSkeleton_findBoneIndex(const skSkeleton* self, const char* boneName);
skSlot* skSkeleton_findSlot(const skSkeleton* self, const char* slotName);
int skSkeleton_findSlotIndex(const skSkeleton* self, const char* slotName);
skIkConstraint* skSkeleton_findIkConstraint(const skSkeleton* self, const char* constraintName);

// The skeleton's skin entry, else the default skin's, else null; null for a slot index out of range.
skAttachment* skSkeleton_getAttachmentForSlotIndex(const skSkeleton* self, int slotIndex,
                                                   const char* attachmentName);
skAttachment* skSkeleton_getAttachmentForSlotName(const skSkeleton* self, const char* slotName,
                                                  const char* attachmentName);
// 0 when no slot has slotName, or when attachmentName is not null and no skin holds it for the
// slot (the slot is left alone); else sets the attachment (null hides the slot) and returns 1.
int skSkeleton_setAttachment(skSkeleton* self, const char* slotName, const char* attachmentName);

// Advances the skeleton's clock.
void skSkeleton_update(skSkeleton* self, float delta);

} // namespace kovra

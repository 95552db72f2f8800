// skSkeleton: building a pose from data, the IK-ordered world update, setup poses and lookups.
#include "engine/skeleton/Skeleton.h"

#include "engine/skeleton/Bone.h"
#include "engine/skeleton/BoneData.h"
#include "engine/skeleton/IkConstraint.h"
#include "engine/skeleton/IkConstraintData.h"
#include "engine/skeleton/SkeletonData.h"
#include "engine/skeleton/Skin.h"
#include "engine/skeleton/Slot.h"
#include "engine/skeleton/SlotData.h"

#include <cstring>

namespace kovra {

namespace {

// Index of the runtime record whose data is named name, or -1.
template <class Record> int indexOfDataName(Record* const* list, int count, const char* name) {
    // A null name matches nothing, records whose data has no name are skipped, and when names
    // repeat the earliest record wins.
    if (!name) {
        return -1;
    }
    for (int i = 0; i < count; ++i) {
        if (list[i]->data->name && std::strcmp(list[i]->data->name, name) == 0) {
            return i;
        }
    }
    return -1;
}

// Index of item in list, or -1.
template <class Item> int indexOf(Item* const* list, int count, const Item* item) {
    // Compares pointers only, so two records with equal contents at different addresses never
    // match.
    for (int i = 0; i < count; ++i) {
        if (list[i] == item) {
            return i;
        }
    }
    return -1;
}

void buildBones(skSkeleton* self) {
    const skSkeletonData* data = self->data;
    self->bonesCount = data->bonesCount;
    self->bones = skNewArray(skBone*, data->bonesCount);
    for (int i = 0; i < data->bonesCount; ++i) {
        skBoneData* boneData = data->bones[i];
        // A parent that does not come earlier is not yet built; the bone then hangs from nothing.
        const int parentIndex = boneData->parent ? indexOf(data->bones, i, boneData->parent) : -1;
        skBone* parent = parentIndex < 0 ? nullptr : self->bones[parentIndex];
        // Only earlier bones are searched, so each linked parent sits ahead of its children in
        // self->bones, and the level lists of updateCache keep that order.
        self->bones[i] = skBone_create(boneData, self, parent);
    }
    // Relies on skSkeleton_create having refused data without bones.
    self->root = self->bones[0];
}

void buildSlots(skSkeleton* self) {
    const skSkeletonData* data = self->data;
    self->slotsCount = data->slotsCount;
    self->slots = skNewArray(skSlot*, data->slotsCount);
    // drawOrder holds the same slot pointers as slots, starting in slot order, so dispose frees
    // only its array.
    self->drawOrder = skNewArray(skSlot*, data->slotsCount);
    for (int i = 0; i < data->slotsCount; ++i) {
        skSlotData* slotData = data->slots[i];
        // A slot whose bone the data lacks hangs from the root rather than from nothing.
        const int boneIndex = indexOf(data->bones, data->bonesCount, slotData->boneData);
        skBone* bone = self->bones[boneIndex < 0 ? 0 : boneIndex];
        self->slots[i] = skSlot_create(slotData, bone);
        self->drawOrder[i] = self->slots[i];
    }
}

// Resets the pointers and count after freeing, so a later updateCache or dispose does not free the
// same lists twice.
void freeBoneCache(skSkeleton* self) {
    for (int i = 0; i < self->boneCacheCount; ++i) {
        skFree(self->boneCache[i]);
    }
    skFree(self->boneCache);
    skFree(self->boneCacheCounts);
    self->boneCache = nullptr;
    self->boneCacheCounts = nullptr;
    self->boneCacheCount = 0;
}

// Walks from the constraint's last bone up through parents and stops after its first bone; any
// bone met on the way is on the chain. For bones [upper, lower] with lower a child of upper, the
// walk visits lower, then upper. A constraint with no bones holds nothing.
bool isOnChain(const skIkConstraint* constraint, const skBone* bone) {
    if (constraint->bonesCount < 1) {
        return false;
    }
    const skBone* first = constraint->bones[0];
    for (const skBone* link = constraint->bones[constraint->bonesCount - 1]; link; link = link->parent) {
        if (link == bone) {
            return true;
        }
        if (link == first) {
            return false;
        }
    }
    return false;
}

// The first level whose constraint chain holds the bone or an ancestor; -1 when none does.
int constraintLevel(const skSkeleton* self, const skBone* bone) {
    // The bone itself is tested against every constraint before its parent is, so the nearest
    // constrained ancestor decides, and among constraints holding that bone the lowest index wins.
    for (const skBone* current = bone; current; current = current->parent) {
        for (int i = 0; i < self->ikConstraintsCount; ++i) {
            if (isOnChain(self->ikConstraints[i], current)) {
                return i;
            }
        }
    }
    return -1;
}

} // namespace

// ---- Creation -------------------------------------------------------------------------------

skSkeleton* skSkeleton_create(skSkeletonData* data) {
    // Null data or data without bones gives null before anything is allocated.
    if (!data || data->bonesCount < 1) {
        return nullptr;
    }
    auto* self = skNew(skSkeleton);
    self->data = data;
    self->r = 1.0f;
    self->g = 1.0f;
    self->b = 1.0f;
    self->a = 1.0f;
    // Bones come before slots, which take their bone from self->bones, and updateCache runs last
    // because it reads both the bones and the constraints.
    buildBones(self);
    buildSlots(self);
    self->ikConstraintsCount = data->ikConstraintsCount;
    self->ikConstraints = skNewArray(skIkConstraint*, data->ikConstraintsCount);
    for (int i = 0; i < data->ikConstraintsCount; ++i) {
        self->ikConstraints[i] = skIkConstraint_create(data->ikConstraints[i], self);
    }
    skSkeleton_updateCache(self);
    return self;
}

void skSkeleton_dispose(skSkeleton* self) {
    if (!self) {
        return;
    }
    // The bone cache goes first; its lists only point at bones, which are disposed next.
    freeBoneCache(self);
    for (int i = 0; i < self->bonesCount; ++i) {
        skBone_dispose(self->bones[i]);
    }
    skFree(self->bones);
    for (int i = 0; i < self->slotsCount; ++i) {
        skSlot_dispose(self->slots[i]);
    }
    skFree(self->slots);
    for (int i = 0; i < self->ikConstraintsCount; ++i) {
        skIkConstraint_dispose(self->ikConstraints[i]);
    }
    skFree(self->ikConstraints);
    // drawOrder shares the slots' pointers, so only its array is freed; the data is left to its
    // owner.
    skFree(self->drawOrder);
    skFree(self);
}

// ---- World transform ------------------------------------------------------------------------

void skSkeleton_updateCache(skSkeleton* self) {
    freeBoneCache(self);
    // One level more than there are constraints, so the bones after the last constraint have a
    // level of their own.
    self->boneCacheCount = self->ikConstraintsCount + 1;
    self->boneCache = skNewArray(skBone**, self->boneCacheCount);
    self->boneCacheCounts = skNewArray(int, self->boneCacheCount);
    int* levelOf = skNewArray(int, self->bonesCount);
    // The first pass counts each level's bones. A bone on or under a chain at level L is counted
    // in L and L+1, so it is updated before constraint L and again after it. With one constraint
    // over upper and lower, and bones root, upper, lower, hand (hand under lower), the counts are
    // 4 and 3.
    for (int i = 0; i < self->bonesCount; ++i) {
        const int level = constraintLevel(self, self->bones[i]);
        levelOf[i] = level;
        if (level < 0) {
            ++self->boneCacheCounts[0];
        } else {
            ++self->boneCacheCounts[level];
            ++self->boneCacheCounts[level + 1];
        }
    }
    // Each level gets its list, and its count is reset to serve as the write cursor of the fill
    // pass, which ends back at the counted size.
    for (int i = 0; i < self->boneCacheCount; ++i) {
        self->boneCache[i] = skNewArray(skBone*, self->boneCacheCounts[i]);
        self->boneCacheCounts[i] = 0;
    }
    for (int i = 0; i < self->bonesCount; ++i) {
        // Bones under no constraint go to level 0 only; filling in bone order keeps parents ahead
        // of children inside each level.
        const int level = levelOf[i] < 0 ? 0 : levelOf[i];
        self->boneCache[level][self->boneCacheCounts[level]++] = self->bones[i];
        if (levelOf[i] >= 0) {
            self->boneCache[level + 1][self->boneCacheCounts[level + 1]++] = self->bones[i];
        }
    }
    skFree(levelOf);
}

void skSkeleton_updateWorldTransform(skSkeleton* self) {
    for (int i = 0; i < self->bonesCount; ++i) {
        // Every update starts each bone's IK rotation from its local rotation before any
        // constraint runs.
        self->bones[i]->rotationIK = self->bones[i]->rotation;
    }
    for (int level = 0; level < self->boneCacheCount; ++level) {
        for (int i = 0; i < self->boneCacheCounts[level]; ++i) {
            skBone_updateWorldTransform(self->boneCache[level][i]);
        }
        // Constraint L runs right after level L's bones; the last level has no constraint after
        // it.
        if (level < self->ikConstraintsCount) {
            skIkConstraint_apply(self->ikConstraints[level]);
        }
    }
}

// ---- Setup pose -----------------------------------------------------------------------------

void skSkeleton_setToSetupPose(skSkeleton* self) {
    skSkeleton_setBonesToSetupPose(self);
    skSkeleton_setSlotsToSetupPose(self);
}

void skSkeleton_setBonesToSetupPose(skSkeleton* self) {
    for (int i = 0; i < self->bonesCount; ++i) {
        skBone_setToSetupPose(self->bones[i]);
    }
    // Only bend direction and mix are reset here; the bones themselves were reset by the loop
    // above.
    for (int i = 0; i < self->ikConstraintsCount; ++i) {
        skIkConstraint* constraint = self->ikConstraints[i];
        constraint->bendDirection = constraint->data->bendDirection;
        constraint->mix = constraint->data->mix;
    }
}

void skSkeleton_setSlotsToSetupPose(skSkeleton* self) {
    for (int i = 0; i < self->slotsCount; ++i) {
        // Draw order and slots are restored together, so any reordering of drawOrder is undone
        // here.
        self->drawOrder[i] = self->slots[i];
        skSlot_setToSetupPose(self->slots[i]);
    }
}

// ---- Lookups --------------------------------------------------------------------------------

skBone* skSkeleton_findBone(const skSkeleton* self, const char* boneName) {
    const int index = skSkeleton_findBoneIndex(self, boneName);
    // Null for a null or unknown name; with repeated names the first bone wins.
    return index < 0 ? nullptr : self->bones[index];
}

int skSkeleton_findBoneIndex(const skSkeleton* self, const char* boneName) {
    return indexOfDataName(self->bones, self->bonesCount, boneName);
}

skSlot* skSkeleton_findSlot(const skSkeleton* self, const char* slotName) {
    const int index = skSkeleton_findSlotIndex(self, slotName);
    return index < 0 ? nullptr : self->slots[index];
}

int skSkeleton_findSlotIndex(const skSkeleton* self, const char* slotName) {
    return indexOfDataName(self->slots, self->slotsCount, slotName);
}

skIkConstraint* skSkeleton_findIkConstraint(const skSkeleton* self, const char* constraintName) {
    // Searches the constraints' data names directly, with the same null and duplicate rules as the
    // bone and slot lookups.
    const int index = indexOfDataName(self->ikConstraints, self->ikConstraintsCount, constraintName);
    return index < 0 ? nullptr : self->ikConstraints[index];
}

// ---- Attachments ----------------------------------------------------------------------------

skAttachment* skSkeleton_getAttachmentForSlotIndex(const skSkeleton* self, int slotIndex,
                                                   const char* attachmentName) {
    // The range is checked against the data's slot count, which buildSlots copied into slotsCount.
    if (slotIndex < 0 || slotIndex >= self->data->slotsCount) {
        return nullptr;
    }
    // The skeleton's skin is optional; a miss there falls through to the default skin, so a skin
    // overrides only the entries it holds.
    if (self->skin) {
        skAttachment* attachment = skSkin_getAttachment(self->skin, slotIndex, attachmentName);
        if (attachment) {
            return attachment;
        }
    }
    if (self->data->defaultSkin) {
        return skSkin_getAttachment(self->data->defaultSkin, slotIndex, attachmentName);
    }
    return nullptr;
}

skAttachment* skSkeleton_getAttachmentForSlotName(const skSkeleton* self, const char* slotName,
                                                  const char* attachmentName) {
    // The index comes from the data; an unknown name gives -1, which the range check turns into
    // null.
    const int slotIndex = skSkeletonData_findSlotIndex(self->data, slotName);
    return skSkeleton_getAttachmentForSlotIndex(self, slotIndex, attachmentName);
}

int skSkeleton_setAttachment(skSkeleton* self, const char* slotName, const char* attachmentName) {
    const int slotIndex = skSkeleton_findSlotIndex(self, slotName);
    if (slotIndex < 0) {
        return 0;
    }
    skAttachment* attachment = nullptr;
    // A null name skips the lookup and clears the slot; a name no skin holds returns 0 with the
    // slot unchanged.
    if (attachmentName) {
        attachment = skSkeleton_getAttachmentForSlotIndex(self, slotIndex, attachmentName);
        if (!attachment) {
            return 0;
        }
    }
    skSlot_setAttachment(self->slots[slotIndex], attachment);
    return 1;
}

void skSkeleton_update(skSkeleton* self, float delta) {
    // Only the clock moves here; no pose or transform is touched.
    self->time += delta;
}

} // namespace kovra

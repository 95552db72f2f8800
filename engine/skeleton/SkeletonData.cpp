// skSkeletonData: disposal of the whole definition and lookups by name.
#include "engine/skeleton/SkeletonData.h"

#include "engine/skeleton/Animation.h"
#include "engine/skeleton/BoneData.h"
#include "engine/skeleton/EventData.h"
#include "engine/skeleton/IkConstraintData.h"
#include "engine/skeleton/Skin.h"
#include "engine/skeleton/SlotData.h"

#include <cstring>

namespace kovra {

namespace {

// Disposes the first count records of a list, then the list.
template <class Record> void disposeList(Record** list, int count, void (*dispose)(Record*)) {
    // Only the first count entries are disposed, so an array sized larger than what was filled, as
    // when a read stops partway, is freed without touching its unfilled entries.
    for (int i = 0; i < count; ++i) {
        dispose(list[i]);
    }
    skFree(list);
}

// Index of the first record whose name equals name exactly, or -1.
template <class Record> int indexOfName(Record* const* list, int count, const char* name) {
    // A null name matches nothing, so a name taken straight from an optional member gives -1 here
    // and never reaches strcmp.
    if (!name) {
        return -1;
    }
    for (int i = 0; i < count; ++i) {
        // Records with a null name are skipped rather than compared. The scan is linear in count
        // and stops at the first equal name.
        if (list[i]->name && std::strcmp(list[i]->name, name) == 0) {
            return i;
        }
    }
    return -1;
}

template <class Record> Record* findByName(Record* const* list, int count, const char* name) {
    const int index = indexOfName(list, count, name);
    return index < 0 ? nullptr : list[index];
}

} // namespace

skSkeletonData* skSkeletonData_create() {
    return skNew(skSkeletonData);
}

void skSkeletonData_dispose(skSkeletonData* self) {
    if (!self) {
        return;
    }
    // Each list goes through its own record type's dispose. defaultSkin gets no call of its own
    // because it is one of the skins entries.
    disposeList(self->bones, self->bonesCount, skBoneData_dispose);
    disposeList(self->slots, self->slotsCount, skSlotData_dispose);
    disposeList(self->skins, self->skinsCount, skSkin_dispose);
    disposeList(self->events, self->eventsCount, skEventData_dispose);
    disposeList(self->animations, self->animationsCount, skAnimation_dispose);
    disposeList(self->ikConstraints, self->ikConstraintsCount, skIkConstraintData_dispose);
    // version and hash are texts the reader stores with skSkeletonJson's skSetString calls; either
    // may be null.
    skFree(self->version);
    skFree(self->hash);
    skFree(self);
}

skBoneData* skSkeletonData_findBone(const skSkeletonData* self, const char* boneName) {
    return findByName(self->bones, self->bonesCount, boneName);
}

// The index is a position in bones. Bone timelines store it as boneIndex, and skinned meshes check
// their bone indices against bonesCount.
int skSkeletonData_findBoneIndex(const skSkeletonData* self, const char* boneName) {
    return indexOfName(self->bones, self->bonesCount, boneName);
}

skSlotData* skSkeletonData_findSlot(const skSkeletonData* self, const char* slotName) {
    return findByName(self->slots, self->slotsCount, slotName);
}

// An unknown name gives -1. Skin reading keeps such attachments under slot -1, while animation
// slot timelines fail on it.
int skSkeletonData_findSlotIndex(const skSkeletonData* self, const char* slotName) {
    return indexOfName(self->slots, self->slotsCount, slotName);
}

skSkin* skSkeletonData_findSkin(const skSkeletonData* self, const char* skinName) {
    return findByName(self->skins, self->skinsCount, skinName);
}

skEventData* skSkeletonData_findEvent(const skSkeletonData* self, const char* eventName) {
    return findByName(self->events, self->eventsCount, eventName);
}

skAnimation* skSkeletonData_findAnimation(const skSkeletonData* self, const char* animationName) {
    return findByName(self->animations, self->animationsCount, animationName);
}

skIkConstraintData* skSkeletonData_findIkConstraint(const skSkeletonData* self, const char* constraintName) {
    return findByName(self->ikConstraints, self->ikConstraintsCount, constraintName);
}

// IK timelines store this position as ikConstraintIndex.
int skSkeletonData_findIkConstraintIndex(const skSkeletonData* self, const char* constraintName) {
    return indexOfName(self->ikConstraints, self->ikConstraintsCount, constraintName);
}

} // namespace kovra

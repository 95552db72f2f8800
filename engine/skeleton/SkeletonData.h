// skSkeletonData: the shared, read-only definition of a skeleton.
#pragma once

#include "engine/skeleton/SkeletonRuntime.h"

namespace kovra {

// Built once by the reader and shared by every skeleton made from it. Each list is a count and an
// array allocated with skNewArray by whoever fills it; the first count entries are owned.
struct skSkeletonData {
    char* version; // editor version text, or null
    char* hash;    // the file's hash text, or null
    float width, height;

    int bonesCount;
    skBoneData** bones; // every parent precedes its children; bone 0 is the root

    int slotsCount;
    skSlotData** slots; // setup draw order

    int skinsCount;
    skSkin** skins;
    skSkin* defaultSkin; // the skin named "default", also listed in skins; not owned twice

    int eventsCount;
    skEventData** events;

    int animationsCount;
    skAnimation** animations;

    int ikConstraintsCount;
    skIkConstraintData** ikConstraints;
};

skSkeletonData* skSkeletonData_create();
// Disposes every record in the lists, the texts and the lists.
void skSkeletonData_dispose(skSkeletonData* self);

// Exact, case-sensitive lookups; the first match wins. Null or -1 when nothing matches.
skBoneData* skSkeletonData_findBone(const skSkeletonData* self, const char* boneName);
int skSkeletonData_findBoneIndex(const skSkeletonData* self, const char* boneName);
skSlotData* skSkeletonData_findSlot(const skSkeletonData* self, const char* slotName);
int skSkeletonData_findSlotIndex(const skSkeletonData* self, const char* slotName);
skSkin* skSkeletonData_findSkin(const skSkeletonData* self, const char* skinName);
skEventData* skSkeletonData_findEvent(const skSkeletonData* self, const char* eventName);
skAnimation* skSkeletonData_findAnimation(const skSkeletonData* self, const char* animationName);
skIkConstraintData* skSkeletonData_findIkConstraint(const skSkeletonData* self, const char* constraintName);
int skSkeletonData_findIkConstraintIndex(const skSkeletonData* self, const char* constraintName);

} // namespace kovra

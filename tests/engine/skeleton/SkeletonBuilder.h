// Small skeleton definitions built in code, as the reader would build them, for the runtime tests.
#pragma once

#include "engine/skeleton/Animation.h"
#include "engine/skeleton/BoneData.h"
#include "engine/skeleton/IkConstraintData.h"
#include "engine/skeleton/RegionAttachment.h"
#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/SkeletonData.h"
#include "engine/skeleton/Skin.h"
#include "engine/skeleton/SlotData.h"

#include <cstring>
#include <initializer_list>

namespace kovra::test {

// Appends record to a runtime list (a count and an array made with skNewArray).
template <class Record> void appendRecord(Record**& list, int& count, Record* record) {
    Record** grown = skNewArray(Record*, count + 1);
    for (int i = 0; i < count; ++i) {
        grown[i] = list[i];
    }
    grown[count] = record;
    skFree(list);
    list = grown;
    ++count;
}

inline skBoneData* addBone(skSkeletonData* data, const char* name, const char* parentName, float x, float y,
                           float rotation = 0.0f) {
    skBoneData* bone = skBoneData_create(name, skSkeletonData_findBone(data, parentName));
    bone->x = x;
    bone->y = y;
    bone->rotation = rotation;
    appendRecord(data->bones, data->bonesCount, bone);
    return bone;
}

inline skSlotData* addSlot(skSkeletonData* data, const char* name, const char* boneName,
                           const char* attachmentName) {
    skSlotData* slot = skSlotData_create(name, skSkeletonData_findBone(data, boneName));
    skSlotData_setAttachmentName(slot, attachmentName);
    appendRecord(data->slots, data->slotsCount, slot);
    return slot;
}

// The skin named "default" also becomes the data's default skin.
inline skSkin* addSkin(skSkeletonData* data, const char* name) {
    skSkin* skin = skSkin_create(name);
    appendRecord(data->skins, data->skinsCount, skin);
    if (std::strcmp(name, "default") == 0) {
        data->defaultSkin = skin;
    }
    return skin;
}

inline skRegionAttachment* addRegion(skSkin* skin, int slotIndex, const char* name, float width,
                                     float height) {
    skRegionAttachment* region = skRegionAttachment_create(name);
    region->width = width;
    region->height = height;
    skRegionAttachment_updateOffset(region);
    skSkin_addAttachment(skin, slotIndex, name, &region->super);
    return region;
}

inline skAnimation* addAnimation(skSkeletonData* data, const char* name, float duration, int timelines) {
    skAnimation* animation = skAnimation_create(name, timelines);
    animation->duration = duration;
    appendRecord(data->animations, data->animationsCount, animation);
    return animation;
}

inline skIkConstraintData* addIkConstraint(skSkeletonData* data, const char* name,
                                           std::initializer_list<const char*> boneNames,
                                           const char* targetName) {
    skIkConstraintData* constraint = skIkConstraintData_create(name);
    for (const char* boneName : boneNames) {
        appendRecord(constraint->bones, constraint->bonesCount, skSkeletonData_findBone(data, boneName));
    }
    constraint->target = skSkeletonData_findBone(data, targetName);
    appendRecord(data->ikConstraints, data->ikConstraintsCount, constraint);
    return constraint;
}

// The three-bone figure: root at (10, 20); "upper" on root at (5, 0) turned 90 degrees, length 10;
// "lower" on upper at (10, 0), length 8. Slot "body" on root shows "box", slot "arm" on upper shows
// "hand"; the default skin holds box (40 × 20) for body, and hand (10 × 10) and fist (6 × 6) for arm.
inline skSkeletonData* createFigureData() {
    skSkeletonData* data = skSkeletonData_create();
    addBone(data, "root", nullptr, 10.0f, 20.0f);
    addBone(data, "upper", "root", 5.0f, 0.0f, 90.0f)->length = 10.0f;
    addBone(data, "lower", "upper", 10.0f, 0.0f)->length = 8.0f;
    addSlot(data, "body", "root", "box");
    addSlot(data, "arm", "upper", "hand");
    skSkin* skin = addSkin(data, "default");
    addRegion(skin, 0, "box", 40.0f, 20.0f);
    addRegion(skin, 1, "hand", 10.0f, 10.0f);
    addRegion(skin, 1, "fist", 6.0f, 6.0f);
    return data;
}

// Owns a definition and one skeleton made from it.
struct Figure {
    explicit Figure(skSkeletonData* definition = createFigureData())
        : data(definition), skeleton(skSkeleton_create(definition)) {}
    ~Figure() {
        skSkeleton_dispose(skeleton);
        skSkeletonData_dispose(data);
    }
    Figure(const Figure&) = delete;
    Figure& operator=(const Figure&) = delete;

    skBone* bone(const char* name) const { return skSkeleton_findBone(skeleton, name); }
    skSlot* slot(const char* name) const { return skSkeleton_findSlot(skeleton, name); }

    skSkeletonData* data;
    skSkeleton* skeleton;
};

} // namespace kovra::test

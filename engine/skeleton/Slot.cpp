// skSlot: setup pose, attachment changes and the deformed-vertex buffer.
#include "engine/skeleton/Slot.h"

#include "engine/skeleton/Bone.h"
#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/SkeletonData.h"
#include "engine/skeleton/SlotData.h"

namespace kovra {

namespace {

// Position of the slot's data in the skeleton data's slot list, or -1.
int slotIndexOf(const skSlot* self) {
    // A linear search through the data's slot list. Each setup-pose call therefore costs time in
    // proportion to the number of slots.
    const skSkeletonData* data = self->bone->skeleton->data;
    for (int i = 0; i < data->slotsCount; ++i) {
        // Matching is by pointer identity, so the slot's data must be the same record the skeleton
        // data lists, not a copy of it.
        if (data->slots[i] == self->data) {
            return i;
        }
    }
    return -1;
}

} // namespace

skSlot* skSlot_create(skSlotData* data, skBone* bone) {
    // skNew zero-fills the record, so the deform buffer starts null with capacity 0 before the
    // setup pose fills in colour and attachment.
    auto* self = skNew(skSlot);
    self->data = data;
    self->bone = bone;
    // The setup pose looks the attachment up through bone->skeleton and the slot's index in the
    // data. Both must exist before a slot is created.
    skSlot_setToSetupPose(self);
    return self;
}

void skSlot_dispose(skSlot* self) {
    if (!self) {
        return;
    }
    skFree(self->attachmentVertices);
    skFree(self);
}

void skSlot_setToSetupPose(skSlot* self) {
    self->r = self->data->r;
    self->g = self->data->g;
    self->b = self->data->b;
    self->a = self->data->a;
    skAttachment* attachment = nullptr;
    // A slot with no setup attachment name gets a null attachment and is hidden.
    if (self->data->attachmentName) {
        attachment = skSkeleton_getAttachmentForSlotIndex(self->bone->skeleton, slotIndexOf(self),
                                                          self->data->attachmentName);
    }
    skSlot_setAttachment(self, attachment);
}

void skSlot_setAttachment(skSlot* self, skAttachment* attachment) {
    self->attachment = attachment;
    // Stamps the skeleton's clock so the attachment time can later be measured relative to it.
    // Clearing the deform count means old deformed vertices never apply to a new attachment.
    self->attachmentTime = self->bone->skeleton->time;
    self->attachmentVerticesCount = 0;
}

float skSlot_getAttachmentTime(const skSlot* self) {
    // For example, a skeleton clock of 5 and an attachment set at 3 give 2 seconds.
    return self->bone->skeleton->time - self->attachmentTime;
}

void skSlot_setAttachmentTime(skSlot* self, float time) {
    // The inverse of the getter: it moves the stamp so that the getter returns time at the current
    // clock.
    self->attachmentTime = self->bone->skeleton->time - time;
}

void skSlot_reserveAttachmentVertices(skSlot* self, int count) {
    // The buffer only grows. Smaller or equal requests reuse the existing buffer and its capacity.
    if (count <= self->attachmentVerticesCapacity) {
        return;
    }
    // The old buffer is freed rather than reallocated, so its values are lost. The new one comes
    // zero-filled from skNewArray.
    skFree(self->attachmentVertices);
    self->attachmentVertices = skNewArray(float, count);
    self->attachmentVerticesCapacity = count;
}

} // namespace kovra

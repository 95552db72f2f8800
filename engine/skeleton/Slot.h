// skSlot: the runtime state of one slot: colour, attachment and deformed vertices.
#pragma once

#include "engine/skeleton/SkeletonRuntime.h"

namespace kovra {

struct skSlot {
    skSlotData* data; // not owned
    skBone* bone;     // not owned
    float r, g, b, a;
    skAttachment* attachment; // null hides the slot; attachments belong to skins
    int attachmentVerticesCapacity;
    int attachmentVerticesCount; // 0 when the attachment is not deformed
    float* attachmentVertices;   // written by deform timelines
    float attachmentTime;        // the skeleton's clock when the attachment was last set
};

// A slot in its setup pose (the bone's skeleton must already list the slot's data).
skSlot* skSlot_create(skSlotData* data, skBone* bone);
void skSlot_dispose(skSlot* self);

void skSlot_setToSetupPose(skSlot* self);
// Null hides the slot. Drops any deform and stamps the skeleton's time.
void skSlot_setAttachment(skSlot* self, skAttachment* attachment);

// Seconds since the attachment was set, by the skeleton's clock.
float skSlot_getAttachmentTime(const skSlot* self);
void skSlot_setAttachmentTime(skSlot* self, float time);

// Makes room for count deformed floats (keeping none of the old values); for deform timelines.
void skSlot_reserveAttachmentVertices(skSlot* self, int count);

} // namespace kovra

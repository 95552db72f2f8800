// skSlotData: one slot of a skeleton definition, with its setup colour and attachment.
#pragma once

#include "engine/skeleton/SkeletonRuntime.h"

namespace kovra {

struct skSlotData {
    char* name;
    skBoneData* boneData; // the bone that carries the slot; not owned
    char* attachmentName; // shown in the setup pose; null for none
    float r, g, b, a;     // setup colour
    int additiveBlending;
};

// Copies name; colour white and opaque.
skSlotData* skSlotData_create(const char* name, skBoneData* boneData);
void skSlotData_dispose(skSlotData* self);

// Stores a copy of name, or null.
void skSlotData_setAttachmentName(skSlotData* self, const char* name);

} // namespace kovra

// skSkin: a named set of attachments, keyed by slot index and attachment name.
#pragma once

#include "engine/skeleton/SkeletonRuntime.h"

namespace kovra {

struct skSkinEntry {
    int slotIndex;
    char* name;               // the attachment's key within the skin
    skAttachment* attachment; // owned
    skSkinEntry* next;
};

// Owns its attachments. Entries form a list with the newest first, so a later attachment for the
// same slot and name hides an earlier one.
struct skSkin {
    char* name;
    skSkinEntry* entries;
};

skSkin* skSkin_create(const char* name);
// Disposes every attachment.
void skSkin_dispose(skSkin* self);

// Takes ownership of attachment; copies name.
void skSkin_addAttachment(skSkin* self, int slotIndex, const char* name, skAttachment* attachment);
// The newest attachment under (slotIndex, name), or null.
skAttachment* skSkin_getAttachment(const skSkin* self, int slotIndex, const char* name);

} // namespace kovra

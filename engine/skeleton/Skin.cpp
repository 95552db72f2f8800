// skSkin: attachments keyed by slot index and name, newest first.
#include "engine/skeleton/Skin.h"

#include "engine/skeleton/Attachment.h"

#include <cstring>

namespace kovra {

skSkin* skSkin_create(const char* name) {
    // skNew zero-fills the record, so entries starts null and the skin starts empty.
    auto* self = skNew(skSkin);
    self->name = skCopyString(name);
    return self;
}

void skSkin_dispose(skSkin* self) {
    if (!self) {
        return;
    }
    // Each entry owns its attachment and its copied name. next is read before the entry is freed,
    // because the entry is gone after this iteration.
    skSkinEntry* entry = self->entries;
    while (entry) {
        skSkinEntry* next = entry->next;
        skAttachment_dispose(entry->attachment);
        skFree(entry->name);
        skFree(entry);
        entry = next;
    }
    skFree(self->name);
    skFree(self);
}

void skSkin_addAttachment(skSkin* self, int slotIndex, const char* name, skAttachment* attachment) {
    auto* entry = skNew(skSkinEntry);
    entry->slotIndex = slotIndex;
    entry->name = skCopyString(name);
    entry->attachment = attachment;
    // Prepending puts the newest entry first, where the lookup meets it before any earlier entry
    // with the same slot and name. The shadowed entry stays in the list and is still disposed
    // along with the skin.
    entry->next = self->entries;
    self->entries = entry;
}

skAttachment* skSkin_getAttachment(const skSkin* self, int slotIndex, const char* name) {
    if (!name) {
        return nullptr;
    }
    for (const skSkinEntry* entry = self->entries; entry; entry = entry->next) {
        // The name test skips entries added with a null name, which skCopyString stored as null.
        if (entry->slotIndex == slotIndex && entry->name && std::strcmp(entry->name, name) == 0) {
            return entry->attachment;
        }
    }
    return nullptr;
}

} // namespace kovra

// skSlotData: creation with the setup defaults.
#include "engine/skeleton/SlotData.h"

namespace kovra {

skSlotData* skSlotData_create(const char* name, skBoneData* boneData) {
    // skNew zero-fills the record, so attachmentName starts null and additiveBlending starts 0
    // until the loader sets them.
    auto* self = skNew(skSlotData);
    self->name = skCopyString(name);
    self->boneData = boneData;
    self->r = 1.0f;
    self->g = 1.0f;
    self->b = 1.0f;
    self->a = 1.0f;
    return self;
}

void skSlotData_dispose(skSlotData* self) {
    if (!self) {
        return;
    }
    skFree(self->name);
    skFree(self->attachmentName);
    skFree(self);
}

void skSlotData_setAttachmentName(skSlotData* self, const char* name) {
    // skSetString frees any previous name, so the name can be set repeatedly.
    skSetString(&self->attachmentName, name);
}

} // namespace kovra

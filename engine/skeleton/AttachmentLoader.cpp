// skAttachmentLoader: the shared part of every attachment loader: the table and the error texts.
#include "engine/skeleton/AttachmentLoader.h"

#include <cstdio>

namespace kovra {

void skAttachmentLoader_dispose(skAttachmentLoader* self) {
    if (!self) {
        return;
    }
    // The kind's dispose frees only what the kind holds. The record itself is freed here, so kinds
    // must not free it.
    self->table->dispose(self);
    skFree(self);
}

skAttachment* skAttachmentLoader_newAttachment(skAttachmentLoader* self, skSkin* skin, skAttachmentType type,
                                               const char* name, const char* path) {
    // Clearing first means that after the call the texts describe only this call. A null result
    // with both texts still null means the entry is skipped.
    skSetString(&self->error1, nullptr);
    skSetString(&self->error2, nullptr);
    return self->table->newAttachment(self, skin, type, name, path);
}

void skAttachmentLoader_init(skAttachmentLoader* self, const skAttachmentLoaderTable* table) {
    // Plain assignment rather than skSetString, because before init the fields hold nothing that
    // may be freed.
    self->error1 = nullptr;
    self->error2 = nullptr;
    self->table = table;
}

void skAttachmentLoader_deinit(skAttachmentLoader* self) {
    skSetString(&self->error1, nullptr);
    skSetString(&self->error2, nullptr);
}

void skAttachmentLoader_setError(skAttachmentLoader* self, const char* error1, const char* error2) {
    skSetString(&self->error1, error1);
    skSetString(&self->error2, error2);
}

void skAttachmentLoader_setUnknownTypeError(skAttachmentLoader* self, int type) {
    char number[16];
    // 16 bytes fit any 32-bit int in decimal: at most 11 characters with the sign, plus the
    // terminator.
    std::snprintf(number, sizeof number, "%d", type);
    skAttachmentLoader_setError(self, "Unknown attachment type: ", number);
}

} // namespace kovra

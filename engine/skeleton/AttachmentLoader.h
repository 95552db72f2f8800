// skAttachmentLoader: the interface through which the skeleton reader makes attachments.
#pragma once

#include "engine/skeleton/Attachment.h"

namespace kovra {

struct skAttachmentLoaderTable {
    // Returns the new attachment, or null: with error1/error2 set to fail the read, without them
    // to skip the entry.
    skAttachment* (*newAttachment)(skAttachmentLoader* self, skSkin* skin, skAttachmentType type,
                                   const char* name, const char* path);
    // Frees what the kind holds (calls skAttachmentLoader_deinit), not the record itself.
    void (*dispose)(skAttachmentLoader* self);
};

// First member of every loader kind.
struct skAttachmentLoader {
    char* error1; // prefix of the last error, or null
    char* error2; // detail of the last error, or null
    const skAttachmentLoaderTable* table;
};

// Calls the kind's dispose, then frees the record.
void skAttachmentLoader_dispose(skAttachmentLoader* self);
// Clears both error texts, then asks the kind.
skAttachment* skAttachmentLoader_newAttachment(skAttachmentLoader* self, skSkin* skin, skAttachmentType type,
                                               const char* name, const char* path);

// For the kinds: set up the table, free the error texts, and report errors.
void skAttachmentLoader_init(skAttachmentLoader* self, const skAttachmentLoaderTable* table);
void skAttachmentLoader_deinit(skAttachmentLoader* self);
// Replaces both texts with copies.
void skAttachmentLoader_setError(skAttachmentLoader* self, const char* error1, const char* error2);
// "Unknown attachment type: " and the number.
void skAttachmentLoader_setUnknownTypeError(skAttachmentLoader* self, int type);

} // namespace kovra

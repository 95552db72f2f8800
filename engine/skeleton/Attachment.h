// skAttachment: the base that begins every attachment record, and its kinds.
#pragma once

#include "engine/skeleton/SkeletonRuntime.h"

namespace kovra {

// Stored as an int; the fixed underlying type keeps any number read from a file a valid value.
enum skAttachmentType : int {
    SK_ATTACHMENT_REGION = 0,
    SK_ATTACHMENT_BOUNDING_BOX = 1,
    SK_ATTACHMENT_MESH = 2,
    SK_ATTACHMENT_SKINNED_MESH = 3,
};

// The operations that differ between kinds; one static table per kind.
struct skAttachmentTable {
    void (*dispose)(skAttachment* self);
};

// First member of every kind, so a kind's record and its base share one address. Attachments
// belong to the skin that holds them.
struct skAttachment {
    char* name;
    skAttachmentType type;
    const skAttachmentTable* table;
};

// Disposes through the kind's table.
void skAttachment_dispose(skAttachment* self);

// For the kinds' own create and dispose functions: copies name, and frees it again.
void skAttachment_init(skAttachment* self, const char* name, skAttachmentType type,
                       const skAttachmentTable* table);
void skAttachment_deinit(skAttachment* self);
// For the mesh kinds: reallocates *uvs to count floats and maps each (a, b) of regionUVs into the
// texture rectangle (u, v)-(u2, v2), turned for a region stored sideways.
void skAttachment_updateRegionUVs(float** uvs, const float* regionUVs, int count, float u, float v, float u2,
                                  float v2, int rotate);

// Floats that the kind's computeWorldVertices writes (two per vertex): 8 for a region, the
// vertex-float count for the others. Callers size their scratch buffers with it.
int skAttachment_getWorldVerticesCount(const skAttachment* self);

} // namespace kovra

// skAttachment: the base shared by the attachment kinds.
#include "engine/skeleton/Attachment.h"

#include "engine/skeleton/BoundingBoxAttachment.h"
#include "engine/skeleton/MeshAttachment.h"
#include "engine/skeleton/SkinnedMeshAttachment.h"

namespace kovra {

// Null is ignored. Otherwise all the work goes to the kind's table dispose, and the base frees
// nothing itself.
void skAttachment_dispose(skAttachment* self) {
    if (self) {
        self->table->dispose(self);
    }
}

void skAttachment_init(skAttachment* self, const char* name, skAttachmentType type,
                       const skAttachmentTable* table) {
    self->name = skCopyString(name);
    self->type = type;
    self->table = table;
}

void skAttachment_deinit(skAttachment* self) {
    skFree(self->name);
    self->name = nullptr;
}

void skAttachment_updateRegionUVs(float** uvs, const float* regionUVs, int count, float u, float v, float u2,
                                  float v2, int rotate) {
    // The old array is freed first, so *uvs must be null or an earlier skNewArray result. A
    // negative count allocates zero floats.
    skFree(*uvs);
    *uvs = skNewArray(float, count > 0 ? count : 0);
    const float width = u2 - u;
    const float height = v2 - v;
    float* out = *uvs;
    // An odd trailing float is skipped. Example with rectangle (0,0)-(0.5,0.25) and input (1,0):
    // rotated gives (0 + 0·0.5, 0 + 0.25 − 1·0.25) = (0,0), while unrotated gives (0.5,0).
    for (int i = 0; i + 1 < count; i += 2) {
        const float a = regionUVs[i];
        const float b = regionUVs[i + 1];
        if (rotate) {
            out[i] = u + b * width;
            out[i + 1] = v + height - a * height;
        } else {
            out[i] = u + a * width;
            out[i + 1] = v + b * height;
        }
    }
}

int skAttachment_getWorldVerticesCount(const skAttachment* self) {
    switch (self->type) {
    case SK_ATTACHMENT_REGION:
        return 8;
    case SK_ATTACHMENT_BOUNDING_BOX:
        return reinterpret_cast<const skBoundingBoxAttachment*>(self)->verticesCount;
    case SK_ATTACHMENT_MESH:
        return reinterpret_cast<const skMeshAttachment*>(self)->verticesCount;
    case SK_ATTACHMENT_SKINNED_MESH:
        // Skinned meshes answer with uvsCount, the length of their UV array, which holds one pair
        // per vertex like the world output.
        return reinterpret_cast<const skSkinnedMeshAttachment*>(self)->uvsCount;
    }
    // An unknown type gives 0, so a buffer sized with it is empty.
    return 0;
}

} // namespace kovra

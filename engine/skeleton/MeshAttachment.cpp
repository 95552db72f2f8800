// skMeshAttachment: texture coordinates and world vertices of a mesh that follows one bone.
#include "engine/skeleton/MeshAttachment.h"

#include "engine/skeleton/Bone.h"
#include "engine/skeleton/Slot.h"

namespace kovra {

namespace {

// Runs as the dispose entry of kMeshTable. The cast relies on super being the first member. The
// struct is freed last because its array fields are read before that.
void disposeMesh(skAttachment* attachment) {
    auto* self = reinterpret_cast<skMeshAttachment*>(attachment);
    skAttachment_deinit(attachment);
    skFree(self->path);
    skFree(self->vertices);
    skFree(self->regionUVs);
    skFree(self->uvs);
    skFree(self->triangles);
    skFree(self->edges);
    skFree(self);
}

const skAttachmentTable kMeshTable = {disposeMesh};

} // namespace

skMeshAttachment* skMeshAttachment_create(const char* name) {
    auto* self = skNew(skMeshAttachment);
    skAttachment_init(&self->super, name, SK_ATTACHMENT_MESH, &kMeshTable);
    // The colour starts opaque white; all four channels are 1.
    self->r = 1.0f;
    self->g = 1.0f;
    self->b = 1.0f;
    self->a = 1.0f;
    return self;
}

void skMeshAttachment_updateUVs(skMeshAttachment* self) {
    // uvs is passed by address because the helper reallocates it, so it must run again after the
    // region bounds, rotation or regionUVs change.
    skAttachment_updateRegionUVs(&self->uvs, self->regionUVs, self->verticesCount, self->regionU,
                                 self->regionV, self->regionU2, self->regionV2, self->regionRotate);
}

void skMeshAttachment_computeWorldVertices(const skMeshAttachment* self, const skSlot* slot,
                                           float* worldVertices) {
    // Deformed vertices are used only when the slot holds exactly verticesCount floats. A slot
    // holding zero or any other count falls back to the mesh's bind-pose vertices.
    const bool deformed = slot->attachmentVerticesCount == self->verticesCount;
    const float* vertices = deformed ? slot->attachmentVertices : self->vertices;
    skBone_computeWorldVertices(slot->bone, vertices, self->verticesCount, worldVertices);
}

} // namespace kovra

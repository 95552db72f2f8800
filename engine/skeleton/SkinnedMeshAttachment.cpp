// skSkinnedMeshAttachment: texture coordinates and world vertices of a mesh weighted over bones.
#include "engine/skeleton/SkinnedMeshAttachment.h"

#include "engine/skeleton/Bone.h"
#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/Slot.h"

namespace kovra {

namespace {

void disposeSkinnedMesh(skAttachment* attachment) {
    // The cast works because super is the first member, so the base pointer is the mesh's own
    // address.
    auto* self = reinterpret_cast<skSkinnedMeshAttachment*>(attachment);
    // The base record is released first, then each array this mesh owns. rendererObject is left
    // alone because the mesh does not own it.
    skAttachment_deinit(attachment);
    skFree(self->path);
    skFree(self->bones);
    skFree(self->weights);
    skFree(self->triangles);
    skFree(self->regionUVs);
    skFree(self->uvs);
    skFree(self->edges);
    skFree(self);
}

const skAttachmentTable kSkinnedMeshTable = {disposeSkinnedMesh};

// Walks the bones and weights arrays of one mesh, never past either end.
struct InfluenceReader {
    const skSkinnedMeshAttachment* mesh;
    const skSlot* slot;
    int boneCursor = 0;
    int weightCursor = 0;
    int deformCursor = 0;

    // Reads the next vertex's influence count. Once the bones array is used up it returns 0, and
    // every remaining vertex then falls back to the skeleton's position.
    int nextCount() { return boneCursor < mesh->bonesCount ? mesh->bones[boneCursor++] : 0; }

    // Adds one influence to (x, y); false when the arrays run out.
    bool add(float* x, float* y) {
        // An influence needs one bone index and a whole (x, y, weight) triple. Checking both
        // arrays before reading keeps a truncated mesh from being read past its end.
        if (boneCursor >= mesh->bonesCount || weightCursor + 3 > mesh->weightsCount) {
            return false;
        }
        const int boneIndex = mesh->bones[boneCursor++];
        float vx = mesh->weights[weightCursor];
        float vy = mesh->weights[weightCursor + 1];
        const float weight = mesh->weights[weightCursor + 2];
        weightCursor += 3;
        // Deform offsets are added only when the slot has enough of them for this influence. The
        // deform cursor advances either way, so influence k always pairs with deform floats 2k and
        // 2k+1.
        if (slot->attachmentVerticesCount != 0 && deformCursor + 2 <= slot->attachmentVerticesCount) {
            vx += slot->attachmentVertices[deformCursor];
            vy += slot->attachmentVertices[deformCursor + 1];
        }
        deformCursor += 2;
        const skSkeleton* skeleton = slot->bone->skeleton;
        // An influence that names a missing bone has already consumed its index, weight triple and
        // deform pair, so the influences after it stay aligned. It just adds nothing to the
        // vertex.
        if (boneIndex < 0 || boneIndex >= skeleton->bonesCount) {
            return true;
        }
        const skBone* bone = skeleton->bones[boneIndex];
        *x += (vx * bone->m00 + vy * bone->m01 + bone->worldX) * weight;
        *y += (vx * bone->m10 + vy * bone->m11 + bone->worldY) * weight;
        return true;
    }
};

} // namespace

skSkinnedMeshAttachment* skSkinnedMeshAttachment_create(const char* name) {
    auto* self = skNew(skSkinnedMeshAttachment);
    skAttachment_init(&self->super, name, SK_ATTACHMENT_SKINNED_MESH, &kSkinnedMeshTable);
    // New meshes start tinted white and opaque, which leaves the slot colour unchanged when the
    // two are multiplied.
    self->r = 1.0f;
    self->g = 1.0f;
    self->b = 1.0f;
    self->a = 1.0f;
    return self;
}

void skSkinnedMeshAttachment_updateUVs(skSkinnedMeshAttachment* self) {
    skAttachment_updateRegionUVs(&self->uvs, self->regionUVs, self->uvsCount, self->regionU, self->regionV,
                                 self->regionU2, self->regionV2, self->regionRotate);
}

void skSkinnedMeshAttachment_computeWorldVertices(const skSkinnedMeshAttachment* self, const skSlot* slot,
                                                  float* worldVertices) {
    const skSkeleton* skeleton = slot->bone->skeleton;
    // One reader serves the whole mesh. bones and weights are flat arrays with no per-vertex
    // offsets, so the cursors must carry over from one vertex to the next.
    InfluenceReader reader{self, slot};
    // The vertex count comes from uvsCount, two floats per vertex. An odd trailing float is never
    // written.
    for (int v = 0; v + 1 < self->uvsCount; v += 2) {
        float x = 0.0f;
        float y = 0.0f;
        for (int influences = reader.nextCount(); influences > 0; --influences) {
            // A failed add means the arrays ran out. The vertex keeps whatever it has summed so
            // far.
            if (!reader.add(&x, &y)) {
                break;
            }
        }
        // The skeleton's position is added once per vertex, after the weighted sum. With weights
        // that sum to 1, the result is the blended bone position moved by the skeleton's offset.
        worldVertices[v] = x + skeleton->x;
        worldVertices[v + 1] = y + skeleton->y;
    }
}

} // namespace kovra

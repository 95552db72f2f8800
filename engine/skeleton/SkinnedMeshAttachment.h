// skSkinnedMeshAttachment: a textured triangle mesh whose vertices are weighted over several bones.
#pragma once

#include "engine/skeleton/Attachment.h"

namespace kovra {

// bones holds, per vertex, the number n of bones that move it and then n indices into the
// skeleton's bones; weights holds one (x, y, weight) triple per influence, in the same order.
struct skSkinnedMeshAttachment {
    skAttachment super;
    char* path;
    int bonesCount;
    int* bones;
    int weightsCount;
    float* weights;
    int trianglesCount;
    int* triangles;
    int uvsCount; // floats in regionUVs and uvs: two per vertex
    float* regionUVs;
    float* uvs;
    int hullLength;
    float r, g, b, a;
    void* rendererObject; // the atlas region; not owned
    int regionOffsetX, regionOffsetY, regionWidth, regionHeight, regionOriginalWidth, regionOriginalHeight;
    float regionU, regionV, regionU2, regionV2;
    int regionRotate;
    int edgesCount;
    int* edges;
    float width, height;
};

skSkinnedMeshAttachment* skSkinnedMeshAttachment_create(const char* name);

// Reallocates uvs to uvsCount floats and maps regionUVs into the region's rectangle.
void skSkinnedMeshAttachment_updateUVs(skSkinnedMeshAttachment* self);
// Writes uvsCount floats. Influences naming a bone the skeleton lacks, and groups running past the
// bones or weights arrays, are skipped; a vertex without influences lies at the skeleton's
// position. A slot with deformed vertices adds one (dx, dy) per influence.
void skSkinnedMeshAttachment_computeWorldVertices(const skSkinnedMeshAttachment* self, const skSlot* slot,
                                                  float* worldVertices);

} // namespace kovra

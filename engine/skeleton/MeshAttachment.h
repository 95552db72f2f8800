// skMeshAttachment: a textured triangle mesh whose vertices all follow one bone.
#pragma once

#include "engine/skeleton/Attachment.h"

namespace kovra {

struct skMeshAttachment {
    skAttachment super;
    char* path;
    int verticesCount; // floats in vertices, regionUVs and uvs
    float* vertices;   // x, y pairs in bone space
    int hullLength;
    float* regionUVs; // x, y pairs from 0 to 1 within the region
    float* uvs;       // computed texture coordinates
    int trianglesCount;
    int* triangles; // vertex indices, three per triangle
    float r, g, b, a;
    void* rendererObject; // the atlas region; not owned
    int regionOffsetX, regionOffsetY, regionWidth, regionHeight, regionOriginalWidth, regionOriginalHeight;
    float regionU, regionV, regionU2, regionV2;
    int regionRotate;
    int edgesCount;
    int* edges;
    float width, height;
};

// Colour white; no arrays until the reader hands them over (made with skMalloc / skCalloc).
skMeshAttachment* skMeshAttachment_create(const char* name);

// Reallocates uvs to verticesCount floats and maps regionUVs into the region's rectangle.
void skMeshAttachment_updateUVs(skMeshAttachment* self);
// Writes verticesCount floats. The slot's deformed vertices are used when their count equals the
// mesh's, else the mesh's own.
void skMeshAttachment_computeWorldVertices(const skMeshAttachment* self, const skSlot* slot,
                                           float* worldVertices);

} // namespace kovra

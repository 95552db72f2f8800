// skRegionAttachment: a textured quad placed relative to its bone.
#pragma once

#include "engine/skeleton/Attachment.h"

namespace kovra {

// Indices into offset, uvs and world vertices: x and y of corners 1 to 4.
enum skVertexIndex : int {
    SK_VERTEX_X1 = 0,
    SK_VERTEX_Y1,
    SK_VERTEX_X2,
    SK_VERTEX_Y2,
    SK_VERTEX_X3,
    SK_VERTEX_Y3,
    SK_VERTEX_X4,
    SK_VERTEX_Y4,
};

struct skRegionAttachment {
    skAttachment super;
    char* path; // atlas region name; null for none
    float x, y; // offset from the bone
    float scaleX, scaleY;
    float rotation;      // relative to the bone, degrees
    float width, height; // in skeleton units
    float r, g, b, a;
    void* rendererObject;                          // the atlas region; not owned
    int regionOffsetX, regionOffsetY;              // pixels stripped from the left and bottom
    int regionWidth, regionHeight;                 // packed size
    int regionOriginalWidth, regionOriginalHeight; // size before stripping
    float offset[8];                               // corners in bone space (see updateOffset)
    float uvs[8];
};

// Scale 1, colour white.
skRegionAttachment* skRegionAttachment_create(const char* name);

// Texture coordinates of the four corners; rotate turns them for an image stored sideways.
void skRegionAttachment_setUVs(skRegionAttachment* self, float u, float v, float u2, float v2, int rotate);
// Recomputes offset from position, scale, rotation, size and the region's stripping. A region whose
// original size is 0 counts its packed size as original.
void skRegionAttachment_updateOffset(skRegionAttachment* self);
// Writes 8 floats: the corners in skeleton space plus the skeleton's position.
void skRegionAttachment_computeWorldVertices(const skRegionAttachment* self, const skBone* bone,
                                             float* vertices);

} // namespace kovra

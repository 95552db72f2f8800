// skAtlasAttachmentLoader: attachments filled from the regions of an atlas.
#include "engine/skeleton/AtlasAttachmentLoader.h"

#include "engine/skeleton/Atlas.h"
#include "engine/skeleton/BoundingBoxAttachment.h"
#include "engine/skeleton/MeshAttachment.h"
#include "engine/skeleton/RegionAttachment.h"
#include "engine/skeleton/SkinnedMeshAttachment.h"

namespace kovra {

namespace {

// The region for path, or null with the loader's error set.
skAtlasRegion* findRegion(skAtlasAttachmentLoader* self, const char* path) {
    // skAtlas_findRegion gives the first region with exactly this name. On a miss, error1 gets the
    // prefix and error2 gets the path. Under the loader table's rule, a null result with errors
    // set fails the read instead of skipping the entry.
    skAtlasRegion* region = skAtlas_findRegion(self->atlas, path);
    if (!region) {
        skAttachmentLoader_setError(&self->super, "Region not found: ", path);
    }
    return region;
}

// The pixel sizes every kind takes from its region, under the same names.
template <class Kind> void copyRegionPixels(Kind* attachment, skAtlasRegion* region) {
    // rendererObject holds the region itself, not the page texture. The attachment only borrows
    // it, so the atlas must outlive the attachment.
    attachment->rendererObject = region;
    attachment->regionOffsetX = region->offsetX;
    attachment->regionOffsetY = region->offsetY;
    attachment->regionWidth = region->width;
    attachment->regionHeight = region->height;
    attachment->regionOriginalWidth = region->originalWidth;
    attachment->regionOriginalHeight = region->originalHeight;
}

// A region attachment gets its final UVs at once through setUVs. The rotate flag is passed along
// so that a region packed sideways is turned back.
skAttachment* newRegion(skAtlasAttachmentLoader* self, const char* name, const char* path) {
    skAtlasRegion* region = findRegion(self, path);
    if (!region) {
        return nullptr;
    }
    skRegionAttachment* attachment = skRegionAttachment_create(name);
    copyRegionPixels(attachment, region);
    skRegionAttachment_setUVs(attachment, region->u, region->v, region->u2, region->v2, region->rotate);
    return &attachment->super;
}

// The mesh kinds also keep the region's texture rectangle for their own texture coordinates.
template <class Mesh>
skAttachment* newMesh(skAtlasAttachmentLoader* self, Mesh* (*create)(const char*), const char* name,
                      const char* path) {
    // A missing region returns before create is called, so no half-filled mesh is ever made.
    skAtlasRegion* region = findRegion(self, path);
    if (!region) {
        return nullptr;
    }
    Mesh* mesh = create(name);
    copyRegionPixels(mesh, region);
    // The mesh keeps the raw rectangle and rotate flag, which are the same inputs
    // skAttachment_updateRegionUVs takes, instead of final texture coordinates.
    mesh->regionU = region->u;
    mesh->regionV = region->v;
    mesh->regionU2 = region->u2;
    mesh->regionV2 = region->v2;
    mesh->regionRotate = region->rotate;
    return &mesh->super;
}

// The skin argument is not used; only type decides the kind. Bounding boxes never look up a
// region, so an unknown path cannot fail them.
skAttachment* newAttachment(skAttachmentLoader* loader, skSkin*, skAttachmentType type, const char* name,
                            const char* path) {
    // The cast works because super is the first member, so the two records share one address. Only
    // loaders built by skAtlasAttachmentLoader_create carry this table.
    auto* self = reinterpret_cast<skAtlasAttachmentLoader*>(loader);
    switch (type) {
    case SK_ATTACHMENT_REGION:
        return newRegion(self, name, path);
    case SK_ATTACHMENT_BOUNDING_BOX:
        return &skBoundingBoxAttachment_create(name)->super;
    case SK_ATTACHMENT_MESH:
        return newMesh(self, skMeshAttachment_create, name, path);
    case SK_ATTACHMENT_SKINNED_MESH:
        return newMesh(self, skSkinnedMeshAttachment_create, name, path);
    }
    // Any type value outside the four cases falls out of the switch and reports its number. For
    // example, 7 gives "Unknown attachment type: " and "7".
    skAttachmentLoader_setUnknownTypeError(loader, type);
    return nullptr;
}

// Dispose is the base deinit, because this loader holds nothing else; the atlas pointer is not
// owned, so it is not freed.
const skAttachmentLoaderTable kAtlasLoaderTable = {newAttachment, skAttachmentLoader_deinit};

} // namespace

// The atlas is neither copied nor checked. It must stay alive as long as the loader and every
// attachment the loader makes.
skAtlasAttachmentLoader* skAtlasAttachmentLoader_create(skAtlas* atlas) {
    auto* self = skNew(skAtlasAttachmentLoader);
    skAttachmentLoader_init(&self->super, &kAtlasLoaderTable);
    self->atlas = atlas;
    return self;
}

} // namespace kovra

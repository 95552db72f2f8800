// Fuzzes the skeleton JSON reader with a loader that makes every attachment kind without an atlas.
// Whatever data the reader accepts must be safe to pose: a skeleton is built from it, every
// animation is applied and every attachment's world vertices are computed.
#include "engine/skeleton/Animation.h"
#include "engine/skeleton/AttachmentLoader.h"
#include "engine/skeleton/BoundingBoxAttachment.h"
#include "engine/skeleton/Event.h"
#include "engine/skeleton/MeshAttachment.h"
#include "engine/skeleton/RegionAttachment.h"
#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/SkeletonData.h"
#include "engine/skeleton/SkeletonJson.h"
#include "engine/skeleton/SkinnedMeshAttachment.h"
#include "engine/skeleton/Slot.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace kovra;

// Every region is the whole unit square; a path starting with "?" is missing.
template <class Mesh> skAttachment* fillMesh(Mesh* mesh) {
    // Both mesh kinds take this fill: the whole 0..1 texture square on a 1 by 1 region. The
    // returned pointer is the mesh's embedded base attachment.
    mesh->regionU2 = 1.0f;
    mesh->regionV2 = 1.0f;
    mesh->regionWidth = mesh->regionOriginalWidth = 1;
    mesh->regionHeight = mesh->regionOriginalHeight = 1;
    return &mesh->super;
}

// Builds attachments with no atlas. A path starting with '?' sets a loader error and returns null,
// which drives the reader's failure path. Each of the four known types is built on the unit
// region, and any other type gets the unknown-type error.
skAttachment* newAttachment(skAttachmentLoader* self, skSkin*, skAttachmentType type, const char* name,
                            const char* path) {
    if (path && path[0] == '?') {
        skAttachmentLoader_setError(self, "Region not found: ", path);
        return nullptr;
    }
    switch (type) {
    case SK_ATTACHMENT_REGION: {
        skRegionAttachment* region = skRegionAttachment_create(name);
        // The UVs span the whole texture, to match the 1 by 1 region sizes set next.
        skRegionAttachment_setUVs(region, 0.0f, 0.0f, 1.0f, 1.0f, 0);
        region->regionWidth = region->regionOriginalWidth = 1;
        region->regionHeight = region->regionOriginalHeight = 1;
        return &region->super;
    }
    case SK_ATTACHMENT_BOUNDING_BOX:
        return &skBoundingBoxAttachment_create(name)->super;
    case SK_ATTACHMENT_MESH:
        return fillMesh(skMeshAttachment_create(name));
    case SK_ATTACHMENT_SKINNED_MESH:
        return fillMesh(skSkinnedMeshAttachment_create(name));
    }
    // Only a type outside the four cases above gets here.
    skAttachmentLoader_setUnknownTypeError(self, type);
    return nullptr;
}

// The table pairs the stub factory with the library's own deinit, so disposing the loader still
// runs the normal cleanup.
const skAttachmentLoaderTable kStubTable = {newAttachment, skAttachmentLoader_deinit};

void computeWorldVertices(const skSlot* slot, std::vector<float>& vertices) {
    const skAttachment* attachment = slot->attachment;
    if (!attachment) {
        return;
    }
    // The buffer is sized from the attachment's reported vertex count, with eight floats of room
    // beyond it. It is reused across slots and only ever resized.
    vertices.resize(static_cast<std::size_t>(skAttachment_getWorldVerticesCount(attachment)) + 8);
    switch (attachment->type) {
    case SK_ATTACHMENT_REGION:
        skRegionAttachment_computeWorldVertices(reinterpret_cast<const skRegionAttachment*>(attachment),
                                                slot->bone, vertices.data());
        break;
    case SK_ATTACHMENT_MESH:
        skMeshAttachment_computeWorldVertices(reinterpret_cast<const skMeshAttachment*>(attachment), slot,
                                              vertices.data());
        break;
    case SK_ATTACHMENT_SKINNED_MESH:
        skSkinnedMeshAttachment_computeWorldVertices(
            reinterpret_cast<const skSkinnedMeshAttachment*>(attachment), slot, vertices.data());
        break;
    // A bounding box has no world vertices to compute here.
    case SK_ATTACHMENT_BOUNDING_BOX:
        break;
    }
}

// Each animation is applied at 0, at half its duration and one second past its end, each time from
// a quarter second before. Then world transforms and every slot's vertices in draw order are
// computed. Clearing the events and restoring the setup pose between animations makes each one
// start from the same state.
void pose(skSkeletonData* data) {
    skSkeleton* skeleton = skSkeleton_create(data);
    skEventList* events = skEventList_create();
    std::vector<float> vertices;
    for (int i = 0; i < data->animationsCount; ++i) {
        const skAnimation* animation = data->animations[i];
        for (const float time : {0.0f, animation->duration * 0.5f, animation->duration + 1.0f}) {
            // The window for time 0 starts at -0.25, so inputs also reach the apply path with a
            // negative last time.
            skAnimation_apply(animation, skeleton, time - 0.25f, time, 1, events);
            skSkeleton_updateWorldTransform(skeleton);
            for (int s = 0; s < skeleton->slotsCount; ++s) {
                computeWorldVertices(skeleton->drawOrder[s], vertices);
            }
        }
        skEventList_clear(events);
        skSkeleton_setToSetupPose(skeleton);
    }
    skEventList_dispose(events);
    skSkeleton_dispose(skeleton);
}

} // namespace

// The reader takes a C string, so the input is copied into a buffer of exactly its size plus a
// terminator.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    auto text = std::make_unique<char[]>(size + 1);
    std::memcpy(text.get(), input, size);
    text[size] = '\0';
    auto* loader = skNew(skAttachmentLoader);
    skAttachmentLoader_init(loader, &kStubTable);
    skSkeletonJson* json = skSkeletonJson_createWithLoader(loader);
    skSkeletonData* data = skSkeletonJson_readSkeletonData(json, text.get());
    if (data) {
        pose(data);
        skSkeletonData_dispose(data);
    } else if (!json->error) {
        std::abort(); // a failed reading always says why
    }
    // The reader and then the loader are disposed on both the accepted and the refused path.
    skSkeletonJson_dispose(json);
    skAttachmentLoader_dispose(loader);
    return 0;
}

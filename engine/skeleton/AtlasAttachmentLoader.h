// skAtlasAttachmentLoader: the attachment loader that takes each attachment's image from an atlas.
#pragma once

#include "engine/skeleton/AttachmentLoader.h"

namespace kovra {

struct skAtlas;

// Region, mesh and skinned-mesh attachments get the texture rectangle of the atlas region named by
// their path ("Region not found: " and the path when there is none); bounding boxes need no region.
// The attachments point at the atlas's regions without owning them.
struct skAtlasAttachmentLoader {
    skAttachmentLoader super;
    skAtlas* atlas; // not owned
};

skAtlasAttachmentLoader* skAtlasAttachmentLoader_create(skAtlas* atlas);

} // namespace kovra

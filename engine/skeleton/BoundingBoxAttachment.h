// skBoundingBoxAttachment: a polygon in bone space, read and kept but not drawn.
#pragma once

#include "engine/skeleton/Attachment.h"

namespace kovra {

struct skBoundingBoxAttachment {
    skAttachment super;
    int verticesCount; // floats
    float* vertices;   // x, y pairs in bone space
};

skBoundingBoxAttachment* skBoundingBoxAttachment_create(const char* name);

} // namespace kovra

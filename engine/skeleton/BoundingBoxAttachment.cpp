// skBoundingBoxAttachment: a polygon kept with the skeleton.
#include "engine/skeleton/BoundingBoxAttachment.h"

namespace kovra {

namespace {

// Runs as the dispose entry of kBoundingBoxTable. The cast holds because super is the first
// member, so the attachment and the bounding box share one address.
void disposeBoundingBox(skAttachment* attachment) {
    auto* self = reinterpret_cast<skBoundingBoxAttachment*>(attachment);
    skAttachment_deinit(attachment);
    skFree(self->vertices);
    skFree(self);
}

// Every bounding box gets this one table from create, so disposing it through its skAttachment
// reaches disposeBoundingBox.
const skAttachmentTable kBoundingBoxTable = {disposeBoundingBox};

} // namespace

skBoundingBoxAttachment* skBoundingBoxAttachment_create(const char* name) {
    auto* self = skNew(skBoundingBoxAttachment);
    skAttachment_init(&self->super, name, SK_ATTACHMENT_BOUNDING_BOX, &kBoundingBoxTable);
    return self;
}

} // namespace kovra

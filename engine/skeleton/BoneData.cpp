// skBoneData: creation with the setup defaults.
#include "engine/skeleton/BoneData.h"

namespace kovra {

skBoneData* skBoneData_create(const char* name, skBoneData* parent) {
    auto* self = skNew(skBoneData);
    // The name is copied, so the caller keeps its own string. length, position and rotation keep
    // skNew's initial values.
    self->name = skCopyString(name);
    self->parent = parent;
    self->scaleX = 1.0f;
    self->scaleY = 1.0f;
    self->inheritScale = 1;
    self->inheritRotation = 1;
    return self;
}

void skBoneData_dispose(skBoneData* self) {
    // Null is allowed and does nothing.
    if (!self) {
        return;
    }
    skFree(self->name);
    skFree(self);
}

} // namespace kovra

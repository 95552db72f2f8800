// skIkConstraintData: creation with the defaults.
#include "engine/skeleton/IkConstraintData.h"

namespace kovra {

skIkConstraintData* skIkConstraintData_create(const char* name) {
    auto* self = skNew(skIkConstraintData);
    self->name = skCopyString(name);
    // Bend direction 1 and a full mix of 1 are the starting values.
    self->bendDirection = 1;
    self->mix = 1.0f;
    return self;
}

void skIkConstraintData_dispose(skIkConstraintData* self) {
    if (!self) {
        return;
    }
    skFree(self->name);
    // Only the list is freed; the bone data it points to and target are not owned here.
    skFree(self->bones);
    skFree(self);
}

} // namespace kovra

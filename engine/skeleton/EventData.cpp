// skEventData: a named event with its default values.
#include "engine/skeleton/EventData.h"

namespace kovra {

skEventData* skEventData_create(const char* name) {
    auto* self = skNew(skEventData);
    self->name = skCopyString(name);
    return self;
}

void skEventData_dispose(skEventData* self) {
    if (!self) {
        return;
    }
    skFree(self->name);
    skFree(self->stringValue);
    skFree(self);
}

} // namespace kovra

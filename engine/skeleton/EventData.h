// skEventData: a named event of a skeleton definition with its default values.
#pragma once

#include "engine/skeleton/SkeletonRuntime.h"

namespace kovra {

struct skEventData {
    char* name;
    int intValue;
    float floatValue;
    char* stringValue; // null for none
};

// Copies name; values 0 and no string.
skEventData* skEventData_create(const char* name);
void skEventData_dispose(skEventData* self);

} // namespace kovra

// skEvent, one keyed firing of an event, and skEventList, the growing list that an apply fires into.
#pragma once

#include "engine/skeleton/SkeletonRuntime.h"

namespace kovra {

// Owned by its event timeline; the values start as zero and the reader copies in the data's.
struct skEvent {
    skEventData* data; // not owned
    int intValue;
    float floatValue;
    char* stringValue; // null for none
};

skEvent* skEvent_create(skEventData* data);
void skEvent_dispose(skEvent* self);

// The events fired by one apply, in firing order. It grows as needed, so a step that crosses many
// keys delivers all of them. The list does not own the events.
struct skEventList {
    int count;
    int capacity;
    skEvent** events;
};

skEventList* skEventList_create();
void skEventList_dispose(skEventList* self);

void skEventList_add(skEventList* self, skEvent* event);
// Empties the list and keeps its storage.
void skEventList_clear(skEventList* self);

} // namespace kovra

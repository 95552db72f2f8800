// skEvent and the growing list of fired events.
#include "engine/skeleton/Event.h"

#include <cstring>

namespace kovra {

// ---- skEvent --------------------------------------------------------------------------------

skEvent* skEvent_create(skEventData* data) {
    auto* self = skNew(skEvent);
    self->data = data;
    return self;
}

void skEvent_dispose(skEvent* self) {
    if (!self) {
        return;
    }
    // The event owns its string copy and frees it here; the data pointer is not freed.
    skFree(self->stringValue);
    skFree(self);
}

// ---- skEventList ----------------------------------------------------------------------------

skEventList* skEventList_create() {
    return skNew(skEventList);
}

void skEventList_dispose(skEventList* self) {
    if (!self) {
        return;
    }
    // Only the pointer array is freed, because the events belong to their timelines.
    skFree(self->events);
    skFree(self);
}

void skEventList_add(skEventList* self, skEvent* event) {
    if (self->count == self->capacity) {
        // Capacity starts at 16 and doubles when the list is full (16, 32, 64). The seventeenth
        // add allocates 32 slots, copies the 16 pointers and frees the old array.
        const int capacity = self->capacity ? self->capacity * 2 : 16;
        auto* events = skNewArray(skEvent*, capacity);
        if (self->count > 0) {
            std::memcpy(events, self->events, sizeof(skEvent*) * static_cast<std::size_t>(self->count));
        }
        skFree(self->events);
        self->events = events;
        self->capacity = capacity;
    }
    self->events[self->count++] = event;
}

void skEventList_clear(skEventList* self) {
    // Only count is reset, so the next apply reuses the array and allocates again only once it
    // passes the old capacity.
    self->count = 0;
}

} // namespace kovra

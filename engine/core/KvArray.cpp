// The retaining Ref array: allocation, growth, lookup, insertion and removal.
#include "engine/core/KvArray.h"

#include "engine/core/Ref.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

namespace kovra {
namespace {

// Keeps a growable array of Ref pointers in C-allocated storage, and each stored element holds one
// reference that the array owns. Appending grows the storage by doubling through resizeStorage.
// Lookup compares pointers in a linear scan from the front. Removal closes the gap by shifting
// later elements down and may release the removed one. kvArrayFree releases every element before
// freeing the storage and nulls the caller's pointer.
constexpr ssize_t kDefaultCapacity = 7;

void resizeStorage(_kvArray* array, ssize_t capacity) {
    // A failed realloc leaves the old block in place, and the process aborts rather than carry on
    // without room for the new elements.
    void* grown = std::realloc(array->objects, static_cast<size_t>(capacity) * sizeof(Ref*));
    if (grown == nullptr) {
        std::abort(); // out of memory: nothing sensible is left to do
    }
    array->objects = static_cast<Ref**>(grown);
    array->capacity = capacity;
}

} // namespace

_kvArray* kvArrayNew(ssize_t capacity) {
    if (capacity <= 0) {
        capacity = kDefaultCapacity;
    }
    auto* array = static_cast<_kvArray*>(std::malloc(sizeof(_kvArray)));
    array->count = 0;
    array->capacity = capacity;
    array->objects = static_cast<Ref**>(std::calloc(static_cast<size_t>(capacity), sizeof(Ref*)));
    return array;
}

void kvArrayFree(_kvArray*& array) {
    if (array == nullptr) {
        return;
    }
    kvArrayRemoveAllObjects(array);
    std::free(array->objects);
    std::free(array);
    array = nullptr;
}

void kvArrayDoubleCapacity(_kvArray* array) {
    resizeStorage(array, array->capacity * 2);
}

void kvArrayEnsureExtraCapacity(_kvArray* array, ssize_t extra) {
    // With count 7, capacity 7 and extra 1, the loop doubles the capacity once to 14. A larger
    // extra may need several doublings.
    while (array->capacity < array->count + extra) {
        kvArrayDoubleCapacity(array);
    }
}

ssize_t kvArrayGetIndexOfObject(const _kvArray* array, const Ref* object) {
    for (ssize_t i = 0; i < array->count; ++i) {
        if (array->objects[i] == object) {
            return i;
        }
    }
    return -1;
}

bool kvArrayContainsObject(const _kvArray* array, const Ref* object) {
    return kvArrayGetIndexOfObject(array, object) != -1;
}

void kvArrayAppendObject(_kvArray* array, Ref* object) {
    kvArrayEnsureExtraCapacity(array, 1);
    object->retain();
    array->objects[array->count++] = object;
}

void kvArrayRemoveObjectAtIndex(_kvArray* array, ssize_t index, bool releaseObject) {
    assert(index >= 0 && index < array->count && "index out of range");
    if (index < 0 || index >= array->count) {
        return;
    }
    Ref* object = array->objects[index];
    // The count drops first, so the memmove length covers only the elements after the index: with
    // count 5 and index 1, three pointers move down one slot.
    --array->count;
    std::memmove(array->objects + index, array->objects + index + 1,
                 static_cast<size_t>(array->count - index) * sizeof(Ref*));
    // Passing false hands the array's reference to the caller instead of dropping it.
    if (releaseObject) {
        object->release();
    }
}

void kvArrayRemoveAllObjects(_kvArray* array) {
    while (array->count > 0) {
        Ref* object = array->objects[--array->count];
        object->release();
    }
}

} // namespace kovra

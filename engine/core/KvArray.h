// A plain retaining array of Ref pointers, under the scheduler's timers and the action manager's actions.
#pragma once

#include <sys/types.h>

namespace kovra {

class Ref;

// Every element is retained by the array. The element storage comes from the C allocator.
struct _kvArray {
    ssize_t count;
    ssize_t capacity;
    Ref** objects;
};

// A capacity of 0 (or less) becomes 7.
_kvArray* kvArrayNew(ssize_t capacity);
// Releases the elements, frees the array and nulls the caller's pointer; nothing for null.
void kvArrayFree(_kvArray*& array);

void kvArrayDoubleCapacity(_kvArray* array);
// Doubles the capacity until count + extra fits.
void kvArrayEnsureExtraCapacity(_kvArray* array, ssize_t extra);

// The first index holding the object, or -1.
ssize_t kvArrayGetIndexOfObject(const _kvArray* array, const Ref* object);
bool kvArrayContainsObject(const _kvArray* array, const Ref* object);

// Retains the object and stores it at the end, growing the array when it is full.
void kvArrayAppendObject(_kvArray* array, Ref* object);
// Takes the element out (later ones move down), then releases it when asked to.
void kvArrayRemoveObjectAtIndex(_kvArray* array, ssize_t index, bool releaseObject = true);
// Releases from the last element to the first; the count already excludes each element as it is
// released, so it is 0 when the last release runs.
void kvArrayRemoveAllObjects(_kvArray* array);

} // namespace kovra

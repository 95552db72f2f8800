// Allocation hooks, owned strings and number helpers of the skeletal-animation runtime.
#include "engine/skeleton/SkeletonRuntime.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace kovra {

namespace {

// The active allocator pair. Both start as the C library's and are replaced together, and a block
// is freed through whatever s_free is current at that moment, so the pair must be set before any
// record is allocated.
skMallocFunction s_malloc = std::malloc;
skFreeFunction s_free = std::free;
// When set, this hook takes over every allocation from s_malloc, but frees still go through
// s_free.
skDebugMallocFunction s_debugMalloc = nullptr;

} // namespace

// ---- Memory ---------------------------------------------------------------------------------

void skSetMallocFunctions(skMallocFunction mallocFunction, skFreeFunction freeFunction) {
    s_malloc = mallocFunction ? mallocFunction : std::malloc;
    s_free = freeFunction ? freeFunction : std::free;
}

void skSetDebugMallocFunction(skDebugMallocFunction debugMalloc) {
    s_debugMalloc = debugMalloc;
}

void* skAllocate(std::size_t size, const char* file, int line) {
    if (s_debugMalloc) {
        return s_debugMalloc(size, file, line);
    }
    return s_malloc(size);
}

void* skAllocateZeroed(std::size_t count, std::size_t size, const char* file, int line) {
    // Guards the multiplication: with size 8, any count above SIZE_MAX / 8 would wrap count × size
    // to a small number and return a short buffer. Null is returned instead. A size of 0 skips the
    // division.
    if (size != 0 && count > SIZE_MAX / size) {
        return nullptr;
    }
    void* pointer = skAllocate(count * size, file, line);
    if (pointer) {
        // The zero-fill is done here, so a malloc hook only has to provide plain allocation, and
        // skNew and skNewArray still return zeroed records.
        std::memset(pointer, 0, count * size);
    }
    return pointer;
}

void skFree(void* pointer) {
    s_free(pointer);
}

// ---- Strings --------------------------------------------------------------------------------

char* skCopyString(const char* text) {
    if (!text) {
        return nullptr;
    }
    const std::size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(skMalloc(length + 1));
    if (copy) {
        std::memcpy(copy, text, length + 1);
    }
    return copy;
}

void skSetString(char** field, const char* text) {
    // Copying before freeing keeps the call correct even when text points into the buffer that
    // *field owns.
    char* copy = skCopyString(text);
    skFree(*field);
    *field = copy;
}

// ---- Numbers --------------------------------------------------------------------------------

float skWrapDegrees(float degrees) {
    // Angles already in range return untouched, so the common case never calls fmod.
    if (degrees <= 180.0f && degrees >= -180.0f) {
        return degrees;
    }
    // fmodf is exact, so one step afterwards matches what repeated steps of 360 give.
    degrees = std::fmod(degrees, 360.0f);
    // fmod keeps the sign of its input, so the value now lies strictly between -360 and 360 and
    // one correction is enough. For example, 600 becomes 240 and then -120, and 540 becomes
    // exactly 180 and is returned as is.
    if (degrees > 180.0f) {
        return degrees - 360.0f;
    }
    if (degrees < -180.0f) {
        return degrees + 360.0f;
    }
    return degrees;
}

int skTruncateToInt(float value) {
    if (std::isnan(value)) {
        return 0;
    }
    // INT_MAX converts to the float 2147483648.0f, so any value at or above it clamps here before
    // the cast. A cast from a float outside int's range would be undefined.
    if (value <= static_cast<float>(INT_MIN)) {
        return INT_MIN;
    }
    if (value >= static_cast<float>(INT_MAX)) {
        return INT_MAX;
    }
    return static_cast<int>(value);
}

} // namespace kovra

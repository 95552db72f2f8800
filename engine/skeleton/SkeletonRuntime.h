// Shared ground of the skeletal-animation runtime: the allocation hooks every record goes through,
// owned-string helpers, angle helpers and forward declarations of the records.
#pragma once

#include <cstddef>

// The runtime is a C-style library of plain records named sk<Type> with functions sk<Type>_<verb>.
// Every record comes from its _create function and goes back through its _dispose function; a
// record owns the strings and arrays it holds unless a field says otherwise. It uses no engine
// type; the skeleton nodes adapt it to the scene graph.
namespace kovra {

struct skAnimation;
struct skAnimationState;
struct skAnimationStateData;
struct skAttachment;
struct skAttachmentLoader;
struct skBone;
struct skBoneData;
struct skEvent;
struct skEventData;
struct skEventList;
struct skIkConstraint;
struct skIkConstraintData;
struct skSkeleton;
struct skSkeletonData;
struct skSkin;
struct skSlot;
struct skSlotData;
struct skTimeline;

// ---- Memory ---------------------------------------------------------------------------------
// All runtime memory goes through skAllocate / skAllocateZeroed / skFree. Use the skMalloc,
// skCalloc, skNew and skNewArray macros, which pass the calling file and line on to the optional
// debug hook. Arrays handed to a record (for example a mesh's vertices) must come from them too,
// since the record frees them with skFree.

// The pair of C-library functions behind the helpers; null restores malloc and free.
using skMallocFunction = void* (*)(std::size_t size);
using skFreeFunction = void (*)(void* pointer);
// Sees every allocation with its source position; the engine never installs one.
using skDebugMallocFunction = void* (*)(std::size_t size, const char* file, int line);

void skSetMallocFunctions(skMallocFunction mallocFunction, skFreeFunction freeFunction);
void skSetDebugMallocFunction(skDebugMallocFunction debugMalloc);

void* skAllocate(std::size_t size, const char* file, int line);
// count × size bytes, zero-filled when the allocation succeeded; null when the product overflows.
void* skAllocateZeroed(std::size_t count, std::size_t size, const char* file, int line);
void skFree(void* pointer);

#define skMalloc(SIZE) ::kovra::skAllocate((SIZE), __FILE__, __LINE__)
#define skCalloc(COUNT, SIZE) ::kovra::skAllocateZeroed((COUNT), (SIZE), __FILE__, __LINE__)
#define skNewArray(TYPE, COUNT)                                                                              \
    static_cast<TYPE*>(                                                                                      \
        ::kovra::skAllocateZeroed(static_cast<std::size_t>(COUNT), sizeof(TYPE), __FILE__, __LINE__))
#define skNew(TYPE) skNewArray(TYPE, 1)

// ---- Strings --------------------------------------------------------------------------------

// A new copy of text (its length plus one byte), or null for null.
char* skCopyString(const char* text);
// Frees *field and stores a copy of text (null for null).
void skSetString(char** field, const char* text);

// ---- Numbers --------------------------------------------------------------------------------

constexpr float SK_DEG_RAD = 0.017453292f;
constexpr float SK_RAD_DEG = 57.295776f;

// The angle brought into -180..180 as repeated steps of 360 would, but in constant time, so a
// huge or infinite angle cannot hang the caller.
float skWrapDegrees(float degrees);
// Truncates toward zero like a cast; NaN gives 0 and values beyond int give the nearest bound.
int skTruncateToInt(float value);

} // namespace kovra

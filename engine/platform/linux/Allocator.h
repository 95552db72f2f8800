// Allocator tuning for a program that draws frames.
#pragma once

#include "engine/platform/linux/AllocatorPlan.h"

namespace kovra {

// Keeps the large per-draw buffers in the process instead of returning them to the kernel each frame
// (the page faults that follow cost about two thirds of a software-rendered frame), and every thread
// in the one arena, so that what a worker frees (the images decoded at start-up) is reused by the
// main thread rather than held in an arena of its own. The part of the heap start-up fills is backed
// by huge pages where the kernel has them and the machine has memory to spare (KOVRA_HUGE_PAGES=off
// turns that off). The user's own malloc settings are kept (AllocatorPlan), and nothing changes where
// malloc is not glibc's (under a sanitizer). Returns what it applied, with the bytes of heap it
// advised. Call first in main, before any thread starts.
AllocatorPlan tuneAllocatorForFrames();

} // namespace kovra

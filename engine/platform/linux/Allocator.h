// Allocator tuning for a program that draws frames.
#pragma once

namespace kovra {

// Keeps the large per-draw buffers in the process instead of returning them to the kernel each frame
// (the page faults that follow cost about two thirds of a software-rendered frame). Call first in main,
// before any GL call.
void tuneAllocatorForFrames();

} // namespace kovra

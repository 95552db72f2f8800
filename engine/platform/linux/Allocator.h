// Allocator tuning for a program that draws frames.
#pragma once

namespace kovra {

// Keeps the large per-draw buffers in the process instead of returning them to the kernel each frame
// (the page faults that follow cost about two thirds of a software-rendered frame), and every thread
// in the one arena, so that what a worker frees (the images decoded at start-up) is reused by the
// main thread rather than held in an arena of its own. The heap's first 128 MiB are backed by huge
// pages where the kernel has them. Call first in main, before any thread starts.
void tuneAllocatorForFrames();

} // namespace kovra

#pragma once
// Heap settings for a paint run.

namespace PageHeap {

// The PDF engine takes two buffers of some MiB for every page it compresses
// and frees them again; left to its defaults, the C library gives that memory
// back to the system after each page and faults it in anew for the next one.
// Keeps such buffers on the heap and freed memory of that order in the
// process. Set once per process; later calls change nothing.
void KeepPageBuffers();

}  // namespace PageHeap

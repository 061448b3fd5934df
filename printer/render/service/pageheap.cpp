#include "render/service/pageheap.h"

#include <malloc.h>

namespace {

// Above the engine's per-page buffers (10 MiB each).
const int kMmapThreshold = 16 << 20;
// Freed memory at the top of the heap stays up to this size.
const int kTrimThreshold = 64 << 20;

}  // namespace

void PageHeap::KeepPageBuffers()
{
    static const bool bSet = [] {
        // A C library without these settings paints as before, only slower.
        mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
        mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
        return true;
    }();
    (void)bSet;
}

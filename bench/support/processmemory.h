#pragma once
// The memory of this process as the kernel counts it, for the benchmarks that
// print a peak: a line of /proc/self/status and a fresh start of its peak.

namespace ProcessMemory {

// A line of /proc/self/status in MiB ("VmHWM" peak, "VmRSS" current); -1 when unread.
double StatusMiB(const char* field);

// Starts a new peak: the kernel sets VmHWM back to the current size.
void ResetPeak();

}  // namespace ProcessMemory

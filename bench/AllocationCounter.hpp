#pragma once

// Heap allocations counted by the benchmark binary's own operator new, so the benchmarks of
// real-time paths can show that they allocate nothing.

namespace kelvane::bench {

// Allocations through operator new since the program started, by every thread.
long allocations();
// The same, made on the calling thread only (other threads of the code under test do not
// disturb the count).
long threadAllocations();

} // namespace kelvane::bench

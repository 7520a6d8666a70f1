#include "AllocationCounter.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

// The replaced pair is malloc/free throughout; g++ cannot see that they match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<long> all{0};
thread_local long mine = 0;
} // namespace

void* operator new(std::size_t size)
{
    all.fetch_add(1, std::memory_order_relaxed);
    ++mine;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace kelvane::bench {

long allocations() { return all.load(std::memory_order_relaxed); }
long threadAllocations() { return mine; }

} // namespace kelvane::bench

#include "server/http/Slab.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define KELVANE_SLAB_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELVANE_SLAB_ASAN 1
#endif
#endif

#ifdef KELVANE_SLAB_ASAN
#include <sanitizer/asan_interface.h>
// A block given back is poisoned until it is taken again, so a use after it was given back is
// still caught as it would be in the general allocator.
#define KELVANE_SLAB_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define KELVANE_SLAB_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define KELVANE_SLAB_POISON(p, n) ((void)(p), (void)(n))
#define KELVANE_SLAB_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace kelvane {

namespace {

std::size_t roundUp(std::size_t bytes, std::size_t to) { return (bytes + to - 1) / to * to; }

} // namespace

Slab::~Slab()
{
    for (auto& [run, bytes] : runs_) {
        KELVANE_SLAB_UNPOISON(run, bytes);
        std::free(run);
    }
}

const std::shared_ptr<Slab>& Slab::ofThisThread()
{
    thread_local const std::shared_ptr<Slab> slab = std::make_shared<Slab>();
    return slab;
}

Slab::Size& Slab::sizeLocked(std::size_t bytes)
{
    for (auto& size : sizes_)
        if (size.bytes == bytes) return size;
    sizes_.push_back(Size{bytes});
    return sizes_.back();
}

void Slab::newRunLocked()
{
    // A small run first, so a loop with few phones keeps little; then huge pages, every one of
    // which serves thousands of phones.
    const std::size_t bytes = runs_.empty() ? firstRun : largestRun;
    const std::size_t align = bytes == largestRun ? largestRun : blockAlign;
    void* run = std::aligned_alloc(align, bytes);
    if (!run) throw std::bad_alloc();
    runs_.emplace_back(run, bytes);
    // Advice only: where the kernel gives no huge page the run still lies together.
    if (bytes == largestRun) ::madvise(run, bytes, MADV_HUGEPAGE);
    KELVANE_SLAB_POISON(run, bytes);
    next_ = static_cast<char*>(run);
    end_ = next_ + bytes;
}

void* Slab::take(std::size_t bytes)
{
    if (bytes > largestBlock) return ::operator new(bytes, std::align_val_t{blockAlign});
    const std::size_t block = roundUp(std::max<std::size_t>(bytes, 1), blockAlign);
    std::lock_guard lock(mutex_);
    Size& size = sizeLocked(block);
    if (size.free) {
        FreeBlock* taken = size.free;
        KELVANE_SLAB_UNPOISON(taken, block);
        size.free = taken->next;
        return taken;
    }
    // What is left of the run goes unused.
    if (static_cast<std::size_t>(end_ - next_) < block) newRunLocked();
    void* taken = next_;
    next_ += block;
    KELVANE_SLAB_UNPOISON(taken, block);
    return taken;
}

void Slab::give(void* block, std::size_t bytes) noexcept
{
    if (!block) return;
    if (bytes > largestBlock) {
        ::operator delete(block, std::align_val_t{blockAlign});
        return;
    }
    const std::size_t rounded = roundUp(std::max<std::size_t>(bytes, 1), blockAlign);
    std::lock_guard lock(mutex_);
    Size& size = sizeLocked(rounded);
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = size.free;
    size.free = freed;
    KELVANE_SLAB_POISON(block, rounded);
}

std::size_t Slab::runBytes() const
{
    std::lock_guard lock(mutex_);
    std::size_t sum = 0;
    for (const auto& [run, bytes] : runs_) sum += bytes;
    return sum;
}

} // namespace kelvane

#pragma once

// Memory for the small objects a network loop keeps per connection and walks over at every
// event: a phone's state and its socket's sink. Made by the general allocator, each sits among
// its connection's other allocations (its coroutine frames, its buffers), so a walk over 20 000
// phones touches a page for every phone and another for its sink, far more pages than the
// core's TLB holds. A slab hands out blocks one after the other from runs of its own, so a
// socket's sink and its phone, made one after the other as the phone joins, lie side by side,
// and the phones a loop walks lie together with them; after a first small run the runs are of
// 2 MiB, which the kernel is asked to back by huge pages. A block given back is reused for one
// of its size.
//
// Each thread has a slab of its own (a network loop is one thread), so the blocks of one loop
// share runs and no two loops share a line. A block may be given back from any thread; the
// slab lives while any block of it does, also after its thread ended.
//
// Thread safety: take() and give() may be called from any thread.

#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace kelvane {

class Slab {
public:
    // Blocks are whole lines: no two blocks share one.
    static constexpr std::size_t blockAlign = 64;
    // Larger blocks come from the general allocator.
    static constexpr std::size_t largestBlock = 2048;
    static constexpr std::size_t firstRun = 64 * 1024;
    static constexpr std::size_t largestRun = 2 * 1024 * 1024;

    Slab() = default;
    Slab(const Slab&) = delete;
    Slab& operator=(const Slab&) = delete;
    ~Slab();

    // The calling thread's slab, made on first use.
    static const std::shared_ptr<Slab>& ofThisThread();

    void* take(std::size_t bytes);
    // `bytes` as given to take().
    void give(void* block, std::size_t bytes) noexcept;

    // Bytes of the runs made so far, for tests.
    std::size_t runBytes() const;

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    struct Size {
        std::size_t bytes = 0;
        FreeBlock* free = nullptr;
    };
    Size& sizeLocked(std::size_t bytes);
    void newRunLocked();

    mutable std::mutex mutex_;
    std::vector<Size> sizes_;
    char* next_ = nullptr;
    char* end_ = nullptr;
    std::vector<std::pair<void*, std::size_t>> runs_;
};

// For std::allocate_shared: the object and its counts in one block of the slab.
template <class T> class SlabAllocator {
public:
    using value_type = T;

    explicit SlabAllocator(std::shared_ptr<Slab> slab) : slab_(std::move(slab)) {}
    template <class U> SlabAllocator(const SlabAllocator<U>& other) : slab_(other.slab()) {}

    T* allocate(std::size_t n)
    {
        static_assert(alignof(T) <= Slab::blockAlign);
        return static_cast<T*>(slab_->take(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { slab_->give(p, n * sizeof(T)); }

    const std::shared_ptr<Slab>& slab() const { return slab_; }

    template <class U> bool operator==(const SlabAllocator<U>& other) const { return slab_ == other.slab(); }

private:
    std::shared_ptr<Slab> slab_;
};

// A shared T in the calling thread's slab.
template <class T, class... Args> std::shared_ptr<T> makeInSlab(Args&&... args)
{
    return std::allocate_shared<T>(SlabAllocator<T>(Slab::ofThisThread()), std::forward<Args>(args)...);
}

} // namespace kelvane

#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <boost/asio/post.hpp>

namespace kelvane {

// The way back to an owner's strand for work done on a pool thread. The pool thread must never
// hold the owner itself: as its last owner it would end it there, possibly after the io_context
// its strand belongs to (a use after free of the strand). So the work carries this and a weak
// reference; the owner closes the way when it ends, and a result that comes later is dropped.
// The owner is locked only in the handler on its strand, on a thread of the io_context.
template <class Strand> class StrandReturn {
public:
    explicit StrandReturn(Strand strand) : strand_(std::move(strand)) {}

    template <class Owner, class F> void post(std::weak_ptr<Owner> owner, F step)
    {
        std::lock_guard lock(mutex_);
        if (!strand_) return;
        boost::asio::post(*strand_, [owner = std::move(owner), step = std::move(step)]() mutable {
            if (auto self = owner.lock()) step(*self);
        });
    }

    // Called as the owner ends, while its io_context still runs; waits for a post in progress.
    void close()
    {
        std::lock_guard lock(mutex_);
        strand_.reset();
    }

private:
    std::mutex mutex_;
    std::optional<Strand> strand_;
};

} // namespace kelvane

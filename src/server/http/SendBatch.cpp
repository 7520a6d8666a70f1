#include "server/http/SendBatch.hpp"

#include <linux/io_uring.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "server/http/SocketFrameSink.hpp"

namespace kelvane {

namespace {

// An entry the kernel has not answered yet.
constexpr int unanswered = std::numeric_limits<int>::min();

// Entries ahead of the one being answered whose sinks flush() asks for early.
constexpr std::size_t answersAhead = 8;

int ringSetup(unsigned entries, io_uring_params* params)
{
    return static_cast<int>(::syscall(__NR_io_uring_setup, entries, params));
}

int ringEnter(int ring, unsigned submit, unsigned wait, unsigned flags)
{
    return static_cast<int>(::syscall(__NR_io_uring_enter, ring, submit, wait, flags, nullptr, 0));
}

} // namespace

SendBatch::SendBatch() : SendBatch(NoRing{}) { openRing(); }

SendBatch::SendBatch(NoRing)
{
    entries_.reserve(capacity);
    results_.reserve(capacity);
}

SendBatch::~SendBatch()
{
    flush();
    closeRing();
}

void SendBatch::openRing()
{
    io_uring_params params{};
    // Without it the kernel stops a submission at the first entry it cannot start.
    params.flags = IORING_SETUP_SUBMIT_ALL;
    int ring = ringSetup(capacity, &params);
    if (ring < 0 && errno == EINVAL) {
        params = {};
        ring = ringSetup(capacity, &params);
    }
    // Refused (an old kernel, a seccomp filter, io_uring turned off): each socket writes itself.
    if (ring < 0) return;
    ring_ = ring;
    sqMapBytes_ = params.sq_off.array + params.sq_entries * sizeof(unsigned);
    cqMapBytes_ = params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe);
    sqesBytes_ = params.sq_entries * sizeof(io_uring_sqe);
    sqMap_ = ::mmap(nullptr, sqMapBytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, ring_, IORING_OFF_SQ_RING);
    cqMap_ = ::mmap(nullptr, cqMapBytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, ring_, IORING_OFF_CQ_RING);
    void* sqes = ::mmap(nullptr, sqesBytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, ring_, IORING_OFF_SQES);
    if (sqMap_ == MAP_FAILED || cqMap_ == MAP_FAILED || sqes == MAP_FAILED || params.sq_entries < capacity ||
        params.cq_entries < capacity) {
        if (sqMap_ == MAP_FAILED) sqMap_ = nullptr;
        if (cqMap_ == MAP_FAILED) cqMap_ = nullptr;
        sqes_ = sqes == MAP_FAILED ? nullptr : static_cast<io_uring_sqe*>(sqes);
        closeRing();
        return;
    }
    auto* sq = static_cast<char*>(sqMap_);
    auto* cq = static_cast<char*>(cqMap_);
    sqHead_ = reinterpret_cast<unsigned*>(sq + params.sq_off.head);
    sqTail_ = reinterpret_cast<unsigned*>(sq + params.sq_off.tail);
    sqMask_ = *reinterpret_cast<unsigned*>(sq + params.sq_off.ring_mask);
    sqArray_ = reinterpret_cast<unsigned*>(sq + params.sq_off.array);
    cqHead_ = reinterpret_cast<unsigned*>(cq + params.cq_off.head);
    cqTail_ = reinterpret_cast<unsigned*>(cq + params.cq_off.tail);
    cqMask_ = *reinterpret_cast<unsigned*>(cq + params.cq_off.ring_mask);
    cqes_ = reinterpret_cast<io_uring_cqe*>(cq + params.cq_off.cqes);
    sqes_ = static_cast<io_uring_sqe*>(sqes);
    messages_.resize(capacity);
    parts_.resize(static_cast<std::size_t>(capacity) * framesPerEntry);
    frames_.reserve(static_cast<std::size_t>(capacity) * 2);
}

void SendBatch::closeRing()
{
    if (sqes_) ::munmap(sqes_, sqesBytes_);
    if (cqMap_) ::munmap(cqMap_, cqMapBytes_);
    if (sqMap_) ::munmap(sqMap_, sqMapBytes_);
    sqes_ = nullptr;
    cqMap_ = nullptr;
    sqMap_ = nullptr;
    cqes_ = nullptr;
    if (ring_ >= 0) ::close(ring_);
    ring_ = -1;
}

bool SendBatch::add(SocketFrameSink* sink, int fd, const SharedFrame* frames, std::size_t count)
{
    if (ring_ < 0 || count == 0 || count > framesPerEntry || full()) return false;
    const auto number = static_cast<unsigned>(entries_.size());
    const unsigned tail = *sqTail_ + number;
    const unsigned index = tail & sqMask_;
    io_uring_sqe& sqe = sqes_[index];
    std::memset(&sqe, 0, sizeof sqe);
    sqe.fd = fd;
    sqe.msg_flags = MSG_DONTWAIT | MSG_NOSIGNAL;
    sqe.user_data = number;
    if (count == 1) {
        sqe.opcode = IORING_OP_SEND;
        sqe.addr = reinterpret_cast<std::uintptr_t>(frames[0]->data());
        sqe.len = static_cast<std::uint32_t>(frames[0]->size());
    } else {
        iovec* parts = &parts_[static_cast<std::size_t>(number) * framesPerEntry];
        for (std::size_t i = 0; i < count; ++i) {
            parts[i].iov_base = const_cast<char*>(frames[i]->data());
            parts[i].iov_len = frames[i]->size();
        }
        msghdr& message = messages_[number];
        message = {};
        message.msg_iov = parts;
        message.msg_iovlen = count;
        sqe.opcode = IORING_OP_SENDMSG;
        sqe.addr = reinterpret_cast<std::uintptr_t>(&message);
        sqe.len = 1;
    }
    sqArray_[index] = index;
    // The frames live until the socket has been told what it took.
    entries_.push_back({sink, static_cast<std::uint32_t>(frames_.size()), static_cast<std::uint32_t>(count)});
    frames_.insert(frames_.end(), frames, frames + count);
    return true;
}

bool SendBatch::submitAndWait()
{
    const auto n = static_cast<unsigned>(entries_.size());
    results_.assign(n, unanswered);
    const unsigned first = *sqTail_;
    __atomic_store_n(sqTail_, first + n, __ATOMIC_RELEASE);
    unsigned answered = 0;
    int tries = 0;
    while (true) {
        unsigned head = *cqHead_;
        const unsigned tail = __atomic_load_n(cqTail_, __ATOMIC_ACQUIRE);
        for (; head != tail; ++head) {
            const io_uring_cqe& cqe = cqes_[head & cqMask_];
            if (cqe.user_data < n && results_[cqe.user_data] == unanswered) {
                results_[cqe.user_data] = cqe.res;
                ++answered;
            }
        }
        __atomic_store_n(cqHead_, tail, __ATOMIC_RELEASE);
        if (answered == n) return true;
        const unsigned taken = __atomic_load_n(sqHead_, __ATOMIC_ACQUIRE) - first;
        const int entered = ringEnter(ring_, n - taken, n - answered, IORING_ENTER_GETEVENTS);
        if (entered >= 0 || errno == EINTR) continue;
        // Busy with completions the kernel has not posted yet: a few more tries, then the
        // ring is given up.
        if ((errno == EAGAIN || errno == EBUSY) && ++tries < 100) continue;
        break;
    }
    // What the kernel never took has not been written: the sockets write it themselves. What it
    // took and never answered may still be read from memory, so nothing of it is freed while
    // the ring lives, and its sockets are given up.
    const unsigned taken = __atomic_load_n(sqHead_, __ATOMIC_ACQUIRE) - first;
    for (unsigned i = 0; i < n; ++i)
        if (results_[i] == unanswered) results_[i] = i >= taken ? -EAGAIN : -EIO;
    return false;
}

void SendBatch::flush()
{
    if (entries_.empty()) return;
    const bool ringHeld = submitAndWait();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        // The kernel's writes have pushed the sinks out of the cache: the next few are asked
        // for early, as the walk does.
        if (i + answersAhead < entries_.size()) __builtin_prefetch(&entries_[i + answersAhead].sink->batch_, 1);
        const Entry& entry = entries_[i];
        entry.sink->batchDone(results_[i], &frames_[entry.firstFrame], entry.frameCount);
    }
    entries_.clear();
    if (!ringHeld) {
        // The kernel may still read what it took; those frames stay until the batch goes.
        abandoned_.insert(abandoned_.end(), frames_.begin(), frames_.end());
        closeRing();
    }
    frames_.clear();
}

} // namespace kelvane

#pragma once

// The writes one loop makes to many sockets for one walk, handed to the kernel as one io_uring
// submission instead of one send() each: on a virtual machine, entering the kernel costs about
// as much as the send itself. Each socket's frames are one entry; a socket with an entry in
// flight writes nothing else until the batch has told it what was taken (flush()), so its
// bytes stay in order. Where the kernel or a seccomp filter refuses io_uring, or the ring fails
// later, add() takes nothing and the sockets write by themselves, as without a batch.
//
// Thread safety: one thread at a time (the walk holds its loop's lock for add() and flush()).

#include <sys/socket.h>
#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "server/http/FrameSink.hpp"

struct io_uring_sqe;
struct io_uring_cqe;

namespace kelvane {

class SocketFrameSink;

class SendBatch {
public:
    // Entries one submission holds at most.
    static constexpr unsigned capacity = 1024;
    // Frames one entry carries at most; more go the socket's own way.
    static constexpr std::size_t framesPerEntry = 16;

    // With a ring where the kernel grants one.
    SendBatch();
    // Without a ring: add() takes nothing.
    struct NoRing {};
    explicit SendBatch(NoRing);
    ~SendBatch();
    SendBatch(const SendBatch&) = delete;
    SendBatch& operator=(const SendBatch&) = delete;

    bool usesRing() const { return ring_ >= 0; }
    // No room for another entry: flush() first.
    bool full() const { return entries_.size() >= capacity; }
    std::size_t size() const { return entries_.size(); }

    // Hands every entry to the kernel and each socket what it took.
    void flush();

private:
    friend class SocketFrameSink;
    // For a sink under its own lock: true when the frames are the batch's to write.
    bool add(SocketFrameSink* sink, int fd, const SharedFrame* frames, std::size_t count);
    void openRing();
    void closeRing();
    // Submits every entry and waits for all their completions; false if the ring failed, and
    // then `results_` holds -EAGAIN for the entries that did not go in.
    bool submitAndWait();

    struct Entry {
        SocketFrameSink* sink;
        std::uint32_t firstFrame;
        std::uint32_t frameCount;
    };

    int ring_ = -1;
    unsigned* sqHead_ = nullptr;
    unsigned* sqTail_ = nullptr;
    unsigned sqMask_ = 0;
    unsigned* sqArray_ = nullptr;
    unsigned* cqHead_ = nullptr;
    unsigned* cqTail_ = nullptr;
    unsigned cqMask_ = 0;
    io_uring_sqe* sqes_ = nullptr;
    io_uring_cqe* cqes_ = nullptr;
    void* sqMap_ = nullptr;
    std::size_t sqMapBytes_ = 0;
    void* cqMap_ = nullptr;
    std::size_t cqMapBytes_ = 0;
    std::size_t sqesBytes_ = 0;

    std::vector<Entry> entries_;
    std::vector<SharedFrame> frames_;
    // The frames of a submission the ring failed in.
    std::vector<SharedFrame> abandoned_;
    std::vector<int> results_;
    // Where an entry of several frames keeps its message; sized once, so no address moves.
    std::vector<msghdr> messages_;
    std::vector<iovec> parts_;
};

} // namespace kelvane

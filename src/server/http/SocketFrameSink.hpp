#pragma once

// The frame sink of one upgraded TCP socket. Frames are written with a plain non-blocking
// send from whichever thread hands them over, so a phone that keeps up costs one system call
// per frame and nothing on the scheduler; only a socket whose buffer is full waits for room,
// on the connection's strand. The queue of waiting frames is allocated when the first frame
// has to wait and freed when the last one is written.
//
// The WebSocket stream around the socket must not write while the sink is attached, except
// after detach(): the owner turns off the stream's own pings (checkAlive() sends them) and
// cuts the connection off when the peer's ping or close would be answered while a frame is
// half written (midFrame()).
//
// Where a loop writes many sockets at once (sendFramesIn()), the frames go into its SendBatch;
// until the batch's flush() tells the sink what the socket took, the sink writes nothing else,
// later frames wait in its queue behind those, and detach(), midFrame() and queued() wait for
// the answer, so that the socket is neither closed under a write nor asked about a write
// whose outcome is not known.
//
// Thread safety: every member below `mutex_` is guarded by it, except the atomics: `batch_` is
// set under the lock and cleared by the batch's answer, `lastHeard_` is the reader's.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include <boost/asio/ip/tcp.hpp>

#include "server/http/FrameSink.hpp"

namespace kelvane {

class SocketFrameSink final : public FrameSink, public std::enable_shared_from_this<SocketFrameSink> {
public:
    // `owner` keeps `socket` alive while a wait for room is pending.
    SocketFrameSink(boost::asio::ip::tcp::socket& socket, std::shared_ptr<void> owner,
                    std::chrono::milliseconds pingInterval);

    void send(const SharedFrame& frame) override;
    void sendFrames(const SharedFrame* frames, std::size_t count) override;
    void checkAlive() override;
    void sendFramesCheckingAlive(const SharedFrame* frames, std::size_t count) override;
    void sendFramesIn(SendBatch& batch, const SharedFrame* frames, std::size_t count, bool checkingAlive) override;
    void cutOff() override;

    // The peer sent something: a message or a control frame; now, or at `when`.
    void heard();
    void heard(std::chrono::steady_clock::time_point when);
    bool midFrame() const;
    // Ends all writing, on the connection's strand before the socket closes. True when no
    // frame was left half written, so the stream's close frame may follow.
    bool detach();

    // Frames waiting now, for tests.
    std::size_t queued() const;

private:
    friend class SendBatch;
    void write(SendBatch* batch, const SharedFrame* frames, std::size_t count);
    void writeCheckingAlive(SendBatch* batch, const SharedFrame* frames, std::size_t count);
    // What the socket took of frames the batch wrote: a byte count, or a negative errno.
    void batchDone(int result, const SharedFrame* frames, std::size_t count);
    // True while a batch holds frames of this sink; its answer then takes the lock, as what
    // comes now must follow those frames.
    bool behindBatchLocked();
    // Waits, the lock let go meanwhile, until no batch holds frames of this sink.
    void settle(std::unique_lock<std::mutex>& lock) const;
    // Writes what the socket takes; true when the queue is empty afterwards.
    bool drainLocked();
    // Into the queue, the oldest giving way beyond the limit.
    void queueLocked(const SharedFrame& frame);
    void waitForRoomLocked();
    void onRoom();
    static std::int64_t nowNanoseconds();

    // What every write reads lies together after the lock, in the lines the fan-out's walk asks
    // for ahead; the time the reader notes comes last, away from the lock's line.
    const std::chrono::nanoseconds pingInterval_;
    mutable std::mutex mutex_;
    int fd_;
    bool waiting_ = false;
    bool broken_ = false;
    bool pinged_ = false;
    // Whether a batch holds frames of this sink that it has not answered for, and whether
    // anything queued behind them since: a whole write with nothing behind it, the common
    // answer, is taken without the lock, which would be the second for the message.
    static constexpr std::uint8_t heldByBatch = 1;
    static constexpr std::uint8_t queuedBehind = 2;
    std::atomic<std::uint8_t> batch_ = 0;
    // Bytes of the queue's first frame already written.
    std::size_t offset_ = 0;
    std::unique_ptr<std::deque<SharedFrame>> queue_;
    boost::asio::ip::tcp::socket* socket_;
    std::shared_ptr<void> owner_;
    std::atomic<std::int64_t> lastHeard_;
};

} // namespace kelvane

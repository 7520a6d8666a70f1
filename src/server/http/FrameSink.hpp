#pragma once

// The write side of a WebSocket for fan-out: frames made once and handed to many sockets.
// A server frame is not masked, so its header and payload are the same bytes for every
// socket, and one buffer serves them all.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace kelvane {

class SendBatch;

// A complete frame, header included.
using SharedFrame = std::shared_ptr<const std::string>;

// One final text frame carrying `payload`.
SharedFrame makeTextFrame(std::string_view payload);

// Thread safety: every operation may be called from any thread at any time, also after the
// socket is gone (it then does nothing).
class FrameSink {
public:
    // Frames a phone that is not reading may hold; beyond them the oldest give way.
    static constexpr std::size_t queueLimit = 1000;

    virtual ~FrameSink() = default;
    // Never waits: the frame goes out at once when the socket takes it, which costs no trip
    // through the scheduler, else it waits in this socket's own queue, which exists only
    // while something waits in it.
    virtual void send(const SharedFrame& frame) = 0;
    // Several frames in this order, as one write where the socket takes them all: a phone
    // that fell behind gets what it missed in one system call, not one per frame.
    virtual void sendFrames(const SharedFrame* frames, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i) send(frames[i]);
    }
    // For the owner's timer: a peer silent for the ping interval is pinged, one silent for
    // twice as long is cut off, which ends its read.
    virtual void checkAlive() = 0;
    // sendFrames() and checkAlive() at once: a ping that is due goes out in the same write as
    // the frames, so a phone that is written to anyway costs no system call of its own for it.
    virtual void sendFramesCheckingAlive(const SharedFrame* frames, std::size_t count)
    {
        sendFrames(frames, count);
        checkAlive();
    }
    // sendFrames(), or sendFramesCheckingAlive() when `checkingAlive`, written as part of
    // `batch` where the socket can be; the batch's flush() then writes it. Without a batch of
    // its own a sink writes at once.
    virtual void sendFramesIn(SendBatch& batch, const SharedFrame* frames, std::size_t count, bool checkingAlive)
    {
        (void)batch;
        if (checkingAlive)
            sendFramesCheckingAlive(frames, count);
        else
            sendFrames(frames, count);
    }
    // Ends the connection: the pending read ends.
    virtual void cutOff() = 0;
};

using FrameSinkPtr = std::shared_ptr<FrameSink>;

} // namespace kelvane

#pragma once

// The read side of a fan-out WebSocket whose peer only listens: no task waits on it and no
// buffer is held while the peer is silent. A pending read of one byte into the reader wakes
// it; it reads what else is there into the thread's scratch space, answers pings through the
// frame sink, checks the framing and the message limit, and drops the messages themselves.
// Between reads it keeps only the header of a frame cut in two and, while one arrives, the
// payload of a control frame (at most 125 bytes).
//
// The connection ends at the peer's close (answered with its code), at a breach of the
// framing (answered 1002) or of the limit (1009), at end of stream, a read error, or when the
// socket is closed or cut off; `ended` then runs once, on the socket's executor. After an
// answer the sending side ends and whatever the peer still sends is dropped until it closes
// too, for at most `closeTimeout`, so that closing does not reset the connection before the
// peer has read the answer.
//
// Thread safety: everything runs on the socket's executor (its connection's strand).

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

namespace kelvane {

class SocketFrameSink;

class SocketFrameReader final : public std::enable_shared_from_this<SocketFrameReader> {
public:
    SocketFrameReader(boost::asio::ip::tcp::socket& socket, std::shared_ptr<SocketFrameSink> sink,
                      std::size_t messageLimit, std::chrono::milliseconds closeTimeout, std::function<void()> ended);

    // Reads what is already there, then waits for more.
    void start();

    // Takes bytes as read from the peer; false once the connection is to end (the answer, if
    // any, has been handed to the sink).
    bool take(std::span<const unsigned char> bytes);

private:
    void readAndWait();
    // After the peer was answered (or nothing was sent): waits for the peer to close.
    void linger();
    void finish();
    // Sends a close frame with `code` and ends the reading; always false.
    bool fail(std::uint16_t code);
    bool headerDone();
    bool frameDone();

    boost::asio::ip::tcp::socket& socket_;
    const std::shared_ptr<SocketFrameSink> sink_;
    const std::size_t messageLimit_;
    const std::chrono::milliseconds closeTimeout_;
    std::function<void()> ended_;

    std::array<unsigned char, 14> head_{};
    std::uint8_t headUsed_ = 0;
    std::uint8_t opcode_ = 0;
    std::uint8_t maskAt_ = 0;
    bool inFrame_ = false;
    // A text or binary message whose last frame has not come yet.
    bool inMessage_ = false;
    bool done_ = false;
    bool answered_ = false;
    bool lingering_ = false;
    std::array<unsigned char, 4> mask_{};
    std::uint64_t left_ = 0;
    std::uint64_t messageBytes_ = 0;
    std::unique_ptr<std::string> control_;
    unsigned char first_ = 0;
    // Only while lingering.
    std::unique_ptr<boost::asio::steady_timer> lingerTimer_;
};

} // namespace kelvane

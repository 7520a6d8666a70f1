#include "server/http/SocketFrameReader.hpp"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "server/http/SocketFrameSink.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// A server's control frame: final, unmasked, at most 125 bytes of payload.
SharedFrame controlFrame(unsigned char opcode, std::string_view payload)
{
    std::string frame;
    frame.reserve(2 + payload.size());
    frame.push_back(static_cast<char>(0x80 | opcode));
    frame.push_back(static_cast<char>(payload.size()));
    frame.append(payload);
    return std::make_shared<const std::string>(std::move(frame));
}

SharedFrame closeFrame(std::uint16_t code)
{
    const char payload[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    return controlFrame(0x8, std::string_view(payload, 2));
}

// The codes a peer may close with; from 5000 up there are none, although the registry's
// range for private use would read as open-ended.
bool validCloseCode(std::uint16_t code)
{
    if (code >= 1000 && code <= 1003) return true;
    if (code >= 1007 && code <= 1013) return true;
    return code >= 3000 && code <= 4999;
}

// Bytes of a header whose first two bytes are known.
std::size_t headerLength(const std::array<unsigned char, 14>& head)
{
    const unsigned length = head[1] & 0x7F;
    const std::size_t extended = length == 126 ? 2 : length == 127 ? 8 : 0;
    return 2 + extended + ((head[1] & 0x80) ? 4 : 0);
}

// Full reads taken in one go before the others on the strand get their turn.
constexpr int readsPerTurn = 4;

} // namespace

SocketFrameReader::SocketFrameReader(asio::ip::tcp::socket& socket, std::shared_ptr<SocketFrameSink> sink,
                                     std::size_t messageLimit, std::chrono::milliseconds closeTimeout,
                                     std::function<void()> ended)
    : socket_(socket), sink_(std::move(sink)), messageLimit_(messageLimit), closeTimeout_(closeTimeout),
      ended_(std::move(ended))
{
}

void SocketFrameReader::start() { readAndWait(); }

void SocketFrameReader::readAndWait()
{
    // Shared by every socket this thread serves: a silent peer holds no buffer.
    thread_local std::array<unsigned char, 16'384> scratch;
    const int fd = socket_.native_handle();
    for (int turn = 0; turn < readsPerTurn; ++turn) {
        const ssize_t n = ::recv(fd, scratch.data(), scratch.size(), MSG_DONTWAIT);
        if (n > 0) {
            if (!lingering_ && !take(std::span<const unsigned char>(scratch.data(), static_cast<std::size_t>(n)))) {
                linger();
                return;
            }
            if (static_cast<std::size_t>(n) < scratch.size()) break;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        // End of stream, a reset, or the socket is closed.
        finish();
        return;
    }
    // A read of one byte into the reader itself rather than a wait for readability: it is
    // queued on the socket's registration as it stands, where a wait would change it first
    // (one system call more per phone).
    socket_.async_receive(asio::buffer(&first_, 1),
                          [self = shared_from_this()](boost::system::error_code ec, std::size_t n) {
                              if (ec || n == 0) {
                                  self->finish();
                                  return;
                              }
                              if (!self->lingering_ && !self->take(std::span<const unsigned char>(&self->first_, 1))) {
                                  self->linger();
                                  return;
                              }
                              self->readAndWait();
                          });
}

void SocketFrameReader::linger()
{
    // An answer still waiting in the sink cannot be waited for here: the peer is not reading.
    if (!answered_ || sink_->queued() > 0) {
        finish();
        return;
    }
    lingering_ = true;
    boost::system::error_code ignored;
    socket_.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    lingerTimer_ = std::make_unique<asio::steady_timer>(socket_.get_executor(), closeTimeout_);
    lingerTimer_->async_wait([self = shared_from_this()](boost::system::error_code ec) {
        if (!ec) self->finish();
    });
    readAndWait();
}

void SocketFrameReader::finish()
{
    done_ = true;
    if (lingerTimer_) lingerTimer_->cancel();
    if (!ended_) return;
    auto ended = std::move(ended_);
    ended_ = nullptr;
    ended();
}

bool SocketFrameReader::take(std::span<const unsigned char> bytes)
{
    std::size_t at = 0;
    while (!done_ && at < bytes.size()) {
        if (!inFrame_) {
            // Two bytes first: they tell how long the rest of the header is.
            const std::size_t want = headUsed_ < 2 ? 2 : headerLength(head_);
            const std::size_t k = std::min(want - headUsed_, bytes.size() - at);
            std::memcpy(head_.data() + headUsed_, bytes.data() + at, k);
            headUsed_ = static_cast<std::uint8_t>(headUsed_ + k);
            at += k;
            if (headUsed_ < want || headUsed_ < headerLength(head_)) continue;
            if (!headerDone()) return false;
            continue;
        }
        const auto k = static_cast<std::size_t>(std::min<std::uint64_t>(left_, bytes.size() - at));
        // Only a control frame's payload is looked at; a message's is dropped unread.
        if (control_)
            for (std::size_t i = 0; i < k; ++i)
                control_->push_back(static_cast<char>(bytes[at + i] ^ mask_[(maskAt_++) & 3]));
        at += k;
        left_ -= k;
        if (left_ == 0 && !frameDone()) return false;
    }
    return !done_;
}

bool SocketFrameReader::headerDone()
{
    const unsigned char first = head_[0];
    const unsigned char second = head_[1];
    const bool fin = (first & 0x80) != 0;
    opcode_ = first & 0x0F;
    headUsed_ = 0;
    // No extension was agreed, and a client masks every frame.
    if ((first & 0x70) != 0 || (second & 0x80) == 0) return fail(1002);
    std::uint64_t length = second & 0x7F;
    std::size_t maskAt = 2;
    if (length == 126) {
        length = (static_cast<std::uint64_t>(head_[2]) << 8) | head_[3];
        maskAt = 4;
        if (length < 126) return fail(1002);
    } else if (length == 127) {
        length = 0;
        for (std::size_t i = 2; i < 10; ++i) length = (length << 8) | head_[i];
        maskAt = 10;
        if (length <= 0xFFFF || (length >> 63) != 0) return fail(1002);
    }
    std::copy_n(head_.begin() + static_cast<std::ptrdiff_t>(maskAt), 4, mask_.begin());
    maskAt_ = 0;
    if (opcode_ >= 0x8) {
        if (opcode_ > 0xA || !fin || length > 125) return fail(1002);
        control_ = std::make_unique<std::string>();
        control_->reserve(static_cast<std::size_t>(length));
    } else {
        if (opcode_ == 0x0) {
            if (!inMessage_) return fail(1002);
        } else if (opcode_ <= 0x2) {
            if (inMessage_) return fail(1002);
            messageBytes_ = 0;
        } else {
            return fail(1002);
        }
        if (length > messageLimit_ - messageBytes_) return fail(1009);
        messageBytes_ += length;
        inMessage_ = !fin;
    }
    inFrame_ = true;
    left_ = length;
    if (left_ == 0) return frameDone();
    return true;
}

bool SocketFrameReader::frameDone()
{
    inFrame_ = false;
    sink_->heard();
    if (!control_) return true;
    const auto payload = std::move(control_);
    if (opcode_ == 0x9) {
        // Queued behind whatever frame is being written, never into it.
        sink_->send(controlFrame(0xA, *payload));
        return true;
    }
    if (opcode_ == 0xA) return true;
    // The peer's close: answered with its code, and the connection ends.
    if (payload->empty()) {
        sink_->send(controlFrame(0x8, {}));
        done_ = true;
        answered_ = true;
        return false;
    }
    if (payload->size() < 2) return fail(1002);
    const auto code = static_cast<std::uint16_t>((static_cast<unsigned char>((*payload)[0]) << 8) |
                                                 static_cast<unsigned char>((*payload)[1]));
    if (!validCloseCode(code)) return fail(1002);
    sink_->send(closeFrame(code));
    done_ = true;
    answered_ = true;
    return false;
}

bool SocketFrameReader::fail(std::uint16_t code)
{
    sink_->send(closeFrame(code));
    done_ = true;
    answered_ = true;
    return false;
}

} // namespace kelvane

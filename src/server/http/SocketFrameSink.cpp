#include "server/http/SocketFrameSink.hpp"

#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <thread>
#include <vector>

#include <boost/asio/post.hpp>

#include "server/http/SendBatch.hpp"

namespace kelvane {

namespace asio = boost::asio;

SharedFrame makeTextFrame(std::string_view payload)
{
    std::string frame;
    const std::size_t n = payload.size();
    frame.reserve(n + 10);
    frame.push_back(static_cast<char>(0x81));
    if (n < 126) {
        frame.push_back(static_cast<char>(n));
    } else if (n <= 0xFFFF) {
        frame.push_back(static_cast<char>(126));
        frame.push_back(static_cast<char>(n >> 8));
        frame.push_back(static_cast<char>(n & 0xFF));
    } else {
        frame.push_back(static_cast<char>(127));
        for (int shift = 56; shift >= 0; shift -= 8)
            frame.push_back(static_cast<char>((static_cast<std::uint64_t>(n) >> shift) & 0xFF));
    }
    frame.append(payload);
    return std::make_shared<const std::string>(std::move(frame));
}

namespace {

const SharedFrame& protocolPingFrame()
{
    static const SharedFrame frame = std::make_shared<const std::string>(std::string("\x89\x00", 2));
    return frame;
}

} // namespace

SocketFrameSink::SocketFrameSink(asio::ip::tcp::socket& socket, std::shared_ptr<void> owner,
                                 std::chrono::milliseconds pingInterval)
    : pingInterval_(pingInterval), fd_(socket.native_handle()), socket_(&socket), owner_(std::move(owner)),
      lastHeard_(nowNanoseconds())
{
}

std::int64_t SocketFrameSink::nowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SocketFrameSink::send(const SharedFrame& frame) { write(nullptr, &frame, 1); }

void SocketFrameSink::sendFrames(const SharedFrame* frames, std::size_t count) { write(nullptr, frames, count); }

void SocketFrameSink::sendFramesIn(SendBatch& batch, const SharedFrame* frames, std::size_t count, bool checkingAlive)
{
    if (checkingAlive)
        writeCheckingAlive(&batch, frames, count);
    else
        write(&batch, frames, count);
}

void SocketFrameSink::write(SendBatch* batch, const SharedFrame* frames, std::size_t count)
{
    if (count == 0) return;
    std::lock_guard lock(mutex_);
    if (fd_ < 0 || broken_) return;
    if (waiting_ || behindBatchLocked() || (queue_ && !queue_->empty())) {
        for (std::size_t i = 0; i < count; ++i) queueLocked(frames[i]);
        return;
    }
    if (batch && batch->add(this, fd_, frames, count)) {
        batch_.store(heldByBatch, std::memory_order_relaxed);
        return;
    }
    // Straight out while the socket takes them, in one call for all. The parts are not cleared
    // first: only those filled are read, and clearing all 64 was a kilobyte a phone and event.
    std::array<iovec, 64> parts;
    const std::size_t now = std::min(count, parts.size());
    std::size_t total = 0;
    for (std::size_t i = 0; i < now; ++i) {
        parts[i].iov_base = const_cast<char*>(frames[i]->data());
        parts[i].iov_len = frames[i]->size();
        total += frames[i]->size();
    }
    ssize_t n = 0;
    if (now == 1) {
        n = ::send(fd_, frames[0]->data(), frames[0]->size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    } else {
        msghdr message{};
        message.msg_iov = parts.data();
        message.msg_iovlen = now;
        n = ::sendmsg(fd_, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        // The read finds the same fault and ends the connection.
        broken_ = true;
        return;
    }
    if (n == static_cast<ssize_t>(total) && now == count) return;
    // What the socket did not take waits, the first frame perhaps begun.
    auto written = n > 0 ? static_cast<std::size_t>(n) : 0;
    std::size_t first = 0;
    while (first < now && written >= frames[first]->size()) written -= frames[first++]->size();
    offset_ = written;
    for (std::size_t i = first; i < count; ++i) queueLocked(frames[i]);
    if (queue_ && !queue_->empty()) waitForRoomLocked();
}

void SocketFrameSink::queueLocked(const SharedFrame& frame)
{
    if (!queue_) queue_ = std::make_unique<std::deque<SharedFrame>>();
    queue_->push_back(frame);
    if (queue_->size() > queueLimit) {
        // A frame already begun must be finished; the one after it gives way instead.
        queue_->erase(queue_->begin() + (offset_ > 0 ? 1 : 0));
    }
}

bool SocketFrameSink::drainLocked()
{
    while (queue_ && !queue_->empty()) {
        std::array<iovec, 64> parts{};
        std::size_t count = 0;
        for (auto it = queue_->begin(); it != queue_->end() && count < parts.size(); ++it, ++count) {
            const std::size_t skip = count == 0 ? offset_ : 0;
            parts[count].iov_base = const_cast<char*>((*it)->data() + skip);
            parts[count].iov_len = (*it)->size() - skip;
        }
        msghdr message{};
        message.msg_iov = parts.data();
        message.msg_iovlen = count;
        const ssize_t n = ::sendmsg(fd_, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) broken_ = true;
            return false;
        }
        auto left = static_cast<std::size_t>(n);
        while (left > 0) {
            const std::size_t rest = queue_->front()->size() - offset_;
            if (left < rest) {
                offset_ += left;
                break;
            }
            left -= rest;
            offset_ = 0;
            queue_->pop_front();
        }
        if (offset_ > 0) return false;
    }
    // Drained: an idle phone holds no queue.
    queue_.reset();
    return true;
}

void SocketFrameSink::waitForRoomLocked()
{
    waiting_ = true;
    // The socket's operations belong to its strand.
    asio::post(socket_->get_executor(), [self = shared_from_this()] {
        std::lock_guard lock(self->mutex_);
        if (self->fd_ < 0 || self->broken_) return;
        self->socket_->async_wait(asio::ip::tcp::socket::wait_write, [self](boost::system::error_code ec) {
            if (ec) {
                std::lock_guard inner(self->mutex_);
                self->waiting_ = false;
                return;
            }
            self->onRoom();
        });
    });
}

void SocketFrameSink::onRoom()
{
    std::lock_guard lock(mutex_);
    waiting_ = false;
    if (fd_ < 0 || broken_) return;
    if (!drainLocked() && !broken_) waitForRoomLocked();
}

void SocketFrameSink::heard() { heard(std::chrono::steady_clock::now()); }

void SocketFrameSink::heard(std::chrono::steady_clock::time_point when)
{
    lastHeard_.store(std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count(),
                     std::memory_order_relaxed);
    std::lock_guard lock(mutex_);
    pinged_ = false;
}

void SocketFrameSink::checkAlive() { sendFramesCheckingAlive(nullptr, 0); }

void SocketFrameSink::sendFramesCheckingAlive(const SharedFrame* frames, std::size_t count)
{
    writeCheckingAlive(nullptr, frames, count);
}

void SocketFrameSink::writeCheckingAlive(SendBatch* batch, const SharedFrame* frames, std::size_t count)
{
    const auto silent = std::chrono::nanoseconds(nowNanoseconds() - lastHeard_.load(std::memory_order_relaxed));
    if (silent >= 2 * pingInterval_) {
        cutOff();
        return;
    }
    bool ping = false;
    if (silent >= pingInterval_) {
        std::lock_guard lock(mutex_);
        ping = !pinged_;
        pinged_ = true;
    }
    if (!ping) {
        write(batch, frames, count);
        return;
    }
    // The ping after the frames, in the same write.
    std::array<SharedFrame, 8> some;
    std::vector<SharedFrame> many;
    SharedFrame* all = some.data();
    if (count + 1 > some.size()) {
        many.resize(count + 1);
        all = many.data();
    }
    std::copy(frames, frames + count, all);
    all[count] = protocolPingFrame();
    write(batch, all, count + 1);
}

bool SocketFrameSink::behindBatchLocked()
{
    std::uint8_t state = batch_.load(std::memory_order_acquire);
    while (state == heldByBatch &&
           !batch_.compare_exchange_weak(state, heldByBatch | queuedBehind, std::memory_order_acquire)) {}
    return state != 0;
}

void SocketFrameSink::batchDone(int result, const SharedFrame* frames, std::size_t count)
{
    // Everything taken and nothing queued behind it: no state of the sink changes. While the
    // batch holds its frames nothing writes the socket, the queue stays empty until a writer
    // has marked it under the lock, and detach() waits for this store.
    if (result > 0) {
        std::size_t total = 0;
        for (std::size_t i = 0; i < count; ++i) total += frames[i]->size();
        std::uint8_t held = heldByBatch;
        if (static_cast<std::size_t>(result) == total &&
            batch_.compare_exchange_strong(held, 0, std::memory_order_release, std::memory_order_relaxed))
            return;
    }
    std::lock_guard lock(mutex_);
    batch_.store(0, std::memory_order_release);
    if (fd_ < 0 || broken_) return;
    if (result < 0 && result != -EAGAIN && result != -EWOULDBLOCK && result != -EINTR) {
        // The read may not see the fault (the batch itself failed): it is ended here.
        broken_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        return;
    }
    auto written = result > 0 ? static_cast<std::size_t>(result) : 0;
    std::size_t first = 0;
    while (first < count && written >= frames[first]->size()) written -= frames[first++]->size();
    if (first == count) {
        // Frames that came while the batch held these follow now.
        if (queue_ && !queue_->empty() && !drainLocked() && !broken_) waitForRoomLocked();
        return;
    }
    // What the socket did not take goes before what came meanwhile, the first frame perhaps
    // begun; beyond the limit the oldest whole frames give way, as in queueLocked().
    if (!queue_) queue_ = std::make_unique<std::deque<SharedFrame>>();
    queue_->insert(queue_->begin(), frames + first, frames + count);
    offset_ = written;
    while (queue_->size() > queueLimit) queue_->erase(queue_->begin() + (offset_ > 0 ? 1 : 0));
    waitForRoomLocked();
}

void SocketFrameSink::settle(std::unique_lock<std::mutex>& lock) const
{
    // A batch answers within its walk, which takes no lock the caller could hold.
    while (batch_.load(std::memory_order_acquire) != 0) {
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        lock.lock();
    }
}

void SocketFrameSink::cutOff()
{
    std::lock_guard lock(mutex_);
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

bool SocketFrameSink::midFrame() const
{
    std::unique_lock lock(mutex_);
    settle(lock);
    return offset_ > 0;
}

bool SocketFrameSink::detach()
{
    // The socket's owner lets go only after the lock, which a pending wait's handler may want.
    std::shared_ptr<void> owner;
    std::unique_lock lock(mutex_);
    // Not while a batch may still write to the socket under its number.
    settle(lock);
    const bool clean = offset_ == 0 && !broken_;
    fd_ = -1;
    socket_ = nullptr;
    queue_.reset();
    offset_ = 0;
    owner = std::move(owner_);
    return clean;
}

std::size_t SocketFrameSink::queued() const
{
    std::unique_lock lock(mutex_);
    settle(lock);
    return queue_ ? queue_->size() : 0;
}

} // namespace kelvane

#include <sys/sendfile.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffer_traits.hpp>
#include <boost/beast/core/buffers_suffix.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include "server/http/DateHeader.hpp"
#include "server/http/HTTPServerImpl.hpp"

namespace kelvane {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using asio::use_awaitable;
using http_detail::noThrow;

namespace {

// Sends the buffers whole: at once while the socket takes them, which is the usual case and
// costs no trip through the scheduler, and asynchronously for the rest. False when the
// connection is broken or the deadline closed it.
template <class Buffers>
asio::awaitable<bool> sendAll(tcp::socket& socket, const Buffers& buffers, tcp::socket::message_flags flags = 0)
{
    boost::system::error_code ec;
    const std::size_t sent = socket.send(buffers, flags, ec);
    if (ec && ec != asio::error::would_block) co_return false;
    beast::buffers_suffix<Buffers> rest(buffers);
    rest.consume(sent);
    if (beast::buffer_bytes(rest) == 0) co_return true;
    auto [wec, n] = co_await asio::async_write(socket, rest, noThrow);
    co_return !wec;
}

// Line breaks inside a reason phrase, a field name or a value would end the line early and
// start a field of the handler's choosing: they go out as spaces.
void blankLineBreaks(std::string& out, std::size_t from)
{
    for (std::size_t i = from; i < out.size(); ++i)
        if (out[i] == '\r' || out[i] == '\n') out[i] = ' ';
}

void appendField(std::string& out, std::string_view name, std::string_view value)
{
    const std::size_t start = out.size();
    out.append(name).append(": ").append(value);
    blankLineBreaks(out, start);
    out.append("\r\n");
}

void appendNumber(std::string& out, std::uint64_t n)
{
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), n).ptr;
    out.append(digits, end);
}

} // namespace

// The head of a reply: status line, "Server", "Date", the reply's own fields, then the
// length and, when the connection ends after it, "Connection: close".
void HTTPServer::Impl::formatHead(std::string& out, const Response& reply, std::uint64_t length, bool keepAlive)
{
    const unsigned status = static_cast<unsigned>(reply.status);
    // At most three digits, as the status line has room for.
    if (status > 999) throw std::invalid_argument("Status " + std::to_string(reply.status));
    out.clear();
    out.append("HTTP/1.1 ");
    appendNumber(out, status);
    out.push_back(' ');
    const std::size_t reason = out.size();
    out.append(reply.reason.empty() ? reasonPhrase(reply.status) : std::string_view(reply.reason));
    blankLineBreaks(out, reason);
    out.append("\r\n");
    appendField(out, "Server", options.serverName);
    appendField(out, "Date", http_detail::dateHeader().now());
    const bool hasLength = !reply.stream && reply.status != 304 && !(reply.status >= 100 && reply.status < 200);
    for (const auto& h : reply.headers) {
        // The length and the connection's fate are the server's to say.
        if (hasLength && equalsIgnoringCase(h.name, "content-length")) continue;
        if (equalsIgnoringCase(h.name, "connection")) continue;
        appendField(out, h.name, h.value);
    }
    if (hasLength) {
        out.append("Content-Length: ");
        appendNumber(out, reply.status == 204 ? 0 : length);
        out.append("\r\n");
    }
    if (!keepAlive) out.append("Connection: close\r\n");
    out.append("\r\n");
}

// Writes one reply; false when the connection is broken. `head` is the connection's
// buffer for the head, kept between replies for its capacity.
asio::awaitable<bool> HTTPServer::Impl::write(Connection& connection, std::string& head, const Request& request,
                                              Response& reply, bool keepAlive)
{
    const bool headOnly = request.method == HTTPMethod::head;
    const std::uint64_t length =
        reply.file ? reply.fileLength.value_or(reply.file->size() - std::min(reply.fileOffset, reply.file->size()))
                   : (reply.sharedBody ? reply.sharedBody->size() : reply.body.size());
    formatHead(head, reply, length, keepAlive && !reply.stream);
    if (reply.stream) co_return co_await writeStream(connection, head, headOnly, reply);

    connection.expiresAfter(options.idleTimeout);
    if (!reply.file || headOnly) {
        // Head and body in one write; the body stays where it is (the reply or a cache).
        const std::string& bytes = reply.sharedBody ? *reply.sharedBody : reply.body;
        const std::array<asio::const_buffer, 2> buffers{asio::buffer(head),
                                                        headOnly ? asio::const_buffer() : asio::buffer(bytes)};
        const bool sent = co_await sendAll(connection.socket, buffers);
        connection.expiresNever();
        co_return sent;
    }

    // The head waits in the socket (MSG_MORE) until the file's first bytes join it, and
    // sendfile pushes its last piece out itself: head and a small file leave as one
    // segment, with two system calls and no cork to set and clear.
    auto& socket = connection.socket;
    const bool headSent = co_await sendAll(socket, asio::buffer(head), length > 0 ? MSG_MORE : 0);
    if (!headSent) co_return false;
    const bool sent = co_await sendFile(connection, *reply.file, reply.fileOffset, length);
    connection.expiresNever();
    co_return sent;
}

// A plain GET or HEAD at the start of the buffer that the responder answers, with its
// reply sent as far as the socket takes it at once: `pending` leaves the rest to
// finishQuickly. Declined, the buffer is as it was.
http_detail::QuickStep HTTPServer::Impl::answerQuickly(Connection& connection, beast::flat_buffer& buffer,
                                                       QuickState& q, const PeerAddressContext& peer)
{
    const auto data = buffer.data();
    q.request.clear();
    bool keepAlive = false;
    const std::size_t used = readQuickHead(std::string_view(static_cast<const char*>(data.data()), data.size()),
                                           options.headerLimit, q.request, keepAlive);
    if (used == 0) return QuickStep::declined;
    q.fields.clear();
    QuickReply reply(q.fields, q.scratch);
    if (!quick->answer(q.request, peer, reply)) return QuickStep::declined;
    const bool headOnly = q.request.method == HTTPMethod::head;
    buffer.consume(used);

    const std::uint64_t size = reply.bytes ? reply.bytes->size() : (reply.file ? reply.file->size() : 0);
    auto& head = q.head;
    head.clear();
    head.append("HTTP/1.1 ");
    appendNumber(head, static_cast<unsigned>(reply.status));
    head.push_back(' ');
    head.append(reasonPhrase(reply.status));
    head.append("\r\nServer: ");
    head.append(options.serverName);
    head.append("\r\nDate: ");
    head.append(http_detail::dateHeader().now());
    head.append("\r\n");
    head.append(q.fields);
    const bool hasBody = reply.status != 304;
    if (hasBody) {
        head.append("Content-Length: ");
        appendNumber(head, size);
        head.append("\r\n");
    }
    if (!keepAlive) head.append("Connection: close\r\n");
    head.append("\r\n");

    q.keepAlive = keepAlive;
    q.length = hasBody && !headOnly ? size : 0;
    q.headSent = 0;
    q.bodySent = 0;
    q.bytes = std::move(reply.bytes);
    q.file = std::move(reply.file);

    auto& socket = connection.socket;
    boost::system::error_code ec;
    if (!q.file || q.length == 0) {
        const std::array<asio::const_buffer, 2> buffers{asio::buffer(head),
                                                        q.length > 0 ? asio::buffer(*q.bytes) : asio::const_buffer()};
        const std::size_t sent = socket.send(buffers, 0, ec);
        if (ec && ec != asio::error::would_block) return QuickStep::broken;
        q.headSent = std::min(sent, head.size());
        q.bodySent = sent - q.headSent;
        if (q.headSent < head.size() || q.bodySent < q.length) return QuickStep::pending;
        q.release();
        return QuickStep::sent;
    }
    // The head waits in the socket until the file's first bytes join it (see write()).
    q.headSent = socket.send(asio::buffer(head), MSG_MORE, ec);
    if (ec && ec != asio::error::would_block) return QuickStep::broken;
    if (q.headSent < head.size()) return QuickStep::pending;
    off_t offset = 0;
    while (static_cast<std::uint64_t>(offset) < q.length) {
        const auto n = ::sendfile(socket.native_handle(), q.file->fd(), &offset,
                                  static_cast<std::size_t>(q.length - static_cast<std::uint64_t>(offset)));
        if (n > 0) continue;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            q.bodySent = static_cast<std::uint64_t>(offset);
            return QuickStep::pending;
        }
        // The file shrank, or the peer is gone: the reply cannot be whole.
        return QuickStep::broken;
    }
    q.release();
    return QuickStep::sent;
}

// The rest of a reply that the socket did not take at once; false when the connection is
// broken.
asio::awaitable<bool> HTTPServer::Impl::finishQuickly(Connection& connection, QuickState& q)
{
    auto& socket = connection.socket;
    connection.expiresAfter(options.idleTimeout);
    bool sent = true;
    if (!q.file || q.length == 0) {
        const std::array<asio::const_buffer, 2> buffers{asio::buffer(q.head),
                                                        q.length > 0 ? asio::buffer(*q.bytes) : asio::const_buffer()};
        beast::buffers_suffix<std::array<asio::const_buffer, 2>> rest(buffers);
        rest.consume(q.headSent + q.bodySent);
        auto [ec, n] = co_await asio::async_write(socket, rest, noThrow);
        sent = !ec;
    } else {
        if (q.headSent < q.head.size()) {
            const auto rest = asio::buffer(q.head) + q.headSent;
            auto [ec, n] = co_await asio::async_write(socket, rest, noThrow);
            sent = !ec;
        }
        if (sent) sent = co_await sendFile(connection, *q.file, q.bodySent, q.length - q.bodySent);
    }
    connection.expiresNever();
    q.release();
    co_return sent;
}

// A streamed body: the head, then whatever the reply's writer sends; each piece must be
// taken within the idle time-out. Always false: the end of the body is the connection's.
asio::awaitable<bool> HTTPServer::Impl::writeStream(Connection& connection, const std::string& head, bool headOnly,
                                                    Response& reply)
{
    struct Sink final : BodyStream {
        Connection& connection;
        std::chrono::milliseconds timeout;
        bool open = true;
        Sink(Connection& c, std::chrono::milliseconds t) : connection(c), timeout(t) {}
        asio::awaitable<bool> write(std::string_view piece) override
        {
            if (!open) co_return false;
            connection.expiresAfter(timeout);
            open = co_await sendAll(connection.socket, asio::buffer(piece.data(), piece.size()));
            connection.expiresNever();
            co_return open;
        }
    };
    Sink sink(connection, options.idleTimeout);
    if (!co_await sink.write(head) || headOnly) co_return false;
    co_await reply.stream(sink);
    co_return false;
}

// The file's bytes straight from the page cache into the socket; waits whenever the
// socket's buffer is full, for at most the idle time-out without progress. False when the
// peer is gone, is stuck, or the file shrank while it was sent, which leaves the reply
// incomplete: the connection then closes.
asio::awaitable<bool> HTTPServer::Impl::sendFile(Connection& connection, const OpenFile& file, std::uint64_t start,
                                                 std::uint64_t length)
{
    auto& socket = connection.socket;
    off_t offset = static_cast<off_t>(start);
    const std::uint64_t end = start + length;
    while (static_cast<std::uint64_t>(offset) < end) {
        const auto left = static_cast<std::size_t>(end - static_cast<std::uint64_t>(offset));
        const auto n = ::sendfile(socket.native_handle(), file.fd(), &offset, left);
        if (n > 0) continue;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The watchdog closes the socket when the deadline passes, which ends the wait.
            connection.expiresAfter(options.idleTimeout);
            auto [ec] = co_await socket.async_wait(tcp::socket::wait_write, noThrow);
            if (ec) co_return false;
            continue;
        }
        co_return false;
    }
    co_return true;
}

asio::awaitable<void> HTTPServer::Impl::writeAndClose(Connection& connection, std::string& head, const Request& request,
                                                      Response& reply)
{
    const bool written = co_await write(connection, head, request, reply, false);
    if (written) co_await lingeringClose(connection);
}

// After the reply, whatever the client still sends (a refused body) is read and dropped
// for a moment, so closing does not reset the connection before the client read the reply.
asio::awaitable<void> HTTPServer::Impl::lingeringClose(Connection& connection)
{
    auto& socket = connection.socket;
    boost::system::error_code ec;
    socket.shutdown(tcp::socket::shutdown_send, ec);
    if (ec) co_return;
    connection.expiresAfter(std::chrono::seconds(2));
    std::array<char, 16'384> scratch{};
    while (true) {
        auto [rec, n] = co_await socket.async_read_some(asio::buffer(scratch), noThrow);
        if (rec) break;
    }
    connection.expiresNever();
}

} // namespace kelvane

#include "core/platform_client/SignInReceiver.hpp"

#include <algorithm>
#include <array>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include "core/text/Text.hpp"

namespace kelvane {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

constexpr auto receiverTuple = asio::as_tuple(asio::use_awaitable);
// One read takes at most this much; a head is collected up to the limit and then judged by what
// arrived, of which only the first part is read as text.
constexpr std::size_t receiverReadSize = 8 * 1024;
constexpr std::size_t receiverHeadLimit = 16 * 1024;
constexpr std::size_t receiverTextLimit = 4 * 1024;
// A connection that sends no whole head in this time is closed (a browser's idle preconnect).
constexpr std::chrono::seconds receiverHeadTime{30};

const std::string receiverNotFound =
    "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";

bool receiverLineEnd(char32_t c)
{
    return c == U'\n' || c == U'\v' || c == U'\f' || c == U'\r' || c == U'\u0085' || c == U'\u2028' || c == U'\u2029';
}

} // namespace

std::string SignInReceiver::requestRow(std::string_view head)
{
    // A cut inside a multibyte character at the limit leaves one U+FFFD, as any ill-formed byte.
    const std::string text = text::toValidUTF8(head.substr(0, std::min(head.size(), receiverTextLimit)));
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size();) {
        const auto characters = text::decodeAt(text, at);
        if (receiverLineEnd(characters.codePoint)) {
            if (at > start) return text.substr(start, at - start);
            start = at + characters.length;
        }
        at += characters.length;
    }
    return text.substr(start);
}

bool SignInReceiver::headComplete(std::string_view head)
{
    return head.find("\r\n\r\n") != std::string_view::npos || head.find("\n\n") != std::string_view::npos;
}

std::string SignInReceiver::forwarding(std::string target)
{
    // The target is an address we made; a line break in it would split the header.
    if (target.find_first_of("\r\n") != std::string::npos) target.clear();
    // The finish page learns nothing of the address that carried the code.
    return "HTTP/1.1 303 See Other\r\nLocation: " + target +
           "\r\nCache-Control: no-store\r\nReferrer-Policy: no-referrer\r\nContent-Length: 0\r\nConnection: "
           "close\r\n\r\n";
}

struct SignInReceiver::Impl {
    explicit Impl(asio::any_io_executor executor)
        : strand(asio::make_strand(executor)), acceptor(strand), signal(strand)
    {
    }

    asio::strand<asio::any_io_executor> strand;
    tcp::acceptor acceptor;
    // Expires at the deadline; cancelled when a callback arrives or on stop.
    asio::steady_timer signal;
    std::string expectedState;
    bool stopped = false;
    std::optional<BrowserSignIn::Callback> result;
    std::shared_ptr<tcp::socket> held;
    std::vector<std::weak_ptr<tcp::socket>> openSockets;

    void sendClose(tcp::socket& socket)
    {
        boost::system::error_code ignored;
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
    }

    void allClose()
    {
        boost::system::error_code ignored;
        acceptor.close(ignored);
        for (auto& weak : openSockets)
            if (auto s = weak.lock(); s && s != held) sendClose(*s);
        openSockets.clear();
    }

    static asio::awaitable<void> connection(std::shared_ptr<Impl> self, std::shared_ptr<tcp::socket> socket)
    {
        asio::steady_timer deadline(self->strand, receiverHeadTime);
        std::weak_ptr<tcp::socket> weak = socket;
        deadline.async_wait([weak](boost::system::error_code ec) {
            if (ec) return;
            if (auto s = weak.lock()) {
                boost::system::error_code ignored;
                s->close(ignored);
            }
        });
        // A head ends in an empty line (CR LF CR LF, or LF LF from a plain client); a peer that
        // ends the stream early, a read error or an overlong head is judged by what arrived.
        std::string head;
        std::array<char, receiverReadSize> piece{};
        while (!SignInReceiver::headComplete(head) && head.size() < receiverHeadLimit) {
            auto [ec, wasRead] = co_await socket->async_read_some(asio::buffer(piece), receiverTuple);
            head.append(piece.data(), wasRead);
            if (ec) break;
        }
        deadline.cancel();
        // Closed by the time limit or the stop: nobody is there to answer.
        if (!socket->is_open()) co_return;
        const std::string line = SignInReceiver::requestRow(head);
        std::optional<BrowserSignIn::Callback> callback;
        if (!self->result && !self->stopped) callback = BrowserSignIn::evaluateCallback(line, self->expectedState);
        if (!callback) {
            co_await asio::async_write(*socket, asio::buffer(receiverNotFound), receiverTuple);
            self->sendClose(*socket);
            co_return;
        }
        self->result = std::move(callback);
        self->held = socket;
        self->allClose();
        self->signal.cancel();
    }

    static asio::awaitable<void> accept(std::shared_ptr<Impl> self)
    {
        while (self->acceptor.is_open()) {
            auto socket = std::make_shared<tcp::socket>(self->strand);
            auto [ec] = co_await self->acceptor.async_accept(*socket, receiverTuple);
            if (ec) {
                if (!self->acceptor.is_open() || ec == asio::error::operation_aborted) co_return;
                continue;
            }
            // A late connection after the callback is answered like any other stray request.
            std::erase_if(self->openSockets, [](const auto& w) { return w.expired(); });
            self->openSockets.push_back(socket);
            asio::co_spawn(self->strand, connection(self, socket), asio::detached);
        }
    }
};

SignInReceiver::SignInReceiver(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SignInReceiver::~SignInReceiver() { stopListening(); }

std::shared_ptr<SignInReceiver> SignInReceiver::launch(asio::any_io_executor executor, std::string expectedState)
{
    auto impl = std::make_unique<Impl>(executor);
    impl->expectedState = std::move(expectedState);
    const tcp::endpoint loopback(asio::ip::address_v4::loopback(), 0);
    boost::system::error_code ec;
    for (int attempt = 0; attempt < 5; ++attempt) {
        impl->acceptor.open(loopback.protocol());
        impl->acceptor.bind(loopback, ec);
        if (!ec && impl->acceptor.local_endpoint().port() != BrowserSignIn::blockedPort) break;
        if (!ec) ec = asio::error::address_in_use;
        boost::system::error_code ignored;
        impl->acceptor.close(ignored);
    }
    if (ec) throw std::system_error(ec, "Anmeldung: kein Port auf 127.0.0.1");
    impl->acceptor.listen(asio::socket_base::max_listen_connections);
    auto receiver = std::make_shared<SignInReceiver>(std::move(impl));
    std::shared_ptr<Impl> shared = receiver->impl_;
    asio::co_spawn(shared->strand, Impl::accept(shared), asio::detached);
    return receiver;
}

std::uint16_t SignInReceiver::port() const
{
    boost::system::error_code ec;
    auto endpoint = impl_->acceptor.local_endpoint(ec);
    return ec ? 0 : endpoint.port();
}

asio::awaitable<std::optional<BrowserSignIn::Callback>> SignInReceiver::wait(std::chrono::milliseconds time)
{
    std::shared_ptr<Impl> self = impl_;
    co_await asio::dispatch(asio::bind_executor(self->strand, asio::use_awaitable));
    if (!self->stopped && !self->result) {
        self->signal.expires_after(time);
        co_await self->signal.async_wait(receiverTuple);
    }
    if (!self->result) {
        // Timed out or stopped: nothing more is accepted.
        self->stopped = true;
        self->allClose();
    }
    co_return self->result;
}

asio::awaitable<void> SignInReceiver::finish(std::string target)
{
    std::shared_ptr<Impl> self = impl_;
    co_await asio::dispatch(asio::bind_executor(self->strand, asio::use_awaitable));
    std::shared_ptr<tcp::socket> socket = std::move(self->held);
    self->stopped = true;
    self->allClose();
    if (!socket) co_return;
    const std::string response = forwarding(std::move(target));
    co_await asio::async_write(*socket, asio::buffer(response), receiverTuple);
    self->sendClose(*socket);
}

void SignInReceiver::stopListening()
{
    std::shared_ptr<Impl> self = impl_;
    asio::dispatch(self->strand, [self] {
        self->stopped = true;
        self->allClose();
        if (self->held) self->sendClose(*self->held);
        self->held.reset();
        self->signal.cancel();
    });
}

} // namespace kelvane

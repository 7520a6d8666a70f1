// The platform link's WebSocket reading, as the online platform's server could send it: after
// a valid upgrade the rest of the input is frames as on the wire (a masked frame's payload
// given in the clear and masked here), then the end of the stream. Every text message goes
// through the platform's message reader, and the link is closed after the number of messages
// the first byte chooses, beside the read still under way. Whatever the frames, the link must
// end and leave nothing running: a run that has not ended after a few seconds is a hang, as a
// bad frame behind another message once made the program impossible to stop.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket.hpp>

#include "FuzzSupport.hpp"
#include "core/http/WebSocketClient.hpp"
#include "core/platform_client/PlatformMessage.hpp"

namespace {

namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;

// Frame headers as sent; a payload never longer than what is left of the input.
std::string serverFrames(std::string_view in)
{
    std::string out;
    std::size_t at = 0;
    auto take = [&](std::size_t n) {
        const auto piece = in.substr(at, n);
        at += piece.size();
        return piece;
    };
    while (at + 2 <= in.size()) {
        const auto head = take(2);
        out += head;
        const bool masked = static_cast<unsigned char>(head[1]) & 0x80;
        std::uint64_t length = static_cast<unsigned char>(head[1]) & 0x7f;
        if (length == 126 || length == 127) {
            const auto ext = take(length == 126 ? 2 : 8);
            out += ext;
            length = 0;
            for (char c : ext) length = (length << 8) | static_cast<unsigned char>(c);
        }
        static constexpr std::array<char, 4> key{'\x4b', '\x0e', '\x9d', '\x21'};
        if (masked) out.append(key.data(), key.size());
        const auto payload = take(static_cast<std::size_t>(std::min<std::uint64_t>(length, in.size())));
        for (std::size_t i = 0; i < payload.size(); ++i)
            out += masked ? static_cast<char>(payload[i] ^ key[i % 4]) : payload[i];
    }
    return out;
}

// Upgrades the one connection, writes the frames, ends its sending side and reads until the
// client has gone.
asio::awaitable<void> platformSide(tcp::acceptor& acceptor, std::string frames)
{
    try {
        websocket::stream<tcp::socket> ws(co_await acceptor.async_accept(asio::use_awaitable));
        acceptor.close();
        co_await ws.async_accept(asio::use_awaitable);
        auto& socket = ws.next_layer();
        co_await asio::async_write(socket, asio::buffer(frames), asio::use_awaitable);
        socket.shutdown(tcp::socket::shutdown_send);
        char sink[4096];
        for (;;) co_await socket.async_read_some(asio::buffer(sink), asio::use_awaitable);
    } catch (const std::exception&) {
        // The client has gone, as it should.
    }
}

asio::awaitable<void> linkSide(int port, std::size_t closeAfter, bool& ended)
{
    kelvane::WebSocketOptions options;
    options.zeitlimit = std::chrono::seconds(2);
    options.maxMessage = 64 * 1024;
    kelvane::WebSocketConnectionPtr link;
    try {
        link = co_await kelvane::WebSocketClient::open("ws://127.0.0.1:" + std::to_string(port) + "/sender",
                                                       std::move(options));
    } catch (const std::exception&) {
        // The upgrade is no part of the input; a link that never opened has nothing to end.
        ended = true;
        co_return;
    }
    std::size_t messages = 0;
    if (closeAfter == 0) link->sendClose(1000);
    while (auto message = co_await link->received()) {
        if (!message->binary) (void)kelvane::PlatformMessage::read(message->payload);
        if (++messages == closeAfter) {
            link->text(R"({"type":"ping"})");
            link->sendClose(1000);
        }
    }
    ended = true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::size_t closeAfter = data[0] % 4;
    asio::io_context io;
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    const int port = acceptor.local_endpoint().port();
    asio::co_spawn(io, platformSide(acceptor, serverFrames(kelvane::fuzz::text(data + 1, size - 1))), asio::detached);
    bool ended = false;
    std::optional<std::string> failure;
    // Reading never throws: a failed link is the end of its messages.
    asio::co_spawn(io, linkSide(port, closeAfter, ended), [&](std::exception_ptr e) {
        if (!e) return;
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& thrown) {
            failure = thrown.what();
        }
    });
    io.run_for(std::chrono::seconds(8));
    if (failure) kelvane::fuzz::fail(failure->c_str());
    kelvane::fuzz::check(ended, "the platform link did not end after its frames");
    kelvane::fuzz::check(io.stopped(), "the platform link left work running after it ended");
    return 0;
}

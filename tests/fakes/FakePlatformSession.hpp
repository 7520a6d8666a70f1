/*
 * Reads HTTP requests from a stream until it closes, answers them through route(), and turns an
 * accepted upgrade into a WebSocket link. On a link, a reader and a writer run side by side on the
 * server's thread and share a queue: the reader only pushes, the writer alone sends, so two writes
 * never overlap on the socket. Whichever of the two ends first cancels the other, and the session
 * ends with them. The mutex guards what tests can see and is not held across a co_await.
 */
#pragma once

// A connection of the fake platform over one kind of stream: its requests, the sender link and
// the visitor link. Only the two files that instantiate it for their kind of stream include it
// (FakePlatformTLS.cpp, FakePlatformPlain.cpp), so its short names stay theirs.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include "fakes/FakePlatformImpl.hpp"

namespace kelvane::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace websocket = boost::beast::websocket;
using nlohmann::json;
using namespace asio::experimental::awaitable_operators;

// Sends the queue in order until the link fails, is cancelled or is closed. Closing is a request
// to finish: what is still queued goes out before the close frame.
template <class WS> asio::awaitable<void> FakePlatform::Impl::write(WS& ws, std::shared_ptr<Link> link)
{
    for (;;) {
        while (link->out.empty() && !link->closing) {
            // The timer never expires by itself; it serves as a signal that push() and close()
            // raise by cancelling it.
            link->wake.expires_at(asio::steady_timer::time_point::max());
            auto [ec] = co_await link->wake.async_wait(platformTuple);
            // An aborted wait is the normal wake-up, but cancelling the link aborts it as well, so
            // the error alone cannot tell the two apart.
            if (ec && ec != asio::error::operation_aborted) co_return;
            // A cancellation of the whole link ends the wait for good.
            auto state = co_await asio::this_coro::cancellation_state;
            if (state.cancelled() != asio::cancellation_type::none) co_return;
        }
        if (link->out.empty()) {
            auto closed = co_await ws.async_close(websocket::close_code::normal, platformTuple);
            (void)closed;
            co_return;
        }
        // Moved out of the queue before the write, because push() may add to the deque while the
        // write is suspended; the local keeps the bytes alive until it completes.
        auto next = std::move(link->out.front());
        link->out.pop_front();
        ws.binary(next.first);
        auto [ec, n] = co_await ws.async_write(asio::buffer(next.second), platformTuple);
        if (ec) co_return;
    }
}

template <class WS> asio::awaitable<void> FakePlatform::Impl::senderRead(WS& ws, std::shared_ptr<Link> link)
{
    for (;;) {
        // A fresh buffer for each message, since async_read appends to what the buffer already
        // holds.
        beast::flat_buffer buffer;
        auto [ec, n] = co_await ws.async_read(buffer, platformTuple);
        if (ec) co_return;
        std::string data = beast::buffers_to_string(buffer.data());
        if (ws.got_binary()) {
            note([&] { blocks.push_back(std::move(data)); });
            continue;
        }
        const json m = json::parse(data, nullptr, false);
        std::optional<std::string> reply;
        {
            std::lock_guard lock(mutex);
            // Text that is not valid JSON is recorded too; it just gets no answer.
            messages.push_back(data);
            changed.notify_all();
            if (m.is_object() && m.contains("type") && m["type"].is_string()) {
                auto it = answers.find(m["type"].get<std::string>());
                if (it != answers.end()) reply = it->second;
            }
        }
        if (reply) link->push(false, *reply);
        // The answer to "stopp", if one is set, was queued just before, so write() still sends it
        // ahead of the close.
        if (m.is_object() && m.value("type", "") == "stopp") link->close();
    }
}

// Works as a small state machine: "anmelden" with a known token, then "sprache", then "ton" with
// "an" true. A step that comes too early is recorded and otherwise ignored, and "pong" needs no
// more than the recording.
template <class WS> asio::awaitable<void> FakePlatform::Impl::visitorsRead(WS& ws, std::shared_ptr<Link> link)
{
    bool signedIn = false;
    bool language = false;
    for (;;) {
        beast::flat_buffer buffer;
        auto [ec, n] = co_await ws.async_read(buffer, platformTuple);
        if (ec) co_return;
        const std::string data = beast::buffers_to_string(buffer.data());
        note([&] { visitorsMessages.push_back(data); });
        const json m = json::parse(data, nullptr, false);
        if (!m.is_object()) continue;
        const std::string type = m.value("type", "");
        if (type == "anmelden") {
            bool gilt = false;
            {
                std::lock_guard lock(mutex);
                const std::string token = m.value("token", "");
                gilt = std::find(visitorsTokens.begin(), visitorsTokens.end(), token) != visitorsTokens.end();
            }
            if (!gilt) {
                link->push(false, R"({"type":"fehler","code":"zugang"})");
                link->close();
                // Goes back to reading instead of returning, because the end of this coroutine
                // would cancel write() before the error message and the close are out.
                continue;
            }
            signedIn = true;
            link->push(false, R"({"type":"hello","sprachen":["de","en"]})");
            link->push(false, R"({"type":"ping"})");
        } else if (type == "sprache" && signedIn) {
            // Only the fact that a language was chosen counts; which one is not looked at.
            language = true;
        } else if (type == "ton" && signedIn && language && m.value("an", false)) {
            std::vector<std::string> frames;
            {
                std::lock_guard lock(mutex);
                // Copied, so each further "ton" sends the full set again.
                frames = decodeFrame;
            }
            for (auto& f : frames) link->push(true, std::move(f));
        }
    }
}

template <class Stream>
asio::awaitable<void> FakePlatform::Impl::websocketSession(Stream stream, Request request, bool isSender)
{
    websocket::stream<Stream> ws(std::move(stream));
    // operate() left a 60-second deadline on the TCP stream, which would cut off a longer link.
    beast::get_lowest_layer(ws).expires_never();
    ws.read_message_max(1 << 20);
    // The upgrade request has already been read from the stream, so it is passed in; the handshake
    // cannot be read again.
    auto [ec] = co_await ws.async_accept(request, platformTuple);
    if (ec) co_return;
    auto link = std::make_shared<Link>(io);
    if (isSender) {
        std::string first;
        std::vector<std::string> then;
        {
            std::lock_guard lock(mutex);
            first = ready;
            then = afterReady;
            ++openSender;
            changed.notify_all();
        }
        // Only a weak reference is kept; the link lives as long as its session.
        sender.push_back(link);
        link->push(false, first);
        for (auto& frame : then) link->push(false, std::move(frame));
        // Returns once one side has finished and the other has been cancelled, so the count below
        // drops only when neither uses the link any more.
        co_await (senderRead(ws, link) || write(ws, link));
        note([&] { --openSender; });
    } else {
        co_await (visitorsRead(ws, link) || write(ws, link));
    }
}

template <class Stream> asio::awaitable<void> FakePlatform::Impl::operate(Stream stream)
{
    // Kept outside the loop because a read may already take in the start of the next request.
    beast::flat_buffer buffer;
    for (;;) {
        bhttp::request_parser<bhttp::string_body> parser;
        parser.body_limit(1 << 20);
        // Set anew for each request; it covers the idle wait, the read and the answer together.
        beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(60));
        auto [ec, n] = co_await bhttp::async_read(stream, buffer, parser, platformTuple);
        if (ec) co_return;
        auto request = parser.release();
        RecordedRequest recorded{
            std::string(request.method_string()), std::string(request.target()), {}, request.body(), {}};
        for (const auto& field : request)
            recorded.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
        // Recorded before any answer, so a test that has its response also finds the request here;
        // refused upgrades are included.
        note([&] { requests.push_back(recorded); });

        if (websocket::is_upgrade(request)) {
            const std::string path(request.target().substr(0, request.target().find('?')));
            const bool isSender = path == "/ws/mac-sender";
            const bool isVisitors = path == "/ws/besucher";
            std::optional<int> refuse;
            {
                std::lock_guard lock(mutex);
                refuse = senderRefuse;
            }
            // A sender link refused: the status the test set (maintenance), or a token it does not know.
            std::optional<std::pair<int, std::string>> rejection;
            // The status set by the test goes before the token check, so even a valid token gets
            // it.
            if (isSender && refuse)
                rejection = std::make_pair(*refuse, std::string(R"({"fehler":{"code":"wartung"}})"));
            else if (isSender && !accessGilt(std::string(request[bhttp::field::authorization])))
                rejection = std::make_pair(401, std::string(R"({"fehler":{"code":"zugang"}})"));
            if (rejection) {
                bhttp::response<bhttp::string_body> refused{static_cast<bhttp::status>(rejection->first), 11};
                refused.set(bhttp::field::content_type, "application/json");
                refused.body() = std::move(rejection->second);
                refused.prepare_payload();
                auto written = co_await bhttp::async_write(stream, refused, platformTuple);
                (void)written;
                co_return;
            }
            // An upgrade to any other path falls through to route() and is answered as an ordinary
            // request.
            if (isSender || isVisitors) {
                co_await websocketSession(std::move(stream), std::move(request), isSender);
                // The stream has been moved into the session, so this loop must not touch it
                // again.
                co_return;
            }
        }

        PlatformAnswer reply = route(request);
        bhttp::response<bhttp::string_body> response{static_cast<bhttp::status>(reply.status), 11};
        response.set(bhttp::field::content_type, reply.contentType);
        response.set(bhttp::field::cache_control, "no-store");
        response.body() = std::move(reply.body);
        response.keep_alive(request.keep_alive());
        response.prepare_payload();
        auto [wec, wn] = co_await bhttp::async_write(stream, response, platformTuple);
        if (wec || !request.keep_alive()) co_return;
    }
}

} // namespace kelvane::test

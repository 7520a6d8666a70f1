#pragma once

// The loopback receiver of the browser sign-in: listens on 127.0.0.1 only, on a port the system
// chooses, for the one request that carries the platform's callback. Every other request (the
// browser's favicon, a preconnect, a wrong state) is answered 404 without effect; the first
// callback that BrowserSignIn judges is held until the code has been exchanged and then sent
// on to the platform's finish page. It stops after that, after its time-out, or on stopListening().
//
//   auto receiver = SignInReceiver::launch(executor, state);
//   std::string redirect = BrowserSignIn::redirect(receiver->port());
//   ... open signInURL in the browser ...
//   auto callback = co_await receiver->wait(std::chrono::seconds(900));
//   ... exchange the code ...
//   co_await receiver->finish(BrowserSignIn::doneURL(basis, ok).buffer());
//
// Thread safety: all its work runs on a strand of its own; wait() and finish() may be
// awaited from any executor, one caller at a time. Nothing it receives is logged.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "core/platform_client/BrowserSignIn.hpp"

namespace kelvane {

class SignInReceiver : public std::enable_shared_from_this<SignInReceiver> {
public:
    // Binds 127.0.0.1 with a system-chosen port; when the system hands out the port the whole
    // system keeps free it asks again, five tries in all. Callbacks are judged against
    // `expectedState` from the first request on. Throws std::system_error when no port can be had.
    static std::shared_ptr<SignInReceiver> launch(boost::asio::any_io_executor executor, std::string expectedState);
    ~SignInReceiver();

    std::uint16_t port() const;

    // The first callback that yields a Callback, or nothing after `time` or stopListening(). Its
    // connection is held for finish(); no further connection is accepted.
    boost::asio::awaitable<std::optional<BrowserSignIn::Callback>> wait(std::chrono::milliseconds time);
    // Answers the held callback "303 See Other" to `target` and closes; a no-op without one.
    boost::asio::awaitable<void> finish(std::string target);
    // Closes the listener and every connection; a waiting wait() returns nothing. Any thread.
    void stopListening();

    // The request line of a received head: its first non-empty line, read as UTF-8 from the
    // first 4 KiB, cut at any line break.
    static std::string requestRow(std::string_view head);
    // Whether the bytes so far hold the empty line that ends a head.
    static bool headComplete(std::string_view head);
    // The reply that sends the held browser request on to `target`.
    static std::string forwarding(std::string target);

    struct Impl;
    explicit SignInReceiver(std::unique_ptr<Impl> impl);

private:
    std::shared_ptr<Impl> impl_;
};

} // namespace kelvane

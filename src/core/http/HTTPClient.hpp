#pragma once

// HTTPS client for the outside services (LLM, cloud voices, account platform, ...).
//
//   HTTPClient client;                                  // system CA store
//   HTTPRequest request{.method = "POST", .url = "https://api.example.com/v1/x"};  // named, see open()
//   request.headers.add("content-type", "application/json");
//   request.body = payload;
//   HTTPResponseReader reader = co_await client.open(std::move(request));
//   if (reader.status() != 200) co_return handleError(co_await reader.readAll());  // ≤ 64 KiB
//   while (auto piece = co_await reader.read()) consume(*piece);                   // streamed
//
//   HTTPResponse whole = co_await client.fetch(request);  // body read up to a limit
//
// TLS: SNI, peer and host-name verification against the system CA store (or the test CA
// given in HTTPClientOptions). Plain http is refused unless the host is loopback (or the
// options allow it for a program on the local network).
// Cancelling the awaiting coroutine (terminal cancellation), a time-out, or destroying the
// reader closes the connection. Every connection serves one request, unless the options keep
// connections alive: then an answer read to its end leaves its connection for the next request
// to the same host from the same executor.
//
// Thread safety: an HTTPClient may be shared by any number of coroutines on any executors
// (it is a handle to immutable state). A reader belongs to one coroutine at a time. The
// socket runs on the executor of the coroutine that calls open().

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>

namespace kelvane {

// Header fields in the order given; names compare without regard to ASCII case.
class HTTPHeaders {
public:
    using Field = std::pair<std::string, std::string>;

    void add(std::string name, std::string value) { fields_.emplace_back(std::move(name), std::move(value)); }
    // The first value of `name`, or nullopt.
    std::optional<std::string> get(std::string_view name) const;
    bool contains(std::string_view name) const { return get(name).has_value(); }

    const std::vector<Field>& fields() const { return fields_; }
    auto begin() const { return fields_.begin(); }
    auto end() const { return fields_.end(); }
    bool empty() const { return fields_.empty(); }

private:
    std::vector<Field> fields_;
};

struct HTTPRequest {
    std::string method = "GET";
    // Absolute http(s) URL; path and query are sent as they stand here.
    std::string url{};
    HTTPHeaders headers{};
    std::string body{};
    // From the start of the name lookup to the end of the TLS handshake.
    std::chrono::milliseconds connectTimeout{10'000};
    // Longest silence while sending the request or waiting for any byte of the answer.
    std::chrono::milliseconds idleTimeout{30'000};
};

struct HTTPClientOptions {
    // PEM certificates trusted instead of the system CA store. For tests against a local
    // server with its own certificate; never set in the program.
    std::optional<std::string> trustedCaPem{};
    std::string userAgent = "KelvaneLive/0.1";
    // Plain http to hosts beyond this machine, for a program on the local network that speaks
    // nothing else (ProPresenter). Never for an outside service.
    bool plainHTTPToAnyHost = false;
    // Reuse a connection whose answer was read to its end (and that the server keeps open) for
    // the next request to the same host, so a client that asks every few seconds pays for the
    // TLS handshake once. A kept connection the server has closed meanwhile is replaced once,
    // when it fails before any byte of the answer. Idle ones are dropped after keepAliveIdle.
    // Kept connections belong to the executors that made them: a keep-alive client must go
    // before the io_context it ran on.
    bool keepAlive = false;
    std::chrono::milliseconds keepAliveIdle{20'000};
};

// The answer of open(): status and header are read, the body is read on demand.
class HTTPResponseReader {
public:
    static constexpr std::size_t errorBodyLimit = 64 * 1024;

    HTTPResponseReader(HTTPResponseReader&&) noexcept;
    HTTPResponseReader& operator=(HTTPResponseReader&&) noexcept;
    ~HTTPResponseReader(); // closes the connection when the body was not read to its end

    int status() const;
    const std::string& reason() const;
    const HTTPHeaders& headers() const;

    // The next piece of the body as it arrives (transfer coding removed), nullopt at its end.
    // Never returns an empty piece. Throws client::HTTPError on time-out, broken framing or a peer
    // that closes before the body ends.
    boost::asio::awaitable<std::optional<std::string>> read();
    // The rest of the body, at most `limit` bytes; a longer body is cut there and the
    // connection closed.
    boost::asio::awaitable<std::string> readAll(std::size_t limit = errorBodyLimit);
    // Whether the whole body has been read.
    bool finished() const;
    // Drops the connection now; later reads return nullopt.
    void close();

    struct Impl;
    explicit HTTPResponseReader(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> impl_;
};

// A whole answer (fetch()).
struct HTTPResponse {
    int status = 0;
    HTTPHeaders headers{};
    std::string body{};
    // The body was longer than the limit and was cut.
    bool truncated = false;
};

class HTTPClient {
public:
    explicit HTTPClient(HTTPClientOptions options = {});

    // Connects, sends the request and reads the status line and header. The request is
    // copied before the first suspension.
    //
    // Inside a coroutine, name the request first: HTTPRequest r{...}; co_await open(r)
    // (g++ 12 co_await temporaries, CONTRIBUTING.md).
    boost::asio::awaitable<HTTPResponseReader> open(const HTTPRequest& request) const;
    // open() and readAll(bodyLimit).
    boost::asio::awaitable<HTTPResponse> fetch(const HTTPRequest& request, std::size_t bodyLimit = 1024 * 1024) const;
    // The same, taking the request over instead of copying it: a large body is never held twice.
    boost::asio::awaitable<HTTPResponse> fetch(HTTPRequest&& request, std::size_t bodyLimit = 1024 * 1024) const;

    struct Shared;

private:
    std::shared_ptr<const Shared> shared_;
};

} // namespace kelvane

#pragma once

// The server's own view of one HTTP exchange: requests, replies, errors and the request
// context that both routers hand to middlewares and handlers. Beast stays behind the
// server's own files (HTTPServerImpl.hpp and the files that implement it); nothing here needs it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/address.hpp>

namespace spdlog {
class logger;
}

namespace kelvane {

enum class HTTPMethod { get, head, post, put, patch, del, options, other };

std::string_view toString(HTTPMethod method);

struct HTTPHeader {
    std::string name;
    std::string value;
};

// Case-insensitive ASCII comparison, as header names and "bytes=" prefixes are compared.
bool equalsIgnoringCase(std::string_view a, std::string_view b);
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix);

// Reads the request body on demand, so that a handler checks the role before any byte of
// the body is read. Implemented by the connection.
class BodySource {
public:
    virtual ~BodySource() = default;
    // The whole body; throws HTTPError 413 when it is longer than `limit`.
    virtual boost::asio::awaitable<std::string> read(std::size_t limit) = 0;
};

class Request {
public:
    HTTPMethod method = HTTPMethod::get;
    // As received: path and query, nothing decoded.
    std::string target;
    std::vector<HTTPHeader> headers;
    BodySource* body = nullptr;

    // The raw path: the target up to "?".
    std::string_view path() const;
    std::string_view rawQuery() const;
    // First field of that name, compared without regard to case.
    std::optional<std::string_view> header(std::string_view name) const;
    // First query parameter of that name, percent-decoded; none when absent.
    std::optional<std::string> queryParameter(std::string_view name) const;
    // Value of the named cookie of the "Cookie" header(s).
    std::optional<std::string> cookie(std::string_view name) const;
    // The authority of the request: the Host header, or empty.
    std::string_view host() const;

    // The body, at most `limit` bytes (HTTPError 413 beyond). A request without a body gives "".
    boost::asio::awaitable<std::string> collectBody(std::size_t limit);
};

struct SocketAddress {
    boost::asio::ip::address ip;
    std::uint16_t port = 0;
    // "1.2.3.4:80".
    std::string printed() const;
};

// What the online gate and the guest-network checks read of a request's connection.
class PeerAddressContext {
public:
    virtual ~PeerAddressContext() = default;
    virtual const std::optional<SocketAddress>& remote() const = 0;
    virtual const std::optional<SocketAddress>& local() const = 0;
};

// Made fresh for every request. Values that middlewares leave for the handler (such as the
// change source) travel in `values`, never in thread-locals.
struct LiveRequestContext final : PeerAddressContext {
    std::optional<SocketAddress> remoteAddress;
    std::optional<SocketAddress> localAddress;
    // The matched route pattern; empty until routing.
    std::string endpointPath;
    // Path parameters, percent-decoded.
    std::map<std::string, std::string, std::less<>> parameters;
    std::map<std::string, std::string, std::less<>> values;
    spdlog::logger* logger = nullptr;

    const std::optional<SocketAddress>& remote() const override { return remoteAddress; }
    const std::optional<SocketAddress>& local() const override { return localAddress; }

    std::optional<std::string_view> parameter(std::string_view name) const;
};

// An open file. Replies send it with sendfile, which never moves the descriptor's own offset,
// so one descriptor may serve several replies at once.
class OpenFile {
public:
    OpenFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return fd_; }
    std::uint64_t size() const { return size_; }
    // Reads `size` bytes at `offset` into `data`, retrying short reads; fewer only at the end
    // of the file or on an error. Blocking: call it on the pool.
    std::size_t readAt(char* data, std::size_t size, std::uint64_t offset) const;

private:
    int fd_;
    std::uint64_t size_;
};

// The body of a reply written while the client reads (an event stream). `write` sends one
// piece; false once the client is gone or has not taken a piece within the idle time-out.
class BodyStream {
public:
    virtual ~BodyStream() = default;
    virtual boost::asio::awaitable<bool> write(std::string_view piece) = 0;
};

class Response {
public:
    int status = 200;
    // Empty: the standard phrase of the status.
    std::string reason;
    std::vector<HTTPHeader> headers;
    std::string body;
    // When set, the body is these bytes instead, shared with whoever else holds them.
    std::shared_ptr<const std::string> sharedBody;
    // When set, the body is this file: whole, or `fileLength` bytes from `fileOffset`.
    std::shared_ptr<OpenFile> file;
    std::uint64_t fileOffset = 0;
    std::optional<std::uint64_t> fileLength;
    // The connection closes after this reply.
    bool closeConnection = false;
    // When set, the body is what this writes, without a length; the connection closes when
    // it returns.
    std::function<boost::asio::awaitable<void>(BodyStream&)> stream;

    Response() = default;
    explicit Response(int status_) : status(status_) {}

    // Replaces every field of that name.
    Response& set(std::string_view name, std::string value);
    std::optional<std::string_view> header(std::string_view name) const;

    // 200, "application/json; charset=utf-8", "no-store".
    static Response json(std::string body);
    // That status, no body.
    static Response empty(int status);
};

// A handler's failure that becomes an error reply: with a message, the body is
// {"error":{"message":…}}; without, the body is empty.
class HTTPError : public std::runtime_error {
public:
    explicit HTTPError(int status, std::optional<std::string> message = std::nullopt,
                       std::vector<HTTPHeader> headers = {});
    int status() const noexcept { return status_; }
    const std::optional<std::string>& message() const noexcept { return message_; }
    const std::vector<HTTPHeader>& headers() const noexcept { return headers_; }

private:
    int status_;
    std::optional<std::string> message_;
    std::vector<HTTPHeader> headers_;
};

// The reason phrases of the replies ("Content Too Large" for 413, as the clients expect).
std::string_view reasonPhrase(int status);

// The reply of a failure: HTTPError as it says, ControllerError as 400/503 with its text,
// anything else 500 with an empty body (logged by the caller).
Response errorResponse(const HTTPError& error);

// Percent-decodes; none when the text holds a malformed escape.
std::optional<std::string> percentDecode(std::string_view text);

} // namespace kelvane

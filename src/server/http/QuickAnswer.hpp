#pragma once

// A GET or HEAD that the connection answers by itself, before any router sees it: the audio
// segments and pages that every phone fetches again and again. The connection reads the head
// straight from its buffer (only a plain one: anything unusual goes to the router as it
// came), asks the responder, and writes the reply head into a buffer of its own that it keeps
// between requests, so such a request costs no awaitable per layer and no allocation. The
// responder answers only what the router would answer the same way and declines everything
// else, which then takes the ordinary way with every check.

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "server/http/HTTPTypes.hpp"

namespace kelvane {

// What the head said, as views into the connection's buffer: valid during answer() only.
class QuickHead {
public:
    // More fields than this, and the request goes the ordinary way.
    static constexpr std::size_t maxFields = 32;

    // get or head.
    HTTPMethod method = HTTPMethod::get;
    // As received: path and query, nothing decoded.
    std::string_view target;

    // The target up to "?".
    std::string_view path() const;
    // First field of that name, compared without regard to case.
    std::optional<std::string_view> header(std::string_view name) const;
    // The Host field; the head has exactly one.
    std::string_view host() const { return host_; }

    // Filled by the connection's reader; false when there is no room for another field.
    bool add(std::string_view name, std::string_view value);
    void clear()
    {
        count_ = 0;
        host_ = {};
    }
    void setHost(std::string_view host) { host_ = host; }

private:
    std::array<std::pair<std::string_view, std::string_view>, maxFields> fields_;
    std::size_t count_ = 0;
    std::string_view host_;
};

// The reply a responder gives: 200 with the body below, or 304 without one. The connection
// writes the status line, "Server" and "Date" before `fields`, and the length and the
// connection's fate after them, as for every other reply.
struct QuickReply {
    explicit QuickReply(std::string& fields_, std::string& scratch_) : fields(fields_), scratch(scratch_) {}

    int status = 200;
    // The reply's own fields, each "Name: value\r\n"; empty when the responder starts.
    std::string& fields;
    // The responder's to use as it likes (such as for a path), kept by the connection for
    // its capacity.
    std::string& scratch;
    // The body: these bytes, or else this file whole.
    std::shared_ptr<const std::string> bytes;
    std::shared_ptr<OpenFile> file;
};

class QuickResponder {
public:
    virtual ~QuickResponder() = default;
    // True when `reply` is filled in; false leaves the request to the router, unchanged.
    // Never blocks. Called on the connections' threads, several at once.
    virtual bool answer(const QuickHead& head, const PeerAddressContext& peer, QuickReply& reply) const = 0;
};

// The head at the start of `data` when it is whole and plain: a GET or HEAD of HTTP/1.1 or
// 1.0, a target of visible ASCII beginning with "/", fields of token names and visible values
// ended by CRLF, exactly one Host, no body, no upgrade, no expectation, a Connection field of
// at most "keep-alive" or "close", at most `limit` bytes. Its length, with `keepAlive` set,
// or 0 for every other head, which the ordinary parser then reads (and refuses where it must).
std::size_t readQuickHead(std::string_view data, std::size_t limit, QuickHead& head, bool& keepAlive);

} // namespace kelvane

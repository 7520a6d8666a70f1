#pragma once

// Routing on the raw path: the query is stripped, the path split at "/" without any
// dot-segment normalisation, and each path parameter percent-decoded after splitting, so an
// encoded "/" or ".." inside a parameter never changes which route matches.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "server/http/FrameSink.hpp"
#include "server/http/HTTPTypes.hpp"

namespace kelvane {

class WebSocket;

using Handler = std::function<boost::asio::awaitable<Response>(Request&, LiveRequestContext&)>;
// Runs around the rest of the chain; may answer by itself instead of calling `next`.
using Middleware = std::function<boost::asio::awaitable<Response>(Request&, LiveRequestContext&, const Handler& next)>;

// A path pattern: literal segments, "{name}" (or ":name") parameters and a final "**".
class RoutePattern {
public:
    explicit RoutePattern(std::string_view pattern);
    // Fills `parameters` on a match.
    bool match(const std::vector<std::string_view>& segments, LiveRequestContext& context) const;
    const std::string& text() const { return text_; }
    // The first segment when it is literal: only paths that begin with it can match.
    std::optional<std::string_view> firstLiteral() const
    {
        if (segments_.empty() || segments_.front().parameter) return std::nullopt;
        return std::string_view(segments_.front().text);
    }

private:
    struct Segment {
        std::string text;
        bool parameter = false;
    };
    std::string text_;
    std::vector<Segment> segments_;
    bool catchAll_ = false;
};

// The pieces of a raw path after the leading "/", empty pieces kept.
std::vector<std::string_view> splitPath(std::string_view path);

class Router {
public:
    // Routes match in registration order; the router is immutable once the server runs.
    void add(HTTPMethod method, std::string_view pattern, Handler handler);
    void get(std::string_view pattern, Handler handler) { add(HTTPMethod::get, pattern, std::move(handler)); }
    void post(std::string_view pattern, Handler handler) { add(HTTPMethod::post, pattern, std::move(handler)); }
    void put(std::string_view pattern, Handler handler) { add(HTTPMethod::put, pattern, std::move(handler)); }
    void del(std::string_view pattern, Handler handler) { add(HTTPMethod::del, pattern, std::move(handler)); }
    void head(std::string_view pattern, Handler handler) { add(HTTPMethod::head, pattern, std::move(handler)); }

    // Registers relative to a prefix such as "/api/v1".
    class Group {
    public:
        Group(Router& router, std::string prefix) : router_(router), prefix_(std::move(prefix)) {}
        void add(HTTPMethod method, std::string_view pattern, Handler handler);
        // Also answers HEAD, as the GET without its body; only the GET is listed.
        void get(std::string_view p, Handler h);
        void post(std::string_view p, Handler h) { add(HTTPMethod::post, p, std::move(h)); }
        void put(std::string_view p, Handler h) { add(HTTPMethod::put, p, std::move(h)); }
        void del(std::string_view p, Handler h) { add(HTTPMethod::del, p, std::move(h)); }
        Group group(std::string_view prefix) const { return Group(router_, prefix_ + std::string(prefix)); }

    private:
        Router& router_;
        std::string prefix_;
    };
    Group group(std::string prefix) { return Group(*this, std::move(prefix)); }

    // Middlewares run in the order added, each around the next, also for requests that match
    // no route.
    void use(Middleware middleware) { middlewares_.push_back(std::move(middleware)); }

    // The matched handler, with the parameters and endpoint path set in the context.
    const Handler* match(HTTPMethod method, std::string_view path, LiveRequestContext& context) const;

    // Middlewares, then the matched handler or 404 with an empty body. Failures propagate.
    boost::asio::awaitable<Response> respond(Request& request, LiveRequestContext& context) const;

    std::size_t size() const { return routes_.size(); }
    // What the routes registered before the `count`th could match: the first literal
    // segments of their patterns, sorted, and whether one of them begins with a parameter or
    // "**" (and so could match any path).
    struct Reach {
        std::vector<std::string> firstSegments;
        bool open = false;
    };
    Reach reachBefore(std::size_t count) const;
    // Method and pattern of every route, in registration order (for documentation checks).
    std::vector<std::pair<HTTPMethod, std::string>> routeList() const
    {
        std::vector<std::pair<HTTPMethod, std::string>> out;
        for (const auto& r : routes_)
            if (r.listed) out.emplace_back(r.method, r.pattern.text());
        return out;
    }

private:
    struct Route {
        HTTPMethod method;
        RoutePattern pattern;
        Handler handler;
        bool listed = true;
    };
    std::vector<Route> routes_;
    std::vector<Middleware> middlewares_;
    // The routes by their first literal segment, and those that begin with a parameter or
    // "**", each list in registration order: a request looks only at routes that can match
    // instead of at all of them (several hundred, the files' last).
    std::unordered_map<std::string, std::vector<std::size_t>> byFirst_;
    std::vector<std::size_t> open_;
};

// The open socket as handlers see it.
class WebSocket {
public:
    struct Message {
        bool text = true;
        std::string data;
    };
    virtual ~WebSocket() = default;
    // The next message of at most `limit` bytes; none when the peer closed. Throws on a
    // read error, also for a message over the limit.
    virtual boost::asio::awaitable<std::optional<Message>> read(std::size_t limit) = 0;
    virtual boost::asio::awaitable<void> writeText(std::shared_ptr<const std::string> text) = 0;
    virtual boost::asio::awaitable<void> writeBinary(std::shared_ptr<const std::string> data) = 0;
    // The socket's fan-out writer, made on the first call; null where there is none. Once it
    // exists, every frame goes through it (writeText and writeBinary are not used any more)
    // and it sends the keep-alive pings.
    virtual FrameSinkPtr frames() { return nullptr; }
    // For a socket whose peer's messages only show that it is there: the connection goes on
    // without the session, its messages read and dropped, pings and closes answered, the
    // limit kept; `heldUntilEnd` is let go when it ends. The session then returns at once and
    // must not use the socket again. Only with frames() and before the first read; false
    // where the socket cannot, and the session reads itself.
    virtual bool readInBackground(std::size_t limit, std::shared_ptr<void> heldUntilEnd)
    {
        (void)limit;
        (void)heldUntilEnd;
        return false;
    }
    // Sends a close frame with that code and reason and waits for the peer's (bounded).
    virtual boost::asio::awaitable<void> close(std::uint16_t code, std::string reason) = 0;
};

class WebSocketRouter {
public:
    // Taken on the upgrade request; false answers 405 with an empty body.
    using Decision = std::function<boost::asio::awaitable<bool>(Request&, LiveRequestContext&)>;
    using Session = std::function<boost::asio::awaitable<void>(WebSocket&, Request&, LiveRequestContext&)>;

    void use(Middleware middleware) { middlewares_.push_back(std::move(middleware)); }
    void add(std::string_view path, Decision decide, Session session);

    struct Route {
        RoutePattern pattern;
        Decision decide;
        Session session;
    };
    const Route* match(std::string_view path, LiveRequestContext& context) const;

    // Middlewares around the route's decision. The reply is 101 when the upgrade goes ahead,
    // else the refusal to send.
    boost::asio::awaitable<Response> decide(const Route& route, Request& request, LiveRequestContext& context) const;

private:
    std::vector<Route> routes_;
    std::vector<Middleware> middlewares_;
};

} // namespace kelvane

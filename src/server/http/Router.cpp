#include "server/http/Router.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace kelvane {

namespace asio = boost::asio;

std::vector<std::string_view> splitPath(std::string_view path)
{
    std::vector<std::string_view> pieces;
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    while (true) {
        auto slash = path.find('/');
        pieces.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return pieces;
}

RoutePattern::RoutePattern(std::string_view pattern) : text_(pattern)
{
    if (pattern == "/" || pattern.empty()) {
        segments_.push_back({"", false});
        return;
    }
    for (auto piece : splitPath(pattern)) {
        if (piece == "**") {
            catchAll_ = true;
            break;
        }
        if (piece.size() >= 2 && piece.front() == '{' && piece.back() == '}')
            segments_.push_back({std::string(piece.substr(1, piece.size() - 2)), true});
        else if (piece.size() >= 2 && piece.front() == ':')
            segments_.push_back({std::string(piece.substr(1)), true});
        else
            segments_.push_back({std::string(piece), false});
    }
}

bool RoutePattern::match(const std::vector<std::string_view>& segments, LiveRequestContext& context) const
{
    if (catchAll_ ? segments.size() < segments_.size() : segments.size() != segments_.size()) return false;
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        const auto& s = segments_[i];
        if (!s.parameter && s.text != segments[i]) return false;
        // A parameter matches one non-empty segment.
        if (s.parameter && segments[i].empty()) return false;
    }
    context.parameters.clear();
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        if (!segments_[i].parameter) continue;
        auto decoded = percentDecode(segments[i]);
        context.parameters[segments_[i].text] = decoded ? std::move(*decoded) : std::string(segments[i]);
    }
    context.endpointPath = text_;
    return true;
}

void Router::add(HTTPMethod method, std::string_view pattern, Handler handler)
{
    routes_.push_back(Route{method, RoutePattern(pattern), std::move(handler)});
    const std::size_t index = routes_.size() - 1;
    if (auto first = routes_.back().pattern.firstLiteral())
        byFirst_[std::string(*first)].push_back(index);
    else
        open_.push_back(index);
}

void Router::Group::add(HTTPMethod method, std::string_view pattern, Handler handler)
{
    std::string full = prefix_;
    if (!(pattern == "/" && !prefix_.empty())) full += pattern;
    router_.add(method, full, std::move(handler));
}

void Router::Group::get(std::string_view pattern, Handler handler)
{
    add(HTTPMethod::get, pattern, handler);
    add(HTTPMethod::head, pattern, std::move(handler));
    router_.routes_.back().listed = false;
}

Router::Reach Router::reachBefore(std::size_t count) const
{
    Reach reach;
    for (std::size_t i = 0; i < count && i < routes_.size(); ++i) {
        if (auto first = routes_[i].pattern.firstLiteral())
            reach.firstSegments.emplace_back(*first);
        else
            reach.open = true;
    }
    std::sort(reach.firstSegments.begin(), reach.firstSegments.end());
    reach.firstSegments.erase(std::unique(reach.firstSegments.begin(), reach.firstSegments.end()),
                              reach.firstSegments.end());
    return reach;
}

const Handler* Router::match(HTTPMethod method, std::string_view path, LiveRequestContext& context) const
{
    const auto segments = splitPath(path);
    static const std::vector<std::size_t> none;
    const auto literal = byFirst_.find(std::string(segments.front()));
    const auto& named = literal == byFirst_.end() ? none : literal->second;
    // Both lists in registration order, merged: the first route that matches wins, as it
    // would walking all of them.
    auto a = named.begin();
    auto b = open_.begin();
    while (a != named.end() || b != open_.end()) {
        const bool fromNamed = b == open_.end() || (a != named.end() && *a < *b);
        const auto& route = routes_[fromNamed ? *a++ : *b++];
        if (route.method == method && route.pattern.match(segments, context)) return &route.handler;
    }
    return nullptr;
}

namespace {

// The chain of one request, on the frame of the coroutine that awaits it. The `next` of each
// middleware lives here for as long as the request runs, so a step hands on the awaitable of
// the one after it without a coroutine frame of its own; each `next` holds a pointer and an
// index, small enough for std::function to keep without allocating.
class Chain {
public:
    Chain(const std::vector<Middleware>& middlewares, const Handler& last) : middlewares_(middlewares), last_(last)
    {
        // Up to a handful of middlewares, the nexts live in the chain itself: no allocation
        // per request.
        if (middlewares.size() > inline_.size()) {
            more_.resize(middlewares.size());
            nexts_ = more_.data();
        }
        for (std::size_t i = 0; i < middlewares.size(); ++i)
            nexts_[i] = [this, i](Request& r, LiveRequestContext& c) { return step(i + 1, r, c); };
    }
    Chain(const Chain&) = delete;
    Chain& operator=(const Chain&) = delete;

    asio::awaitable<Response> step(std::size_t index, Request& request, LiveRequestContext& context) const
    {
        if (index == middlewares_.size()) return last_(request, context);
        return middlewares_[index](request, context, nexts_[index]);
    }

private:
    const std::vector<Middleware>& middlewares_;
    const Handler& last_;
    std::array<Handler, 6> inline_;
    std::vector<Handler> more_;
    Handler* nexts_ = inline_.data();
};

asio::awaitable<Response> notFound(Request&, LiveRequestContext&) { co_return Response::empty(404); }

} // namespace

asio::awaitable<Response> Router::respond(Request& request, LiveRequestContext& context) const
{
    const Handler* handler = match(request.method, request.path(), context);
    static const Handler fallback = notFound;
    const Chain chain(middlewares_, handler ? *handler : fallback);
    co_return co_await chain.step(0, request, context);
}

void WebSocketRouter::add(std::string_view path, Decision decide, Session session)
{
    routes_.push_back(Route{RoutePattern(path), std::move(decide), std::move(session)});
}

const WebSocketRouter::Route* WebSocketRouter::match(std::string_view path, LiveRequestContext& context) const
{
    const auto segments = splitPath(path);
    for (const auto& route : routes_)
        if (route.pattern.match(segments, context)) return &route;
    return nullptr;
}

asio::awaitable<Response> WebSocketRouter::decide(const Route& route, Request& request,
                                                  LiveRequestContext& context) const
{
    Handler last = [&route](Request& r, LiveRequestContext& c) -> asio::awaitable<Response> {
        const bool granted = co_await route.decide(r, c);
        co_return Response::empty(granted ? 101 : 405);
    };
    const Chain chain(middlewares_, last);
    co_return co_await chain.step(0, request, context);
}

} // namespace kelvane

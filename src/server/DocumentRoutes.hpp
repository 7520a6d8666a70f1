#pragma once

// Routes of a session document that the server passes through unparsed (the session checks
// it): one controller operation reads it, another takes the request body as the new document,
// and the change is recorded in the history.

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "server/routing/RouteContext.hpp"

namespace kelvane {

// The reading and the changing operation of one controller role; the route asks the session
// for that role, so the caller depends on its role alone.
template <class R> using DocumentRead = boost::asio::awaitable<std::string> (R::*)();
template <class R> using DocumentChange = boost::asio::awaitable<std::string> (R::*)(std::string);
using DocumentStep = std::function<boost::asio::awaitable<std::string>()>;

// Runs `change` inside the history under `area` with the request's source and the description
// `was` (none: the area describes it); the document it gives back is the reply. A refused
// change records nothing and passes through (a ControllerError becomes 400 or 503 with the
// session's text).
boost::asio::awaitable<Response> recordedChange(const RouteContext& routes, const LiveRequestContext& context,
                                                const char* area, const char* was, DocumentStep change);

// Answers the document as JSON.
template <class R> RouteContext::RouteHandler documentRead(DocumentRead<R> read)
{
    return [read](const RouteContext& self, Request&, LiveRequestContext&) -> boost::asio::awaitable<Response> {
        auto controller = self.controller<R>();
        std::string document = co_await ((*controller).*read)();
        co_return Response::json(std::move(document));
    };
}

// Hands the body (at most `bodyLimit` bytes) to `change`, recorded as above without a
// description.
template <class R>
RouteContext::RouteHandler recordedDocumentChange(const char* area, std::size_t bodyLimit, DocumentChange<R> change)
{
    return [area, bodyLimit, change](const RouteContext& self, Request& request,
                                     LiveRequestContext& context) -> boost::asio::awaitable<Response> {
        std::string body = co_await request.collectBody(bodyLimit);
        auto controller = self.controller<R>();
        DocumentStep step = [controller, change, body = std::move(body)]() mutable {
            return ((*controller).*change)(std::move(body));
        };
        co_return co_await recordedChange(self, context, area, nullptr, std::move(step));
    };
}

} // namespace kelvane

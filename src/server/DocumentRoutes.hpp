#pragma once

// Routes of a session document that the server passes through unparsed (the session checks
// it): one controller operation reads it, another takes the request body as the new document,
// and the change is recorded in the history.

#include <cstddef>
#include <functional>
#include <string>

#include "server/RouteContext.hpp"

namespace kelvane {

using DocumentRead = LiveSessionController::Task<LiveSessionController::Bytes> (LiveSessionController::*)();
using DocumentChange =
    LiveSessionController::Task<LiveSessionController::Bytes> (LiveSessionController::*)(LiveSessionController::Bytes);
using DocumentStep = std::function<boost::asio::awaitable<std::string>()>;

// Answers the document as JSON.
RouteContext::RouteHandler documentRead(DocumentRead read);

// Runs `change` inside the history under `area` with the request's source and the description
// `was` (none: the area describes it); the document it gives back is the reply. A refused
// change records nothing and passes through (a ControllerError becomes 400 or 503 with the
// session's text).
boost::asio::awaitable<Response> recordedChange(const RouteContext& routes, const LiveRequestContext& context,
                                                const char* area, const char* was, DocumentStep change);

// Hands the body (at most `bodyLimit` bytes) to `change`, recorded as above without a
// description.
RouteContext::RouteHandler recordedDocumentChange(const char* area, std::size_t bodyLimit, DocumentChange change);

} // namespace kelvane

#pragma once

// Routes of a session document that the server passes through unparsed (the session checks
// it): one controller operation reads it, another takes the request body as the new document.

#include <cstddef>
#include <string>

#include "server/LiveServer.hpp"

namespace kelvane {

using DocumentRead = LiveSessionController::Task<LiveSessionController::Bytes> (LiveSessionController::*)();
using DocumentChange =
    LiveSessionController::Task<LiveSessionController::Bytes> (LiveSessionController::*)(LiveSessionController::Bytes);

// Answers the document as JSON.
LiveServer::ServerHandler documentRead(DocumentRead read);

// Hands the body (at most `bodyLimit` bytes) to `change` inside the history under `area` with
// the request's source and answers the document it gives back. A refused change is not
// recorded; its ControllerError becomes 400 or 503 with the session's text.
LiveServer::ServerHandler recordedDocumentChange(std::string area, std::size_t bodyLimit, DocumentChange change);

} // namespace kelvane

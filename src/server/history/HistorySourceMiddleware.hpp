#pragma once

#include <string>

#include "server/history/HistoryRecords.hpp"

namespace kelvane {

// Works out whose name the changes of a request carry; the first rule that applies decides:
// a known "X-Kelvane-Quelle" (any case), a path under "/mcp", the coupling hub's internal
// secret in "X-Kelvane-Intern" (an app), a Bearer token or a non-empty "token" query
// parameter (an API client), else a person. The named source only labels a request whose
// rights the route's own role test settles.
struct HistorySourceMiddleware {
    // Empty while there is no coupling hub: then no request counts as an app.
    std::string internalSecret;

    HistorySource source(const Request& request) const;
};

} // namespace kelvane

#pragma once

// The outside services' keys for the admin page: whether each key is there and where it
// comes from, a new key, and the test of the key in force; and how an assistant reaches the
// MCP endpoint. No answer, log line or error ever carries a key: only flags and sources.

#include "server/http/Router.hpp"
#include "server/routing/RouteContext.hpp"

namespace kelvane {

void addServiceKeyRoutes(Router& router, const RouteContext& routes);

} // namespace kelvane

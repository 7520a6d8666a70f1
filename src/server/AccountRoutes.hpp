#pragma once

// The account and online sending of the Kanzelfunk edition for the technician: the sign-in
// state with the voices and glossary counts, the browser sign-in and sign-out, the voice choice,
// and online sending's state, start, stop, send path and automatic start. The engine installs
// what answers them (AccountControl); without it every route answers 404.

#include "server/http/Router.hpp"
#include "server/routing/RouteContext.hpp"

namespace kelvane {

void addAccountRoutes(Router& router, const RouteContext& routes);

} // namespace kelvane

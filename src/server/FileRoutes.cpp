/*
 * Binds four file handlers to their paths, each for GET and HEAD alike. Each handler goes through
 * `routes.guarded`, and its lambda captures nothing: the context arrives as an argument.
 */
#include "server/FileRoutes.hpp"

#include <string>

namespace kelvane {

void addFileRoutes(Router& router, const RouteContext& routes)
{
    Handler audio =
        routes.guarded([](const RouteContext& s, Request& r, LiveRequestContext& c) { return s.serveAudio(r, c); });
    Handler favicon =
        routes.guarded([](const RouteContext& s, Request& r, LiveRequestContext& c) { return s.serveFavicon(r, c); });
    // Asks for the fixed path "/" whatever the request holds, while `files` below passes on the
    // path of the request itself.
    Handler index = routes.guarded(
        [](const RouteContext& s, Request& r, LiveRequestContext& c) { return s.serveStatic("/", r, c); });
    Handler files = routes.guarded([](const RouteContext& s, Request& r, LiveRequestContext& c) {
        return s.serveStatic(std::string(r.path()), r, c);
    });
    // HEAD answers the same headers without a body.
    for (auto method : {HTTPMethod::get, HTTPMethod::head}) {
        router.add(method, "/audio/{lang}/{file}", audio);
        router.add(method, "/favicon.ico", favicon);
        router.add(method, "/", index);
    }
    router.add(HTTPMethod::get, "/**", files);
    router.add(HTTPMethod::head, "/**", files);
}

} // namespace kelvane

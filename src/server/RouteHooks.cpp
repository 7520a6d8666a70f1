#include "server/RouteHooks.hpp"

namespace kelvane {

namespace {

Middleware passThrough()
{
    return [](Request& request, LiveRequestContext& context, const Handler& next) { return next(request, context); };
}

} // namespace

void addKopplungRoutes(Router&, const RouteContext&) {}
void addTrainingRoutes(Router&, const RouteContext&) {}

Middleware kopplungMiddleware() { return passThrough(); }

} // namespace kelvane

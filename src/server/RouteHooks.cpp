// Places where the route groups and middlewares of the other server parts register. The
// order of the calls is fixed by buildRouter(); each part's own code fills its function.
// Until then a group registers nothing and a middleware passes every request on.

#include "server/LiveServer.hpp"

namespace kelvane {

namespace {

Middleware passThrough()
{
    return [](Request& request, LiveRequestContext& context, const Handler& next) { return next(request, context); };
}

} // namespace

void LiveServer::addKopplungRoutes(Router&) {}
void LiveServer::addTrainingRoutes(Router&) {}

Middleware LiveServer::kopplungMiddleware() { return passThrough(); }

} // namespace kelvane

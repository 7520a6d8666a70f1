#include "server/RouteHooks.hpp"

namespace kelvane {

void addTrainingRoutes(Router&, const RouteContext&) {}

} // namespace kelvane

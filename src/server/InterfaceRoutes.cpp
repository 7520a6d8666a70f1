#include "server/InterfaceRoutes.hpp"

#include "core/control/InterfaceOutputsController.hpp"
#include "server/DocumentRoutes.hpp"

namespace kelvane {

namespace {

constexpr std::size_t interfaceBodyLimit = 4096;

RouteContext::RouteHandler interfaceRead() { return documentRead(&InterfaceOutputsController::interfaceOutputJSON); }

// Recorded in the history under "interface".
RouteContext::RouteHandler interfaceChange()
{
    return recordedDocumentChange("interface", interfaceBodyLimit, &InterfaceOutputsController::setInterfaceOutput);
}

} // namespace

void addInterfaceRoutes(Router& router, const RouteContext& routes)
{
    router.get("/api/audio/interface", routes.guarded(Role::technician, interfaceRead()));
    router.post("/api/audio/interface", routes.guarded(Role::technician, interfaceChange()));
}

void addInterfaceAPIRoutes(Router::Group& api, const RouteContext& routes)
{
    // Outside tools may watch the outputs with the read role; changing them needs technician.
    api.get("/interface", routes.guarded(Role::read, interfaceRead()));
    api.put("/interface", routes.guarded(Role::technician, interfaceChange()));
}

} // namespace kelvane

// The audio-interface outputs: the session's interface-output document, read and changed by
// the admin page (/api/audio/interface) and by outside tools (/api/v1/interface). The JSON
// passes through unparsed; the session checks it.

#include "server/DocumentRoutes.hpp"
#include "server/LiveServer.hpp"

namespace kelvane {

namespace {

constexpr std::size_t interfaceBodyLimit = 4096;

LiveServer::ServerHandler interfaceRead() { return documentRead(&LiveSessionController::interfaceOutputJSON); }

// Recorded in the history under "interface".
LiveServer::ServerHandler interfaceChange()
{
    return recordedDocumentChange("interface", interfaceBodyLimit, &LiveSessionController::setInterfaceOutput);
}

} // namespace

void LiveServer::addInterfaceRoutes(Router& router)
{
    router.get("/api/audio/interface", guarded(Role::technik, interfaceRead()));
    router.post("/api/audio/interface", guarded(Role::technik, interfaceChange()));
}

void LiveServer::addInterfaceAPIRoutes(Router::Group& api)
{
    // Outside tools may watch the outputs with the read role; changing them needs technik.
    api.get("/interface", guarded(Role::read, interfaceRead()));
    api.put("/interface", guarded(Role::technik, interfaceChange()));
}

} // namespace kelvane

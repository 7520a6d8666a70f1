/*
 * Answers for an engine with no coupling hub: the hub state is absent, and checks and the Bonjour
 * switch complete without effect. Both setters return the shared message, because an absent one
 * would read as success. The MCP state reports no token.
 */
#include "engine/window/CouplingEngine.hpp"

namespace kelvane {

namespace {

constexpr const char* appEngineNoCoupling = "Kopplung nicht verfügbar";

} // namespace

CouplingEngine::Task<std::optional<AppCouplingHubState>> CouplingEngine::hubState() { co_return std::nullopt; }

CouplingEngine::Task<std::optional<std::string>> CouplingEngine::couplingPasswordSet(std::optional<std::string>)
{
    co_return std::string(appEngineNoCoupling);
}

CouplingEngine::Task<void> CouplingEngine::hubCheck() { co_return; }
CouplingEngine::Task<void> CouplingEngine::hubBonjour(bool) { co_return; }

CouplingEngine::Task<std::optional<std::string>> CouplingEngine::hubAddressSet(std::string, std::string)
{
    co_return std::string(appEngineNoCoupling);
}

CouplingEngine::Task<AppMCPState> CouplingEngine::mcpState() { co_return AppMCPState{false, 8080}; }

} // namespace kelvane

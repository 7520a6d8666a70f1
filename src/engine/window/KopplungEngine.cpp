/*
 * Defaults for an engine that offers no coupling: the state is absent, and the check and the
 * Bonjour switch do nothing. The two setters ignore their arguments and return one shared text, so
 * a caller can show why the change was not taken.
 */
#include "engine/window/KopplungEngine.hpp"

namespace kelvane {

namespace {

constexpr const char* appEngineNoKopplung = "Kopplung nicht verfügbar";

} // namespace

KopplungEngine::Task<std::optional<AppZentraleStand>> KopplungEngine::zentraleStand() { co_return std::nullopt; }

KopplungEngine::Task<std::optional<std::string>> KopplungEngine::kopplungsPasswortSetzen(std::optional<std::string>)
{
    co_return std::string(appEngineNoKopplung);
}

KopplungEngine::Task<void> KopplungEngine::zentralePruefen() { co_return; }
KopplungEngine::Task<void> KopplungEngine::zentraleBonjour(bool) { co_return; }

KopplungEngine::Task<std::optional<std::string>> KopplungEngine::zentraleAdresseSetzen(std::string, std::string)
{
    co_return std::string(appEngineNoKopplung);
}

KopplungEngine::Task<AppMCPStand> KopplungEngine::mcpStand() { co_return AppMCPStand{false, 8080}; }

} // namespace kelvane

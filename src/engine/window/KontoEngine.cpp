/*
 * Defaults with nothing behind them: the state is absent, and each action completes when awaited,
 * without effect and without looking at its arguments. None reports a refusal, so the absent state
 * is a caller's one sign that nothing was done.
 */
#include "engine/window/KontoEngine.hpp"

namespace kelvane {

KontoEngine::Task<std::optional<KontoStand>> KontoEngine::kontoStand() { co_return std::nullopt; }
KontoEngine::Task<void> KontoEngine::kontoPruefen() { co_return; }
KontoEngine::Task<void> KontoEngine::kontoAnmelden() { co_return; }
KontoEngine::Task<void> KontoEngine::kontoAnmeldungAbbrechen() { co_return; }
KontoEngine::Task<void> KontoEngine::kontoBrowserErneutOeffnen() { co_return; }
KontoEngine::Task<void> KontoEngine::kontoAbmelden() { co_return; }
KontoEngine::Task<void> KontoEngine::kontoOeffnen(std::string) { co_return; }
KontoEngine::Task<void> KontoEngine::kontoStimmeWaehlen(std::string, std::string) { co_return; }
KontoEngine::Task<void> KontoEngine::kontoHinweisBestaetigen() { co_return; }

} // namespace kelvane

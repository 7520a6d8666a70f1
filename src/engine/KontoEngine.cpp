/*
 * Default answers for an engine without account and online sending. The two queries, kontoStand
 * and onlineAnsicht, return an absent value, and the remaining operations end without effect or
 * error. Arguments are dropped, so a caller learns from the queries, not from an operation, that
 * the feature is missing.
 */
#include "engine/KontoEngine.hpp"

namespace kelvane {

// Absent rather than a default KontoStand, so a caller can tell a missing feature from an account
// in its initial state.
KontoEngine::Task<std::optional<KontoStand>> KontoEngine::kontoStand() { co_return std::nullopt; }
// The co_return makes the empty body a coroutine; without it there would be no awaitable to
// return.
KontoEngine::Task<void> KontoEngine::kontoPruefen() { co_return; }
KontoEngine::Task<void> KontoEngine::kontoAnmelden() { co_return; }
KontoEngine::Task<void> KontoEngine::kontoAnmeldungAbbrechen() { co_return; }
KontoEngine::Task<void> KontoEngine::kontoBrowserErneutOeffnen() { co_return; }
KontoEngine::Task<void> KontoEngine::kontoAbmelden() { co_return; }
KontoEngine::Task<void> KontoEngine::kontoOeffnen(std::string) { co_return; }
KontoEngine::Task<void> KontoEngine::kontoStimmeWaehlen(std::string, std::string) { co_return; }
KontoEngine::Task<void> KontoEngine::kontoHinweisBestaetigen() { co_return; }

KontoEngine::Task<std::optional<PlattformAnsicht>> KontoEngine::onlineAnsicht() { co_return std::nullopt; }
KontoEngine::Task<void> KontoEngine::onlineWegSetzen(PlattformWeg) { co_return; }
KontoEngine::Task<void> KontoEngine::onlineAutostartSetzen(bool) { co_return; }
KontoEngine::Task<void> KontoEngine::onlineStarten() { co_return; }
KontoEngine::Task<void> KontoEngine::onlineStoppen() { co_return; }
KontoEngine::Task<void> KontoEngine::onlineVerlaengern(int) { co_return; }
KontoEngine::Task<void> KontoEngine::onlineTorSetzen(TorModus) { co_return; }
KontoEngine::Task<void> KontoEngine::onlineTempoSetzen(TempoRegler) { co_return; }
KontoEngine::Task<void> KontoEngine::onlineSprecherWaehlen(std::string) { co_return; }
KontoEngine::Task<void> KontoEngine::onlineWaechterVerwerfen() { co_return; }
KontoEngine::Task<void> KontoEngine::onlineSprecherNeuLaden() { co_return; }

} // namespace kelvane

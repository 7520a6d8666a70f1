#include "engine/window/OnlineEngine.hpp"

namespace kelvane {

OnlineEngine::Task<std::optional<PlattformAnsicht>> OnlineEngine::onlineAnsicht() { co_return std::nullopt; }
OnlineEngine::Task<void> OnlineEngine::onlineWegSetzen(PlattformWeg) { co_return; }
OnlineEngine::Task<void> OnlineEngine::onlineAutostartSetzen(bool) { co_return; }
OnlineEngine::Task<void> OnlineEngine::onlineStarten() { co_return; }
OnlineEngine::Task<void> OnlineEngine::onlineStoppen() { co_return; }
OnlineEngine::Task<void> OnlineEngine::onlineVerlaengern(int) { co_return; }
OnlineEngine::Task<void> OnlineEngine::onlineTorSetzen(TorModus) { co_return; }
OnlineEngine::Task<void> OnlineEngine::onlineTempoSetzen(TempoRegler) { co_return; }
OnlineEngine::Task<void> OnlineEngine::onlineSprecherWaehlen(std::string) { co_return; }
OnlineEngine::Task<void> OnlineEngine::onlineWaechterVerwerfen() { co_return; }
OnlineEngine::Task<void> OnlineEngine::onlineSprecherNeuLaden() { co_return; }

} // namespace kelvane

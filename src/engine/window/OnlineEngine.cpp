/*
 * Gives every online-sending operation a default that finishes at once, so an engine overrides
 * only what it supports. The view answers none, which tells the card that sending is unavailable;
 * the controls ignore their arguments.
 */
#include "engine/window/OnlineEngine.hpp"

namespace kelvane {

OnlineEngine::Task<std::optional<PlatformView>> OnlineEngine::onlineView() { co_return std::nullopt; }
// The co_return is needed even with nothing to do: it makes the body a coroutine that yields an
// awaitable.
OnlineEngine::Task<void> OnlineEngine::onlinePathSet(PlatformPath) { co_return; }
OnlineEngine::Task<void> OnlineEngine::onlineAutostartSet(bool) { co_return; }
OnlineEngine::Task<void> OnlineEngine::onlineStart() { co_return; }
OnlineEngine::Task<void> OnlineEngine::onlineStop() { co_return; }
OnlineEngine::Task<void> OnlineEngine::onlineExtend(int) { co_return; }
OnlineEngine::Task<void> OnlineEngine::onlineGateSet(GateMode) { co_return; }
OnlineEngine::Task<void> OnlineEngine::onlineTempoSet(TempoSetting) { co_return; }
OnlineEngine::Task<void> OnlineEngine::onlineSpeakerChoose(std::string) { co_return; }
OnlineEngine::Task<void> OnlineEngine::onlineGuardDiscard() { co_return; }
OnlineEngine::Task<void> OnlineEngine::onlineSpeakersReload() { co_return; }

} // namespace kelvane

/*
 * Default account operations for an engine without an account: each finishes at once when awaited,
 * ignores its arguments and changes no state.
 */
#include "engine/window/AccountEngine.hpp"

namespace kelvane {

// The empty optional, not an error, tells the caller that there is no account.
AccountEngine::Task<std::optional<AccountState>> AccountEngine::accountState() { co_return std::nullopt; }
// The co_return makes the empty body a coroutine, so callers get an awaitable to wait on.
AccountEngine::Task<void> AccountEngine::accountCheck() { co_return; }
AccountEngine::Task<void> AccountEngine::accountSignIn() { co_return; }
AccountEngine::Task<void> AccountEngine::accountSignInCancel() { co_return; }
AccountEngine::Task<void> AccountEngine::accountBrowserAgainOpen() { co_return; }
AccountEngine::Task<void> AccountEngine::accountSignOut() { co_return; }
AccountEngine::Task<void> AccountEngine::accountOpen(std::string) { co_return; }
AccountEngine::Task<void> AccountEngine::accountVoiceChoose(std::string, std::string) { co_return; }
AccountEngine::Task<void> AccountEngine::accountHintConfirm() { co_return; }

} // namespace kelvane

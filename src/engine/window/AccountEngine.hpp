#pragma once

// The account of the Kanzelfunk edition as the desktop's account view drives it: the account's
// state with the browser sign-in, the check, the sign-out, the customer-area links, the voice
// choice and the sender-conflict notice. The online sending that comes with the account is a
// role of its own (OnlineEngine). The defaults answer as an engine without an account (the
// church edition, the demonstration): no state, and nothing happens.

#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "core/platform_client/AccountState.hpp"

namespace kelvane {

class AccountEngine {
public:
    template <class T> using Task = boost::asio::awaitable<T>;

    virtual ~AccountEngine() = default;

    // The account. Absent: this engine has no account.
    virtual Task<std::optional<AccountState>> accountState();
    virtual Task<void> accountCheck();
    // Starts the browser sign-in; a running one is replaced.
    virtual Task<void> accountSignIn();
    virtual Task<void> accountSignInCancel();
    virtual Task<void> accountBrowserAgainOpen();
    virtual Task<void> accountSignOut();
    // A path of the account website ("bereich", "konto/registrieren"), signed in where allowed.
    virtual Task<void> accountOpen(std::string path);
    virtual Task<void> accountVoiceChoose(std::string language, std::string choice);
    // The sender-conflict bar's OK: the notice goes and the account translation may be used again.
    virtual Task<void> accountHintConfirm();
};

using AccountEnginePtr = std::shared_ptr<AccountEngine>;

} // namespace kelvane

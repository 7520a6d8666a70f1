#pragma once

// The account's state as the pages, the login view, the sender-conflict bar and the API show
// it: a copy taken on the account model's strand.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/platform_client/AccountVoice.hpp"
#include "core/platform_client/SenderNotice.hpp"

namespace kelvane {

enum class AccountPhase { checking, signedOut, signedIn };

struct AccountState {
    AccountPhase phase = AccountPhase::checking;
    std::vector<AccountVoice> voices;
    std::optional<std::string> voiceError;
    std::optional<std::int64_t> glossaryCount;
    bool busy = false;
    std::optional<std::string> browserURL;
    std::optional<std::string> notice;
    std::optional<SenderNotice> senderHint;
    std::optional<std::int64_t> glossaryStandardCount;
    // The last exchange with the platform did not get through (no network, the platform down):
    // the access is kept, but nothing of the account can be had now.
    bool unreachable = false;
    bool operator==(const AccountState&) const = default;
};

} // namespace kelvane

#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// What the cloud voice synthesizer shares with the service keys: its key lookup and the
// reading of the subscription answer. The synthesizer forwards its statics of the same
// names here.
struct ElevenLabsAccount {
    ElevenLabsAccount() = delete;

    static constexpr std::string_view keychainService = "Tavrolux-ElevenLabs-API";
    // The text shown when the key may not read the account.
    static constexpr std::string_view notReadableHint =
        "Schlüssel braucht „User: Read“ (elevenlabs.io › Developers › API Keys)";

    // The key by the one lookup of ServiceKeys::shared(): environment, keychain or file store, slot.
    static std::optional<std::string> keychainAPIKey();

    // The answer of v1/user/subscription: {"used", "limit", "resetUnix", "tier"} for 200
    // with a JSON object, else {"error": German reason}.
    static JSON parseAccount(std::string_view body, int status);
};

} // namespace kelvane

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvane {

// The LLM translator's key statics (the translator forwards its own names here).
struct ClaudeKeys {
    ClaudeKeys() = delete;

    static constexpr std::string_view keychainService = "Tavrolux-Claude-API";
    // KELVANELIVE_CLAUDE_KEY, trimmed, when usable.
    static std::optional<std::string> runtimeAPIKey();
    // Environment, then (keychain allowed) the keychain item, then the provisioned slot.
    // Blocking: requests use ServiceKeys::keyProvider() instead.
    static std::optional<std::string> keychainAPIKey();
};

} // namespace kelvane

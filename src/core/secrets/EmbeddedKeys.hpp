#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kelvane {

// Keys supplied with the installation. None is compiled into the binary: they come from the
// installation's key file (KELVANELIVE_INSTALL_KEYS, else etc/kelvane-live/keys.json beside the
// installed tree), a JSON object {"claude", "elevenlabs", "tunnel", "upload"} that only its
// owner may read (mode 0600); a file others could read is ignored. The key source stays
// "eingebaut".
struct EmbeddedKeys {
    struct Slots {
        std::optional<std::string> claudeKey;
        std::optional<std::string> elevenLabsKey;
        std::optional<std::string> tunnelToken;
        std::optional<std::string> uploadToken;
    };

    EmbeddedKeys() = delete;

    // The installation's slots, read once, each trimmed; empty values are none.
    static const Slots& slots();
    // The slots of one key file; empty when it is missing, unreadable or readable by others.
    static Slots fromFile(const std::filesystem::path& file);
    static std::optional<std::string> claudeKey() { return slots().claudeKey; }
    static std::optional<std::string> elevenLabsKey() { return slots().elevenLabsKey; }
    static std::optional<std::string> tunnelToken() { return slots().tunnelToken; }
    static std::optional<std::string> uploadToken() { return slots().uploadToken; }

    // Copies provisioned service keys into the keychain where no item exists yet
    // (ServiceKeys::shared()); never overwrites an item.
    static void copyToKeychainIfMissing();
};

} // namespace kelvane

#pragma once

#include <optional>
#include <string>

namespace kelvane {

// Keys a deployment could provision with the build. This build carries none: every slot
// is empty, and keys come from the keychain or the environment only, never from the
// binary. The slots stay so that the lookup order and the key source "eingebaut" keep
// their place.
struct EmbeddedKeys {
    struct Slots {
        std::optional<std::string> claudeKey;
        std::optional<std::string> elevenLabsKey;
        std::optional<std::string> tunnelToken;
        std::optional<std::string> uploadToken;
    };

    EmbeddedKeys() = delete;

    // The build's slots, read once, each trimmed; empty values are none.
    static const Slots& slots();
    static std::optional<std::string> claudeKey() { return slots().claudeKey; }
    static std::optional<std::string> elevenLabsKey() { return slots().elevenLabsKey; }
    static std::optional<std::string> tunnelToken() { return slots().tunnelToken; }
    static std::optional<std::string> uploadToken() { return slots().uploadToken; }

    // Copies provisioned service keys into the keychain where no item exists yet
    // (Dienste::shared()); never overwrites an item.
    static void copyToKeychainIfMissing();
};

} // namespace kelvane

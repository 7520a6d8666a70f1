#pragma once

// A speaker's profile on the platform, with its voice, read tolerantly from the answer of
// GET api/v1/stimmen/sprecher: one broken profile never loses the others.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

struct PlatformSpeaker {
    std::string id;
    std::string name;
    std::optional<std::int64_t> color{};
    std::optional<std::string> voiceName{};
    std::optional<std::string> cloneName{};
    std::optional<bool> cloneActive{};
    std::optional<bool> visible{};
    std::optional<std::string> picture{};
    // "auto" for the automatic tempo.
    std::optional<std::string> tempo{};
    std::optional<bool> tempoSpeedUp{};
    // "gb" (British) is the accent the application tells apart.
    std::optional<std::string> accent{};
    std::optional<std::string> terms{};
    // Sent by the platform and kept; nothing here acts on it.
    std::optional<bool> origin{};

    // The id of the automatic choice (the voice follows whoever speaks).
    static constexpr std::string_view automatic = "auto";
    // The id of the interpreter voice, offered only when the platform's "bereit" says so.
    static constexpr std::string_view interpreter = "auto-dolmetscher";

    // The visible profiles in the order of the answer; empty for a broken answer.
    static std::vector<PlatformSpeaker> list(std::string_view bytes);
    // One profile; nothing when a required key is missing or any key has the wrong kind.
    static std::optional<PlatformSpeaker> off(const JSON& object);

    std::string voiceText() const;
    bool hatDetails() const;

    bool operator==(const PlatformSpeaker&) const = default;
};

} // namespace kelvane

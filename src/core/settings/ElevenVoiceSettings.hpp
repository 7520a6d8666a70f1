#pragma once

#include <optional>
#include <string>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// The operator's fine-tuning of the ElevenLabs voices; an absent value leaves the
// service's own default in force. Stored as given; limits apply only to the request.
struct ElevenVoiceSettings {
    std::optional<double> stability;
    std::optional<double> similarityBoost;
    std::optional<double> style;
    std::optional<bool> useSpeakerBoost;
    // 1.0 = normal.
    std::optional<double> speed;

    static constexpr double speedMin = 0.7;
    static constexpr double speedMax = 1.2;

    // The "voice_settings" member of a speech request; empty when nothing is to be sent.
    JSON requestJSON() const;
    // Short summary for cache keys of preview audio ("0.50/-/-/1"); the speed is not part of it.
    std::string signature() const;

    bool operator==(const ElevenVoiceSettings&) const = default;
};

// Stored form: "stability", "similarity_boost", "style", "use_speaker_boost", "speed",
// each only when present; a member of the wrong type fails the record.
void to_json(JSON& j, const ElevenVoiceSettings& s);
void from_json(const JSON& j, ElevenVoiceSettings& s);

} // namespace kelvane

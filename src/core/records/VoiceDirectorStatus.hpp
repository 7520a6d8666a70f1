#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/records/VoiceDirectorCard.hpp"
#include "core/records/VoiceLangStatus.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

// The state of the voice director. A default-constructed record holds the initial values that
// builders start from; decoding does not apply them.
struct VoiceDirectorStatus {
    static constexpr double standardCostLimitUSD = 10.0;

    // "auto", or the operator's choice ("male", "female", "guest", ...).
    std::string mode = "auto";
    bool automatic = true;
    // "speaker", "male" or "female".
    std::string state = "male";
    // One German line saying whom the voice choice follows.
    std::string detected;
    std::optional<std::string> speakerID;
    std::optional<std::string> speakerName;
    std::optional<std::string> gender;
    // "off" while the sound gate is off, else a short description of its current window.
    std::string sound;
    bool soundGate = true;
    // Sentences the sound gate held back from / let through to translation.
    std::int64_t dropped = 0;
    std::int64_t passed = 0;
    // US dollars, three decimals.
    double costPerMinute = 0;
    // US dollars spent on paid voices in this session, two decimals.
    double sessionUSD = 0;
    double costLimitUSD = standardCostLimitUSD;
    bool costBlocked = false;
    std::string macVoices = "idle";
    std::optional<double> macSeconds;
    std::optional<double> macRatio;
    // Offered languages other than the sermon language.
    std::vector<VoiceLangStatus> languages;
    // In the order of the speaker cards.
    std::vector<VoiceDirectorCard> cards;

    // Paid voices are held back once the unrounded spending reaches a positive limit;
    // a limit of 0 or less means no limit.
    static bool isCostBlocked(double limitUSD, double spentUSD) { return limitUSD > 0 && limitUSD <= spentUSD; }

    bool operator==(const VoiceDirectorStatus&) const = default;
};

void to_json(JSON& j, const VoiceDirectorStatus& v);
void from_json(const JSON& j, VoiceDirectorStatus& v);

} // namespace kelvane

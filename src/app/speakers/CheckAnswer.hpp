#pragma once

// The engine's verdict on a voice sample (the `data` of cloneSampleCheck), read as strictly
// as the cards (SpeakerCardsAnswer.hpp): one unreadable key and there is no verdict at all.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/JSON.hpp"
#include "engine/window/SpeakerEngine.hpp"

namespace kelvane {

struct SampleCheck {
    bool ok = false;
    double totalSeconds = 0;
    double speechSeconds = 0;
    double usedSeconds = 0;
    // −99 when the engine could measure no finite loudness.
    std::optional<double> lufs;
    // 0 to 1.
    std::optional<double> speechShare;
    // German texts, shown as they are.
    std::vector<std::string> problems;
    std::vector<std::string> warnings;

    bool operator==(const SampleCheck&) const = default;
};

struct CheckAnswer {
    SampleCheck check;
};

void to_json(JSON& j, const SampleCheck& v);
void from_json(const JSON& j, SampleCheck& v);
void to_json(JSON& j, const CheckAnswer& v);
void from_json(const JSON& j, CheckAnswer& v);

std::optional<CheckAnswer> checkAnswerRead(std::string_view data);
// None when the check failed (its `fehler` is the caller's) or its data are absent or unreadable.
std::optional<CheckAnswer> checkAnswerRead(const AppAnswer& answer);

} // namespace kelvane

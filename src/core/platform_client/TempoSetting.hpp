#pragma once

// The platform's speech-tempo setting: sent on the sender link, reported back in the status and
// kept by the online-sending part between runs.

#include <optional>
#include <string_view>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

struct TempoSetting {
    enum class Mode {
        auto_,  // "auto": the tempo follows the speaker profile
        manual, // one fixed base tempo for all voices
    };
    enum class BaseTempo { quiet, normal, brisk };

    Mode mode = Mode::auto_;
    BaseTempo baseTempo = BaseTempo::normal;
    // Voices speed up when they fall behind.
    bool speedUp = false;

    static constexpr Mode allModes[] = {Mode::auto_, Mode::manual};
    static constexpr BaseTempo allBaseTempos[] = {BaseTempo::quiet, BaseTempo::normal, BaseTempo::brisk};

    // Nothing when the object is absent or one of its three keys is missing or not valid.
    static std::optional<TempoSetting> read(const JSON* object);

    bool operator==(const TempoSetting&) const = default;
};

std::string_view toString(TempoSetting::Mode mode);
std::string_view toString(TempoSetting::BaseTempo baseTempo);
std::optional<TempoSetting::Mode> tempoModeFromString(std::string_view text);
std::optional<TempoSetting::BaseTempo> baseTempoFromString(std::string_view text);

} // namespace kelvane

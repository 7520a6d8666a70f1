#pragma once

// The platform's speech-tempo setting: sent on the sender link, reported back in the status and
// kept by the online-sending part between runs.

#include <optional>
#include <string_view>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

struct TempoRegler {
    enum class Modus {
        auto_,   // "auto": the tempo follows the speaker profile
        manuell, // one fixed base tempo for all voices
    };
    enum class Grund { ruhig, normal, zuegig };

    Modus modus = Modus::auto_;
    Grund grund = Grund::normal;
    // Voices speed up when they fall behind.
    bool beschleunigen = false;

    static constexpr Modus alleModi[] = {Modus::auto_, Modus::manuell};
    static constexpr Grund alleGruende[] = {Grund::ruhig, Grund::normal, Grund::zuegig};

    // Nothing when the object is absent or one of its three keys is missing or not valid.
    static std::optional<TempoRegler> lesen(const JSON* object);

    bool operator==(const TempoRegler&) const = default;
};

std::string_view toString(TempoRegler::Modus modus);
std::string_view toString(TempoRegler::Grund grund);
std::optional<TempoRegler::Modus> tempoModusFromString(std::string_view text);
std::optional<TempoRegler::Grund> tempoGrundFromString(std::string_view text);

} // namespace kelvane

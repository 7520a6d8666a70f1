#pragma once

// The platform's periodic live status of a broadcast on the sender link, with the voice seats
// and the running scheduled broadcast it carries.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/platform_client/TempoSetting.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

struct ScheduleInfo {
    std::string name;
    // Seconds since 1970.
    std::optional<double> ende;

    bool operator==(const ScheduleInfo&) const = default;
};

// The voice seats: how many languages can have a voice at once and who holds them.
struct PlatformSeats {
    struct Taken {
        std::string code;
        bool fest = false;
        std::int64_t hoerer = 0;

        bool operator==(const Taken&) const = default;
    };

    std::int64_t max = 0;
    std::vector<std::string> fest;
    std::int64_t flex = 0;
    std::vector<Taken> taken;
    // Listeners who get text only right now.
    std::int64_t onlyText = 0;

    // Nothing without "max".
    static std::optional<PlatformSeats> lesen(const JSON& object);

    // The seats in use that sound: a fixed seat nobody listens to is left out.
    std::vector<std::string> audioLanguages() const;
    bool allTaken() const;

    bool operator==(const PlatformSeats&) const = default;
};

struct PlatformStatus {
    struct Sprache {
        std::string code;
        std::string name;
        std::optional<std::string> stimme;
        std::int64_t audioListener = 0;

        bool operator==(const Sprache&) const = default;
    };

    bool laeuft = false;
    std::vector<Sprache> sprachen;
    std::int64_t listenerTotal = 0;
    // "auto" for the automatic choice.
    std::string speakerID = "auto";
    bool speakerPossible = false;
    std::vector<std::string> hinweise;
    double pegel = 0;
    std::optional<ScheduleInfo> schedule;
    std::optional<PlatformSeats> seats;
    std::optional<TempoSetting> tempo;

    // Always a status; what is missing takes its default.
    static PlatformStatus lesen(const JSON& message);

    bool operator==(const PlatformStatus&) const = default;
};

} // namespace kelvane

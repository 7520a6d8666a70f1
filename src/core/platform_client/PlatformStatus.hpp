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
    std::optional<double> end;

    bool operator==(const ScheduleInfo&) const = default;
};

// The voice seats: how many languages can have a voice at once and who holds them.
struct PlatformSeats {
    struct Taken {
        std::string code;
        bool fest = false;
        std::int64_t listeners = 0;

        bool operator==(const Taken&) const = default;
    };

    std::int64_t max = 0;
    std::vector<std::string> fest;
    std::int64_t flex = 0;
    std::vector<Taken> taken;
    // Listeners who get text only right now.
    std::int64_t onlyText = 0;

    // Nothing without "max".
    static std::optional<PlatformSeats> read(const JSON& object);

    // The seats in use that sound: a fixed seat nobody listens to is left out.
    std::vector<std::string> audioLanguages() const;
    bool allTaken() const;

    bool operator==(const PlatformSeats&) const = default;
};

struct PlatformStatus {
    struct Language {
        std::string code;
        std::string name;
        std::optional<std::string> voice;
        std::int64_t audioListener = 0;

        bool operator==(const Language&) const = default;
    };

    bool running = false;
    std::vector<Language> languages;
    std::int64_t listenerTotal = 0;
    // "auto" for the automatic choice.
    std::string speakerID = "auto";
    bool speakerPossible = false;
    std::vector<std::string> hints;
    double level = 0;
    std::optional<ScheduleInfo> schedule;
    std::optional<PlatformSeats> seats;
    std::optional<TempoSetting> tempo;

    // Always a status; what is missing takes its default.
    static PlatformStatus read(const JSON& message);

    bool operator==(const PlatformStatus&) const = default;
};

} // namespace kelvane

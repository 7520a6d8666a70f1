/*
 * Reads the platform's JSON status into plain structs and works out which voice seats sound.
 * PlatformStatus::read fills each part on its own, so a missing or unreadable field falls back to
 * its default without costing the rest. PlatformSeats::read is the stricter one and can yield
 * nothing, which leaves the status without seats.
 */
#include "core/platform_client/PlatformStatus.hpp"

#include "core/platform_client/PlatformJSON.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

std::optional<PlatformSeats> PlatformSeats::read(const JSON& object)
{
    auto max = platform::integer(object, "max");
    if (!max) return std::nullopt;
    PlatformSeats p;
    p.max = *max;
    p.fest = platform::textList(object, "fest").value_or(std::vector<std::string>{});
    p.flex = platform::integer(object, "flex").value_or(0);
    if (const JSON* taken = platform::objectList(object, "belegt")) {
        for (const auto& element : *taken) {
            auto code = platform::text(element, "code");
            // An entry without a code is passed over; the entries around it still count.
            if (!code) continue;
            p.taken.push_back({*code, platform::flag(element, "fest").value_or(false),
                               platform::integer(element, "hoerer").value_or(0)});
        }
    }
    p.onlyText = platform::integer(object, "nurText").value_or(0);
    return p;
}

std::vector<std::string> PlatformSeats::audioLanguages() const
{
    std::vector<std::string> out;
    for (const auto& b : taken)
        if (!b.fest || b.listeners > 0) out.push_back(b.code);
    return out;
}

// With max 2 and the seats de (fixed, 0 listeners), en (flexible, 0) and fr (fixed, 3), en and fr
// sound, so 2 >= 2 is true. The test for max > 0 keeps a platform with no seats from being
// reported as full, since 0 >= 0 would hold.
bool PlatformSeats::allTaken() const { return max > 0 && static_cast<std::int64_t>(audioLanguages().size()) >= max; }

PlatformStatus PlatformStatus::read(const JSON& message)
{
    PlatformStatus s;
    s.running = platform::text(message, "zustand") == "laeuft";
    if (const JSON* languages = platform::objectList(message, "sprachen")) {
        for (const auto& element : *languages) {
            auto code = platform::text(element, "code");
            if (!code) continue;
            Language language;
            // Must come before the next line, which moves the code away while it may still be
            // needed as the name.
            language.name = platform::text(element, "name").value_or(*code);
            language.code = std::move(*code);
            language.voice = platform::text(element, "stimme");
            language.audioListener = platform::ganzzahl(element, "tonHoerer").value_or(0);
            s.languages.push_back(std::move(language));
        }
    }
    s.listenerTotal = platform::ganzzahl(message, "hoererGesamt").value_or(0);
    if (const JSON* speaker = platform::objectField(message, "sprecher")) {
        s.speakerID = platform::text(*speaker, "id").value_or("auto");
        s.speakerPossible = platform::flag(*speaker, "moeglich").value_or(false);
    }
    if (const JSON* hints = platform::objectList(message, "hinweise")) {
        for (const auto& element : *hints)
            if (auto t = platform::text(element, "text")) s.hints.push_back(std::move(*t));
    }
    s.level = platform::number(message, "pegel").value_or(0);
    if (const JSON* schedule = platform::objectField(message, "zeitplan"))
        s.schedule = ScheduleInfo{platform::text(*schedule, "name").value_or(""), platform::datum(*schedule, "ende")};
    if (const JSON* seats = platform::objectField(message, "plaetze")) s.seats = PlatformSeats::read(*seats);
    s.tempo = TempoSetting::read(platform::objectField(message, "tempo"));
    return s;
}

} // namespace kelvane

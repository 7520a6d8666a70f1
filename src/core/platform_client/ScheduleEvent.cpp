#include "core/platform_client/ScheduleEvent.hpp"

#include "core/platform_client/PlatformJSON.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

std::optional<ScheduleEvent> scheduleEventOff(const JSON& t)
{
    auto id = platform::text(t, "id");
    auto startText = platform::text(t, "start");
    auto ende = platform::datum(t, "ende");
    if (!id || !startText || !ende) return std::nullopt;
    auto start = platform::datum(*startText);
    if (!start) return std::nullopt;
    ScheduleEvent z;
    z.id = std::move(*id);
    z.start = *start;
    z.ende = *ende;
    z.startText = std::move(*startText);
    z.name = platform::text(t, "name").value_or("");
    z.startTimeOfDay = platform::text(t, "startUhrzeit").value_or("");
    z.endTimeOfDay = platform::text(t, "endeUhrzeit").value_or("");
    z.begun = platform::flag(t, "begonnen").value_or(false);
    z.sprecher = platform::text(t, "sprecher");
    z.quelle = platform::text(t, "quelle");
    z.targetLanguages = platform::textList(t, "zielsprachen").value_or(std::vector<std::string>{});
    z.audioLanguages = platform::textList(t, "audioSprachen").value_or(std::vector<std::string>{});
    if (auto modus = platform::text(t, "modus")) z.modus = gateModeFromString(*modus).value_or(GateMode::auto_);
    return z;
}

} // namespace

std::optional<ScheduleEvent::Antwort> ScheduleEvent::lesen(std::string_view bytes, double jetzt)
{
    auto parsed = platform::parse(bytes);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    Antwort a;
    if (auto platformNow = platform::datum(*parsed, "jetzt")) a.offset = *platformNow - jetzt;
    if (const JSON* broadcast = platform::objekt(*parsed, "sendung"))
        a.laeuft = platform::flag(*broadcast, "laeuft").value_or(false);
    if (const JSON* event = platform::objekt(*parsed, "termin")) a.event = scheduleEventOff(*event);
    return a;
}

bool ScheduleEvent::startDue(double jetzt, double offset) const
{
    const double platformTime = jetzt + offset;
    return (begun || platformTime >= start) && platformTime < ende;
}

std::optional<double> ScheduleEvent::datum(std::string_view text) { return platform::datum(text); }

} // namespace kelvane

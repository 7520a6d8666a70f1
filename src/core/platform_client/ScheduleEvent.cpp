#include "core/platform_client/ScheduleEvent.hpp"

#include "core/platform_client/PlatformJSON.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

std::optional<ScheduleEvent> scheduleEventOff(const JSON& t)
{
    auto id = platform::text(t, "id");
    auto startText = platform::text(t, "start");
    auto end = platform::datum(t, "ende");
    if (!id || !startText || !end) return std::nullopt;
    auto start = platform::datum(*startText);
    if (!start) return std::nullopt;
    ScheduleEvent z;
    z.id = std::move(*id);
    z.start = *start;
    z.end = *end;
    z.startText = std::move(*startText);
    z.name = platform::text(t, "name").value_or("");
    z.startTimeOfDay = platform::text(t, "startUhrzeit").value_or("");
    z.endTimeOfDay = platform::text(t, "endeUhrzeit").value_or("");
    z.begun = platform::flag(t, "begonnen").value_or(false);
    z.speaker = platform::text(t, "sprecher");
    z.source = platform::text(t, "quelle");
    z.targetLanguages = platform::textList(t, "zielsprachen").value_or(std::vector<std::string>{});
    z.audioLanguages = platform::textList(t, "audioSprachen").value_or(std::vector<std::string>{});
    if (auto mode = platform::text(t, "modus")) z.mode = gateModeFromString(*mode).value_or(GateMode::auto_);
    return z;
}

} // namespace

std::optional<ScheduleEvent::Reply> ScheduleEvent::read(std::string_view bytes, double now)
{
    auto parsed = platform::parse(bytes);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    Reply a;
    if (auto platformNow = platform::datum(*parsed, "jetzt")) a.offset = *platformNow - now;
    if (const JSON* broadcast = platform::objectField(*parsed, "sendung"))
        a.running = platform::flag(*broadcast, "laeuft").value_or(false);
    if (const JSON* event = platform::objectField(*parsed, "termin")) a.event = scheduleEventOff(*event);
    return a;
}

bool ScheduleEvent::startDue(double now, double offset) const
{
    const double platformTime = now + offset;
    return (begun || platformTime >= start) && platformTime < end;
}

std::optional<double> ScheduleEvent::datum(std::string_view text) { return platform::datum(text); }

} // namespace kelvane

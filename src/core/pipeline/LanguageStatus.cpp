#include "core/pipeline/LanguageStatus.hpp"

#include <cmath>
#include <utility>

namespace kelvane {

namespace {

// std::round rounds halves away from zero, as the status page expects (1.25 -> 1.3).
std::optional<double> toTenths(std::optional<double> v)
{
    if (!v) return std::nullopt;
    return std::round(*v * 10.0) / 10.0;
}

} // namespace

LanguageStatus::LanguageStatus(std::string code, std::string name, bool rtl, bool audio, bool active,
                               std::int64_t readers, std::int64_t listeners, std::optional<double> textLatency,
                               std::optional<double> audioLatency, std::string voice)
    : code(std::move(code)), name(std::move(name)), rtl(rtl), audio(audio), active(active), readers(readers),
      listeners(listeners), textLatency(textLatency), audioLatency(audioLatency), voice(std::move(voice))
{
}

LanguageStatus LanguageStatus::withRuntime(bool always, std::optional<double> textStopIn,
                                           std::optional<double> voiceStopIn, bool voiceRunning) const
{
    LanguageStatus copy = *this;
    copy.always = always;
    copy.textStopIn = toTenths(textStopIn);
    copy.voiceStopIn = toTenths(voiceStopIn);
    copy.voiceRunning = voiceRunning;
    return copy;
}

LanguageStatus LanguageStatus::withVoicePaid(std::optional<bool> voicePaid) const
{
    LanguageStatus copy = *this;
    copy.voicePaid = voicePaid;
    return copy;
}

void to_json(Json& j, const LanguageStatus& v)
{
    j = Json::object();
    json::put(j, "code", v.code);
    json::put(j, "name", v.name);
    json::put(j, "rtl", v.rtl);
    json::put(j, "audio", v.audio);
    json::put(j, "active", v.active);
    json::put(j, "readers", v.readers);
    json::put(j, "listeners", v.listeners);
    json::put(j, "textLatency", v.textLatency);
    json::put(j, "audioLatency", v.audioLatency);
    json::put(j, "voice", v.voice);
    json::put(j, "always", v.always);
    json::put(j, "textStopIn", v.textStopIn);
    json::put(j, "voiceStopIn", v.voiceStopIn);
    json::put(j, "voiceRunning", v.voiceRunning);
    json::put(j, "voicePaid", v.voicePaid);
}

void from_json(const Json& j, LanguageStatus& v)
{
    v.code = json::require<std::string>(j, "code");
    v.name = json::require<std::string>(j, "name");
    v.rtl = json::require<bool>(j, "rtl");
    v.audio = json::require<bool>(j, "audio");
    v.active = json::require<bool>(j, "active");
    v.readers = json::require<std::int64_t>(j, "readers");
    v.listeners = json::require<std::int64_t>(j, "listeners");
    v.textLatency = json::optional<double>(j, "textLatency");
    v.audioLatency = json::optional<double>(j, "audioLatency");
    v.voice = json::require<std::string>(j, "voice");
    v.always = json::optional<bool>(j, "always");
    v.textStopIn = json::optional<double>(j, "textStopIn");
    v.voiceStopIn = json::optional<double>(j, "voiceStopIn");
    v.voiceRunning = json::optional<bool>(j, "voiceRunning");
    v.voicePaid = json::optional<bool>(j, "voicePaid");
}

} // namespace kelvane

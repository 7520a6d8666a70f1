/*
 * Builds the status row of a language in steps and converts it to and from JSON. The constructor
 * sets the basic fields, then withRuntime and withVoicePaid each return a changed copy and leave
 * the original alone. Each touches only its own fields, so they can be chained in either order.
 * The translation fields are set by neither and are carried along in the copies.
 */
#include "core/records/LanguageStatus.hpp"

#include <cmath>
#include <utility>

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// std::round rounds halves away from zero, as the status page expects (1.25 -> 1.3).
std::optional<double> toTenths(std::optional<double> v)
{
    // An absent time stays absent; turning it into 0 would read as a stop that is due now.
    if (!v) return std::nullopt;
    return std::round(*v * 10.0) / 10.0;
}

} // namespace

// The parameters share the members' names: in the list below, the name before the parentheses is
// the member and the one inside is the parameter. The string parameters are moved from, so code
// added to the body should read the members through this->. The runtime fields start out absent.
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
    // Starting from a full copy keeps a voicePaid or translated value set earlier.
    LanguageStatus copy = *this;
    copy.always = always;
    // Passing no time clears one set earlier. Only the two stop times are rounded, so 7.46 becomes
    // 7.5, while the latencies keep the precision they were given.
    copy.textStopIn = toTenths(textStopIn);
    copy.voiceStopIn = toTenths(voiceStopIn);
    copy.voiceRunning = voiceRunning;
    return copy;
}

LanguageStatus LanguageStatus::withVoicePaid(std::optional<bool> voicePaid) const
{
    LanguageStatus copy = *this;
    // An empty optional puts the field back to absent, which is not the same as false.
    copy.voicePaid = voicePaid;
    return copy;
}

namespace {

constexpr auto languageStatusFields = std::tuple{
    json::field("code", &LanguageStatus::code),
    json::field("name", &LanguageStatus::name),
    json::field("rtl", &LanguageStatus::rtl),
    json::field("audio", &LanguageStatus::audio),
    json::field("active", &LanguageStatus::active),
    json::field("readers", &LanguageStatus::readers),
    json::field("listeners", &LanguageStatus::listeners),
    json::field("textLatency", &LanguageStatus::textLatency),
    json::field("audioLatency", &LanguageStatus::audioLatency),
    json::field("voice", &LanguageStatus::voice),
    json::field("always", &LanguageStatus::always),
    json::field("textStopIn", &LanguageStatus::textStopIn),
    json::field("voiceStopIn", &LanguageStatus::voiceStopIn),
    json::field("voiceRunning", &LanguageStatus::voiceRunning),
    json::field("voicePaid", &LanguageStatus::voicePaid),
    json::field("translated", &LanguageStatus::translated),
    json::field("translator", &LanguageStatus::translator),
    json::field("untranslatedCause", &LanguageStatus::untranslatedCause),
    json::field("onDevice", &LanguageStatus::onDevice),
};

} // namespace

void to_json(JSON& j, const LanguageStatus& v) { json::putFields(j, v, languageStatusFields); }
void from_json(const JSON& j, LanguageStatus& v) { v = json::readFields(j, languageStatusFields); }

} // namespace kelvane

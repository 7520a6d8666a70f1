#include "app/speakers/CheckAntwort.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

constexpr auto sampleCheckFields = std::make_tuple(
    json::field("ok", &SampleCheck::ok), json::field("totalSeconds", &SampleCheck::totalSeconds),
    json::field("speechSeconds", &SampleCheck::speechSeconds), json::field("usedSeconds", &SampleCheck::usedSeconds),
    json::field("lufs", &SampleCheck::lufs), json::field("speechShare", &SampleCheck::speechShare),
    json::field("problems", &SampleCheck::problems), json::field("warnings", &SampleCheck::warnings));

constexpr auto checkAntwortFields = std::make_tuple(json::field("check", &CheckAntwort::check));

} // namespace

void to_json(JSON& j, const SampleCheck& v) { json::putFields(j, v, sampleCheckFields); }
void from_json(const JSON& j, SampleCheck& v) { v = json::readFields(j, sampleCheckFields); }
void to_json(JSON& j, const CheckAntwort& v) { json::putFields(j, v, checkAntwortFields); }
void from_json(const JSON& j, CheckAntwort& v) { v = json::readFields(j, checkAntwortFields); }

std::optional<CheckAntwort> checkAntwortLesen(std::string_view daten)
{
    const JSON document = JSON::parse(daten, nullptr, false);
    if (document.is_discarded()) return std::nullopt;
    try {
        return json::decode<CheckAntwort>(document);
    } catch (const DecodeError&) {
        // An unreadable verdict leaves the check area empty, as none would.
        return std::nullopt;
    }
}

std::optional<CheckAntwort> checkAntwortLesen(const AppAntwort& antwort)
{
    if (antwort.fehler || !antwort.daten) return std::nullopt;
    return checkAntwortLesen(std::string_view(*antwort.daten));
}

} // namespace kelvane

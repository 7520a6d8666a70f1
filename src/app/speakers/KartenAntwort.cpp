#include "app/speakers/KartenAntwort.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

constexpr auto klonInfoFields = std::make_tuple(
    json::field("voiceID", &KlonInfo::voiceID), json::field("name", &KlonInfo::name),
    json::field("createdAt", &KlonInfo::createdAt), json::field("sampleSeconds", &KlonInfo::sampleSeconds),
    json::field("assigned", &KlonInfo::assigned));

constexpr auto karteInfoFields = std::make_tuple(
    json::field("id", &KarteInfo::id), json::field("name", &KarteInfo::name),
    json::field("elevenVoiceID", &KarteInfo::elevenVoiceID), json::field("enrolled", &KarteInfo::enrolled),
    json::field("enrolledAt", &KarteInfo::enrolledAt), json::field("enrolledSeconds", &KarteInfo::enrolledSeconds),
    json::field("gender", &KarteInfo::gender), json::field("cloneConsentAt", &KarteInfo::cloneConsentAt),
    json::field("cloneByApp", &KarteInfo::cloneByApp), json::field("appClones", &KarteInfo::appClones),
    json::field("color", &KarteInfo::color), json::field("hidden", &KarteInfo::hidden),
    json::field("photo", &KarteInfo::photo));

constexpr auto klonErgebnisFields =
    std::make_tuple(json::field("ok", &KlonErgebnis::ok), json::field("error", &KlonErgebnis::error),
                    json::field("voiceID", &KlonErgebnis::voiceID));

constexpr auto kartenAntwortFields =
    std::make_tuple(json::field("profiles", &KartenAntwort::profiles), json::field("clone", &KartenAntwort::clone),
                    json::field("mode", &KartenAntwort::mode), json::field("currentID", &KartenAntwort::currentID),
                    json::field("currentName", &KartenAntwort::currentName));

} // namespace

void to_json(JSON& j, const KlonInfo& v) { json::putFields(j, v, klonInfoFields); }
void from_json(const JSON& j, KlonInfo& v) { v = json::readFields(j, klonInfoFields); }
void to_json(JSON& j, const KarteInfo& v) { json::putFields(j, v, karteInfoFields); }
void from_json(const JSON& j, KarteInfo& v) { v = json::readFields(j, karteInfoFields); }
void to_json(JSON& j, const KlonErgebnis& v) { json::putFields(j, v, klonErgebnisFields); }
void from_json(const JSON& j, KlonErgebnis& v) { v = json::readFields(j, klonErgebnisFields); }
void to_json(JSON& j, const KartenAntwort& v) { json::putFields(j, v, kartenAntwortFields); }
void from_json(const JSON& j, KartenAntwort& v) { v = json::readFields(j, kartenAntwortFields); }

std::optional<KartenAntwort> kartenAntwortLesen(std::string_view daten)
{
    const JSON document = JSON::parse(daten, nullptr, false);
    if (document.is_discarded()) return std::nullopt;
    try {
        return json::decode<KartenAntwort>(document);
    } catch (const DecodeError&) {
        // An unreadable reply counts as none; the next poll brings another.
        return std::nullopt;
    }
}

std::optional<KartenAntwort> kartenAntwortLesen(const std::string& daten)
{
    return kartenAntwortLesen(std::string_view(daten));
}

std::optional<KartenAntwort> kartenAntwortLesen(const std::optional<std::string>& daten)
{
    if (!daten) return std::nullopt;
    return kartenAntwortLesen(std::string_view(*daten));
}

std::optional<KartenAntwort> kartenAntwortLesen(const AppAntwort& antwort)
{
    if (antwort.fehler) return std::nullopt;
    return kartenAntwortLesen(antwort.daten);
}

} // namespace kelvane

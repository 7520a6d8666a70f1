/*
 * Converts speaker cards to and from JSON and builds the address of a card's photo. Reading checks
 * types, dates and the range of the embedding and throws on the first violation; writing leaves
 * out optional fields without a value, which reading accepts as absent.
 */
#include "core/speakers/SpeakerProfile.hpp"

#include <algorithm>
#include <cmath>

#include "core/util/ISOTime.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// A missing key and an explicit null both mean no date; anything else that does not parse is an
// error, so a damaged date is not silently lost.
std::optional<double> cardDate(const JSON& j, std::string_view key)
{
    const JSON* value = json::member(j, key);
    if (!value || value->is_null()) return std::nullopt;
    if (!value->is_string()) throw DecodeError(std::string(key), "expected an ISO 8601 date");
    auto at = isotime::parse(value->get<std::string>());
    if (!at) throw DecodeError(std::string(key), "expected an ISO 8601 date");
    return at;
}

} // namespace

void to_json(JSON& j, const SpeakerProfile& c)
{
    j = JSON::object();
    j["id"] = c.id;
    j["name"] = c.name;
    j["elevenVoiceID"] = c.elevenVoiceID;
    j["gender"] = c.gender;
    // Optional fields are left out rather than written as null. A false `hidden` is still a value
    // and is written.
    if (c.embedding) j["embedding"] = *c.embedding;
    if (c.enrolledAt) j["enrolledAt"] = isotime::format(*c.enrolledAt);
    if (c.enrolledSeconds) j["enrolledSeconds"] = *c.enrolledSeconds;
    if (c.enrolledFrom) j["enrolledFrom"] = *c.enrolledFrom;
    if (c.photo) j["photo"] = *c.photo;
    if (c.cloneConsentAt) j["cloneConsentAt"] = isotime::format(*c.cloneConsentAt);
    if (c.color) j["color"] = *c.color;
    if (c.hidden) j["hidden"] = *c.hidden;
}

void from_json(const JSON& j, SpeakerProfile& c)
{
    if (!j.is_object()) throw DecodeError("", "expected an object");
    // Filled apart from the target and moved over at the end, so a card that throws halfway leaves
    // `c` unchanged.
    SpeakerProfile card;
    card.id = json::require<std::string>(j, "id");
    card.name = json::require<std::string>(j, "name");
    card.elevenVoiceID = json::optional<std::string>(j, "elevenVoiceID").value_or("");
    card.embedding = json::optional<std::vector<float>>(j, "embedding");
    // A number beyond the range of a float reads as infinity, which the next save would write as
    // null: the whole file would then be unreadable at the next start.
    if (card.embedding &&
        !std::all_of(card.embedding->begin(), card.embedding->end(), [](float value) { return std::isfinite(value); }))
        throw DecodeError("embedding", "expected numbers within the range of a float");
    card.enrolledAt = cardDate(j, "enrolledAt");
    card.enrolledSeconds = json::optional<double>(j, "enrolledSeconds");
    card.enrolledFrom = json::optional<std::string>(j, "enrolledFrom");
    card.gender = json::optional<std::string>(j, "gender").value_or("male");
    card.photo = json::optional<std::string>(j, "photo");
    card.cloneConsentAt = cardDate(j, "cloneConsentAt");
    card.color = json::optional<std::int64_t>(j, "color");
    card.hidden = json::optional<bool>(j, "hidden");
    c = std::move(card);
}

std::optional<std::string> speakerPhotoURL(const SpeakerProfile& card)
{
    if (!card.photo) return std::nullopt;
    std::string name = *card.photo;
    if (const auto slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
    // Removes each ".jpg" in the name, not just one at the end.
    for (auto at = name.find(".jpg"); at != std::string::npos; at = name.find(".jpg")) name.erase(at, 4);
    std::string tag;
    std::size_t begin = 0;
    // Keeps the last non-empty piece between hyphens: "anna-1a2b3c4d.jpg" has become
    // "anna-1a2b3c4d" and gives "1a2b3c4d". Without a further hyphen `end` is the length of the
    // name, so `begin` passes it and the loop stops. A name with no piece at all falls back to the
    // tag "1".
    while (begin <= name.size()) {
        const std::size_t end = std::min(name.find('-', begin), name.size());
        if (end > begin) tag = name.substr(begin, end - begin);
        begin = end + 1;
    }
    return "/api/speakers/" + card.id + "/photo?v=" + (tag.empty() ? std::string("1") : tag);
}

} // namespace kelvane

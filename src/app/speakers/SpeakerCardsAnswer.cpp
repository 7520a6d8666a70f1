/*
 * Maps the engine's card documents to records and back. Each record has one table pairing JSON
 * keys with members, and both its `to_json` and `from_json` use that table, so the two directions
 * cannot drift apart. The `readSpeakerCardsAnswer` overloads bring the different forms of a reply
 * to `answerRecord`, which yields a record or none.
 */
#include "app/speakers/SpeakerCardsAnswer.hpp"

#include "app/speakers/AnswerRecord.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// The quoted keys are the engine's wire names: renaming a member is harmless, changing a key
// breaks reading. A new member needs an entry here or it is neither read nor written.
constexpr auto cloneInfoFields = std::make_tuple(
    json::field("voiceID", &CloneInfo::voiceID), json::field("name", &CloneInfo::name),
    json::field("createdAt", &CloneInfo::createdAt), json::field("sampleSeconds", &CloneInfo::sampleSeconds),
    json::field("assigned", &CloneInfo::assigned));

constexpr auto speakerCardInfoFields = std::make_tuple(
    json::field("id", &SpeakerCardInfo::id), json::field("name", &SpeakerCardInfo::name),
    json::field("elevenVoiceID", &SpeakerCardInfo::elevenVoiceID), json::field("enrolled", &SpeakerCardInfo::enrolled),
    json::field("enrolledAt", &SpeakerCardInfo::enrolledAt),
    json::field("enrolledSeconds", &SpeakerCardInfo::enrolledSeconds), json::field("gender", &SpeakerCardInfo::gender),
    json::field("cloneConsentAt", &SpeakerCardInfo::cloneConsentAt),
    json::field("cloneByApp", &SpeakerCardInfo::cloneByApp), json::field("appClones", &SpeakerCardInfo::appClones),
    json::field("color", &SpeakerCardInfo::color), json::field("hidden", &SpeakerCardInfo::hidden),
    json::field("photo", &SpeakerCardInfo::photo));

constexpr auto cloneResultFields =
    std::make_tuple(json::field("ok", &CloneResult::ok), json::field("error", &CloneResult::error),
                    json::field("voiceID", &CloneResult::voiceID));

// `profiles` and `clone` hold records themselves, converted by their own functions below.
constexpr auto speakerCardsAnswerFields = std::make_tuple(
    json::field("profiles", &SpeakerCardsAnswer::profiles), json::field("clone", &SpeakerCardsAnswer::clone),
    json::field("mode", &SpeakerCardsAnswer::mode), json::field("currentID", &SpeakerCardsAnswer::currentID),
    json::field("currentName", &SpeakerCardsAnswer::currentName));

} // namespace

// These pairs must stay in the namespace of their types, where the JSON library finds them by
// argument-dependent lookup.
void to_json(JSON& j, const CloneInfo& v) { json::putFields(j, v, cloneInfoFields); }
// The whole value is replaced, so nothing from an earlier read remains in `v`.
void from_json(const JSON& j, CloneInfo& v) { v = json::readFields(j, cloneInfoFields); }
void to_json(JSON& j, const SpeakerCardInfo& v) { json::putFields(j, v, speakerCardInfoFields); }
void from_json(const JSON& j, SpeakerCardInfo& v) { v = json::readFields(j, speakerCardInfoFields); }
void to_json(JSON& j, const CloneResult& v) { json::putFields(j, v, cloneResultFields); }
void from_json(const JSON& j, CloneResult& v) { v = json::readFields(j, cloneResultFields); }
void to_json(JSON& j, const SpeakerCardsAnswer& v) { json::putFields(j, v, speakerCardsAnswerFields); }
void from_json(const JSON& j, SpeakerCardsAnswer& v) { v = json::readFields(j, speakerCardsAnswerFields); }

// An unreadable reply counts as none; the next poll brings another.
std::optional<SpeakerCardsAnswer> readSpeakerCardsAnswer(std::string_view data)
{
    return answerRecord<SpeakerCardsAnswer>(data);
}

// Without this overload a `std::string` would convert equally well to a view and to an optional,
// and the call would be ambiguous.
std::optional<SpeakerCardsAnswer> readSpeakerCardsAnswer(const std::string& data)
{
    return readSpeakerCardsAnswer(std::string_view(data));
}

std::optional<SpeakerCardsAnswer> readSpeakerCardsAnswer(const std::optional<std::string>& data)
{
    // No reply at all gives the same result as an unreadable one.
    if (!data) return std::nullopt;
    return readSpeakerCardsAnswer(std::string_view(*data));
}

std::optional<SpeakerCardsAnswer> readSpeakerCardsAnswer(const AppAnswer& answer)
{
    // Takes the whole answer, not just its bytes, so a failed operation yields none.
    return answerRecord<SpeakerCardsAnswer>(answer);
}

} // namespace kelvane

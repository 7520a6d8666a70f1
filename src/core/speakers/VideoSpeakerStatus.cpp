/*
 * Carries the speaker status and its list of switches to and from JSON. Each of the two types has
 * one table that pairs a JSON key with a member, and both directions run over the same table, so a
 * key cannot differ between writing and reading. The functions at the end only hand the right
 * table to the JSON helpers.
 */
#include "core/speakers/VideoSpeakerStatus.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// A tuple and not an array, because the entries point to members of different types. The keys are
// mostly German while the members are mostly English, so a key must be looked up here and not
// derived from the member name.
constexpr auto videoSpeakerSwitchInfoFields = std::tuple{
    json::field("uebergabeT", &VideoSpeakerSwitchInfo::handoverT),
    json::field("entschiedenT", &VideoSpeakerSwitchInfo::decidedT),
    json::field("uebergabeAudio", &VideoSpeakerSwitchInfo::handoverAudio),
    json::field("dauer", &VideoSpeakerSwitchInfo::duration),
    json::field("von", &VideoSpeakerSwitchInfo::from),
    json::field("zu", &VideoSpeakerSwitchInfo::zu),
    json::field("satz", &VideoSpeakerSwitchInfo::sentence),
    json::field("rechtzeitig", &VideoSpeakerSwitchInfo::inTime),
    json::field("veto", &VideoSpeakerSwitchInfo::veto),
};

// A member that is not listed here does not reach the JSON, so a new status value needs a line
// here as well as in the struct. Some keys are easily misread: "bild" holds a state word and not
// picture data, "fehler" holds a number and not a message, and "wechsel" holds the list of
// VideoSpeakerSwitchInfo entries.
constexpr auto videoSpeakerStatusFields = std::tuple{
    json::field("enabled", &VideoSpeakerStatus::enabled),
    json::field("modus", &VideoSpeakerStatus::mode),
    json::field("quelle", &VideoSpeakerStatus::source),
    json::field("bild", &VideoSpeakerStatus::picture),
    json::field("bildBreite", &VideoSpeakerStatus::pictureWidth),
    json::field("bildHoehe", &VideoSpeakerStatus::pictureHeight),
    json::field("bildFps", &VideoSpeakerStatus::pictureFps),
    json::field("scharf", &VideoSpeakerStatus::sharp),
    json::field("gruende", &VideoSpeakerStatus::reasons),
    json::field("sprecher", &VideoSpeakerStatus::speaker),
    json::field("geschlecht", &VideoSpeakerStatus::gender),
    json::field("karte", &VideoSpeakerStatus::card),
    json::field("anfragen", &VideoSpeakerStatus::requestCount),
    json::field("fehler", &VideoSpeakerStatus::error),
    json::field("laufend", &VideoSpeakerStatus::running),
    json::field("latenzMedianMs", &VideoSpeakerStatus::latencyMedianMs),
    json::field("latenzP90Ms", &VideoSpeakerStatus::latencyP90Ms),
    json::field("textAnfragen", &VideoSpeakerStatus::textRequests),
    json::field("usd", &VideoSpeakerStatus::usd),
    json::field("kostenGrenzeErreicht", &VideoSpeakerStatus::costsLimitReached),
    json::field("gesichtAusloeser", &VideoSpeakerStatus::faceTrigger),
    json::field("gesichtMs", &VideoSpeakerStatus::faceMs),
    json::field("wechsel", &VideoSpeakerStatus::switchover),
    json::field("verfuegbar", &VideoSpeakerStatus::available),
    json::field("tonStimmwahl", &VideoSpeakerStatus::audioStimmwahl),
    json::field("ausschnittBreitePx", &VideoSpeakerStatus::cropWidthPx),
    json::field("ausschnittZuKlein", &VideoSpeakerStatus::cropZuKlein),
    json::field("erkennung", &VideoSpeakerStatus::detection),
    json::field("jetzt", &VideoSpeakerStatus::now),
    json::field("gesichter", &VideoSpeakerStatus::faces),
    json::field("sprecherKachel", &VideoSpeakerStatus::speakerTile),
    json::field("urteilGeschlecht", &VideoSpeakerStatus::verdictGender),
    json::field("urteilSicherheit", &VideoSpeakerStatus::verdictConfidence),
    json::field("urteilT", &VideoSpeakerStatus::verdictT),
    json::field("entscheidungText", &VideoSpeakerStatus::decisionText),
    json::field("entscheidungT", &VideoSpeakerStatus::decisionT),
};

} // namespace

void to_json(JSON& j, const VideoSpeakerSwitchInfo& w) { json::putFields(j, w, videoSpeakerSwitchInfoFields); }
// Assigns a whole new object, so no earlier value of the target survives the reading.
void from_json(const JSON& j, VideoSpeakerSwitchInfo& w) { w = json::readFields(j, videoSpeakerSwitchInfoFields); }

void to_json(JSON& j, const VideoSpeakerStatus& s) { json::putFields(j, s, videoSpeakerStatusFields); }
// Replaces the snapshot as a whole too, including the lists, which are not appended to.
void from_json(const JSON& j, VideoSpeakerStatus& s) { s = json::readFields(j, videoSpeakerStatusFields); }

} // namespace kelvane

#include "core/speakers/VideoSpeakerStatus.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

constexpr auto videoSpeakerSwitchInfoFields = std::tuple{
    json::field("uebergabeT", &VideoSpeakerSwitchInfo::handoverT),
    json::field("entschiedenT", &VideoSpeakerSwitchInfo::decidedT),
    json::field("uebergabeAudio", &VideoSpeakerSwitchInfo::handoverAudio),
    json::field("dauer", &VideoSpeakerSwitchInfo::duration),
    json::field("von", &VideoSpeakerSwitchInfo::von),
    json::field("zu", &VideoSpeakerSwitchInfo::zu),
    json::field("satz", &VideoSpeakerSwitchInfo::satz),
    json::field("rechtzeitig", &VideoSpeakerSwitchInfo::inTime),
    json::field("veto", &VideoSpeakerSwitchInfo::veto),
};

constexpr auto videoSpeakerStatusFields = std::tuple{
    json::field("enabled", &VideoSpeakerStatus::enabled),
    json::field("modus", &VideoSpeakerStatus::modus),
    json::field("quelle", &VideoSpeakerStatus::quelle),
    json::field("bild", &VideoSpeakerStatus::bild),
    json::field("bildBreite", &VideoSpeakerStatus::pictureWidth),
    json::field("bildHoehe", &VideoSpeakerStatus::pictureHeight),
    json::field("bildFps", &VideoSpeakerStatus::pictureFps),
    json::field("scharf", &VideoSpeakerStatus::sharp),
    json::field("gruende", &VideoSpeakerStatus::gruende),
    json::field("sprecher", &VideoSpeakerStatus::sprecher),
    json::field("geschlecht", &VideoSpeakerStatus::geschlecht),
    json::field("karte", &VideoSpeakerStatus::karte),
    json::field("anfragen", &VideoSpeakerStatus::anfragen),
    json::field("fehler", &VideoSpeakerStatus::fehler),
    json::field("laufend", &VideoSpeakerStatus::laufend),
    json::field("latenzMedianMs", &VideoSpeakerStatus::latencyMedianMs),
    json::field("latenzP90Ms", &VideoSpeakerStatus::latencyP90Ms),
    json::field("textAnfragen", &VideoSpeakerStatus::textRequests),
    json::field("usd", &VideoSpeakerStatus::usd),
    json::field("kostenGrenzeErreicht", &VideoSpeakerStatus::costsLimitReached),
    json::field("gesichtAusloeser", &VideoSpeakerStatus::faceTrigger),
    json::field("gesichtMs", &VideoSpeakerStatus::faceMs),
    json::field("wechsel", &VideoSpeakerStatus::wechsel),
    json::field("verfuegbar", &VideoSpeakerStatus::available),
    json::field("tonStimmwahl", &VideoSpeakerStatus::audioStimmwahl),
    json::field("ausschnittBreitePx", &VideoSpeakerStatus::cropWidthPx),
    json::field("ausschnittZuKlein", &VideoSpeakerStatus::cropZuKlein),
    json::field("erkennung", &VideoSpeakerStatus::detection),
    json::field("jetzt", &VideoSpeakerStatus::jetzt),
    json::field("gesichter", &VideoSpeakerStatus::gesichter),
    json::field("sprecherKachel", &VideoSpeakerStatus::speakerTile),
    json::field("urteilGeschlecht", &VideoSpeakerStatus::verdictGender),
    json::field("urteilSicherheit", &VideoSpeakerStatus::verdictConfidence),
    json::field("urteilT", &VideoSpeakerStatus::verdictT),
    json::field("entscheidungText", &VideoSpeakerStatus::decisionText),
    json::field("entscheidungT", &VideoSpeakerStatus::decisionT),
};

} // namespace

void to_json(JSON& j, const VideoSpeakerSwitchInfo& w) { json::putFields(j, w, videoSpeakerSwitchInfoFields); }
void from_json(const JSON& j, VideoSpeakerSwitchInfo& w) { w = json::readFields(j, videoSpeakerSwitchInfoFields); }

void to_json(JSON& j, const VideoSpeakerStatus& s) { json::putFields(j, s, videoSpeakerStatusFields); }
void from_json(const JSON& j, VideoSpeakerStatus& s) { s = json::readFields(j, videoSpeakerStatusFields); }

} // namespace kelvane

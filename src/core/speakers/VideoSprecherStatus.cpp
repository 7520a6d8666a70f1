/*
 * Converts the recognition status and its list of speaker changes to and from JSON. One table per
 * struct pairs each JSON key with a member pointer, and both directions walk that same table, so
 * reading and writing cannot drift apart in their key names. The status contains a vector of
 * changes, so its conversion relies on the pair of functions for the change type.
 */
#include "core/speakers/VideoSprecherStatus.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// The keys are plain strings, independent of the member names: renaming a member leaves the JSON
// as it was, while editing a string changes what readers of the JSON see.
constexpr auto videoSprecherWechselInfoFields = std::tuple{
    json::field("uebergabeT", &VideoSprecherWechselInfo::uebergabeT),
    json::field("entschiedenT", &VideoSprecherWechselInfo::entschiedenT),
    json::field("uebergabeAudio", &VideoSprecherWechselInfo::uebergabeAudio),
    json::field("dauer", &VideoSprecherWechselInfo::dauer),
    json::field("von", &VideoSprecherWechselInfo::von),
    json::field("zu", &VideoSprecherWechselInfo::zu),
    json::field("satz", &VideoSprecherWechselInfo::satz),
    json::field("rechtzeitig", &VideoSprecherWechselInfo::rechtzeitig),
    json::field("veto", &VideoSprecherWechselInfo::veto),
};

// A member added to the struct needs a line here as well. Without it the code still compiles, but
// the value is missing from the JSON, and because the defaulted comparison does include it, a
// status that was written and read back may no longer equal the first one.
constexpr auto videoSprecherStatusFields = std::tuple{
    json::field("enabled", &VideoSprecherStatus::enabled),
    json::field("modus", &VideoSprecherStatus::modus),
    json::field("quelle", &VideoSprecherStatus::quelle),
    json::field("bild", &VideoSprecherStatus::bild),
    json::field("bildBreite", &VideoSprecherStatus::bildBreite),
    json::field("bildHoehe", &VideoSprecherStatus::bildHoehe),
    json::field("bildFps", &VideoSprecherStatus::bildFps),
    json::field("scharf", &VideoSprecherStatus::scharf),
    json::field("gruende", &VideoSprecherStatus::gruende),
    json::field("sprecher", &VideoSprecherStatus::sprecher),
    json::field("geschlecht", &VideoSprecherStatus::geschlecht),
    json::field("karte", &VideoSprecherStatus::karte),
    json::field("anfragen", &VideoSprecherStatus::anfragen),
    json::field("fehler", &VideoSprecherStatus::fehler),
    json::field("laufend", &VideoSprecherStatus::laufend),
    json::field("latenzMedianMs", &VideoSprecherStatus::latenzMedianMs),
    json::field("latenzP90Ms", &VideoSprecherStatus::latenzP90Ms),
    json::field("textAnfragen", &VideoSprecherStatus::textAnfragen),
    json::field("usd", &VideoSprecherStatus::usd),
    json::field("kostenGrenzeErreicht", &VideoSprecherStatus::kostenGrenzeErreicht),
    json::field("gesichtAusloeser", &VideoSprecherStatus::gesichtAusloeser),
    json::field("gesichtMs", &VideoSprecherStatus::gesichtMs),
    json::field("wechsel", &VideoSprecherStatus::wechsel),
    json::field("verfuegbar", &VideoSprecherStatus::verfuegbar),
    json::field("tonStimmwahl", &VideoSprecherStatus::tonStimmwahl),
    json::field("ausschnittBreitePx", &VideoSprecherStatus::ausschnittBreitePx),
    json::field("ausschnittZuKlein", &VideoSprecherStatus::ausschnittZuKlein),
    json::field("erkennung", &VideoSprecherStatus::erkennung),
    json::field("jetzt", &VideoSprecherStatus::jetzt),
    json::field("gesichter", &VideoSprecherStatus::gesichter),
    json::field("sprecherKachel", &VideoSprecherStatus::sprecherKachel),
    json::field("urteilGeschlecht", &VideoSprecherStatus::urteilGeschlecht),
    json::field("urteilSicherheit", &VideoSprecherStatus::urteilSicherheit),
    json::field("urteilT", &VideoSprecherStatus::urteilT),
    json::field("entscheidungText", &VideoSprecherStatus::entscheidungText),
    json::field("entscheidungT", &VideoSprecherStatus::entscheidungT),
};

} // namespace

void to_json(JSON& j, const VideoSprecherWechselInfo& w) { json::putFields(j, w, videoSprecherWechselInfoFields); }
// The target type follows from the member pointers in the table. The result replaces the whole
// object, so earlier values in it are not merged with the new ones.
void from_json(const JSON& j, VideoSprecherWechselInfo& w) { w = json::readFields(j, videoSprecherWechselInfoFields); }

void to_json(JSON& j, const VideoSprecherStatus& s) { json::putFields(j, s, videoSprecherStatusFields); }
// Assigns after reading has finished, so an exception during the read leaves the given status as
// it was.
void from_json(const JSON& j, VideoSprecherStatus& s) { s = json::readFields(j, videoSprecherStatusFields); }

} // namespace kelvane

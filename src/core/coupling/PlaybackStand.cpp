#include "core/coupling/PlaybackStand.hpp"

#include <charconv>
#include <cmath>
#include <set>

#include "core/text/Text.hpp"
#include "core/util/ISOTime.hpp"

namespace kelvane {

namespace {

using Stand = PlaybackStand;

// A text no longer in bytes than the limit has no more characters either: most texts never
// need the grapheme walk.
std::string playbackCut(std::string_view text, std::size_t n)
{
    if (text.size() <= n) return std::string(text);
    return std::string(text::prefixGraphemes(text, n));
}

std::optional<std::string> playbackCutOpt(std::optional<std::string> text, std::size_t n)
{
    if (text) return playbackCut(*text, n);
    return std::nullopt;
}

const JSON* playbackKey(const JSON& object, std::string_view key) { return json::member(object, key); }

std::optional<double> playbackTempo(const JSON* value)
{
    const auto v = Stand::zahlWert(value);
    if (!v || *v < 20 || *v > 400) return std::nullopt;
    return std::round(*v * 100) / 100;
}

std::optional<std::int64_t> playbackGanz(const JSON* value)
{
    const auto v = Stand::zahlWert(value);
    if (!v || std::trunc(*v) != *v || std::fabs(*v) >= 1e9) return std::nullopt;
    return static_cast<std::int64_t>(*v);
}

std::optional<std::int64_t> playbackGanzIn(const JSON* value, std::int64_t lo, std::int64_t hi)
{
    auto v = playbackGanz(value);
    if (!v || *v < lo || *v > hi) return std::nullopt;
    return v;
}

std::optional<double> playbackZahlWenn(const JSON* value, bool (*ok)(double))
{
    auto v = Stand::zahlWert(value);
    if (!v || !ok(*v)) return std::nullopt;
    return v;
}

bool playbackPositiv(double v) { return v > 0; }
bool playbackNichtNegativ(double v) { return v >= 0; }
bool playbackAbEins(double v) { return v >= 1; }

std::optional<std::int64_t> playbackSignedInt(std::string_view text)
{
    std::string cleaned;
    for (char c : text)
        if (c != ' ') cleaned.push_back(c);
    std::string_view digits = cleaned;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// RFC 3339 with or without a fraction of a second.
std::optional<double> playbackISOZeit(std::string_view text)
{
    if (auto whole = isotime::parse(text)) return whole;
    const auto dot = text.find('.');
    if (dot == std::string_view::npos || dot < 19) return std::nullopt;
    std::size_t end = dot + 1;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    if (end == dot + 1) return std::nullopt;
    std::string ohne(text.substr(0, dot));
    ohne.append(text.substr(end));
    auto whole = isotime::parse(ohne);
    if (!whole) return std::nullopt;
    double fraction = 0;
    const std::string digits(text.substr(dot, end - dot));
    std::from_chars(digits.data(), digits.data() + digits.size(), fraction);
    return *whole + fraction;
}

Stand::Lied playbackLiedLesen(const JSON& object, std::size_t i, std::vector<std::string>& warnungen, bool& ok)
{
    ok = false;
    Stand::Lied lied;
    auto titel = playbackCutOpt(Stand::textWert(playbackKey(object, "titel")), Stand::maxText);
    auto id = Stand::textWert(playbackKey(object, "id"));
    const bool ohneId = !id;
    if (!id && !titel) {
        warnungen.push_back("lieder[" + std::to_string(i) + "] ohne id und titel – übersprungen");
        return lied;
    }
    if (!id) id = "titel:" + text::lower(*titel);
    if (ohneId) warnungen.push_back("lieder[" + std::to_string(i) + "] ohne id – Titel als Kennung");
    if (!titel) {
        warnungen.push_back("Lied " + *id + " ohne titel");
        titel = "Ohne Titel";
    }
    lied.id = playbackCut(*id, 120);
    lied.titel = *titel;
    const std::string vor = "Lied " + lied.id;
    lied.kuenstler = playbackCutOpt(Stand::textWert(playbackKey(object, "kuenstler")), Stand::maxText);
    lied.tonart = playbackCutOpt(Stand::textWert(playbackKey(object, "tonart")), 12);
    lied.bpm = playbackTempo(playbackKey(object, "bpm"));
    lied.taktart = Stand::taktartWert(playbackKey(object, "taktart"));
    lied.dauerSek = playbackZahlWenn(playbackKey(object, "dauerSek"), playbackPositiv);
    if (object.contains("bpm") && !lied.bpm) warnungen.push_back(vor + ": bpm außerhalb 20–400");
    if (object.contains("taktart") && !lied.taktart) warnungen.push_back(vor + ": taktart nicht lesbar");

    if (const JSON* arrs = playbackKey(object, "arrangements"); arrs && arrs->is_array()) {
        for (std::size_t a = 0; a < arrs->size() && a < Stand::maxArrangements; ++a) {
            const JSON& element = (*arrs)[a];
            if (!element.is_object()) continue;
            Stand::Arrangement arr;
            arr.id =
                playbackCut(Stand::textWert(playbackKey(element, "id")).value_or("arr-" + std::to_string(a + 1)), 120);
            auto name = Stand::textWert(playbackKey(element, "name"));
            arr.name = name ? playbackCut(*name, Stand::maxText) : "Arrangement " + std::to_string(a + 1);
            if (const JSON* teile = playbackKey(element, "teile"); teile && teile->is_array()) {
                if (teile->size() > Stand::maxTeile) warnungen.push_back(vor + ": mehr als 200 Teile – Rest ignoriert");
                for (std::size_t t = 0; t < teile->size() && t < Stand::maxTeile; ++t) {
                    const JSON& part = (*teile)[t];
                    if (!part.is_object()) continue;
                    auto partName = Stand::textWert(playbackKey(part, "name"));
                    if (!partName) partName = Stand::textWert(playbackKey(part, "kurz"));
                    if (!partName) continue;
                    Stand::Teil teil;
                    teil.name = playbackCut(*partName, Stand::maxText);
                    teil.kurz = playbackCutOpt(Stand::textWert(playbackKey(part, "kurz")), 12);
                    teil.startTakt = playbackZahlWenn(playbackKey(part, "startTakt"), playbackAbEins);
                    teil.laengeTakte = playbackZahlWenn(playbackKey(part, "laengeTakte"), playbackPositiv);
                    teil.startSek = playbackZahlWenn(playbackKey(part, "startSek"), playbackNichtNegativ);
                    teil.dauerSek = playbackZahlWenn(playbackKey(part, "dauerSek"), playbackPositiv);
                    teil.gruppe = playbackCutOpt(Stand::textWert(playbackKey(part, "gruppe")), Stand::maxText);
                    if (part.contains("startTakt") && !teil.startTakt)
                        warnungen.push_back(vor + ": startTakt < 1 bei „" + teil.name + "“");
                    arr.teile.push_back(std::move(teil));
                }
            }
            lied.arrangements.push_back(std::move(arr));
        }
    }

    if (const JSON* tempos = playbackKey(object, "tempos"); tempos && tempos->is_array()) {
        for (std::size_t t = 0; t < tempos->size() && t < Stand::maxTempos; ++t) {
            const JSON& element = (*tempos)[t];
            if (!element.is_object()) continue;
            Stand::TempoWechsel w;
            w.takt = Stand::zahlWert(playbackKey(element, "takt"));
            w.sek = Stand::zahlWert(playbackKey(element, "sek"));
            w.bpm = playbackTempo(playbackKey(element, "bpm"));
            w.taktart = Stand::taktartWert(playbackKey(element, "taktart"));
            if (w.bpm || w.taktart) lied.tempos.push_back(std::move(w));
        }
    }

    if (const JSON* cues = playbackKey(object, "cues"); cues && cues->is_array()) {
        if (cues->size() > Stand::maxCues) warnungen.push_back(vor + ": mehr als 2000 Cues – Rest ignoriert");
        for (std::size_t c = 0; c < cues->size() && c < Stand::maxCues; ++c) {
            const JSON& element = (*cues)[c];
            if (!element.is_object()) continue;
            Stand::PlaybackCue cue;
            const auto art = Stand::textWert(playbackKey(element, "art"));
            cue.art = art && art->size() == 10 && text::asciiLower(*art) == "automation" ? "automation" : "midi";
            cue.takt = Stand::zahlWert(playbackKey(element, "takt"));
            cue.sek = Stand::zahlWert(playbackKey(element, "sek"));
            cue.name = playbackCutOpt(Stand::textWert(playbackKey(element, "name")), Stand::maxText);
            cue.typ = playbackCutOpt(Stand::textWert(playbackKey(element, "typ")), 20);
            cue.kanal = playbackGanzIn(playbackKey(element, "kanal"), 1, 16);
            cue.nummer = playbackGanzIn(playbackKey(element, "nummer"), 0, 16383);
            cue.wert = playbackGanzIn(playbackKey(element, "wert"), 0, 16383);
            cue.bus = playbackCutOpt(Stand::textWert(playbackKey(element, "bus")), Stand::maxText);
            cue.ziel = playbackCutOpt(Stand::textWert(playbackKey(element, "ziel")), Stand::maxText);
            cue.arrangement = Stand::textWert(playbackKey(element, "arrangement"));
            lied.cues.push_back(std::move(cue));
        }
    }
    ok = true;
    return lied;
}

constexpr auto playbackEintragFields = std::make_tuple(
    json::field("lied", &Stand::SetlistEintrag::lied), json::field("arrangement", &Stand::SetlistEintrag::arrangement),
    json::field("tonart", &Stand::SetlistEintrag::tonart), json::field("bpm", &Stand::SetlistEintrag::bpm));
constexpr auto playbackSetlistFields =
    std::make_tuple(json::field("id", &Stand::Setlist::id), json::field("name", &Stand::Setlist::name),
                    json::field("datum", &Stand::Setlist::datum), json::field("eintraege", &Stand::Setlist::eintraege));
constexpr auto playbackTeilFields = std::make_tuple(
    json::field("name", &Stand::Teil::name), json::field("kurz", &Stand::Teil::kurz),
    json::field("startTakt", &Stand::Teil::startTakt), json::field("laengeTakte", &Stand::Teil::laengeTakte),
    json::field("startSek", &Stand::Teil::startSek), json::field("dauerSek", &Stand::Teil::dauerSek),
    json::field("gruppe", &Stand::Teil::gruppe));
constexpr auto playbackArrangementFields =
    std::make_tuple(json::field("id", &Stand::Arrangement::id), json::field("name", &Stand::Arrangement::name),
                    json::field("teile", &Stand::Arrangement::teile));
constexpr auto playbackTempoFields = std::make_tuple(
    json::field("takt", &Stand::TempoWechsel::takt), json::field("sek", &Stand::TempoWechsel::sek),
    json::field("bpm", &Stand::TempoWechsel::bpm), json::field("taktart", &Stand::TempoWechsel::taktart));
constexpr auto playbackCueFields =
    std::make_tuple(json::field("art", &Stand::PlaybackCue::art), json::field("takt", &Stand::PlaybackCue::takt),
                    json::field("sek", &Stand::PlaybackCue::sek), json::field("name", &Stand::PlaybackCue::name),
                    json::field("typ", &Stand::PlaybackCue::typ), json::field("kanal", &Stand::PlaybackCue::kanal),
                    json::field("nummer", &Stand::PlaybackCue::nummer), json::field("wert", &Stand::PlaybackCue::wert),
                    json::field("bus", &Stand::PlaybackCue::bus), json::field("ziel", &Stand::PlaybackCue::ziel),
                    json::field("arrangement", &Stand::PlaybackCue::arrangement));
constexpr auto playbackLiedFields = std::make_tuple(
    json::field("id", &Stand::Lied::id), json::field("titel", &Stand::Lied::titel),
    json::field("kuenstler", &Stand::Lied::kuenstler), json::field("tonart", &Stand::Lied::tonart),
    json::field("bpm", &Stand::Lied::bpm), json::field("taktart", &Stand::Lied::taktart),
    json::field("dauerSek", &Stand::Lied::dauerSek), json::field("arrangements", &Stand::Lied::arrangements),
    json::field("tempos", &Stand::Lied::tempos), json::field("cues", &Stand::Lied::cues));
constexpr auto playbackAktuellFields =
    std::make_tuple(json::field("setlist", &Stand::Aktuell::setlist), json::field("lied", &Stand::Aktuell::lied),
                    json::field("arrangement", &Stand::Aktuell::arrangement),
                    json::field("teil", &Stand::Aktuell::teil), json::field("takt", &Stand::Aktuell::takt),
                    json::field("sek", &Stand::Aktuell::sek), json::field("laeuft", &Stand::Aktuell::laeuft),
                    json::field("zeit", &Stand::Aktuell::zeit), json::field("bpm", &Stand::Aktuell::bpm));
constexpr auto playbackStandFields =
    std::make_tuple(json::field("quelle", &Stand::quelle), json::field("version", &Stand::version),
                    json::field("geraet", &Stand::geraet), json::field("stand", &Stand::stand),
                    json::field("revision", &Stand::revision), json::field("aktiveSetlist", &Stand::aktiveSetlist),
                    json::field("setlists", &Stand::setlists), json::field("lieder", &Stand::lieder),
                    json::field("aktuell", &Stand::aktuell), json::field("empfangen", &Stand::empfangen));

} // namespace

PlaybackStand::Fehler::Fehler(Art art)
    : std::runtime_error(art == Art::keinObjekt ? "Body muss ein JSON-Objekt sein"
                                                : "setlists oder lieder fehlt (mindestens eins von beiden)"),
      art_(art)
{
}

std::optional<std::string> PlaybackStand::textWert(const JSON* value)
{
    if (!value) return std::nullopt;
    if (value->is_string()) {
        const auto& raw = value->get_ref<const std::string&>();
        // Only a text that starts or ends with something other than a visible ASCII character
        // needs the Unicode trim.
        if (!raw.empty() && raw.front() > ' ' && raw.front() < 0x7f && raw.back() > ' ' && raw.back() < 0x7f)
            return raw;
        const auto trimmed = text::trim(raw);
        if (trimmed.empty()) return std::nullopt;
        return std::string(trimmed);
    }
    if (value->is_number_integer()) return std::to_string(value->get<std::int64_t>());
    if (value->is_number_unsigned()) return std::to_string(value->get<std::uint64_t>());
    if (value->is_number_float()) {
        const double d = value->get<double>();
        if (!std::isfinite(d)) return std::nullopt;
        char buffer[64];
        const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, d);
        if (error != std::errc()) return std::nullopt;
        return std::string(buffer, end);
    }
    return std::nullopt;
}

std::optional<double> PlaybackStand::zahlWert(const JSON* value)
{
    if (!value) return std::nullopt;
    if (value->is_number()) {
        const double d = value->get<double>();
        if (!std::isfinite(d)) return std::nullopt;
        return d;
    }
    if (!value->is_string()) return std::nullopt;
    std::string text = value->get<std::string>();
    for (auto& c : text)
        if (c == ',') c = '.';
    if (text.empty()) return std::nullopt;
    std::string_view digits = text;
    if (digits.front() == '+') digits.remove_prefix(1);
    double d = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), d);
    if (error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(d)) return std::nullopt;
    return d;
}

std::optional<double> PlaybackStand::zeitWert(const JSON* value)
{
    if (auto n = zahlWert(value)) {
        if (*n > 0) return *n > 1e11 ? *n / 1000 : *n;
        if (value->is_number()) return std::nullopt;
    }
    if (!value || !value->is_string()) return std::nullopt;
    return playbackISOZeit(value->get_ref<const std::string&>());
}

std::optional<std::string> PlaybackStand::taktartWert(const JSON* value)
{
    std::optional<std::int64_t> zaehler, nenner;
    if (value && value->is_object()) {
        zaehler = playbackGanz(json::member(*value, "zaehler"));
        nenner = playbackGanz(json::member(*value, "nenner"));
    } else if (auto text = textWert(value)) {
        std::vector<std::string> pieces;
        std::size_t begin = 0;
        while (begin <= text->size()) {
            const auto slash = std::min(text->find('/', begin), text->size());
            if (slash > begin) pieces.push_back(text->substr(begin, slash - begin));
            begin = slash + 1;
        }
        if (pieces.size() != 2) return std::nullopt;
        zaehler = playbackSignedInt(pieces[0]);
        nenner = playbackSignedInt(pieces[1]);
    }
    if (!zaehler || !nenner || *zaehler < 1 || *zaehler > 32) return std::nullopt;
    if (*nenner != 1 && *nenner != 2 && *nenner != 4 && *nenner != 8 && *nenner != 16 && *nenner != 32)
        return std::nullopt;
    return std::to_string(*zaehler) + "/" + std::to_string(*nenner);
}

PlaybackStand::Gelesen PlaybackStand::parse(std::string_view body, double now)
{
    JSON root = JSON::parse(body, nullptr, false);
    if (root.is_discarded() || !root.is_object()) throw Fehler(Fehler::Art::keinObjekt);
    Gelesen out;
    auto& s = out.stand;
    auto& w = out.warnungen;
    if (auto q = textWert(playbackKey(root, "quelle"))) s.quelle = playbackCut(*q, 60);
    s.version = playbackCutOpt(textWert(playbackKey(root, "version")), 40);
    s.geraet = playbackCutOpt(textWert(playbackKey(root, "geraet")), 80);
    s.stand = zeitWert(playbackKey(root, "stand"));
    if (root.contains("stand") && !s.stand) w.push_back("stand nicht lesbar (Unix-Sekunden oder ISO-8601)");
    s.revision = playbackGanz(playbackKey(root, "revision"));

    const JSON* lieder = playbackKey(root, "lieder");
    const JSON* setlists = playbackKey(root, "setlists");
    const bool hatLieder = lieder && lieder->is_array();
    const bool hatSetlists = setlists && setlists->is_array();
    if (!hatLieder && !hatSetlists) throw Fehler(Fehler::Art::leer);

    std::set<std::string, std::less<>> liedIds;
    if (hatLieder) {
        for (std::size_t i = 0; i < lieder->size(); ++i) {
            if (s.lieder.size() >= maxLieder) {
                w.push_back("mehr als 3000 Lieder – Rest ignoriert");
                break;
            }
            const JSON& element = (*lieder)[i];
            if (!element.is_object()) {
                w.push_back("lieder[" + std::to_string(i) + "] ist kein Objekt");
                continue;
            }
            bool ok = false;
            auto lied = playbackLiedLesen(element, i, w, ok);
            if (!ok) continue;
            if (liedIds.contains(lied.id)) {
                w.push_back("Lied " + lied.id + " doppelt – nur das erste gilt");
                continue;
            }
            liedIds.insert(lied.id);
            s.lieder.push_back(std::move(lied));
        }
    }

    std::set<std::string, std::less<>> setlistIds;
    if (hatSetlists) {
        for (std::size_t d = 0; d < setlists->size(); ++d) {
            if (s.setlists.size() >= maxSetlists) {
                w.push_back("mehr als 300 Setlists – Rest ignoriert");
                break;
            }
            const JSON& element = (*setlists)[d];
            if (!element.is_object()) {
                w.push_back("setlists[" + std::to_string(d) + "] ist kein Objekt");
                continue;
            }
            Setlist setlist;
            auto id = textWert(playbackKey(element, "id"));
            if (!id) {
                id = "setlist-" + std::to_string(d + 1);
                w.push_back("setlists[" + std::to_string(d) + "] ohne id – " + *id + " vergeben");
            }
            if (setlistIds.contains(*id)) {
                w.push_back("Setlist " + *id + " doppelt – nur die erste gilt");
                continue;
            }
            setlist.id = *id;
            auto name = textWert(playbackKey(element, "name"));
            setlist.name = name ? playbackCut(*name, maxText) : "Setlist " + std::to_string(d + 1);
            setlist.datum = playbackCutOpt(textWert(playbackKey(element, "datum")), 40);
            const JSON* eintraege = playbackKey(element, "eintraege");
            if (!eintraege || !eintraege->is_array()) eintraege = playbackKey(element, "lieder");
            if (eintraege && eintraege->is_array()) {
                for (std::size_t k = 0; k < eintraege->size() && k < maxLieder; ++k) {
                    const JSON& e = (*eintraege)[k];
                    SetlistEintrag eintrag;
                    std::optional<std::string> liedId;
                    if (auto direct = textWert(&e)) {
                        liedId = direct;
                    } else if (e.is_object()) {
                        liedId = textWert(playbackKey(e, "lied"));
                        if (!liedId) liedId = textWert(playbackKey(e, "id"));
                        eintrag.arrangement = textWert(playbackKey(e, "arrangement"));
                        eintrag.tonart = playbackCutOpt(textWert(playbackKey(e, "tonart")), 12);
                        eintrag.bpm = playbackTempo(playbackKey(e, "bpm"));
                    }
                    if (!liedId) {
                        w.push_back("Setlist " + setlist.id + ": Eintrag " + std::to_string(k + 1) + " ohne Lied");
                        continue;
                    }
                    if (hatLieder && !liedIds.contains(*liedId))
                        w.push_back("Setlist " + setlist.id + ": Lied " + *liedId + " fehlt in lieder");
                    eintrag.lied = *liedId;
                    setlist.eintraege.push_back(std::move(eintrag));
                }
            }
            setlistIds.insert(setlist.id);
            s.setlists.push_back(std::move(setlist));
        }
    }

    s.aktiveSetlist = textWert(playbackKey(root, "aktiveSetlist"));
    if (s.aktiveSetlist && !setlistIds.contains(*s.aktiveSetlist))
        w.push_back("aktiveSetlist " + *s.aktiveSetlist + " nicht in setlists");
    if (const JSON* aktuell = playbackKey(root, "aktuell"); aktuell && aktuell->is_object())
        s.aktuell = parseAktuell(*aktuell);
    s.empfangen = now;
    return out;
}

PlaybackStand::Aktuell PlaybackStand::parseAktuell(const JSON& object)
{
    Aktuell a;
    a.setlist = textWert(playbackKey(object, "setlist"));
    a.lied = textWert(playbackKey(object, "lied"));
    a.arrangement = textWert(playbackKey(object, "arrangement"));
    a.teil = playbackCutOpt(textWert(playbackKey(object, "teil")), maxText);
    a.takt = playbackZahlWenn(playbackKey(object, "takt"), playbackNichtNegativ);
    a.sek = playbackZahlWenn(playbackKey(object, "sek"), playbackNichtNegativ);
    if (const JSON* laeuft = playbackKey(object, "laeuft"); laeuft && laeuft->is_boolean())
        a.laeuft = laeuft->get<bool>();
    a.zeit = zeitWert(playbackKey(object, "zeit"));
    if (auto bpm = zahlWert(playbackKey(object, "bpm")); bpm && *bpm > 0 && *bpm < 400) a.bpm = bpm;
    return a;
}

void to_json(JSON& j, const PlaybackStand::SetlistEintrag& v) { json::putFields(j, v, playbackEintragFields); }
void from_json(const JSON& j, PlaybackStand::SetlistEintrag& v) { v = json::readFields(j, playbackEintragFields); }
void to_json(JSON& j, const PlaybackStand::Setlist& v) { json::putFields(j, v, playbackSetlistFields); }
void from_json(const JSON& j, PlaybackStand::Setlist& v) { v = json::readFields(j, playbackSetlistFields); }
void to_json(JSON& j, const PlaybackStand::Teil& v) { json::putFields(j, v, playbackTeilFields); }
void from_json(const JSON& j, PlaybackStand::Teil& v) { v = json::readFields(j, playbackTeilFields); }
void to_json(JSON& j, const PlaybackStand::Arrangement& v) { json::putFields(j, v, playbackArrangementFields); }
void from_json(const JSON& j, PlaybackStand::Arrangement& v) { v = json::readFields(j, playbackArrangementFields); }
void to_json(JSON& j, const PlaybackStand::TempoWechsel& v) { json::putFields(j, v, playbackTempoFields); }
void from_json(const JSON& j, PlaybackStand::TempoWechsel& v) { v = json::readFields(j, playbackTempoFields); }
void to_json(JSON& j, const PlaybackStand::PlaybackCue& v) { json::putFields(j, v, playbackCueFields); }
void from_json(const JSON& j, PlaybackStand::PlaybackCue& v) { v = json::readFields(j, playbackCueFields); }
void to_json(JSON& j, const PlaybackStand::Lied& v) { json::putFields(j, v, playbackLiedFields); }
void from_json(const JSON& j, PlaybackStand::Lied& v) { v = json::readFields(j, playbackLiedFields); }
void to_json(JSON& j, const PlaybackStand::Aktuell& v) { json::putFields(j, v, playbackAktuellFields); }
void from_json(const JSON& j, PlaybackStand::Aktuell& v) { v = json::readFields(j, playbackAktuellFields); }
void to_json(JSON& j, const PlaybackStand& v) { json::putFields(j, v, playbackStandFields); }
void from_json(const JSON& j, PlaybackStand& v) { v = json::readFields(j, playbackStandFields); }

} // namespace kelvane

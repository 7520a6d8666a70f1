#include "core/coupling/PlaybackStand.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <set>

#include <simdjson.h>

#include "core/coupling/PlaybackStandText.hpp"
#include "core/text/Text.hpp"
#include "core/util/ISOTime.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

using Stand = PlaybackStand;

// The sender's body is read through one of two value types with the same surface, so both
// readers share every rule: the general tree (the aktuell route, and the body where the fast
// reader might read a number or an escape differently) and simdjson's document, which a full
// state of megabytes needs: the tree of the general reader cost more than every check together.
class PlaybackBaumWert {
public:
    PlaybackBaumWert(const JSON* value = nullptr) : v_(value) {}

    explicit operator bool() const { return v_ != nullptr; }
    bool isString() const { return v_->is_string(); }
    std::string_view string() const { return v_->get_ref<const std::string&>(); }
    // Signed and unsigned alike, as the tree's is_number_integer.
    bool isInteger() const { return v_->is_number_integer(); }
    std::int64_t integer() const { return v_->get<std::int64_t>(); }
    bool isFloat() const { return v_->is_number_float(); }
    bool isNumber() const { return v_->is_number(); }
    double number() const { return v_->get<double>(); }
    bool isBoolean() const { return v_->is_boolean(); }
    bool boolean() const { return v_->get<bool>(); }
    bool isObject() const { return v_->is_object(); }
    bool isArray() const { return v_->is_array(); }
    PlaybackBaumWert member(std::string_view key) const { return json::member(*v_, key); }
    bool contains(std::string_view key) const { return v_->contains(key); }
    std::size_t size() const { return v_->size(); }
    // f(index, element) for the first `limit` elements while it returns true.
    template <class F> void each(std::size_t limit, F f) const
    {
        for (std::size_t i = 0; i < v_->size() && i < limit; ++i)
            if (!f(i, PlaybackBaumWert(&(*v_)[i]))) break;
    }

private:
    const JSON* v_;
};

class PlaybackDokWert {
public:
    PlaybackDokWert() = default;
    explicit PlaybackDokWert(simdjson::dom::element element) : e_(element), present_(true) {}

    explicit operator bool() const { return present_; }
    bool isString() const { return type() == simdjson::dom::element_type::STRING; }
    std::string_view string() const { return e_.get_string().value_unsafe(); }
    bool isInteger() const
    {
        return type() == simdjson::dom::element_type::INT64 || type() == simdjson::dom::element_type::UINT64;
    }
    // Beyond the signed range as the tree's get<std::int64_t> gives it.
    std::int64_t integer() const
    {
        if (type() == simdjson::dom::element_type::UINT64)
            return static_cast<std::int64_t>(e_.get_uint64().value_unsafe());
        return e_.get_int64().value_unsafe();
    }
    bool isFloat() const { return type() == simdjson::dom::element_type::DOUBLE; }
    bool isNumber() const { return isInteger() || isFloat(); }
    double number() const
    {
        switch (type()) {
        case simdjson::dom::element_type::INT64: return static_cast<double>(e_.get_int64().value_unsafe());
        case simdjson::dom::element_type::UINT64: return static_cast<double>(e_.get_uint64().value_unsafe());
        default: return e_.get_double().value_unsafe();
        }
    }
    bool isBoolean() const { return type() == simdjson::dom::element_type::BOOL; }
    bool boolean() const { return e_.get_bool().value_unsafe(); }
    bool isObject() const { return type() == simdjson::dom::element_type::OBJECT; }
    bool isArray() const { return type() == simdjson::dom::element_type::ARRAY; }
    // A key given twice counts with its last value, as in the tree.
    PlaybackDokWert member(std::string_view key) const
    {
        PlaybackDokWert found;
        simdjson::dom::object fields;
        if (e_.get(fields) != simdjson::SUCCESS) return found;
        for (const auto field : fields)
            if (field.key == key) found = PlaybackDokWert(field.value);
        return found;
    }
    bool contains(std::string_view key) const { return static_cast<bool>(member(key)); }
    std::size_t size() const
    {
        simdjson::dom::array elements;
        return e_.get(elements) == simdjson::SUCCESS ? elements.size() : 0;
    }
    template <class F> void each(std::size_t limit, F f) const
    {
        simdjson::dom::array elements;
        if (e_.get(elements) != simdjson::SUCCESS) return;
        std::size_t i = 0;
        for (const auto element : elements) {
            if (i >= limit || !f(i, PlaybackDokWert(element))) break;
            ++i;
        }
    }

private:
    simdjson::dom::element_type type() const { return e_.type(); }

    simdjson::dom::element e_;
    bool present_ = false;
};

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
template <class W> Stand::Aktuell playbackAktuellLesen(W object)
{
    Stand::Aktuell a;
    a.setlist = playbackTextWert(playbackKey(object, "setlist"));
    a.lied = playbackTextWert(playbackKey(object, "lied"));
    a.arrangement = playbackTextWert(playbackKey(object, "arrangement"));
    a.teil = playbackCutOpt(playbackTextWert(playbackKey(object, "teil")), Stand::maxText);
    a.takt = playbackZahlWenn(playbackKey(object, "takt"), playbackNichtNegativ);
    a.sek = playbackZahlWenn(playbackKey(object, "sek"), playbackNichtNegativ);
    if (const W laeuft = playbackKey(object, "laeuft"); laeuft && laeuft.isBoolean()) a.laeuft = laeuft.boolean();
    a.zeit = playbackZeitWert(playbackKey(object, "zeit"));
    if (auto bpm = playbackZahlWert(playbackKey(object, "bpm")); bpm && *bpm > 0 && *bpm < 400) a.bpm = bpm;
    return a;
}

template <class W> std::optional<std::string> playbackTextWert(W value)
{
    if (!value) return std::nullopt;
    if (value.isString()) {
        const std::string_view raw = value.string();
        // Only a text that starts or ends with something other than a visible ASCII character
        // needs the Unicode trim.
        if (!raw.empty() && raw.front() > ' ' && raw.front() < 0x7f && raw.back() > ' ' && raw.back() < 0x7f)
            return std::string(raw);
        const auto trimmed = text::trim(raw);
        if (trimmed.empty()) return std::nullopt;
        return std::string(trimmed);
    }
    if (value.isInteger()) return std::to_string(value.integer());
    if (value.isFloat()) {
        const double d = value.number();
        if (!std::isfinite(d)) return std::nullopt;
        char buffer[64];
        const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, d);
        if (error != std::errc()) return std::nullopt;
        return std::string(buffer, end);
    }
    return std::nullopt;
}

template <class W> std::optional<double> playbackZahlWert(W value)
{
    if (!value) return std::nullopt;
    if (value.isNumber()) {
        const double d = value.number();
        if (!std::isfinite(d)) return std::nullopt;
        return d;
    }
    if (!value.isString()) return std::nullopt;
    std::string text = std::string(value.string());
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

template <class W> std::optional<double> playbackZeitWert(W value)
{
    if (auto n = playbackZahlWert(value)) {
        if (*n > 0) return *n > 1e11 ? *n / 1000 : *n;
        if (value.isNumber()) return std::nullopt;
    }
    if (!value || !value.isString()) return std::nullopt;
    return playbackISOZeit(value.string());
}

template <class W> W playbackKey(W object, std::string_view key) { return object.member(key); }

template <class W> std::optional<double> playbackTempo(W value)
{
    const auto v = playbackZahlWert(value);
    if (!v || *v < 20 || *v > 400) return std::nullopt;
    return std::round(*v * 100) / 100;
}

template <class W> std::optional<std::int64_t> playbackGanz(W value)
{
    const auto v = playbackZahlWert(value);
    if (!v || std::trunc(*v) != *v || std::fabs(*v) >= 1e9) return std::nullopt;
    return static_cast<std::int64_t>(*v);
}

template <class W> std::optional<std::int64_t> playbackGanzIn(W value, std::int64_t lo, std::int64_t hi)
{
    auto v = playbackGanz(value);
    if (!v || *v < lo || *v > hi) return std::nullopt;
    return v;
}

template <class W> std::optional<double> playbackZahlWenn(W value, bool (*ok)(double))
{
    auto v = playbackZahlWert(value);
    if (!v || !ok(*v)) return std::nullopt;
    return v;
}

template <class W> std::optional<std::string> playbackTaktartWert(W value)
{
    std::optional<std::int64_t> zaehler, nenner;
    if (value && value.isObject()) {
        zaehler = playbackGanz(value.member("zaehler"));
        nenner = playbackGanz(value.member("nenner"));
    } else if (auto text = playbackTextWert(value)) {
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

template <class W> Stand::Lied playbackLiedLesen(W object, std::size_t i, std::vector<std::string>& warnungen, bool& ok)
{
    ok = false;
    Stand::Lied lied;
    auto titel = playbackCutOpt(playbackTextWert(playbackKey(object, "titel")), Stand::maxText);
    auto id = playbackTextWert(playbackKey(object, "id"));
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
    lied.kuenstler = playbackCutOpt(playbackTextWert(playbackKey(object, "kuenstler")), Stand::maxText);
    lied.tonart = playbackCutOpt(playbackTextWert(playbackKey(object, "tonart")), 12);
    lied.bpm = playbackTempo(playbackKey(object, "bpm"));
    lied.taktart = playbackTaktartWert(playbackKey(object, "taktart"));
    lied.dauerSek = playbackZahlWenn(playbackKey(object, "dauerSek"), playbackPositiv);
    if (object.contains("bpm") && !lied.bpm) warnungen.push_back(vor + ": bpm außerhalb 20–400");
    if (object.contains("taktart") && !lied.taktart) warnungen.push_back(vor + ": taktart nicht lesbar");

    if (const W arrs = playbackKey(object, "arrangements"); arrs && arrs.isArray()) {
        // The lists are made as long as the body's at once: a song's parts and cues were most of
        // the allocations and moves of a full state.
        lied.arrangements.reserve(std::min(arrs.size(), Stand::maxArrangements));
        arrs.each(Stand::maxArrangements, [&](std::size_t a, W element) {
            if (!element.isObject()) return true;
            Stand::Arrangement arr;
            arr.id =
                playbackCut(playbackTextWert(playbackKey(element, "id")).value_or("arr-" + std::to_string(a + 1)), 120);
            auto name = playbackTextWert(playbackKey(element, "name"));
            arr.name = name ? playbackCut(*name, Stand::maxText) : "Arrangement " + std::to_string(a + 1);
            if (const W teile = playbackKey(element, "teile"); teile && teile.isArray()) {
                if (teile.size() > Stand::maxTeile) warnungen.push_back(vor + ": mehr als 200 Teile – Rest ignoriert");
                arr.teile.reserve(std::min(teile.size(), Stand::maxTeile));
                teile.each(Stand::maxTeile, [&](std::size_t, W part) {
                    if (!part.isObject()) return true;
                    auto partName = playbackTextWert(playbackKey(part, "name"));
                    if (!partName) partName = playbackTextWert(playbackKey(part, "kurz"));
                    if (!partName) return true;
                    Stand::Teil teil;
                    teil.name = playbackCut(*partName, Stand::maxText);
                    teil.kurz = playbackCutOpt(playbackTextWert(playbackKey(part, "kurz")), 12);
                    teil.startTakt = playbackZahlWenn(playbackKey(part, "startTakt"), playbackAbEins);
                    teil.laengeTakte = playbackZahlWenn(playbackKey(part, "laengeTakte"), playbackPositiv);
                    teil.startSek = playbackZahlWenn(playbackKey(part, "startSek"), playbackNichtNegativ);
                    teil.dauerSek = playbackZahlWenn(playbackKey(part, "dauerSek"), playbackPositiv);
                    teil.gruppe = playbackCutOpt(playbackTextWert(playbackKey(part, "gruppe")), Stand::maxText);
                    if (part.contains("startTakt") && !teil.startTakt)
                        warnungen.push_back(vor + ": startTakt < 1 bei „" + teil.name + "“");
                    arr.teile.push_back(std::move(teil));
                    return true;
                });
            }
            lied.arrangements.push_back(std::move(arr));
            return true;
        });
    }

    if (const W tempos = playbackKey(object, "tempos"); tempos && tempos.isArray()) {
        tempos.each(Stand::maxTempos, [&](std::size_t, W element) {
            if (!element.isObject()) return true;
            Stand::TempoWechsel w;
            w.takt = playbackZahlWert(playbackKey(element, "takt"));
            w.sek = playbackZahlWert(playbackKey(element, "sek"));
            w.bpm = playbackTempo(playbackKey(element, "bpm"));
            w.taktart = playbackTaktartWert(playbackKey(element, "taktart"));
            if (w.bpm || w.taktart) lied.tempos.push_back(std::move(w));
            return true;
        });
    }

    if (const W cues = playbackKey(object, "cues"); cues && cues.isArray()) {
        if (cues.size() > Stand::maxCues) warnungen.push_back(vor + ": mehr als 2000 Cues – Rest ignoriert");
        lied.cues.reserve(std::min(cues.size(), Stand::maxCues));
        cues.each(Stand::maxCues, [&](std::size_t, W element) {
            if (!element.isObject()) return true;
            Stand::PlaybackCue cue;
            const auto art = playbackTextWert(playbackKey(element, "art"));
            cue.art = art && art->size() == 10 && text::asciiLower(*art) == "automation" ? "automation" : "midi";
            cue.takt = playbackZahlWert(playbackKey(element, "takt"));
            cue.sek = playbackZahlWert(playbackKey(element, "sek"));
            cue.name = playbackCutOpt(playbackTextWert(playbackKey(element, "name")), Stand::maxText);
            cue.typ = playbackCutOpt(playbackTextWert(playbackKey(element, "typ")), 20);
            cue.kanal = playbackGanzIn(playbackKey(element, "kanal"), 1, 16);
            cue.nummer = playbackGanzIn(playbackKey(element, "nummer"), 0, 16383);
            cue.wert = playbackGanzIn(playbackKey(element, "wert"), 0, 16383);
            cue.bus = playbackCutOpt(playbackTextWert(playbackKey(element, "bus")), Stand::maxText);
            cue.ziel = playbackCutOpt(playbackTextWert(playbackKey(element, "ziel")), Stand::maxText);
            cue.arrangement = playbackTextWert(playbackKey(element, "arrangement"));
            lied.cues.push_back(std::move(cue));
            return true;
        });
    }
    ok = true;
    return lied;
}

template <class W> Stand::Gelesen playbackLesen(W root, double now)
{
    using Fehler = Stand::Fehler;
    Stand::Gelesen out;
    auto& s = out.stand;
    auto& w = out.warnungen;
    if (auto q = playbackTextWert(playbackKey(root, "quelle"))) s.quelle = playbackCut(*q, 60);
    s.version = playbackCutOpt(playbackTextWert(playbackKey(root, "version")), 40);
    s.geraet = playbackCutOpt(playbackTextWert(playbackKey(root, "geraet")), 80);
    s.stand = playbackZeitWert(playbackKey(root, "stand"));
    if (root.contains("stand") && !s.stand) w.push_back("stand nicht lesbar (Unix-Sekunden oder ISO-8601)");
    s.revision = playbackGanz(playbackKey(root, "revision"));

    const W lieder = playbackKey(root, "lieder");
    const W setlists = playbackKey(root, "setlists");
    const bool hatLieder = lieder && lieder.isArray();
    const bool hatSetlists = setlists && setlists.isArray();
    if (!hatLieder && !hatSetlists) throw Fehler(Fehler::Art::leer);

    std::set<std::string, std::less<>> liedIds;
    if (hatLieder) {
        s.lieder.reserve(std::min(lieder.size(), Stand::maxLieder));
        lieder.each(std::numeric_limits<std::size_t>::max(), [&](std::size_t i, W element) {
            if (s.lieder.size() >= Stand::maxLieder) {
                w.push_back("mehr als 3000 Lieder – Rest ignoriert");
                return false;
            }
            if (!element.isObject()) {
                w.push_back("lieder[" + std::to_string(i) + "] ist kein Objekt");
                return true;
            }
            bool ok = false;
            auto lied = playbackLiedLesen(element, i, w, ok);
            if (!ok) return true;
            if (liedIds.contains(lied.id)) {
                w.push_back("Lied " + lied.id + " doppelt – nur das erste gilt");
                return true;
            }
            liedIds.insert(lied.id);
            s.lieder.push_back(std::move(lied));
            return true;
        });
    }

    std::set<std::string, std::less<>> setlistIds;
    if (hatSetlists) {
        setlists.each(std::numeric_limits<std::size_t>::max(), [&](std::size_t d, W element) {
            if (s.setlists.size() >= Stand::maxSetlists) {
                w.push_back("mehr als 300 Setlists – Rest ignoriert");
                return false;
            }
            if (!element.isObject()) {
                w.push_back("setlists[" + std::to_string(d) + "] ist kein Objekt");
                return true;
            }
            Stand::Setlist setlist;
            auto id = playbackTextWert(playbackKey(element, "id"));
            if (!id) {
                id = "setlist-" + std::to_string(d + 1);
                w.push_back("setlists[" + std::to_string(d) + "] ohne id – " + *id + " vergeben");
            }
            if (setlistIds.contains(*id)) {
                w.push_back("Setlist " + *id + " doppelt – nur die erste gilt");
                return true;
            }
            setlist.id = *id;
            auto name = playbackTextWert(playbackKey(element, "name"));
            setlist.name = name ? playbackCut(*name, Stand::maxText) : "Setlist " + std::to_string(d + 1);
            setlist.datum = playbackCutOpt(playbackTextWert(playbackKey(element, "datum")), 40);
            W eintraege = playbackKey(element, "eintraege");
            if (!eintraege || !eintraege.isArray()) eintraege = playbackKey(element, "lieder");
            if (eintraege && eintraege.isArray()) {
                setlist.eintraege.reserve(std::min(eintraege.size(), Stand::maxLieder));
                eintraege.each(Stand::maxLieder, [&](std::size_t k, W e) {
                    Stand::SetlistEintrag eintrag;
                    std::optional<std::string> liedId;
                    if (auto direct = playbackTextWert(e)) {
                        liedId = direct;
                    } else if (e.isObject()) {
                        liedId = playbackTextWert(playbackKey(e, "lied"));
                        if (!liedId) liedId = playbackTextWert(playbackKey(e, "id"));
                        eintrag.arrangement = playbackTextWert(playbackKey(e, "arrangement"));
                        eintrag.tonart = playbackCutOpt(playbackTextWert(playbackKey(e, "tonart")), 12);
                        eintrag.bpm = playbackTempo(playbackKey(e, "bpm"));
                    }
                    if (!liedId) {
                        w.push_back("Setlist " + setlist.id + ": Eintrag " + std::to_string(k + 1) + " ohne Lied");
                        return true;
                    }
                    if (hatLieder && !liedIds.contains(*liedId))
                        w.push_back("Setlist " + setlist.id + ": Lied " + *liedId + " fehlt in lieder");
                    eintrag.lied = *liedId;
                    setlist.eintraege.push_back(std::move(eintrag));
                    return true;
                });
            }
            setlistIds.insert(setlist.id);
            s.setlists.push_back(std::move(setlist));
            return true;
        });
    }

    s.aktiveSetlist = playbackTextWert(playbackKey(root, "aktiveSetlist"));
    if (s.aktiveSetlist && !setlistIds.contains(*s.aktiveSetlist))
        w.push_back("aktiveSetlist " + *s.aktiveSetlist + " nicht in setlists");
    if (const W aktuell = playbackKey(root, "aktuell"); aktuell && aktuell.isObject())
        s.aktuell = playbackAktuellLesen(aktuell);
    s.empfangen = now;
    return out;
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
    return playbackTextWert(PlaybackBaumWert(value));
}
std::optional<double> PlaybackStand::zahlWert(const JSON* value) { return playbackZahlWert(PlaybackBaumWert(value)); }
std::optional<double> PlaybackStand::zeitWert(const JSON* value) { return playbackZeitWert(PlaybackBaumWert(value)); }
std::optional<std::string> PlaybackStand::taktartWert(const JSON* value)
{
    return playbackTaktartWert(PlaybackBaumWert(value));
}

PlaybackStand::Gelesen PlaybackStand::parse(std::string_view body, double now)
{
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (parser.parse(body.data(), body.size()).get(root) == simdjson::SUCCESS) {
        if (root.type() != simdjson::dom::element_type::OBJECT) throw Fehler(Fehler::Art::keinObjekt);
        return playbackLesen(PlaybackDokWert(root), now);
    }
    // What simdjson refuses may still be JSON to the tree, which reads an integer beyond 64
    // bits as a float and skips a byte order mark; anything else it refuses as well.
    return playbackStandParseThroughTree(body, now);
}

PlaybackStand::Gelesen playbackStandParseThroughTree(std::string_view body, double now)
{
    using Fehler = PlaybackStand::Fehler;
    const JSON root = JSON::parse(body, nullptr, false);
    if (root.is_discarded() || !root.is_object()) throw Fehler(Fehler::Art::keinObjekt);
    return playbackLesen(PlaybackBaumWert(&root), now);
}

PlaybackStand::Aktuell PlaybackStand::parseAktuell(const JSON& object)
{
    return playbackAktuellLesen(PlaybackBaumWert(&object));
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

/*
 * Turns the engine's cards into the texts, tiles and voice lists that are shown, and the editor's
 * working copy into the JSON of a save. The functions keep no state of their own: cards, mode,
 * recognised speaker and picture addresses come in as arguments. A voice travels as one string,
 * "male", "female" or "klon:" with the voice id behind it; sprecherStimmenListe offers these
 * values, sprecherEntwurfAus picks the card's one and sprecherSpeicherAnfrage takes it apart
 * again.
 */
#include "app/speakers/SprecherLeiste.hpp"

#include <set>

#include "app/shell/UiText.hpp"
#include "app/speakers/SprecherGesicht.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

QString leisteText(const char* german) { return uiText(german); }

bool leisteVersteckt(const KarteInfo& karte) { return karte.hidden.value_or(false); }

} // namespace

// Callers pass the full list, not just the shown cards, or the colours would shift: without a
// colour of its own, the card at index 9 gets 1. A stored colour is answered as it is, without the
// modulo; sprecherFarbe brings it into range. A card that is not in the list gets 0.
long long sprecherFarbIndex(const std::vector<KarteInfo>& karten, const KarteInfo& karte)
{
    if (karte.color) return *karte.color;
    for (std::size_t i = 0; i < karten.size(); ++i)
        if (karten[i].id == karte.id) return static_cast<long long>(i % 8);
    return 0;
}

// A voice id wins over the gender. The name comes from the first clone flagged as assigned, not
// from comparing voice ids. Any gender other than "female", an empty one too, reads as the man's
// voice.
QString sprecherStimmText(const KarteInfo& karte)
{
    if (!karte.elevenVoiceID.empty()) {
        if (karte.appClones)
            for (const auto& klon : *karte.appClones)
                if (klon.assigned) return QString::fromStdString(klon.name);
        return leisteText(QT_TRANSLATE_NOOP("Kelvane", "Stimmklon"));
    }
    if (karte.gender == "female") return leisteText(QT_TRANSLATE_NOOP("Kelvane", "Frauenstimme"));
    return leisteText(QT_TRANSLATE_NOOP("Kelvane", "Männerstimme"));
}

// Recognition outranks the enrolment text, but only in automatic mode. Without a recognised
// speaker the comparison with the empty optional is false, so the enrolment text stays.
QString sprecherKartenZeile(const KarteInfo& karte, const std::string& modus,
                            const std::optional<std::string>& aktuellID)
{
    if (modus == "auto" && aktuellID == karte.id)
        return leisteText(QT_TRANSLATE_NOOP("Kelvane", "von Automatik erkannt"));
    return karte.enrolled ? leisteText(QT_TRANSLATE_NOOP("Kelvane", "eingelernt"))
                          : leisteText(QT_TRANSLATE_NOOP("Kelvane", "nicht eingelernt"));
}

// A photo that is not loaded yet is no error: the address is empty until the map has it, and the
// next build of the tiles picks it up.
QString sprecherFotoAdresse(const KarteInfo& karte, const SprecherFotoAdressen& fotos)
{
    if (!karte.photo) return {};
    auto it = fotos.find(*karte.photo);
    return it != fotos.end() ? it->second : QString();
}

std::vector<SprecherKachel> sprecherKacheln(const std::vector<KarteInfo>& karten, const std::string& modus,
                                            const std::optional<std::string>& aktuellID,
                                            const SprecherFotoAdressen& fotos)
{
    std::vector<SprecherKachel> out;
    // Three more than the cards: the automatic tile in front, man and woman at the end.
    out.reserve(karten.size() + 3);
    SprecherKachel automatisch;
    automatisch.modus = "auto";
    automatisch.art = SprecherKachel::Art::automatisch;
    automatisch.name = leisteText(QT_TRANSLATE_NOOP("Kelvane", "Automatisch"));
    automatisch.stimme = leisteText(QT_TRANSLATE_NOOP("Kelvane", "folgt dem Sprecher"));
    automatisch.zeile = leisteText(QT_TRANSLATE_NOOP("Kelvane", "App schaltet selbst um"));
    automatisch.aktiv = modus == "auto";
    automatisch.hervorheben = true;
    out.push_back(std::move(automatisch));
    for (const auto& karte : karten) {
        // Hidden cards get no tile but still count for the colours below, so hiding one does not
        // recolour the others.
        if (leisteVersteckt(karte)) continue;
        SprecherKachel k;
        k.modus = karte.id;
        k.art = SprecherKachel::Art::karte;
        k.name = QString::fromStdString(karte.name);
        k.stimme = sprecherStimmText(karte);
        k.zeile = sprecherKartenZeile(karte, modus, aktuellID);
        k.aktiv = modus == karte.id;
        k.bearbeitbar = true;
        k.initiale = sprecherInitiale(k.name);
        k.farbe = sprecherFarbIndex(karten, karte);
        k.foto = sprecherFotoAdresse(karte, fotos);
        out.push_back(std::move(k));
    }
    for (const bool mann : {true, false}) {
        SprecherKachel k;
        k.modus = mann ? "male" : "female";
        k.art = mann ? SprecherKachel::Art::mann : SprecherKachel::Art::frau;
        k.name = mann ? leisteText(QT_TRANSLATE_NOOP("Kelvane", "Mann spricht"))
                      : leisteText(QT_TRANSLATE_NOOP("Kelvane", "Frau spricht"));
        k.stimme = mann ? leisteText(QT_TRANSLATE_NOOP("Kelvane", "Männerstimme"))
                        : leisteText(QT_TRANSLATE_NOOP("Kelvane", "Frauenstimme"));
        k.zeile = leisteText(QT_TRANSLATE_NOOP("Kelvane", "ohne Karte"));
        k.aktiv = modus == k.modus;
        out.push_back(std::move(k));
    }
    return out;
}

// The pointers lead into the caller's vector and hold only while it is neither changed nor
// destroyed.
std::vector<const KarteInfo*> sprecherAusgeblendet(const std::vector<KarteInfo>& karten)
{
    std::vector<const KarteInfo*> out;
    for (const auto& karte : karten)
        if (leisteVersteckt(karte)) out.push_back(&karte);
    return out;
}

QString sprecherKopfZusatz(const std::string& modus, const std::optional<std::string>& aktuellName)
{
    // Only a missing name leaves the addition out; the mode decides just the wording.
    if (!aktuellName) return {};
    const QString name = QString::fromStdString(*aktuellName);
    if (modus == "auto") return leisteText(QT_TRANSLATE_NOOP("Kelvane", "· erkannt: ")) + name;
    return QStringLiteral("· ") + name;
}

QString sprecherWechselHinweis(const std::string& modus, const std::vector<KarteInfo>& karten)
{
    QString label;
    if (modus == "auto")
        label = leisteText(QT_TRANSLATE_NOOP("Kelvane", "Automatisch"));
    else if (modus == "male")
        label = leisteText(QT_TRANSLATE_NOOP("Kelvane", "Mann spricht"));
    else if (modus == "female")
        label = leisteText(QT_TRANSLATE_NOOP("Kelvane", "Frau spricht"));
    else {
        // The id stands in as the label when no card has it, for instance when the card vanished
        // from the list after the click.
        label = QString::fromStdString(modus);
        for (const auto& karte : karten)
            if (karte.id == modus) {
                label = QString::fromStdString(karte.name);
                break;
            }
    }
    return leisteText(QT_TRANSLATE_NOOP("Kelvane", "Ab jetzt: ")) + label +
           leisteText(QT_TRANSLATE_NOOP("Kelvane", " – gilt für alles, was ab dem Klick reinkommt."));
}

std::vector<SprecherStimmeWahl> sprecherStimmenListe(const std::vector<KarteInfo>& karten, const std::string& id)
{
    std::vector<SprecherStimmeWahl> out{
        {"male", leisteText(QT_TRANSLATE_NOOP("Kelvane", "Männerstimme (Standard)"))},
        {"female", leisteText(QT_TRANSLATE_NOOP("Kelvane", "Frauenstimme (Standard)"))},
    };
    const KarteInfo* karte = nullptr;
    for (const auto& k : karten)
        if (k.id == id) {
            karte = &k;
            break;
        }
    // A new card has an empty id and matches no card, so it is offered the two standard voices
    // only.
    if (!karte) return out;
    std::set<std::string> gelistet;
    if (karte->appClones)
        for (const auto& klon : *karte->appClones) {
            // The set drops repeated voices and keeps the first name. With clones A, A, B and the
            // assigned voice C the list is male, female, klon:A, klon:B, klon:C.
            if (!gelistet.insert(klon.voiceID).second) continue;
            out.push_back({"klon:" + klon.voiceID, leisteText(QT_TRANSLATE_NOOP("Kelvane", "Stimmklon: ")) +
                                                       QString::fromStdString(klon.name)});
        }
    // Without this entry the working copy of such a card would hold a voice that its own list does
    // not offer.
    if (!karte->elevenVoiceID.empty() && !gelistet.contains(karte->elevenVoiceID))
        out.push_back(
            {"klon:" + karte->elevenVoiceID, leisteText(QT_TRANSLATE_NOOP("Kelvane", "Stimmklon (zugewiesen)"))});
    return out;
}

// The voice becomes the same string that sprecherStimmenListe uses as its value, so the editor can
// find it in the list. The picture is set only when its address is loaded; otherwise the field
// keeps its default.
SprecherEntwurf sprecherEntwurfAus(const std::vector<KarteInfo>& karten, const KarteInfo& karte,
                                   const SprecherFotoAdressen& fotos)
{
    SprecherEntwurf e;
    e.id = karte.id;
    e.name = QString::fromStdString(karte.name);
    e.farbe = static_cast<int>(sprecherFarbIndex(karten, karte));
    if (!karte.elevenVoiceID.empty())
        e.stimme = "klon:" + karte.elevenVoiceID;
    else
        e.stimme = karte.gender == "female" ? "female" : "male";
    e.sichtbar = !karte.hidden.value_or(false);
    const QString foto = sprecherFotoAdresse(karte, fotos);
    if (!foto.isEmpty()) e.foto = foto;
    return e;
}

SprecherEntwurf sprecherEntwurfNeu(const std::vector<KarteInfo>& karten)
{
    SprecherEntwurf e;
    // The colour that the place behind the last card would give: with 10 cards that is index 10,
    // so 2.
    e.farbe = static_cast<int>(karten.size() % 8);
    return e;
}

std::optional<std::string> sprecherSpeicherAnfrage(const SprecherEntwurf& entwurf)
{
    JSON anfrage = JSON::object();
    anfrage["name"] = sprecherNameGetrimmt(entwurf.name).toStdString();
    anfrage["color"] = entwurf.farbe;
    anfrage["hidden"] = !entwurf.sichtbar;
    // A new card goes out without an id; karteSpeichern finds the one it was given by comparing
    // the lists before and after.
    if (!entwurf.id.empty()) anfrage["id"] = entwurf.id;
    constexpr std::string_view klon = "klon:";
    if (entwurf.stimme.starts_with(klon)) {
        // "klon:abc" sends "abc" and no gender. A standard voice sends the gender together with an
        // empty voice id, since a voice id that stayed on the card would win over the gender when
        // it is read back.
        anfrage["elevenVoiceID"] = entwurf.stimme.substr(klon.size());
    } else {
        anfrage["elevenVoiceID"] = "";
        anfrage["gender"] = entwurf.stimme;
    }
    try {
        return anfrage.dump();
    } catch (const JSON::exception&) {
        // Text that is no UTF-8 cannot be sent; the editor says "Nicht gespeichert".
        return std::nullopt;
    }
}

// Sends the id, the stored name and the new state only; colour and voice are not part of the
// request. Note the turn: visible in the argument is "hidden" false in the JSON.
std::optional<std::string> sprecherSichtAnfrage(const KarteInfo& karte, bool sichtbar)
{
    const JSON anfrage{{"id", karte.id}, {"name", karte.name}, {"hidden", !sichtbar}};
    try {
        return anfrage.dump();
    } catch (const JSON::exception&) {
        return std::nullopt;
    }
}

} // namespace kelvane

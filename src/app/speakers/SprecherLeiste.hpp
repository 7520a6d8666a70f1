#pragma once

// The "Wer spricht?" bar and the cards page's rules, as plain functions of the cards the engine
// reported: the tiles with their texts and states, a card's colour and voice text, the header's
// addition, the notice after a switch, the editor's voice list and the requests a save or a
// show/hide sends. SprecherkartenPageModel applies them; the tests read them without a view.

#include <QString>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/speakers/KartenAntwort.hpp"
#include "app/speakers/SprecherEntwurf.hpp"

namespace kelvane {

// One tile of the bar. `modus` is what a click chooses: "auto", "male", "female" or a card's id.
struct SprecherKachel {
    enum class Art { karte, automatisch, mann, frau };
    std::string modus;
    Art art = Art::karte;
    QString name;
    QString stimme;
    QString zeile;
    bool aktiv = false;
    bool hervorheben = false;
    bool bearbeitbar = false;
    // Of a card: its initial, colour index and picture address (empty while none is loaded).
    QString initiale;
    long long farbe = 0;
    QString foto;

    bool operator==(const SprecherKachel&) const = default;
};

// Loaded pictures by the cards' "photo" value.
using SprecherFotoAdressen = std::map<std::string, QString>;

// The card's `color`, else its place among all cards (hidden ones too) modulo 8.
long long sprecherFarbIndex(const std::vector<KarteInfo>& karten, const KarteInfo& karte);
// The assigned clone's name ("Stimmklon" without one) or the standard voice of the gender.
QString sprecherStimmText(const KarteInfo& karte);
QString sprecherKartenZeile(const KarteInfo& karte, const std::string& modus,
                            const std::optional<std::string>& aktuellID);
// The picture's address when the card has a photo and it is loaded.
QString sprecherFotoAdresse(const KarteInfo& karte, const SprecherFotoAdressen& fotos);
// Automatic, the shown cards, man, woman; "Sprecher anlegen" is the view's own.
std::vector<SprecherKachel> sprecherKacheln(const std::vector<KarteInfo>& karten, const std::string& modus,
                                            const std::optional<std::string>& aktuellID,
                                            const SprecherFotoAdressen& fotos);
std::vector<const KarteInfo*> sprecherAusgeblendet(const std::vector<KarteInfo>& karten);
// What follows "Wer spricht?": "· erkannt: Ute" in automatic mode, "· Ute" otherwise, "" without a name.
QString sprecherKopfZusatz(const std::string& modus, const std::optional<std::string>& aktuellName);
QString sprecherWechselHinweis(const std::string& modus, const std::vector<KarteInfo>& karten);

struct SprecherStimmeWahl {
    std::string wert;
    QString text;
};
// The standard voices, then the card's own clones (each voice once), then its assigned voice
// when it is none of them.
std::vector<SprecherStimmeWahl> sprecherStimmenListe(const std::vector<KarteInfo>& karten, const std::string& id);

// The working copy of a card, opened from the bar or for a new card.
SprecherEntwurf sprecherEntwurfAus(const std::vector<KarteInfo>& karten, const KarteInfo& karte,
                                   const SprecherFotoAdressen& fotos);
SprecherEntwurf sprecherEntwurfNeu(const std::vector<KarteInfo>& karten);

// The body of sprecherSpeichern for a save of the editor, and for taking a card out of the bar
// or putting it back. None when it cannot be encoded.
std::optional<std::string> sprecherSpeicherAnfrage(const SprecherEntwurf& entwurf);
std::optional<std::string> sprecherSichtAnfrage(const KarteInfo& karte, bool sichtbar);

} // namespace kelvane

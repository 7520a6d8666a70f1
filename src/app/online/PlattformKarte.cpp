/*
 * Links the card in QML to the engine through a poll loop and a set of actions. aktualisieren asks
 * for the state, anwenden stores it, neuZeichnen derives texts and chips, and planen sets the
 * timer for the next round. Actions go through aktion, which halts the loop, runs the operation
 * and then asks again. The counter abfrage_ ties these together: an answer counts only if its
 * number is still the current one, so a late answer can neither overwrite newer state nor start a
 * second loop.
 */
#include "app/online/PlattformKarte.hpp"

#include <QDateTime>
#include <QLocale>
#include <QVariantList>
#include <algorithm>

#include "app/account/KontoAnsicht.hpp"
#include "app/model/AppModel.hpp"
#include "app/shell/UiText.hpp"
#include "core/edition/Produkt.hpp"

namespace kelvane {

namespace {

QString karteQ(const std::string& text) { return QString::fromStdString(text); }

// Fills the role map of one chip. Names of the two automatic choices are looked up in the
// interface language, while speaker names pass through untouched, so a name that happens to match
// a known text is not translated.
QVariant karteChipVariant(const PlattformKarteTexte::Eintrag& e)
{
    // The two automatic choices are the card's own; the others are the account's speakers.
    const bool eigen = e.id == PlattformSprecher::automatisch || e.id == PlattformSprecher::dolmetscher;
    return QVariantMap{{"id", karteQ(e.id)},
                       {"name", eigen ? uiText(e.name) : karteQ(e.name)},
                       {"unter", uiText(e.unter)},
                       {"detail", uiText(e.detail.value_or(""))},
                       {"hilfe", uiText(e.hilfe.value_or(""))},
                       {"gewaehlt", e.gewaehlt},
                       {"aktiv", e.aktiv}};
}

std::string karteUhrzeit(double sekunden)
{
    // Fractions of a second are cut off by the cast, and the result is in the system's local time
    // zone.
    const QTime zeit = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(sekunden)).time();
    return QLocale().toString(zeit, QLocale::ShortFormat).toStdString();
}

QVariantList karteTexte(const std::vector<std::string>& texte)
{
    QVariantList out;
    for (const auto& t : texte) out.push_back(karteQ(t));
    return out;
}

} // namespace

PlattformKarte::PlattformKarte(AppModel& model, KontoAnsicht& konto, PlattformKarteSetup setup, QObject* parent)
    : QObject(parent), model_(model), konto_(konto), setup_(std::move(setup)),
      chips_([](const PlattformKarteTexte::Eintrag& e) { return e.id; }, karteChipVariant, "chip", this)
{
    // Filled in before any drawing, so neuZeichnen has a formatter to pass on even when the setup
    // gave none.
    if (!setup_.uhrzeit) setup_.uhrzeit = karteUhrzeit;
    // Session and sign-in state decide the start button and whether the path can change, yet they
    // are not part of the polled view; a change there has to redraw from the view already held.
    connect(&model_, &AppModel::sessionLiveChanged, this, &PlattformKarte::neuZeichnen);
    connect(&konto_, &KontoAnsicht::standChanged, this, &PlattformKarte::neuZeichnen);
    // The failure text is read from the model inside karte() and is not held in karte_.
    // neuZeichnen would find nothing changed, so the signal is passed on directly.
    connect(&model_, &AppModel::changeFailuresChanged, this, &PlattformKarte::karteChanged);
}

PlattformKarte::~PlattformKarte()
{
    // The timer's callback holds this, so it must not fire once the object is gone.
    if (timer_) timer_->cancel();
}

QVariantMap PlattformKarte::karte() const
{
    // The languages row is joined here from the single parts rather than taken from the ready
    // line, so that each part is looked up on its own.
    const auto& k = karte_;
    QVariantList verlaengern;
    for (auto n : k.verlaengern) verlaengern.push_back(static_cast<int>(n));
    // Peer texts (the platform's messages, names, sentences) go out as they are; the card shows
    // them as plain text. The card's own texts are looked up in the interface language, also
    // those it composes around a peer's name ("Geplant: …"), whose name stays as it is.
    return {
        {"online", k.online},
        {"aktiv", k.aktiv},
        {"wegAenderbar", k.wegAenderbar},
        {"zustandZeigen", k.zustandZeigen},
        {"zustandText", k.zustandArt == PlattformZustand::Art::fehler ? karteQ(k.zustandText) : uiText(k.zustandText)},
        {"zustandSymbol", karteQ(k.zustandSymbol)},
        {"zustandFarbton", karteQ(std::string(toString(k.zustandFarbton)))},
        {"zustandFett", k.zustandFett},
        {"waechterZeigen", k.waechterZeigen},
        {"waechterText", karteQ(k.waechterText)},
        {"waechterBeenden", k.waechterBeenden},
        {"endeBaldZeigen", k.endeBaldZeigen},
        {"endeBaldText", uiText(k.endeBaldText)},
        {"verlaengern", verlaengern},
        {"planZeile", uiText(k.planZeile)},
        {"terminZeigen", k.terminZeigen},
        {"terminText", uiText(k.terminText)},
        {"autostart", k.autostart},
        {"sprachenZeigen", k.sprachenZeigen},
        {"sprachenZeile", uiTexte(k.sprachen).join(" \u00b7 ")},
        {"hinweise", karteTexte(k.hinweise)},
        {"plaetzeZeigen", k.plaetzeZeigen},
        {"plaetzeText", uiText(k.plaetzeText)},
        {"nurTextZeile", uiText(k.nurTextZeile)},
        {"tor", karteQ(k.tor)},
        {"tempoModus", karteQ(k.tempoModus)},
        {"tempoGrund", karteQ(k.tempoGrund)},
        {"beschleunigen", k.beschleunigen},
        {"saetze", karteTexte(k.saetze)},
        {"linkZeigen", k.linkZeigen},
        {"linkText", karteQ(k.linkText)},
        {"meldung", karteQ(k.meldung)},
        {"fehler", karteQ(model_.changeFailure("plattform"))},
        {"startAktiv", k.startAktiv},
        {"startGrund", k.startGrund.empty() ? QString() : uiText(k.startGrund)}};
}

void PlattformKarte::setActive(bool active)
{
    // The status page's card and the QR page both follow the model, and a page that comes may
    // say so before the one that goes: it polls while any of them is shown.
    shownBy_ = std::max(0, shownBy_ + (active ? 1 : -1));
    // Acts on the change between none and some. If the new page reports first, the count goes 1,
    // 2, 1 and polling runs on; in the other order, 1, 0, 1, it stops and starts again with an
    // immediate query. The floor at zero keeps a surplus "false" from swallowing the next "true".
    if ((shownBy_ > 0) == active_) return;
    active_ = shownBy_ > 0;
    if (active_) {
        aktualisieren();
        return;
    }
    // Makes an answer still under way count as outdated. The last view is kept, so the card has
    // something to show when it returns.
    ++abfrage_;
    if (timer_) timer_->cancel();
    timer_.reset();
}

// May also be called while the card is not active: the answer is then applied once and no further
// round is planned.
void PlattformKarte::aktualisieren()
{
    if (timer_) timer_->cancel();
    timer_.reset();
    // If query 5 is under way and an action raises the counter to 6, the query after it gets 7,
    // and the answer to 5 is dropped.
    const std::uint64_t nr = ++abfrage_;
    model_.call<std::optional<PlattformAnsicht>>(
        [](OnlineEngine& e) { return e.onlineAnsicht(); },
        [this, nr](AppModel&, std::exception_ptr fehler, std::optional<PlattformAnsicht> ansicht) {
            if (nr != abfrage_) return;
            // A failed query leaves the last view standing, and the loop still goes on below, so
            // the next round can recover.
            if (!fehler) anwenden(std::move(ansicht));
            if (active_) planen();
        });
}

// The interval starts when an answer arrives, not when the question was asked, so a slow engine
// does not pile up queries.
void PlattformKarte::planen()
{
    if (timer_) timer_->cancel();
    timer_ = model_.clock().after(takt, [this] { aktualisieren(); });
}

void PlattformKarte::vorAktion()
{
    // Raising the counter drops an answer that may show the state from before the action;
    // otherwise a control could jump back for a moment.
    ++abfrage_;
    if (timer_) timer_->cancel();
    timer_.reset();
}

void PlattformKarte::anwenden(std::optional<PlattformAnsicht> ansicht)
{
    if (ansicht == ansicht_) return;
    const bool warDa = ansicht_.has_value();
    // Stored before the signals go out, so a slot that reads presence or view gets the new state.
    ansicht_ = std::move(ansicht);
    if (warDa != ansicht_.has_value()) Q_EMIT vorhandenChanged();
    Q_EMIT ansichtChanged();
    neuZeichnen();
}

void PlattformKarte::neuZeichnen()
{
    if (!ansicht_) return;
    auto k = PlattformKarteTexte::karte(*ansicht_, model_.sessionLive(), konto_.abgemeldet(), setup_.uhrzeit);
    // Chips show only while sending. They are assigned before the comparison below because they
    // are not part of the card record and may change when it does not.
    chips_.assign(ansicht_->aktiv ? PlattformKarteTexte::eintraege(*ansicht_)
                                  : std::vector<PlattformKarteTexte::Eintrag>{});
    if (k == karte_) return;
    karte_ = std::move(k);
    Q_EMIT karteChanged();
}

// Common path of the operations that change something in the engine. It also resumes the polling
// that vorAktion stopped, since aktualisieren runs after success and failure alike.
void PlattformKarte::aktion(std::function<boost::asio::awaitable<void>(OnlineEngine&)> op)
{
    vorAktion();
    // The card reads the platform's state again either way; a choice that did not take (its
    // settings not on disk) is said on the card, whose controls then show what is stored.
    model_.run(std::move(op), [this](AppModel& m, std::exception_ptr error) {
        // Recorded under the same key that karte() reads for its "fehler" entry.
        m.changeOutcome("plattform", error);
        aktualisieren();
    });
}

void PlattformKarte::wegSetzen(const QString& weg)
{
    // An unknown word is ignored here; without this check it would be taken as the local path
    // below.
    if (weg != "lokal" && weg != "online") return;
    const PlattformWeg w = weg == "online" ? PlattformWeg::online : PlattformWeg::lokal;
    aktion([w](OnlineEngine& e) { return e.onlineWegSetzen(w); });
}

void PlattformKarte::autostartSetzen(bool an)
{
    aktion([an](OnlineEngine& e) { return e.onlineAutostartSetzen(an); });
}

void PlattformKarte::starten()
{
    aktion([](OnlineEngine& e) { return e.onlineStarten(); });
}

void PlattformKarte::stoppen()
{
    aktion([](OnlineEngine& e) { return e.onlineStoppen(); });
}

void PlattformKarte::verlaengern(int minuten)
{
    aktion([minuten](OnlineEngine& e) { return e.onlineVerlaengern(minuten); });
}

void PlattformKarte::waechterVerwerfen()
{
    aktion([](OnlineEngine& e) { return e.onlineWaechterVerwerfen(); });
}

void PlattformKarte::torSetzen(const QString& modus)
{
    const auto m = torModusFromString(modus.toStdString());
    // An unknown word ends here, before vorAktion, so the polling is not disturbed.
    if (!m) return;
    aktion([m = *m](OnlineEngine& e) { return e.onlineTorSetzen(m); });
}

// Sends the complete tempo setting; the three setters copy the held one and change a single field.
void PlattformKarte::tempoSenden(TempoRegler tempo)
{
    aktion([tempo](OnlineEngine& e) { return e.onlineTempoSetzen(tempo); });
}

void PlattformKarte::tempoModusSetzen(const QString& modus)
{
    const auto m = tempoModusFromString(modus.toStdString());
    // Without a view there are no stored values for the other fields, and sending defaults would
    // overwrite them.
    if (!m || !ansicht_) return;
    TempoRegler t = ansicht_->tempo;
    t.modus = *m;
    tempoSenden(t);
}

void PlattformKarte::tempoGrundSetzen(const QString& grund)
{
    const auto g = tempoGrundFromString(grund.toStdString());
    if (!g || !ansicht_) return;
    TempoRegler t = ansicht_->tempo;
    t.grund = *g;
    tempoSenden(t);
}

void PlattformKarte::beschleunigenSetzen(bool an)
{
    if (!ansicht_) return;
    TempoRegler t = ansicht_->tempo;
    t.beschleunigen = an;
    tempoSenden(t);
}

void PlattformKarte::sprecherWaehlen(const QString& id)
{
    // The id is converted into a string owned by the operation, which may run after the caller's
    // QString is gone.
    aktion([id = id.toStdString()](OnlineEngine& e) { return e.onlineSprecherWaehlen(id); });
}

void PlattformKarte::sprecherNeuLaden()
{
    aktion([](OnlineEngine& e) { return e.onlineSprecherNeuLaden(); });
}

void PlattformKarte::imKontoBearbeiten()
{
    // A base from the setup wins over the edition's. Opening the page changes nothing in the
    // engine, so this does not go through aktion.
    const std::string basis = setup_.kontoBasis ? *setup_.kontoBasis : std::string(Produkt::kontoBasis().buffer());
    model_.platform().openURL(PlattformKarteTexte::sprecherEditor(basis));
}

void PlattformKarte::linkKopieren()
{
    // Copies the full address, not the shortened linkText on the card; without a view or address
    // the clipboard is left alone.
    if (ansicht_ && ansicht_->zuhoererURL) model_.platform().copyText(*ansicht_->zuhoererURL);
}

} // namespace kelvane

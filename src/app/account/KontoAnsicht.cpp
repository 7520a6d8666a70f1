#include "app/account/KontoAnsicht.hpp"

#include <QVariantList>

#include "app/model/AppModel.hpp"
#include "app/shell/UiText.hpp"

namespace kelvane {

namespace {

QString kontoQ(const std::string& text) { return QString::fromStdString(text); }

QVariant kontoZeileVariant(const KontoTexte::StimmZeile& z)
{
    QVariantList eintraege;
    for (const auto& e : z.eintraege)
        eintraege.push_back(QVariantMap{{"label", kontoQ(e.label)}, {"tag", kontoQ(e.tag)}});
    return QVariantMap{{"sprache", kontoQ(z.sprache)}, {"name", kontoQ(z.name)},      {"klon", z.klon},
                       {"nurOnline", z.nurOnline},     {"picker", z.picker},          {"eintraege", eintraege},
                       {"gewaehlt", z.gewaehlt},       {"anzeige", kontoQ(z.anzeige)}};
}

} // namespace

KontoAnsicht::KontoAnsicht(AppModel& model, QObject* parent)
    : QObject(parent), model_(model),
      zeilen_([](const KontoTexte::StimmZeile& z) { return z.sprache; }, kontoZeileVariant, "zeile", this)
{
    connect(&model_, &AppModel::sessionLiveChanged, this, &KontoAnsicht::anmeldenNeu);
    connect(&model_, &AppModel::changeFailuresChanged, this, &KontoAnsicht::fehlerChanged);
    // The church edition has no account: nothing to ask.
    if (model_.kanzelfunk()) aktualisieren();
}

KontoAnsicht::~KontoAnsicht()
{
    if (timer_) timer_->cancel();
}

QVariantMap KontoAnsicht::status() const
{
    const auto z = ohneKonto() ? KontoTexte::statusOhneKonto()
                               : KontoTexte::statusZeile(stand_ ? stand_->zustand : KontoZustand::pruefe,
                                                         !(stand_ && stand_->unerreichbar));
    return {{"text", uiText(z.text)}, {"farbton", kontoQ(std::string(toString(z.farbton)))}};
}

QVariantMap KontoAnsicht::anmeldung() const
{
    const auto a = KontoTexte::anmeldung(stand_.value_or(KontoStand{}));
    return {{"wartet", a.wartet}, {"knopfAktiv", a.knopfAktiv}, {"meldung", kontoQ(a.meldung)}};
}

QVariantMap KontoAnsicht::hinweis() const
{
    const auto h = KontoTexte::hinweis(stand_ ? stand_->senderHinweis : std::nullopt);
    return {{"zeigen", h.zeigen}, {"titel", h.zeigen ? uiText(h.titel) : QString()}, {"text", kontoQ(h.text)}};
}

QVariantMap KontoAnsicht::glossar() const
{
    const auto anzahl = stand_ ? stand_->glossarAnzahl : std::nullopt;
    const auto standard = stand_ ? stand_->glossarStandardAnzahl : std::nullopt;
    return {{"anzahl", kontoQ(KontoTexte::glossarAnzahl(anzahl))},
            {"standardZeigen", KontoTexte::standardZeigen(standard)},
            {"standard", kontoQ(KontoTexte::glossarAnzahl(standard))}};
}

QString KontoAnsicht::stimmeFehler() const
{
    return stand_ && stand_->stimmeFehler ? kontoQ(*stand_->stimmeFehler) : QString();
}

QString KontoAnsicht::fehler() const { return kontoQ(model_.changeFailure("konto")); }

QVariantMap KontoAnsicht::logo(double groesse) const
{
    QVariantList balken;
    for (const auto& b : KontoTexte::logoBalken(groesse))
        balken.push_back(QVariantMap{{"x", b.x}, {"y", b.y}, {"breite", b.breite}, {"hoehe", b.hoehe}});
    return {{"radius", KontoTexte::logoRadius(groesse)}, {"balken", balken}};
}

void KontoAnsicht::aktualisieren()
{
    if (timer_) timer_->cancel();
    timer_.reset();
    const std::uint64_t nr = ++abfrage_;
    model_.call<std::optional<KontoStand>>(
        [](KontoEngine& e) { return e.kontoStand(); },
        [this, nr](AppModel&, std::exception_ptr fehler, std::optional<KontoStand> stand) {
            // An older answer that a newer request overtook changes nothing.
            if (nr != abfrage_) return;
            if (!fehler) anwenden(std::move(stand));
            planen();
        });
}

void KontoAnsicht::vorAktion()
{
    // A reading already under way may predate the action; its answer is dropped.
    ++abfrage_;
    if (timer_) timer_->cancel();
    timer_.reset();
}

void KontoAnsicht::planen()
{
    if (timer_) timer_->cancel();
    timer_ = model_.clock().after(takt, [this] { aktualisieren(); });
}

void KontoAnsicht::anwenden(std::optional<KontoStand> stand)
{
    const bool erste = !beantwortet_;
    beantwortet_ = true;
    if (stand == stand_ && !erste) return;
    const bool hinweisNeu =
        (stand ? stand->senderHinweis : std::nullopt) != (stand_ ? stand_->senderHinweis : std::nullopt);
    stand_ = std::move(stand);
    std::vector<KontoTexte::StimmZeile> zeilen;
    if (stand_)
        for (const auto& s : stand_->stimmen) zeilen.push_back(KontoTexte::stimmZeile(s));
    zeilen_.assign(zeilen);
    Q_EMIT standChanged();
    if (hinweisNeu) Q_EMIT hinweisChanged();
    anmeldenNeu();
}

void KontoAnsicht::anmeldenNeu()
{
    const bool zeigen = KontoTexte::anmeldenZeigen(stand_, model_.sessionLive());
    if (zeigen == anmeldenZeigen_) return;
    anmeldenZeigen_ = zeigen;
    Q_EMIT anmeldenZeigenChanged();
}

void KontoAnsicht::gemacht(AppModel& m, std::exception_ptr error)
{
    // What the account keeps (the sign-in, the voice per language) may not reach the disk: the
    // page says so and shows the account's state as it is.
    m.changeOutcome("konto", error);
    aktualisieren();
}

void KontoAnsicht::oeffnen(const std::string& pfad)
{
    model_.run([pfad](KontoEngine& e) { return e.kontoOeffnen(pfad); });
}

void KontoAnsicht::pruefen()
{
    vorAktion();
    model_.run([](KontoEngine& e) { return e.kontoPruefen(); },
               [this](AppModel& m, std::exception_ptr error) { gemacht(m, error); });
}

void KontoAnsicht::abmelden()
{
    vorAktion();
    model_.run([](KontoEngine& e) { return e.kontoAbmelden(); },
               [this](AppModel& m, std::exception_ptr error) { gemacht(m, error); });
}

void KontoAnsicht::stimmeWaehlen(const QString& sprache, const QString& wahl)
{
    vorAktion();
    model_.run([sprache = sprache.toStdString(),
                wahl = wahl.toStdString()](KontoEngine& e) { return e.kontoStimmeWaehlen(sprache, wahl); },
               [this](AppModel& m, std::exception_ptr error) { gemacht(m, error); });
}

void KontoAnsicht::imBrowserAnmelden()
{
    vorAktion();
    // The button is off at once, before the engine has the receiver running.
    if (stand_ && !stand_->arbeitet) {
        stand_->arbeitet = true;
        Q_EMIT standChanged();
    }
    model_.run([](KontoEngine& e) { return e.kontoAnmelden(); },
               [this](AppModel& m, std::exception_ptr error) { gemacht(m, error); });
}

void KontoAnsicht::browserErneutOeffnen()
{
    model_.run([](KontoEngine& e) { return e.kontoBrowserErneutOeffnen(); });
}

void KontoAnsicht::abbrechen()
{
    vorAktion();
    // Back to the button at once; the engine's state follows.
    if (stand_ && stand_->browserURL) {
        stand_->browserURL.reset();
        Q_EMIT standChanged();
    }
    model_.run([](KontoEngine& e) { return e.kontoAnmeldungAbbrechen(); },
               [this](AppModel& m, std::exception_ptr error) { gemacht(m, error); });
}

void KontoAnsicht::hinweisOK()
{
    vorAktion();
    if (stand_ && stand_->senderHinweis) {
        stand_->senderHinweis.reset();
        Q_EMIT hinweisChanged();
    }
    model_.run([](KontoEngine& e) { return e.kontoHinweisBestaetigen(); },
               [this](AppModel& m, std::exception_ptr error) { gemacht(m, error); });
}

} // namespace kelvane

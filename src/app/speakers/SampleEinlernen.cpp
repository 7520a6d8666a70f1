/*
 * Drives the sample, enrolment, recording and listening controls for the card the page holds as
 * current. Each engine request goes out through AppModel::call, and its answer lands in this
 * object's fields or the page's message line, after which changed() lets QML read einlernenDaten()
 * and klonDaten() again. Answers that can be overtaken carry a number: pruefNummer_ for checks,
 * aufnahmeAnfrage_ for recording requests. A finished recording enters through setDatei() like a
 * chosen file, so it gets the same check. The callbacks hold a QPointer because the section may be
 * gone when an answer comes.
 */
#include "app/speakers/SampleEinlernen.hpp"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <cmath>
#include <cstdio>

#include "app/model/AppModel.hpp"
#include "app/shell/UiText.hpp"
#include "app/speakers/SprecherTexte.hpp"
#include "core/edition/Produkt.hpp"

namespace kelvane {

namespace {

// The context must equal the one in the QT_TRANSLATE_NOOP marks; under another context Qt finds no
// entry and returns the German source text.
QString sampleTr(const char* text) { return QCoreApplication::translate("Kelvane", text); }
QString sampleQ(const std::string& text) { return QString::fromStdString(text); }

// Qt's dialog for one audio file; none when cancelled.
std::optional<std::string> sampleDateiDialog()
{
    const QString pfad = QFileDialog::getOpenFileName(
        nullptr, sampleTr(QT_TRANSLATE_NOOP("Kelvane", "Sample für die Sprecherkarte: 1–3 Minuten, nur diese Person")),
        QString(),
        sampleTr(QT_TRANSLATE_NOOP("Kelvane", "Audio")) + " (*.wav *.mp3 *.m4a *.mp4 *.aac *.aif *.aiff *.flac *.ogg)");
    if (pfad.isEmpty()) return std::nullopt;
    return pfad.toStdString();
}

// Halves away from zero, written with its sign when negative.
std::string sampleGanz(double wert) { return std::to_string(static_cast<long long>(std::round(wert))); }

// The running length is read from the engine this often while a recording runs and the page shows.
constexpr double aufnahmeTakt = 0.5;

} // namespace

std::string aufnahmeLaufText(double sekunden)
{
    // Rounds down so that a second shows only once it is complete: 42.9 gives "0:42" and 125 gives
    // "2:05". Negative input counts as 0. There is no hour part, so 3600 gives "60:00".
    const auto ganz = static_cast<long long>(std::floor(std::max(0.0, sekunden)));
    char zeit[32];
    std::snprintf(zeit, sizeof zeit, "%lld:%02lld", ganz / 60, ganz % 60);
    return sampleTr(QT_TRANSLATE_NOOP("Kelvane", "Aufnahme läuft · %1")).arg(QString::fromLatin1(zeit)).toStdString();
}

std::string sampleUrteilText(const SampleCheck& check)
{
    std::string teile =
        dauerText(check.speechSeconds) + sampleTr(QT_TRANSLATE_NOOP("Kelvane", " Sprache")).toStdString();
    // Loudness and speech share are left out when the check did not report them. A loudness of
    // -18.5 is written as -19, and a share of 0.93 as 93.
    if (check.lufs) teile += " · " + sampleGanz(*check.lufs) + " LUFS";
    if (check.speechShare)
        teile += " · " + sampleGanz(*check.speechShare * 100) +
                 sampleTr(QT_TRANSLATE_NOOP("Kelvane", " % Rede")).toStdString();
    const char* kopf = check.ok ? QT_TRANSLATE_NOOP("Kelvane", "Sample passt · ")
                                : QT_TRANSLATE_NOOP("Kelvane", "Sample passt nicht · ");
    return sampleTr(kopf).toStdString() + teile;
}

SampleEinlernen::SampleEinlernen(AppModel& app, SprecherkartenPageModel& seite, QObject* parent)
    : QObject(parent), app_(app), seite_(seite)
{
    datei_ = seite_.startDatei();
    einverstanden_ = seite_.startEinverstanden();
    klonen_ = seite_.klonenErlaubt();
    connect(&seite_, &SprecherkartenPageModel::changed, this, &SampleEinlernen::seiteGeaendert);
    connect(&seite_, &SprecherkartenPageModel::kartenChanged, this, &SampleEinlernen::seiteGeaendert);
    // Leaving the page stops the polling; coming back asks once, and the answer decides in
    // aufnahmeWeiter() whether polling resumes. A recording that went on meanwhile is picked up
    // this way.
    connect(&seite_, &SprecherkartenPageModel::gezeigtChanged, this, [this] {
        if (aufnahmeTimer_) aufnahmeTimer_->cancel();
        aufnahmeTimer_.reset();
        if (seite_.gezeigt()) aufnahmeFragen([](SprecherEngine& e) { return e.sampleRecording(); });
    });
    pruefen();
    // gezeigtChanged reports only later changes, so a page already on screen has to be asked for
    // here. Until the first answer aufnahme_ is empty and the record button stays off.
    if (seite_.gezeigt()) aufnahmeFragen([](SprecherEngine& e) { return e.sampleRecording(); });
}

SampleEinlernen::~SampleEinlernen()
{
    if (aufnahmeTimer_) aufnahmeTimer_->cancel();
}

std::string SampleEinlernen::schluessel() const
{
    // A file "a.wav" and a card "7" give "a.wav|7". A missing part is left empty, so "|7" stands
    // for a card without a file.
    const KarteInfo* karte = seite_.aktuelleKarte();
    return datei_.value_or("") + "|" + (karte ? karte->id : "");
}

void SampleEinlernen::seiteGeaendert()
{
    // The current card may have changed another way (the editor, a deletion): check again.
    if (geprueft_ != schluessel()) pruefen();
    Q_EMIT changed();
}

// Starts the check of the current pair and forgets the verdict on the one before. geprueft_ is set
// first, because the changed() below may lead back into code that compares it with schluessel().
void SampleEinlernen::pruefen()
{
    geprueft_ = schluessel();
    // Counted up even when no check follows: removing the file must also make the answer still
    // under way stale.
    const auto nummer = ++pruefNummer_;
    pruefung_.reset();
    pruefFehler_.reset();
    prueftGerade_ = false;
    const KarteInfo* karte = seite_.aktuelleKarte();
    if (!datei_ || !karte) {
        Q_EMIT changed();
        return;
    }
    prueftGerade_ = true;
    Q_EMIT changed();
    const std::string id = karte->id;
    const std::string pfad = *datei_;
    QPointer<SampleEinlernen> self(this);
    app_.call<AppAntwort>([id, pfad](SprecherEngine& e) { return e.klonSamplePruefen(id, pfad); },
                          [self, nummer](AppModel&, std::exception_ptr error, AppAntwort antwort) {
                              // A check of a pair that is no longer shown is dropped.
                              if (!self || nummer != self->pruefNummer_) return;
                              // An answer that cannot be read sets neither the verdict nor the
                              // error. The section then shows no check, and kannEinlernen()
                              // refuses an enrolment with a clone.
                              self->prueftGerade_ = false;
                              if (error) antwort = AppAntwort::mitFehler("Prüfung fehlgeschlagen");
                              if (antwort.fehler)
                                  self->pruefFehler_ = antwort.fehler;
                              else if (auto check = checkAntwortLesen(antwort))
                                  self->pruefung_ = check->check;
                              Q_EMIT self->changed();
                          });
}

void SampleEinlernen::karteWaehlen(const QString& id)
{
    const KarteInfo* karte = seite_.aktuelleKarte();
    // Picking the current card again must not throw away its file and consent.
    if (karte && karte->id == id.toStdString()) return;
    // File and consent go before the card changes. The page's signals can run seiteGeaendert()
    // inside setGewaehlt(), which would otherwise check the old file against the new card.
    datei_.reset();
    einverstanden_ = false;
    seite_.setMeldung(std::nullopt);
    seite_.setGewaehlt(id.toStdString());
    // Runs only if those signals have not already started the check for the new pair.
    if (geprueft_ != schluessel()) pruefen();
    Q_EMIT changed();
}

void SampleEinlernen::sampleWaehlen()
{
    auto pfad = dateiWaehler_ ? dateiWaehler_() : sampleDateiDialog();
    // A cancelled dialog keeps the file chosen before; only setDatei() with no path removes it.
    if (pfad) setDatei(std::move(pfad));
}

void SampleEinlernen::setDatei(std::optional<std::string> pfad)
{
    seite_.setMeldung(std::nullopt);
    datei_ = std::move(pfad);
    // An unchanged pair keeps its verdict, so the engine is asked only when the file or the card
    // differs.
    if (geprueft_ != schluessel()) pruefen();
    Q_EMIT changed();
}

void SampleEinlernen::setKlonen(bool on)
{
    // klonen_ starts as klonenErlaubt() and cannot be switched while the page forbids cloning.
    if (!seite_.klonenErlaubt() || on == klonen_) return;
    klonen_ = on;
    Q_EMIT changed();
}

void SampleEinlernen::setEinverstanden(bool on)
{
    if (on == einverstanden_) return;
    einverstanden_ = on;
    Q_EMIT changed();
}

bool SampleEinlernen::kannEinlernen() const
{
    // Enrolling alone needs just a file and no work under way, so a failed check does not stop it.
    // Cloning also needs the consent and a check that came out ok.
    if (!datei_) return false;
    if (seite_.arbeitet() || prueftGerade_) return false;
    if (!klonen_) return true;
    if (!einverstanden_) return false;
    return pruefung_ && pruefung_->ok;
}

void SampleEinlernen::einlernenStarten()
{
    const KarteInfo* karte = seite_.aktuelleKarte();
    // kannEinlernen() says nothing about the card, so the card is tested here.
    if (!datei_ || !karte || !kannEinlernen()) return;
    // The busy flag makes kannEinlernen() false, which keeps a second click from starting another
    // enrolment before the answer.
    seite_.setArbeitet(true);
    seite_.setMeldung(std::nullopt);
    const std::string id = karte->id;
    const std::string pfad = *datei_;
    const bool klonen = klonen_;
    const bool einverstanden = einverstanden_;
    QPointer<SampleEinlernen> self(this);
    app_.call<AppAntwort>(
        [id, pfad, klonen, einverstanden](SprecherEngine& e) {
            return e.stimmeKlonen(id, pfad, klonen, einverstanden);
        },
        [self](AppModel&, std::exception_ptr error, AppAntwort antwort) {
            if (!self) return;
            auto& s = *self;
            s.seite_.setArbeitet(false);
            if (error) antwort = AppAntwort::mitFehler("Einlernen fehlgeschlagen");
            if (antwort.fehler) {
                // The file and the consent stay for another try.
                s.seite_.setMeldung(SprecherkartenPageModel::Meldung{false, *antwort.fehler});
                return;
            }
            const auto gelesen = kartenAntwortLesen(antwort);
            // The cards are taken over before the clone outcome is looked at, since the enrolment
            // may have changed them even when the clone failed.
            if (gelesen) s.seite_.kartenUebernehmen(gelesen->profiles);
            if (!s.klonen_) {
                // Dropping the file clears the message line, so the line comes after it.
                s.setDatei(std::nullopt);
                s.seite_.setMeldung(SprecherkartenPageModel::Meldung{
                    true, sampleTr(QT_TRANSLATE_NOOP("Kelvane", "Eingelernt.")).toStdString()});
            } else if (gelesen && gelesen->clone && gelesen->clone->ok) {
                s.setDatei(std::nullopt);
                s.seite_.setMeldung(SprecherkartenPageModel::Meldung{
                    true,
                    sampleTr(QT_TRANSLATE_NOOP("Kelvane", "Eingelernt und Stimme geklont – Hörprobe unten anhören."))
                        .toStdString()});
                // The consent covers this one clone; the next one has to be confirmed again.
                s.einverstanden_ = false;
            } else {
                // The voice is enrolled but there is no clone. The engine's reason is used if the
                // answer was readable and gives one. File and consent stay, so the clone can be
                // tried again.
                std::string grund = sampleTr(QT_TRANSLATE_NOOP("Kelvane", "unbekannter Fehler")).toStdString();
                if (gelesen && gelesen->clone && gelesen->clone->error) grund = *gelesen->clone->error;
                s.seite_.setMeldung(SprecherkartenPageModel::Meldung{
                    false,
                    sampleTr(QT_TRANSLATE_NOOP("Kelvane", "Eingelernt, aber nicht geklont: ")).toStdString() + grund});
            }
            Q_EMIT s.changed();
        });
}

void SampleEinlernen::hoerprobeSpielen(const QString& sprache)
{
    const KarteInfo* karte = seite_.aktuelleKarte();
    // probeLaeuft_ is both the busy flag and the language being fetched, so only one listening
    // sample is requested at a time and its answer needs no number.
    if (!karte || probeLaeuft_ || karte->elevenVoiceID.empty()) return;
    probeLaeuft_ = sprache.toStdString();
    Q_EMIT changed();
    const std::string stimme = karte->elevenVoiceID;
    const std::string code = *probeLaeuft_;
    QPointer<SampleEinlernen> self(this);
    app_.call<AppAntwort>([stimme, code](SprecherEngine& e) { return e.klonHoerprobe(stimme, code); },
                          [self](AppModel&, std::exception_ptr error, AppAntwort antwort) {
                              if (!self) return;
                              self->probeLaeuft_.reset();
                              if (error) antwort = AppAntwort::mitFehler("Hörprobe fehlgeschlagen");
                              if (antwort.fehler) {
                                  self->seite_.setMeldung(SprecherkartenPageModel::Meldung{false, *antwort.fehler});
                              } else if (antwort.daten) {
                                  self->probe_ = *antwort.daten;
                                  // A player set through setSpieler() is kept; the default one is
                                  // made only when a sample is really there to play.
                                  if (!self->player_) self->player_ = makePulseHoerprobeSpieler();
                                  self->player_->spielen(self->probe_);
                                  Q_EMIT self->probeBereit();
                              }
                              Q_EMIT self->changed();
                          });
}

void SampleEinlernen::aufnahmeUmschalten()
{
    // Without a first answer from the engine it is unknown whether the button means start or stop.
    // A missing input blocks only the start, so a running recording can still be stopped.
    if (aufnahmeArbeitet_ || !aufnahme_) return;
    const bool laeuft = aufnahme_->running;
    if (!laeuft && aufnahme_->missingInput) return;
    // Stays set until the current answer arrives. It switches the button off and holds back the
    // polling timer.
    aufnahmeArbeitet_ = true;
    if (!laeuft) seite_.setMeldung(std::nullopt);
    Q_EMIT changed();
    if (laeuft)
        aufnahmeFragen([](SprecherEngine& e) { return e.stopSampleRecording(); });
    else
        aufnahmeFragen([](SprecherEngine& e) { return e.startSampleRecording(); }, true);
}

void SampleEinlernen::aufnahmeFragen(std::function<boost::asio::awaitable<AppSampleRecording>(SprecherEngine&)> op,
                                     bool start)
{
    // If poll 5 is under way when a stop takes number 6, the answer to 5 is dropped, so an old
    // "running" cannot overwrite the stop's result.
    const std::uint64_t nummer = ++aufnahmeAnfrage_;
    QPointer<SampleEinlernen> self(this);
    app_.call<AppSampleRecording>(std::move(op),
                                  [self, nummer, start](AppModel&, std::exception_ptr error, AppSampleRecording stand) {
                                      // A poll that a start or stop overtook says nothing new.
                                      if (!self || nummer != self->aufnahmeAnfrage_) return;
                                      self->aufnahmeArbeitet_ = false;
                                      if (error) {
                                          // The last known state is kept and only the error added.
                                          // A recording that was running still counts as running,
                                          // so polling goes on after a failed request.
                                          stand = self->aufnahme_.value_or(AppSampleRecording{});
                                          stand.error = "Aufnahme fehlgeschlagen";
                                      }
                                      self->aufnahmeAnwenden(std::move(stand), start);
                                  });
}

// Takes over one report of the engine. If recording 3 runs, eigeneAufnahme_ is 3. Once it has
// stopped without file or error, 3 is kept and polling continues; the report with the file hands
// that file to setDatei() and clears the number.
void SampleEinlernen::aufnahmeAnwenden(AppSampleRecording stand, bool start)
{
    // A recording under way is this section's, also one found when the page came back.
    if (stand.running) eigeneAufnahme_ = stand.number;
    std::optional<std::string> neueDatei;
    // The number must match, so the file of a recording this section did not see running is not
    // taken. After the reset, a repeated report of the same file does nothing.
    if (!stand.running && eigeneAufnahme_ && stand.number == *eigeneAufnahme_) {
        if (stand.file) {
            neueDatei = stand.file->string();
            eigeneAufnahme_.reset();
        } else if (stand.error) {
            seite_.setMeldung(SprecherkartenPageModel::Meldung{false, *stand.error});
            eigeneAufnahme_.reset();
        }
    } else if (start && !stand.running && stand.error) {
        // A refused start: the recording before keeps its number.
        seite_.setMeldung(SprecherkartenPageModel::Meldung{false, *stand.error});
    }
    // Stored before setDatei(), whose changed() makes QML read the recording state again.
    aufnahme_ = std::move(stand);
    // The file of the recording is the sample as if it had been chosen: the check runs on it.
    if (neueDatei) setDatei(std::move(neueDatei));
    aufnahmeWeiter();
    Q_EMIT changed();
}

void SampleEinlernen::aufnahmeWeiter()
{
    // Each answer cancels the old timer and sets at most one new one, so the wait starts after the
    // answer and polls do not pile up.
    if (aufnahmeTimer_) aufnahmeTimer_->cancel();
    aufnahmeTimer_.reset();
    // Written but not yet reported counts as running: the file is still to come.
    if (!seite_.gezeigt() || !eigeneAufnahme_) return;
    QPointer<SampleEinlernen> self(this);
    aufnahmeTimer_ = app_.clock().after(aufnahmeTakt, [self] {
        // A poll now would raise aufnahmeAnfrage_ and make the answer to the start or stop stale.
        // Skipping it loses nothing, since that answer sets the timer again.
        if (!self || self->aufnahmeArbeitet_) return;
        self->aufnahmeFragen([](SprecherEngine& e) { return e.sampleRecording(); });
    });
}

QVariantMap SampleEinlernen::einlernenDaten() const
{
    const KarteInfo* karte = seite_.aktuelleKarte();
    // Without a card the map holds only "da", so QML must test it before reading other keys.
    if (!karte) return {{"da", false}};
    QVariantList karten;
    int index = 0;
    for (const auto& k : seite_.karten()) {
        // The size before the row is added is its position: the third card finds 2.
        if (k.id == karte->id) index = karten.size();
        karten << QVariantMap{{"text", sampleQ(k.name)}, {"tag", sampleQ(k.id)}};
    }
    QString pruefArt = "keine";
    // A running check comes before an error, and an error before a verdict. pruefen() clears both
    // results, so an old one never shows beside a new check.
    if (prueftGerade_)
        pruefArt = "laeuft";
    else if (pruefFehler_)
        pruefArt = "fehler";
    else if (pruefung_)
        pruefArt = "ergebnis";
    QVariantList probleme, warnungen;
    if (pruefung_) {
        for (const auto& p : pruefung_->problems) probleme << sampleQ(p);
        for (const auto& w : pruefung_->warnings) warnungen << sampleQ("⚠︎ " + w);
    }
    const auto& meldung = seite_.meldungWert();
    const std::string konto(Produkt::kontoBasis().host());
    const bool aufnahmeLaeuft = aufnahme_ && aufnahme_->running;
    QString aufnahmeText;
    if (aufnahmeLaeuft)
        aufnahmeText = sampleQ(aufnahmeLaufText(aufnahme_->seconds));
    else if (eigeneAufnahme_)
        aufnahmeText = sampleTr(QT_TRANSLATE_NOOP("Kelvane", "Aufnahme wird gespeichert …"));
    // The button stays on during a recording even if the input has gone missing, so it can be
    // stopped; the reason for a missing input shows only while nothing records.
    return {{"da", true},
            {"titel", sampleTr(QT_TRANSLATE_NOOP("Kelvane", "Einlernen – %1")).arg(sampleQ(karte->name))},
            {"karten", karten},
            {"karteIndex", index},
            {"datei", datei_ ? QFileInfo(sampleQ(*datei_)).fileName() : QString()},
            {"pruefArt", pruefArt},
            {"pruefFehler", sampleQ(pruefFehler_.value_or(""))},
            {"urteil", pruefung_ ? sampleQ(sampleUrteilText(*pruefung_)) : QString()},
            {"urteilOk", pruefung_ && pruefung_->ok},
            {"probleme", probleme},
            {"warnungen", warnungen},
            {"klonenErlaubt", seite_.klonenErlaubt()},
            {"kontoDomain", sampleQ(konto)},
            {"klonen", klonen_},
            {"einverstanden", einverstanden_},
            {"zustimmungZeigen", klonen_ && datei_.has_value()},
            {"kannEinlernen", kannEinlernen()},
            {"arbeitet", seite_.arbeitet()},
            {"meldung", meldung ? sampleQ(meldung->text) : QString()},
            {"meldungOk", meldung && meldung->ok},
            {"aufnahmeLaeuft", aufnahmeLaeuft},
            {"aufnahmeKnopf", aufnahmeLaeuft ? sampleTr(QT_TRANSLATE_NOOP("Kelvane", "Aufnahme beenden"))
                                             : sampleTr(QT_TRANSLATE_NOOP("Kelvane", "Aufnehmen"))},
            {"aufnahmeAn", !aufnahmeArbeitet_ && aufnahme_ && (aufnahmeLaeuft || !aufnahme_->missingInput)},
            {"aufnahmeText", aufnahmeText},
            // The engine's reason in German, said in the window's language.
            {"aufnahmeGrund", aufnahme_ && !aufnahmeLaeuft ? uiText(aufnahme_->missingInput.value_or("")) : QString()},
            {"aufnahmeEingang", aufnahme_ ? sampleQ(aufnahme_->input) : QString()}};
}

QVariantMap SampleEinlernen::klonDaten() const
{
    const KarteInfo* karte = seite_.aktuelleKarte();
    const std::vector<KlonInfo> klone = karte && karte->appClones ? *karte->appClones : std::vector<KlonInfo>{};
    // A card with an assigned voice but no clones of this application still shows the section, as
    // does one with clones but no assigned voice.
    if (!karte || (karte->elevenVoiceID.empty() && klone.empty())) return {{"da", false}};
    // This general name stays when the assigned voice is not among the listed clones.
    QString zugewiesen = sampleTr(QT_TRANSLATE_NOOP("Kelvane", "Geklonte Stimme"));
    for (const auto& k : klone)
        if (k.assigned) {
            zugewiesen = sampleQ(k.name);
            break;
        }
    QVariantList zeilen;
    for (const auto& k : klone) {
        // The sample length is rounded to whole seconds, so 95.6 shows as 96; an unknown length
        // shows as 0.
        const QString zeile = (k.assigned ? sampleTr(QT_TRANSLATE_NOOP("Kelvane", "zugewiesen"))
                                          : sampleTr(QT_TRANSLATE_NOOP("Kelvane", "nicht zugewiesen"))) +
                              sampleTr(QT_TRANSLATE_NOOP("Kelvane", " · angelegt %1 · %2 s Sample"))
                                  .arg(datumText(sampleQ(k.createdAt)))
                                  .arg(static_cast<long long>(std::round(k.sampleSeconds.value_or(0))));
        zeilen << QVariantMap{{"voiceID", sampleQ(k.voiceID)}, {"name", sampleQ(k.name)}, {"zeile", zeile}};
    }
    // "zugewiesenZeigen" follows the card's voice, not the clone list, because hoerprobeSpielen()
    // plays that voice and does nothing without one.
    return {
        {"da", true},
        {"zugewiesenZeigen", !karte->elevenVoiceID.empty()},
        {"zugewiesen", zugewiesen},
        {"einverstaendnis",
         karte->cloneConsentAt
             ? sampleTr(QT_TRANSLATE_NOOP("Kelvane", "bestätigt am %1")).arg(datumText(sampleQ(*karte->cloneConsentAt)))
             : QString()},
        {"probeLaeuft", sampleQ(probeLaeuft_.value_or(""))},
        {"klone", zeilen},
        {"arbeitet", seite_.arbeitet()}};
}

} // namespace kelvane

#pragma once

// The speaker cards page's sections for the current card's sample and clones: the sample file
// and the engine's check of it, the option to clone the voice as well with the speaker's
// consent, the enrolment, the listening samples of the assigned voice and the list of the
// clones the application made. The card list, the chosen card, the result line and the busy
// flag are the cards page's (SprecherkartenPageModel); the file, the check and the consent live here.
//
// The check runs whenever the pair (file, card) changes and at first; an answer for a pair that
// is no longer the current one is dropped. An enrolment sends `klonen` and `einverstanden` as
// they are when it starts.
//
// A sample may also be recorded live from the session's input through the engine: the state
// is read when the page comes on screen and every 0.5 s while a recording runs and the page
// shows; the file of the recording this section started becomes `datei` as if it had been
// chosen. A listening sample that arrives goes to the player, which plays it to its end.
//
// Thread safety: a QObject of the GUI thread; engine answers come back there.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QtQml/qqmlregistration.h>
#include <boost/asio/awaitable.hpp>

#include "app/speakers/CheckAntwort.hpp"
#include "app/speakers/HoerprobeSpieler.hpp"
#include "app/speakers/SprecherkartenPageModel.hpp"
#include "core/pipeline/TimerClock.hpp"
#include "engine/window/SprecherEngine.hpp"

namespace kelvane {

class AppModel;
class SprecherEngine;

// The check's verdict line: "Sample passt · 1:36 min Sprache · −19 LUFS · 93 % Rede".
std::string sampleUrteilText(const SampleCheck& check);
// The line beside the record button while it records: "Aufnahme läuft · 0:42".
std::string aufnahmeLaufText(double sekunden);

class SampleEinlernen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("kommt von SprecherkartenPageModel.sample")
    Q_PROPERTY(QVariantMap einlernen READ einlernenDaten NOTIFY changed)
    Q_PROPERTY(QVariantMap klon READ klonDaten NOTIFY changed)

public:
    SampleEinlernen(AppModel& app, SprecherkartenPageModel& seite, QObject* parent = nullptr);
    ~SampleEinlernen() override;

    // The card picker of the section: another card clears file, check and consent.
    Q_INVOKABLE void karteWaehlen(const QString& id);
    // Qt's file dialog (or the tests' chooser); a chosen file clears the result line.
    Q_INVOKABLE void sampleWaehlen();
    void setDateiWaehler(std::function<std::optional<std::string>()> waehler) { dateiWaehler_ = std::move(waehler); }
    void setDatei(std::optional<std::string> pfad);
    Q_INVOKABLE void setKlonen(bool on);
    Q_INVOKABLE void setEinverstanden(bool on);
    Q_INVOKABLE void einlernenStarten();
    // "de" or "en".
    Q_INVOKABLE void hoerprobeSpielen(const QString& sprache);
    // The player of the listening samples (the tests set their own); the default output when none is set.
    void setSpieler(HoerprobeSpielerPtr spieler) { player_ = std::move(spieler); }
    // The record button: starts a recording, or stops the one running.
    Q_INVOKABLE void aufnahmeUmschalten();
    const std::optional<AppSampleRecording>& aufnahme() const { return aufnahme_; }
    bool aufnahmeArbeitet() const { return aufnahmeArbeitet_; }

    bool kannEinlernen() const;
    const std::optional<std::string>& datei() const { return datei_; }
    const std::optional<SampleCheck>& pruefung() const { return pruefung_; }
    const std::optional<std::string>& pruefFehler() const { return pruefFehler_; }
    bool prueftGerade() const { return prueftGerade_; }
    bool klonen() const { return klonen_; }
    bool einverstanden() const { return einverstanden_; }
    const std::optional<std::string>& probeLaeuft() const { return probeLaeuft_; }
    // The last listening sample's audio; handed to the player of the window.
    const std::string& probe() const { return probe_; }

    QVariantMap einlernenDaten() const;
    QVariantMap klonDaten() const;

Q_SIGNALS:
    void changed();
    // A listening sample arrived (its bytes in probe()).
    void probeBereit();

private:
    std::string schluessel() const;
    void pruefen();
    void seiteGeaendert();
    // `start`: the answer of a start, whose refusal is shown.
    void aufnahmeFragen(std::function<boost::asio::awaitable<AppSampleRecording>(SprecherEngine&)> op,
                        bool start = false);
    void aufnahmeAnwenden(AppSampleRecording stand, bool start);
    void aufnahmeWeiter();

    AppModel& app_;
    SprecherkartenPageModel& seite_;
    std::function<std::optional<std::string>()> dateiWaehler_;
    std::optional<std::string> datei_;
    std::optional<SampleCheck> pruefung_;
    std::optional<std::string> pruefFehler_;
    bool prueftGerade_ = false;
    bool klonen_ = true;
    bool einverstanden_ = false;
    std::optional<std::string> probeLaeuft_;
    std::string probe_;
    // The (file, card) pair the last check ran for, and its number.
    std::optional<std::string> geprueft_;
    std::uint64_t pruefNummer_ = 0;
    // Made at the first listening sample, kept while the section lives: it ends what plays
    // when the next sample comes.
    HoerprobeSpielerPtr player_;

    // The recording as the engine last reported it; the number of the one this section
    // started, until its file or failure is taken; the latest request (an older answer is
    // dropped); a start or stop under way.
    std::optional<AppSampleRecording> aufnahme_;
    std::optional<std::uint64_t> eigeneAufnahme_;
    std::uint64_t aufnahmeAnfrage_ = 0;
    bool aufnahmeArbeitet_ = false;
    ClockTimerPtr aufnahmeTimer_;
};

} // namespace kelvane

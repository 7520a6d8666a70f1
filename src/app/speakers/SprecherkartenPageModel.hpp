#pragma once

// The speaker cards page: the cards as the engine last reported them, the speaker mode and who
// speaks now, the loaded card photos, the "Wer spricht?" bar, the card editor and the deletion
// of a voice clone. While the page shows, it loads the cards at once, after every undo or redo
// (AppModel::kartenVersion) and 1.5 s after each answer; a hidden page, or one in a window out
// of sight, asks nothing. An answer
// of a load that a newer card request overtook is dropped, so a slow poll never brings back
// the state before a click. Every change is sent to the engine and its answer replaces the
// cards; a refused switch puts the earlier choice back.
//
// Thread safety: a QObject of the GUI thread; engine answers come back there.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QtQml/qqmlregistration.h>
#include <boost/asio/awaitable.hpp>

#include "app/model/RecordListModel.hpp"
#include "app/speakers/KartenAntwort.hpp"
#include "app/speakers/KontoStimmen.hpp"
#include "app/speakers/SprecherEditorModell.hpp"
#include "app/speakers/SprecherLeiste.hpp"
#include "core/pipeline/TimerClock.hpp"

class QJSEngine;
class QQmlEngine;

namespace kelvane {

class AppModel;
class SprecherEngine;
class KontoAnsicht;
class PlattformKarte;
class SampleEinlernen;

class SprecherkartenPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QObject* kacheln READ kachelnModel CONSTANT)
    Q_PROPERTY(QVariantList ausgeblendet READ ausgeblendet NOTIFY changed)
    Q_PROPERTY(int kartenAnzahl READ kartenAnzahl NOTIFY changed)
    Q_PROPERTY(QString kopfZusatz READ kopfZusatz NOTIFY changed)
    Q_PROPERTY(QString umschaltHinweis READ umschaltHinweis NOTIFY changed)
    Q_PROPERTY(QString umschaltFehler READ umschaltFehler NOTIFY changed)
    Q_PROPERTY(QString modus READ modus NOTIFY changed)
    Q_PROPERTY(QVariantMap aktuelleKarte READ aktuelleKarteDaten NOTIFY changed)
    Q_PROPERTY(QVariantMap meldung READ meldungDaten NOTIFY changed)
    Q_PROPERTY(bool arbeitet READ arbeitet NOTIFY changed)
    Q_PROPERTY(QString klonLoeschenName READ klonLoeschenName NOTIFY changed)
    Q_PROPERTY(kelvane::SprecherEditorModell* editor READ editor NOTIFY editorChanged)
    Q_PROPERTY(kelvane::KontoStimmen* konto READ konto CONSTANT)
    // The sample, enrolment and clone sections, made on first use.
    Q_PROPERTY(kelvane::SampleEinlernen* sample READ sample CONSTANT)
    Q_MOC_INCLUDE("app/speakers/SampleEinlernen.hpp")

public:
    using Antwort = std::function<void(std::optional<std::string>)>;

    SprecherkartenPageModel(AppModel& app, QObject* parent = nullptr);
    // The page's model in `engine`, made when a page first asks: for the engine's AppModel;
    // the engine owns it.
    static SprecherkartenPageModel* create(QQmlEngine* engine, QJSEngine*);
    ~SprecherkartenPageModel() override;

    // The page came on screen or left it (counted: a scene may show it twice).
    Q_INVOKABLE void shown(bool on);
    bool gezeigt() const { return gezeigt_ > 0; }

    // The bar.
    Q_INVOKABLE void umschalten(const QString& modus);
    Q_INVOKABLE void sichtbarSetzen(const QString& id, bool sichtbar);
    Q_INVOKABLE void bearbeiten(const QString& id);
    Q_INVOKABLE void anlegen();
    Q_INVOKABLE void editorSchliessen();
    // The badge's initial and palette colour, for the editor's live preview.
    Q_INVOKABLE QString initiale(const QString& name) const;
    Q_INVOKABLE QString farbe(int index) const;

    // A clone's delete button asks first; only the confirmation deletes.
    Q_INVOKABLE void klonLoeschenFragen(const QString& voiceID);
    Q_INVOKABLE void klonLoeschenBestaetigen();
    Q_INVOKABLE void klonLoeschenAbbrechen();

    // The page's state, for the sections of the sample check and enrolment as well.
    const std::vector<KarteInfo>& karten() const { return karten_; }
    const std::string& modusWert() const { return modus_; }
    const std::optional<std::string>& aktuellID() const { return aktuellID_; }
    const std::optional<std::string>& aktuellName() const { return aktuellName_; }
    const std::optional<std::string>& gewaehlt() const { return gewaehlt_; }
    void setGewaehlt(std::optional<std::string> id);
    // The card `gewaehlt` names, else the first; none without cards.
    const KarteInfo* aktuelleKarte() const;
    // Takes over only the card list (the enrolment's answer).
    void kartenUebernehmen(std::vector<KarteInfo> karten);
    struct Meldung {
        bool ok = false;
        std::string text;
        bool operator==(const Meldung&) const = default;
    };
    const std::optional<Meldung>& meldungWert() const { return meldung_; }
    void setMeldung(std::optional<Meldung> meldung);
    bool arbeitet() const { return arbeitet_; }
    void setArbeitet(bool arbeitet);
    // The command line's presets: --klon-datei, --klon-einverstanden; and whether this edition
    // may make clones itself.
    const std::optional<std::string>& startDatei() const { return startDatei_; }
    bool startEinverstanden() const { return startEinverstanden_; }
    bool klonenErlaubt() const { return klonenErlaubt_; }
    const SprecherFotoAdressen& fotos() const { return fotos_; }
    const std::vector<SprecherKachel>& kachelZeilen() const { return kacheln_.rows(); }
    const std::optional<KlonInfo>& klonLoeschen() const { return loeschen_; }
    const std::optional<std::string>& umschaltHinweisWert() const { return umschaltHinweis_; }
    const std::optional<std::string>& umschaltFehlerWert() const { return umschaltFehler_; }

    // Applies a cards reply: the cards when they differ, the mode when given, who speaks now
    // always; photos not loaded yet are fetched.
    void kartenAnwenden(const std::optional<std::string>& daten);
    std::vector<SprecherStimmeWahl> stimmenListe(const std::string& id) const
    {
        return sprecherStimmenListe(karten_, id);
    }
    // The editor's closures: `done` gets none on success, else the text to show.
    void karteSpeichern(SprecherEntwurf entwurf, Antwort done);
    void karteLoeschen(SprecherEntwurf entwurf, Antwort done);
    void klonEndgueltigLoeschen(KlonInfo klon);
    // The picture chooser of the editor (the tests set their own).
    void setBildWaehler(std::function<std::optional<std::string>()> waehler) { bildWaehler_ = std::move(waehler); }

    SprecherEditorModell* editor() const { return editor_; }
    KontoStimmen* konto() const { return konto_; }
    SampleEinlernen* sample();
    QVariantList ausgeblendet() const;
    int kartenAnzahl() const { return static_cast<int>(karten_.size()); }
    QString kopfZusatz() const { return sprecherKopfZusatz(modus_, aktuellName_); }
    QString umschaltHinweis() const { return QString::fromStdString(umschaltHinweis_.value_or("")); }
    QString umschaltFehler() const { return QString::fromStdString(umschaltFehler_.value_or("")); }
    QString modus() const { return QString::fromStdString(modus_); }
    QVariantMap aktuelleKarteDaten() const;
    QVariantMap meldungDaten() const;
    QString klonLoeschenName() const { return loeschen_ ? QString::fromStdString(loeschen_->name) : QString(); }
    // Engine calls of the card list so far (for the figures).
    std::uint64_t kartenAnfragen() const { return kartenAnfrage_; }

Q_SIGNALS:
    void changed();
    void editorChanged();
    void kartenChanged();
    // The page came on screen or left it.
    void gezeigtChanged();

private:
    void laden();
    void kontoFolgen();
    void schleifeWeiter(std::uint64_t runde);
    // A change goes out: loads still under way are from before it and are dropped.
    void aenderungBeginnt() { ++kartenAnfrage_; }
    void fotoLaden(const KarteInfo& karte);
    void neuZeigen();
    void editorOeffnen(SprecherEntwurf entwurf);
    void antwortAbholen(std::function<boost::asio::awaitable<AppAntwort>(SprecherEngine&)> op,
                        std::function<void(SprecherkartenPageModel&, AppAntwort)> done);
    void fotoSenden(std::string id, SprecherEntwurf entwurf, bool neu, Antwort done);
    QObject* kachelnModel() { return &kacheln_; }

    AppModel& app_;
    std::vector<KarteInfo> karten_;
    std::string modus_ = "auto";
    std::optional<std::string> aktuellID_;
    std::optional<std::string> aktuellName_;
    std::optional<std::string> gewaehlt_;
    SprecherFotoAdressen fotos_;
    std::set<std::string> fotosUnterwegs_;
    std::optional<std::string> umschaltHinweis_;
    std::optional<std::string> umschaltFehler_;
    std::optional<Meldung> meldung_;
    bool arbeitet_ = false;
    std::optional<KlonInfo> loeschen_;
    std::optional<std::string> startDatei_;
    bool startEinverstanden_ = false;
    bool klonenErlaubt_ = true;

    RecordListModel<SprecherKachel> kacheln_;
    SprecherEditorModell* editor_ = nullptr;
    KontoStimmen* konto_ = nullptr;
    SampleEinlernen* sample_ = nullptr;
    PlattformKarte* online_ = nullptr;
    KontoAnsicht* kontoAnsicht_ = nullptr;
    std::function<std::optional<std::string>()> bildWaehler_;

    int gezeigt_ = 0;
    // Raised at each show and hide: a reload timer of an earlier showing never fires again.
    std::uint64_t schleifenRunde_ = 0;
    ClockTimerPtr schleifenTimer_;
    // The latest request of the card list; a load answer with another number is dropped.
    std::uint64_t kartenAnfrage_ = 0;
};

} // namespace kelvane

#pragma once

// What the input page binds to: the source pickers, the apply row, the sermon language, the
// level meter, the signal check and the listen-in block, as finished entries and texts
// (InputTexte), and the page's actions, which all go through the app model. Nothing the page
// picks for the input reaches the engine before uebernehmen(); the sermon language and
// listening apply at once.
//
// Thread safety: a QObject of the GUI thread, like the app model it reads.

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <cstdint>
#include <optional>
#include <string>

#include <QtQml/qqmlregistration.h>

#include "app/audio/InputTexte.hpp"
#include "app/audio/PegelAnzeige.hpp"
#include "app/model/AppModel.hpp"

namespace kelvane {

class InputPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantMap quelle READ quelle NOTIFY quelleChanged)
    Q_PROPERTY(QVariantMap predigt READ predigt NOTIFY predigtChanged)
    Q_PROPERTY(QVariantMap pegel READ pegel NOTIFY pegelChanged)
    Q_PROPERTY(QVariantMap reinhoeren READ reinhoeren NOTIFY reinhoerenChanged)
    Q_PROPERTY(QVariantMap sprachmodell READ sprachmodell NOTIFY sprachmodellChanged)

public:
    // None: the system's language names.
    InputPageModel(AppModel& model, InputTexte::Sprachname name = {}, QObject* parent = nullptr);
    // The page's model in `engine`, made when a page first asks: for the engine's AppModel;
    // the engine owns it.
    static InputPageModel* create(QQmlEngine* engine, QJSEngine*);

    QVariantMap quelle() const;
    QVariantMap predigt() const;
    QVariantMap pegel() const;
    QVariantMap reinhoeren() const;
    // The recognizer model's download row (InputTexte::ModellZeile, as modellZeileVariant).
    QVariantMap sprachmodell() const;

    // The page came on screen (true) or left it: devices are read afresh each time, the
    // heard languages once, and the input meter counts the page while it shows.
    Q_INVOKABLE void shown(bool on);
    Q_INVOKABLE void setArt(const QString& kind) { model_.setAudioKind(kind.toStdString()); }
    // "" is the system's default input.
    Q_INVOKABLE void setGeraet(const QString& tag);
    Q_INVOKABLE void setKanal(int channel) { model_.setAudioChannel(channel); }
    Q_INVOKABLE void setNdiQuelle(const QString& name) { model_.setNdiSource(name.toStdString()); }
    Q_INVOKABLE void geraeteNeuLaden() { model_.refreshAudioDevices(); }
    Q_INVOKABLE void ndiSuchen() { model_.searchNDISources(); }
    Q_INVOKABLE void dateiWaehlen() { model_.chooseReplayFile(); }
    Q_INVOKABLE void uebernehmen() { model_.saveAudioSettings(); }
    Q_INVOKABLE void setPredigtsprache(const QString& code) { model_.setPredigtsprache(code.toStdString()); }
    Q_INVOKABLE void setReinhoeren(bool on) { model_.setListening(on); }
    Q_INVOKABLE void setLautstaerke(double volume) { model_.setListenVolume(volume); }
    // The model picked in the row; nothing is fetched before sprachmodellLaden().
    Q_INVOKABLE void setSprachmodellWahl(const QString& tag);
    // The operator's go for the picked model; its progress comes with the status.
    Q_INVOKABLE void sprachmodellLaden();
    // Stops the download under way; "Fortsetzen" later fetches the rest.
    Q_INVOKABLE void sprachmodellAbbrechen();
    // The meter's picture now (PegelBild); counted, for the redraw figure.
    Q_INVOKABLE QVariantMap meterBild();
    std::uint64_t meterBilder() const { return meterBilder_; }

Q_SIGNALS:
    void quelleChanged();
    void predigtChanged();
    void pegelChanged();
    void reinhoerenChanged();
    void sprachmodellChanged();

private:
    AppModel& model_;
    InputTexte::Sprachname name_;
    bool shown_ = false;
    std::optional<std::string> sprachmodellWahl_;
    // Why the last go was refused; empty once one is taken. Only the newest go's answer counts.
    std::string sprachmodellAbgelehnt_;
    std::uint64_t sprachmodellGo_ = 0;
    // The download's pace, seen at each status.
    InputTexte::Tempo sprachmodellTempo_;
    std::uint64_t meterBilder_ = 0;
};

// The picture as the meter views read it.
QVariantMap pegelBildVariant(const PegelBild& bild);
// A download row as ModellDownload.qml reads it: "optionen" (text, tag), "index", "laeuft",
// "anteil", "balken", "text", "fehler", "knopf" (empty: the default button text).
QVariantMap modellZeileVariant(const InputTexte::ModellZeile& zeile);

} // namespace kelvane

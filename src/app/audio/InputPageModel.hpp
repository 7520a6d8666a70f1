#pragma once

// What the input page binds to: the source pickers, the apply row, the sermon language, the
// level meter, the signal check and the listen-in block, as finished entries and texts
// (InputTexts), and the page's actions, which all go through the app model. Nothing the page
// picks for the input reaches the engine before adopt(); the sermon language and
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

#include "app/audio/InputTexts.hpp"
#include "app/audio/LevelDisplay.hpp"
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
    InputPageModel(AppModel& model, InputTexts::Sprachname name = {}, QObject* parent = nullptr);
    // The page's model in `engine`, made when a page first asks: for the engine's AppModel;
    // the engine owns it.
    static InputPageModel* create(QQmlEngine* engine, QJSEngine*);

    QVariantMap quelle() const;
    QVariantMap predigt() const;
    QVariantMap pegel() const;
    QVariantMap reinhoeren() const;
    // The recognizer model's download row (InputTexts::ModelRow, as modelRowVariant).
    QVariantMap sprachmodell() const;

    // The page came on screen (true) or left it: devices are read afresh each time, the
    // heard languages once, and the input meter counts the page while it shows.
    Q_INVOKABLE void shown(bool on);
    Q_INVOKABLE void setArt(const QString& kind) { model_.setAudioKind(kind.toStdString()); }
    // "" is the system's default input.
    Q_INVOKABLE void setDevice(const QString& tag);
    Q_INVOKABLE void setChannel(int channel) { model_.setAudioChannel(channel); }
    Q_INVOKABLE void chooseNdiSource(const QString& name) { model_.setNdiSource(name.toStdString()); }
    Q_INVOKABLE void devicesNewLaden() { model_.refreshAudioDevices(); }
    Q_INVOKABLE void ndiSearch() { model_.searchNDISources(); }
    Q_INVOKABLE void fileChoose() { model_.chooseReplayFile(); }
    Q_INVOKABLE void adopt() { model_.saveAudioSettings(); }
    Q_INVOKABLE void setPredigtsprache(const QString& code) { model_.setPredigtsprache(code.toStdString()); }
    Q_INVOKABLE void setReinhoeren(bool on) { model_.setListening(on); }
    Q_INVOKABLE void setVolume(double volume) { model_.setListenVolume(volume); }
    // The model picked in the row; nothing is fetched before sprachmodellLaden().
    Q_INVOKABLE void setSprachmodellChoice(const QString& tag);
    // The operator's go for the picked model; its progress comes with the status.
    Q_INVOKABLE void sprachmodellLaden();
    // Stops the download under way; "Fortsetzen" later fetches the rest.
    Q_INVOKABLE void sprachmodellCancel();
    // The meter's picture now (LevelPicture); counted, for the redraw figure.
    Q_INVOKABLE QVariantMap meterPicture();
    std::uint64_t meterPictures() const { return meterPictures_; }

Q_SIGNALS:
    void quelleChanged();
    void predigtChanged();
    void pegelChanged();
    void reinhoerenChanged();
    void sprachmodellChanged();

private:
    AppModel& model_;
    InputTexts::Sprachname name_;
    bool shown_ = false;
    std::optional<std::string> sprachmodellChoice_;
    // Why the last go was refused; empty once one is taken. Only the newest go's answer counts.
    std::string sprachmodellRefused_;
    std::uint64_t sprachmodellGo_ = 0;
    // The download's pace, seen at each status.
    InputTexts::Tempo sprachmodellTempo_;
    std::uint64_t meterPictures_ = 0;
};

// The picture as the meter views read it.
QVariantMap levelPictureVariant(const LevelPicture& bild);
// A download row as ModelDownload.qml reads it: "optionen" (text, tag), "index", "laeuft",
// "anteil", "balken", "text", "fehler", "knopf" (empty: the default button text).
QVariantMap modelRowVariant(const InputTexts::ModelRow& zeile);

} // namespace kelvane

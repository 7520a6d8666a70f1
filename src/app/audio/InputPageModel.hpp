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
    Q_PROPERTY(QVariantMap source READ source NOTIFY sourceChanged)
    Q_PROPERTY(QVariantMap sermon READ sermon NOTIFY sermonChanged)
    Q_PROPERTY(QVariantMap level READ level NOTIFY levelChanged)
    Q_PROPERTY(QVariantMap listening READ listening NOTIFY listeningChanged)
    Q_PROPERTY(QVariantMap speechModel READ speechModel NOTIFY speechModelChanged)

public:
    // None: the system's language names.
    InputPageModel(AppModel& model, InputTexts::LanguageName name = {}, QObject* parent = nullptr);
    // The page's model in `engine`, made when a page first asks: for the engine's AppModel;
    // the engine owns it.
    static InputPageModel* create(QQmlEngine* engine, QJSEngine*);

    QVariantMap source() const;
    QVariantMap sermon() const;
    QVariantMap level() const;
    QVariantMap listening() const;
    // The recognizer model's download row (InputTexts::ModelRow, as modelRowVariant).
    QVariantMap speechModel() const;

    // The page came on screen (true) or left it: devices are read afresh each time, the
    // heard languages once, and the input meter counts the page while it shows.
    Q_INVOKABLE void shown(bool on);
    Q_INVOKABLE void setKind(const QString& kind) { model_.setAudioKind(kind.toStdString()); }
    // "" is the system's default input.
    Q_INVOKABLE void setDevice(const QString& tag);
    Q_INVOKABLE void setChannel(int channel) { model_.setAudioChannel(channel); }
    Q_INVOKABLE void chooseNdiSource(const QString& name) { model_.setNdiSource(name.toStdString()); }
    Q_INVOKABLE void reloadDevices() { model_.refreshAudioDevices(); }
    Q_INVOKABLE void ndiSearch() { model_.searchNDISources(); }
    Q_INVOKABLE void fileChoose() { model_.chooseReplayFile(); }
    Q_INVOKABLE void adopt() { model_.saveAudioSettings(); }
    Q_INVOKABLE void setSourceLanguage(const QString& code) { model_.setSourceLanguage(code.toStdString()); }
    Q_INVOKABLE void setListening(bool on) { model_.setListening(on); }
    Q_INVOKABLE void setVolume(double volume) { model_.setListenVolume(volume); }
    // The model picked in the row; nothing is fetched before fetchSpeechModel().
    Q_INVOKABLE void setSpeechModelChoice(const QString& tag);
    // The operator's go for the picked model; its progress comes with the status.
    Q_INVOKABLE void fetchSpeechModel();
    // Stops the download under way; "Fortsetzen" later fetches the rest.
    Q_INVOKABLE void cancelSpeechModel();
    // The meter's picture now (LevelPicture); counted, for the redraw figure.
    Q_INVOKABLE QVariantMap meterPicture();
    std::uint64_t meterPictures() const { return meterPictures_; }

Q_SIGNALS:
    void sourceChanged();
    void sermonChanged();
    void levelChanged();
    void listeningChanged();
    void speechModelChanged();

private:
    AppModel& model_;
    InputTexts::LanguageName name_;
    bool shown_ = false;
    std::optional<std::string> speechModelChoice_;
    // Why the last go was refused; empty once one is taken. Only the newest go's answer counts.
    std::string speechModelRefused_;
    std::uint64_t speechModelGo_ = 0;
    // The download's pace, seen at each status.
    InputTexts::Tempo speechModelTempo_;
    std::uint64_t meterPictures_ = 0;
};

// The picture as the meter views read it.
QVariantMap levelPictureVariant(const LevelPicture& picture);
// A download row as ModelDownload.qml reads it: "options" (text, tag), "index", "running",
// "fraction", "bar", "text", "error", "button" (empty: the default button text).
QVariantMap modelRowVariant(const InputTexts::ModelRow& row);

} // namespace kelvane

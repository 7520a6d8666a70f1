#pragma once

// What the status page and the output page bind to: the app model's server, addresses,
// languages, figures, credits, input, keys, online access and voice checks turned into
// finished texts and colours (StatusTexts), and the pages' actions. The status page calls
// setActive(true) when it comes on screen and setActive(false) when it leaves: only in
// between does the address monitor loop, the engine meter the lanes, the input meter count
// this page and the voice checklist refresh itself every 30 seconds.
//
// Each group of texts is one map property with its own signal, sent only when a text in it
// changed; the language, address and checklist rows are keyed list models, so a status per
// second redraws only the rows whose texts changed.
//
// Thread safety: a QObject of the GUI thread, like the app model it reads.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QtQml/qqmlregistration.h>

#include "app/audio/InputTexts.hpp"
#include "app/model/AppModel.hpp"
#include "app/model/RecordListModel.hpp"
#include "app/status/StatusTexts.hpp"
#include "core/speakers/InstalledSystemVoice.hpp"

namespace kelvane {

struct StatusPageSetup {
    // None: the system's voices (espeak-ng).
    std::function<std::vector<InstalledSystemVoice>()> installedVoices;
    // Whether the fallback recognizer serves the sermon language, and its name; none: asked
    // of the installed speech models.
    std::function<std::optional<std::string>(const SourceLanguage&)> fallbackRecognizer;
    // None: the system's language names.
    StatusTexts::LanguageNames languageName;
};

class StatusPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool kanzelfunk READ kanzelfunk CONSTANT)
    Q_PROPERTY(QString productName READ productName CONSTANT)
    Q_PROPERTY(QString logoURL READ logoURL CONSTANT)
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    Q_PROPERTY(QVariantMap server READ server NOTIFY serverChanged)
    Q_PROPERTY(QVariantMap banner READ banner NOTIFY addressesChanged)
    Q_PROPERTY(QVariantMap checkLine READ checkLine NOTIFY addressesChanged)
    Q_PROPERTY(bool addressesExpanded READ addressesExpanded WRITE setAddressesExpanded NOTIFY addressesExpandedChanged)
    Q_PROPERTY(QObject* addressRows READ addressRowsObject CONSTANT)
    Q_PROPERTY(QVariantMap input READ input NOTIFY inputChanged)
    Q_PROPERTY(QVariantMap voices READ voices NOTIFY voicesChanged)
    Q_PROPERTY(QObject* activeLanguages READ activeObject CONSTANT)
    Q_PROPERTY(QObject* idleLanguages READ idleObject CONSTANT)
    Q_PROPERTY(QVariantMap figures READ figures NOTIFY figuresChanged)
    Q_PROPERTY(QVariantMap credits READ credits NOTIFY creditsChanged)
    Q_PROPERTY(QVariantMap keys READ keys NOTIFY keysChanged)
    Q_PROPERTY(QVariantMap online READ online NOTIFY onlineChanged)
    Q_PROPERTY(QVariantMap noRecognition READ noRecognition NOTIFY noRecognitionChanged)
    Q_PROPERTY(QVariantMap noTranslation READ noTranslation NOTIFY noRecognitionChanged)
    // The on-device translator: {shown, models, canDownload, running, fraction, state, problem}.
    Q_PROPERTY(QVariantMap onDevice READ onDevice NOTIFY noRecognitionChanged)
    // What failed and is not mended (a recording or store not written, an input without sound).
    Q_PROPERTY(QStringList failures READ failures NOTIFY failuresChanged)
    Q_PROPERTY(QVariantMap oldRecognition READ oldRecognition NOTIFY checklistChanged)
    Q_PROPERTY(QVariantMap checklist READ checklist NOTIFY checklistChanged)
    Q_PROPERTY(QObject* checklistRows READ checklistObject CONSTANT)
    Q_PROPERTY(QString reloadNote READ reloadNote NOTIFY reloadNoteChanged)
    Q_PROPERTY(QString qrText READ qrText NOTIFY serverChanged)
    Q_PROPERTY(QVariantMap network READ network NOTIFY networkChanged)
    Q_PROPERTY(QVariantMap output READ output NOTIFY outputChanged)

public:
    static constexpr double checklistInterval = 30;
    static constexpr double reloadNoteSeconds = 4;
    static constexpr double justStartedSeconds = 25;

    StatusPageModel(AppModel& model, StatusPageSetup setup = {}, QObject* parent = nullptr);
    // The page's model in `engine`, made when a page first asks: for the engine's AppModel;
    // the engine owns it.
    static StatusPageModel* create(QQmlEngine* engine, QJSEngine*);
    ~StatusPageModel() override;

    bool kanzelfunk() const { return model_.kanzelfunk(); }
    QString productName() const;
    QString logoURL() const;
    bool active() const { return active_; }
    QVariantMap server() const;
    QVariantMap banner() const;
    QVariantMap checkLine() const;
    bool addressesExpanded() const;
    void setAddressesExpanded(bool expanded);
    QVariantMap input() const;
    QVariantMap voices() const;
    QVariantMap figures() const;
    QVariantMap credits() const;
    QVariantMap keys() const;
    QVariantMap online() const;
    // {"shown", "title", "text"}: the service recognises nothing, and what to do.
    QVariantMap noRecognition() const;
    // {"shown", "title", "text"}: languages get only the test translator's marked text.
    QVariantMap noTranslation() const;
    QVariantMap onDevice() const;
    QStringList failures() const;
    QVariantMap oldRecognition() const;
    QVariantMap checklist() const;
    QString reloadNote() const;
    QString qrText() const { return QString::fromStdString(model_.serverURL()); }
    QVariantMap network() const;
    // The interface output as the model holds it, and the devices last read.
    QVariantMap output() const;

    // For the tests: the decisions behind the maps.
    const StatusTexts::ServerCard& serverCard() const { return server_; }
    const StatusTexts::VoicesLive& voicesLive() const { return voices_; }
    const std::optional<StatusTexts::Credits>& creditsView() const { return credits_; }
    const StatusTexts::Figures& figuresView() const { return figures_; }
    const StatusTexts::KeysHint& keysView() const { return keys_; }
    const std::vector<VoiceCheck>& checks() const { return checks_; }
    const RecordListModel<StatusTexts::AddressRow>& addressRows() const { return addressRows_; }
    const RecordListModel<StatusTexts::LanguageRow>& activeRows() const { return activeRows_; }
    const RecordListModel<StatusTexts::LanguageRow>& idleRows() const { return idleRows_; }
    const std::optional<ClockTimerPtr>& checklistTimer() const { return checklistTimer_; }

    // The page came on screen (true) or left it (false).
    Q_INVOKABLE void setActive(bool active);
    // The output page came on screen: the device list is read afresh.
    Q_INVOKABLE void outputShown()
    {
        model_.refreshAudioDevices();
        model_.refreshOutputDevices();
    }
    Q_INVOKABLE void startStopServer();
    // The on-device translator's model, downloaded only on this go.
    Q_INVOKABLE void installTranslationModel() { model_.installTranslationModel(); }
    Q_INVOKABLE void cancelTranslationModel()
    {
        model_.run([](AppEngine& e) { return e.serviceEngine().cancelTranslationModel(); });
    }
    Q_INVOKABLE void copyAddress() { model_.copyAddress(); }
    Q_INVOKABLE void openAdmin() { model_.openAdmin(""); }
    Q_INVOKABLE void openURL(const QString& url);
    Q_INVOKABLE void copyText(const QString& text);
    Q_INVOKABLE void checkNow() { model_.addresses().checkNow(); }
    Q_INVOKABLE void reloadVisitors();
    Q_INVOKABLE void toggleListening(const QString& code);
    Q_INVOKABLE void setOnlineAccess(bool on) { model_.setOnlineAccess(on); }
    Q_INVOKABLE void recheckVoices() { runChecklist(); }
    Q_INVOKABLE void refreshKeys();
    // Text that is no whole number leaves the port as it is.
    Q_INVOKABLE void setPortText(const QString& text);
    Q_INVOKABLE void setPublicAddress(const QString& text);
    Q_INVOKABLE void saveNetwork() { model_.saveNetworkSettings(); }
    // The meters' fill from 0 to 1 now: [bar, hold]. Read by the views' repaint timer.
    Q_INVOKABLE QVariantList laneMeter(const QString& code) const;
    Q_INVOKABLE QVariantList inputMeter() const;

Q_SIGNALS:
    void activeChanged();
    void serverChanged();
    void addressesChanged();
    void addressesExpandedChanged();
    void inputChanged();
    void voicesChanged();
    void figuresChanged();
    void creditsChanged();
    void keysChanged();
    void onlineChanged();
    void checklistChanged();
    void noRecognitionChanged();
    void failuresChanged();
    void reloadNoteChanged();
    void networkChanged();
    void outputChanged();

private:
    void updateServer();
    void updateAddresses();
    void updateInput();
    void updateVoices();
    void updateFigures();
    void updateCredits();
    void updateOnline();
    void updateOldRecognition();
    void updateNoRecognition();
    void runChecklist();
    void scheduleChecklist();
    void setChecks(std::vector<VoiceCheck> checks);
    QObject* addressRowsObject() { return &addressRows_; }
    QObject* activeObject() { return &activeRows_; }
    QObject* idleObject() { return &idleRows_; }
    QObject* checklistObject() { return &checklistRows_; }

    AppModel& model_;
    StatusPageSetup setup_;
    bool active_ = false;

    StatusTexts::ServerCard server_;
    StatusTexts::AddressBanner banner_;
    StatusTexts::CheckLine checkLine_;
    RecordListModel<StatusTexts::AddressRow> addressRows_;
    StatusTexts::InputStrip input_;
    StatusTexts::VoicesLive voices_;
    RecordListModel<StatusTexts::LanguageRow> activeRows_;
    RecordListModel<StatusTexts::LanguageRow> idleRows_;
    std::map<std::string, double> startedAt_;
    StatusTexts::Figures figures_;
    std::optional<StatusTexts::Credits> credits_;
    StatusTexts::KeysHint keys_;
    StatusTexts::OnlineLine online_;
    std::optional<std::string> fallback_;
    std::optional<StatusTexts::RecognitionHint> noRecognition_;
    std::optional<StatusTexts::TranslationHint> noTranslation_;
    std::optional<OnDeviceTranslatorStatus> onDevice_;
    // The translator model download's pace, seen at each status.
    InputTexts::Tempo translationTempo_;
    std::vector<std::string> failures_;
    std::vector<VoiceCheck> checks_;
    RecordListModel<StatusTexts::ChecklistRow> checklistRows_;
    std::optional<ClockTimerPtr> checklistTimer_;
    std::string reloadNote_;
    ClockTimerPtr reloadTimer_;
};

} // namespace kelvane

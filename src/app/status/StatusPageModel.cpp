/*
 * Turns the app model's state into finished texts, tones and row lists for the status page and
 * passes the page's actions on to the model. Signals of the model lead to the update methods,
 * which build the next value with StatusTexts, compare it with the stored one and emit a signal
 * only on a difference; the getters then turn the stored value into a QVariantMap, looking fixed
 * texts up in the interface language as they are read. While the page is active, setActive keeps
 * the address checks, the level metering and a repeating voice checklist running. Answers from the
 * engine and timers come back later, so their callbacks hold the page by QPointer and do nothing
 * once it is gone.
 */
#include "app/status/StatusPageModel.hpp"

#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/audio/InputPageModel.hpp"
#include "app/base/UiText.hpp"
#include "app/status/LivePageModel.hpp"
#include "core/edition/Edition.hpp"
#include "core/speakers/VoicePlan.hpp"
#include "core/voice/LevelMeter.hpp"
#include "engine/online/OnlineTunnel.hpp"
#include "engine/session/EnginePaths.hpp"
#include "platform/speech/OnDeviceRecognizer.hpp"
#include "platform/speech/SpeechModels.hpp"
#include "platform/speech/WhisperModels.hpp"
#include "platform/system/SystemChecks.hpp"

namespace kelvane {

namespace {

// Fixed texts come out in the interface language; names, numbers and addresses have no
// entry and stay as they are.
QString statusQ(const std::string& text) { return uiText(text); }
// A tone goes to the view as its name, not as a number or a finished colour.
QString statusTone(Tone tone) { return statusQ(std::string(toString(tone))); }

// The keys are the names the view reads a row by, so renaming one here means renaming it there.
// Flags and the reader count go through as values; the strings pass through the text lookup.
QVariantMap languageVariant(const StatusTexts::LanguageRow& r)
{
    return {{"code", statusQ(r.code)},
            {"name", statusQ(r.name)},
            {"readers", static_cast<qint64>(r.readers)},
            {"listeners", statusQ(r.listeners)},
            {"listenersHelp", statusQ(r.listenersHelp)},
            {"textState", statusQ(r.textState)},
            {"textStateTone", statusTone(r.textStateTone)},
            {"translation", statusQ(r.translation)},
            {"voiceBlock", r.voiceBlock},
            {"costLine", statusQ(r.costLine)},
            {"costTone", statusTone(r.costTone)},
            {"voiceState", statusQ(r.voiceState)},
            {"voiceStateTone", statusTone(r.voiceStateTone)},
            {"voiceStateStrong", r.voiceStateStrong},
            {"meter", r.meter},
            {"listeningHere", r.listeningHere},
            {"headphonesEnabled", r.headphonesEnabled},
            {"headphonesHelp", statusQ(r.headphonesHelp)},
            {"headphonesLabel", statusQ(r.headphonesLabel)}};
}

QVariantMap addressVariant(const StatusTexts::AddressRow& r)
{
    return {{"id", statusQ(r.id)},
            {"label", statusQ(r.label)},
            {"shown", statusQ(r.shown)},
            {"guestURL", statusQ(r.guestURL)},
            {"adminURL", statusQ(r.adminURL)},
            {"dot", statusTone(r.dot)},
            {"note", statusQ(r.note)},
            {"noteTone", statusTone(r.noteTone)}};
}

QVariantMap checklistVariant(const StatusTexts::ChecklistRow& r)
{
    return {{"code", statusQ(r.code)},
            {"state", statusQ(r.state)},
            {"stateLabel", statusQ(r.stateLabel)},
            {"stateTone", statusTone(r.stateTone)},
            {"name", statusQ(r.name)},
            {"engines", statusQ(r.engines)},
            {"hint", statusQ(r.hint)},
            {"hintTone", statusTone(r.hintTone)}};
}

// The name of the fallback recognizer if the language depends on it, otherwise nothing. Nothing
// therefore covers two cases: a Whisper model knows the language, or the fallback has no model for
// it either.
std::optional<std::string> statusFallbackRecognizer(const SourceLanguage& language)
{
    // The fallback serves a language only where no Whisper model does.
    if (WhisperModels::standard().find(language)) return std::nullopt;
    // The speech models are looked up by the recognizer's locale for the language, not by the
    // language itself as the Whisper models are.
    if (!SpeechModels::standard().find(OnDeviceRecognizer::locale(language))) return std::nullopt;
    return std::string("PocketSphinx");
}

// A pair for drawing: first the bar, then the hold mark, both as fractions of the level scale at
// the time `now`. Without a meter both are 0, so the view gets two numbers in either case.
QVariantList statusMeter(const MeterState* meter, double now)
{
    if (!meter) return {0.0, 0.0};
    return {LevelScale::fraction(meter->ballistics.bar(now)), LevelScale::fraction(meter->ballistics.hold(now))};
}

} // namespace

// Each row list gets two functions: one gives the key by which a row is recognised again (the
// address id or the language code), the other the map the view sees. The body then runs in a fixed
// order: fill the gaps in the setup, connect the signals, compute the first values.
StatusPageModel::StatusPageModel(AppModel& model, StatusPageSetup setup, QObject* parent)
    : QObject(parent), model_(model), setup_(std::move(setup)),
      addressRows_([](const StatusTexts::AddressRow& r) { return r.id; },
                   [](const StatusTexts::AddressRow& r) { return QVariant(addressVariant(r)); }, "row", this),
      activeRows_([](const StatusTexts::LanguageRow& r) { return r.code; },
                  [](const StatusTexts::LanguageRow& r) { return QVariant(languageVariant(r)); }, "row", this),
      idleRows_([](const StatusTexts::LanguageRow& r) { return r.code; },
                [](const StatusTexts::LanguageRow& r) { return QVariant(languageVariant(r)); }, "row", this),
      checklistRows_([](const StatusTexts::ChecklistRow& r) { return r.code; },
                     [](const StatusTexts::ChecklistRow& r) { return QVariant(checklistVariant(r)); }, "row", this)
{
    // What the caller left out of the setup gets the real implementation. This has to come first:
    // updateOldRecognition below and the checklist later call these functions without testing
    // whether they are set.
    if (!setup_.installedVoices) setup_.installedVoices = [] { return SystemChecks::installedAppleVoices(); };
    if (!setup_.fallbackRecognizer) setup_.fallbackRecognizer = &statusFallbackRecognizer;
    if (!setup_.languageName)
        setup_.languageName = [](const std::string& code) { return SystemChecks::languageName(code); };

    // One loop can connect several signals because they are member pointers of the same type; a
    // signal with other parameters would not fit into the list and needs its own connect.
    auto& m = model_;
    for (auto signal : {&AppModel::serverRunningChanged, &AppModel::serverStartingChanged,
                        &AppModel::addressCopiedChanged, &AppModel::lastErrorChanged, &AppModel::addressesChanged})
        connect(&m, signal, this, &StatusPageModel::updateServer);
    // A new address configuration restarts the checks only while the page is active; otherwise the
    // next setActive(true) passes the current configuration anyway.
    connect(&m, &AppModel::addressesChanged, this, [this] {
        if (active_) model_.addresses().run(model_.addressConfig());
        Q_EMIT networkChanged();
    });
    auto& monitor = m.addresses();
    for (auto signal :
         {&AddressMonitor::entriesChanged, &AddressMonitor::statusesChanged, &AddressMonitor::checkingChanged,
          &AddressMonitor::lastCheckChanged, &AddressMonitor::hintChanged})
        connect(&monitor, signal, this, &StatusPageModel::updateAddresses);
    // Rows and check line also depend on whether the server runs, which the monitor's own signals
    // do not tell.
    connect(&m, &AppModel::serverRunningChanged, this, &StatusPageModel::updateAddresses);
    // One new status can touch many cards. Every update compares before it emits, so a status that
    // changes only the credits does not make the view read the other cards again.
    connect(&m, &AppModel::statusChanged, this, [this] {
        updateAddresses();
        updateInput();
        updateVoices();
        updateCredits();
        updateOnline();
        updateNoRecognition();
        if (model_.status().systemHints != failures_) {
            failures_ = model_.status().systemHints;
            Q_EMIT failuresChanged();
        }
    });
    // Goes straight to the signal, past updateOnline: online() reads the failure from the model on
    // each call, so it is not part of the stored value that updateOnline compares and a change
    // would go unnoticed there.
    connect(&m, &AppModel::changeFailuresChanged, this, &StatusPageModel::onlineChanged);
    connect(&m, &AppModel::silentSecondsChanged, this, &StatusPageModel::updateInput);
    for (auto signal : {&AppModel::sessionLiveChanged, &AppModel::sourceChanged, &AppModel::laneLiveChanged,
                        &AppModel::listenChanged})
        connect(&m, signal, this, &StatusPageModel::updateVoices);
    // Changes within the lanes are heard through their row model: a changed, a new or a removed
    // lane each recomputes the voices.
    connect(&m.laneRows(), &QAbstractItemModel::dataChanged, this, &StatusPageModel::updateVoices);
    connect(&m.laneRows(), &QAbstractItemModel::rowsInserted, this, &StatusPageModel::updateVoices);
    connect(&m.laneRows(), &QAbstractItemModel::rowsRemoved, this, &StatusPageModel::updateVoices);
    for (auto signal : {&AppModel::readersChanged, &AppModel::listenersChanged, &AppModel::sessionLiveChanged,
                        &AppModel::pausedChanged, &AppModel::sceneChanged, &AppModel::resourceLevelChanged,
                        &AppModel::cpuPercentChanged, &AppModel::memoryMBChanged, &AppModel::freeMemoryMBChanged})
        connect(&m, signal, this, &StatusPageModel::updateFigures);
    connect(&m, &AppModel::sourceChanged, this, &StatusPageModel::updateOldRecognition);
    // output() and network() keep no copy here and read the model directly, so the model's signals
    // are simply forwarded.
    connect(&m, &AppModel::interfaceSettingsChanged, this, &StatusPageModel::outputChanged);
    connect(&m, &AppModel::devicesChanged, this, &StatusPageModel::outputChanged);
    connect(&m, &AppModel::outputDevicesChanged, this, &StatusPageModel::outputChanged);
    connect(&m, &AppModel::portChanged, this, &StatusPageModel::networkChanged);
    connect(&m, &AppModel::publicAddressChanged, this, &StatusPageModel::networkChanged);
    connect(&m, &AppModel::serverRunningChanged, this, &StatusPageModel::networkChanged);

    // First values. Nothing is bound to this object yet, so the signals emitted here reach no
    // view; what counts is that the stored values are filled when the constructor returns.
    updateServer();
    updateAddresses();
    updateInput();
    updateVoices();
    updateFigures();
    updateCredits();
    updateOnline();
    updateNoRecognition();
    failures_ = model_.status().systemHints;
    updateOldRecognition();
    keys_ = StatusTexts::keysHint(model_.serviceSet("claude"), model_.serviceSet("elevenlabs"));
}

// Null without an app model, as the page has nothing to show then. The setup is left at its
// default, so the constructor puts in the real system checks.
StatusPageModel* StatusPageModel::create(QQmlEngine* engine, QJSEngine*)
{
    AppModel* app = AppModel::create(engine, nullptr);
    return app ? new StatusPageModel(*app) : nullptr;
}

// A page that goes while active has to switch off what setActive(true) switched on, otherwise the
// address checks and the metering in the app model would go on for a page that no longer exists.
StatusPageModel::~StatusPageModel()
{
    if (active_) setActive(false);
    if (reloadTimer_) reloadTimer_->cancel();
}

QString StatusPageModel::productName() const { return statusQ(Edition::nameFor(model_.kanzelfunk())); }

QString StatusPageModel::logoURL() const
{
    // Read at most once per process: a missing logo is not looked for again.
    static const QString url = [] {
        // Right after opening, good() is true only if the file could be opened. The empty text
        // stands for no logo.
        const auto path = EnginePaths::webRoot() / "logo.svg";
        std::ifstream file(path);
        return file.good() ? QUrl::fromLocalFile(QString::fromStdString(path.string())).toString() : QString();
    }();
    return url;
}

// Page life.

void StatusPageModel::setActive(bool active)
{
    // A repeated call with the same value has no effect, so starting and stopping stay in pairs
    // and there is never a second chain of checklist timers.
    if (active == active_) return;
    active_ = active;
    if (active) {
        model_.addresses().run(model_.addressConfig());
        model_.setVoicesMetering(true);
        model_.inputMeterShown(true);
        // The keys and the checklist may be out of date after a time in the background: both are
        // asked for at once, and the timer repeats only the checklist.
        refreshKeys();
        runChecklist();
        scheduleChecklist();
    } else {
        model_.addresses().stop();
        model_.setVoicesMetering(false);
        model_.inputMeterShown(false);
        if (checklistTimer_) {
            (*checklistTimer_)->cancel();
            // An answer of runChecklist that is still on its way is not cancelled by this; it
            // still updates the rows.
            checklistTimer_.reset();
        }
    }
    Q_EMIT activeChanged();
}

// Server and addresses.

void StatusPageModel::updateServer()
{
    auto next = StatusTexts::serverCard(model_.serverRunning(), model_.serverStarting(), model_.addressCopied(),
                                        model_.serverURL(), model_.addresses().hint());
    if (next == server_) return;
    server_ = std::move(next);
    Q_EMIT serverChanged();
}

QVariantMap StatusPageModel::server() const
{
    return {{"dot", statusTone(server_.dot)},
            {"title", statusQ(server_.title)},
            {"secondLine", statusQ(server_.secondLine)},
            {"copyLabel", statusQ(server_.copyLabel)},
            {"running", server_.running},
            {"startStopLabel", statusQ(server_.startStopLabel)},
            {"startStopEnabled", server_.startStopEnabled},
            {"adminEnabled", server_.adminEnabled},
            {"lastError", statusQ(model_.lastError().value_or(""))}};
}

void StatusPageModel::startStopServer()
{
    if (model_.serverRunning())
        model_.stopServer();
    else
        model_.startServer();
}

void StatusPageModel::updateAddresses()
{
    const auto& monitor = model_.addresses();
    // The tunnel's state counts only while online access is enabled; otherwise the rows are built
    // as if there were none.
    std::optional<std::string> onlineState;
    if (model_.status().online && model_.status().online->enabled) onlineState = model_.status().online->state;
    std::vector<StatusTexts::AddressRow> rows;
    for (const auto& entry : monitor.entries())
        rows.push_back(StatusTexts::addressRow(entry, model_.serverRunning(), monitor.statuses(), onlineState));
    // The rows are handed over before the early return below, because a single address can change
    // its state while banner and check line stay the same.
    addressRows_.assign(rows);
    auto banner = StatusTexts::addressBanner(monitor.hint());
    // The check time is in seconds since the Unix epoch, Qt wants milliseconds: 90.5 becomes
    // 90500, shown as a local time of day with seconds.
    auto line = StatusTexts::checkLine(model_.serverRunning(), monitor.checking(), monitor.lastCheck(), [](double t) {
        return QLocale()
            .toString(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(t * 1000)).time(), "HH:mm:ss")
            .toStdString();
    });
    if (banner == banner_ && line == checkLine_) return;
    banner_ = std::move(banner);
    checkLine_ = std::move(line);
    Q_EMIT addressesChanged();
}

QVariantMap StatusPageModel::banner() const
{
    return {{"shown", banner_.shown},
            {"tone", statusTone(banner_.tone)},
            {"error", banner_.error},
            {"text", statusQ(banner_.text)},
            {"alternativeShown", statusQ(banner_.alternativeShown)},
            {"alternativeURL", statusQ(banner_.alternativeURL)},
            {"alternativeAdminURL", statusQ(banner_.alternativeAdminURL)}};
}

QVariantMap StatusPageModel::checkLine() const
{
    return {{"buttonEnabled", checkLine_.buttonEnabled},
            {"progress", checkLine_.progress},
            {"text", statusQ(checkLine_.text)}};
}

// Expanded as long as nothing has been stored.
bool StatusPageModel::addressesExpanded() const
{
    return model_.defaults().boolValue("addresses.expanded").value_or(true);
}

void StatusPageModel::setAddressesExpanded(bool expanded)
{
    // Compares with the effective value: setting true while nothing is stored writes nothing and
    // emits nothing.
    if (expanded == addressesExpanded()) return;
    model_.defaults().set("addresses.expanded", expanded);
    Q_EMIT addressesExpandedChanged();
}

void StatusPageModel::openURL(const QString& url)
{
    // Text that is not an openable URL is dropped without a message; only what passes
    // isOpenableURL reaches the platform.
    const std::string text = url.toStdString();
    if (isOpenableURL(text)) model_.platform().openURL(text);
}

void StatusPageModel::copyText(const QString& text) { model_.platform().copyText(text.toStdString()); }

// The engine answers later, and the note appears only then. A failed call and an answer without a
// number both reach reloadNote as an empty optional.
void StatusPageModel::reloadVisitors()
{
    QPointer<StatusPageModel> self(this);
    model_.call<std::optional<std::int64_t>>(
        [](StatusEngine& e) { return e.reloadVisitors(); },
        [self](AppModel& m, std::exception_ptr error, std::optional<std::int64_t> visitors) {
            if (!self) return;
            self->reloadNote_ = StatusTexts::reloadNote(error ? std::nullopt : visitors);
            Q_EMIT self->reloadNoteChanged();
            // A later press starts the 4 seconds anew.
            if (self->reloadTimer_) self->reloadTimer_->cancel();
            // The handle is kept so that a later press or the destructor can cancel the timer.
            // Without the cancel, the timer of the first press would clear the note of the second
            // too early.
            self->reloadTimer_ = m.clock().after(reloadNoteSeconds, [self] {
                if (!self) return;
                self->reloadNote_.clear();
                Q_EMIT self->reloadNoteChanged();
            });
        });
}

// Input, languages, figures.

void StatusPageModel::updateInput()
{
    auto next = StatusTexts::inputStrip(model_.status().audioInputName, model_.silentSeconds());
    if (next == input_) return;
    input_ = std::move(next);
    Q_EMIT inputChanged();
}

QVariantMap StatusPageModel::input() const
{
    // The engine composes the active source ("Gerät: … · Kanal 1") in German; its words are
    // interface text, as on the input page, and a device's own name has no entry.
    return {{"name", uiText(input_.name)}, {"silent", input_.silent}, {"signal", statusQ(input_.signal)}};
}

// The input holds pointers into the model and to startedAt_, not copies, so it must not outlive
// this call. `now` comes from the same clock reading as the times toggleListening stores; the
// meters use the other one, sinceReferenceDate, and the two must not be mixed.
void StatusPageModel::updateVoices()
{
    StatusTexts::VoicesLiveInput in;
    in.languages = &model_.status().languages;
    in.sourceCode = model_.source().rawValue;
    in.sessionLive = model_.sessionLive();
    in.lanes = &model_.lanes();
    in.laneLive = &model_.laneLive();
    in.listen = model_.listen();
    in.startedAt = &startedAt_;
    in.now = model_.clock().now();
    auto next = StatusTexts::voicesLive(in);
    // Both lists are assigned before the comparison, so the rows are up to date even if the method
    // returns early.
    activeRows_.assign(next.active);
    idleRows_.assign(next.idle);
    if (next == voices_) return;
    voices_ = std::move(next);
    Q_EMIT voicesChanged();
}

QVariantMap StatusPageModel::voices() const
{
    QString now = statusQ(voices_.voicesNow);
    QString label = statusQ(voices_.voicesNowLabel);
    // With single entries, each is looked up on its own and joined only afterwards, since a joined
    // list has no entry as a whole. Two entries A and B give "A · B" to show and "Stimmen gerade:
    // A, B" as the label.
    if (!voices_.voicesNowEntries.empty()) {
        const QStringList entries = uiTexts(voices_.voicesNowEntries);
        now = entries.join(" \u00b7 ");
        label = uiText(QT_TRANSLATE_NOOP("Kelvane", "Stimmen gerade: %1")).arg(entries.join(", "));
    }
    return {{"summary", statusQ(voices_.summary)},
            {"voicesNow", now},
            {"voicesNowTone", statusTone(voices_.voicesNowTone)},
            {"voicesNowLabel", label},
            {"noSessionHint", voices_.noSessionHint},
            {"idleLabel", statusQ(voices_.idleLabel)},
            {"idleCount", static_cast<int>(voices_.idle.size())}};
}

void StatusPageModel::toggleListening(const QString& code)
{
    const std::string c = code.toStdString();
    const auto& listen = model_.listen();
    // Only a change to this language notes a new start time; a press on the one already being
    // heard keeps the old one. The time has to be stored before setListenSource, because
    // listenChanged leads to updateVoices, which reads it.
    if (!(listen.on && listen.source == c)) startedAt_[c] = model_.clock().now();
    model_.setListenSource(c);
    updateVoices();
}

// Read by the view whenever it wants to draw; no signal here announces a new level. A code without
// a meter gives two zeros.
QVariantList StatusPageModel::laneMeter(const QString& code) const
{
    const auto& meters = model_.laneMeters();
    auto it = meters.find(code.toStdString());
    return statusMeter(it == meters.end() ? nullptr : &it->second, model_.clock().sinceReferenceDate());
}

QVariantList StatusPageModel::inputMeter() const
{
    return statusMeter(&model_.meter(), model_.clock().sinceReferenceDate());
}

void StatusPageModel::updateFigures()
{
    auto next = StatusTexts::figures(model_.readers(), model_.listeners(), model_.sessionLive(), model_.paused(),
                                     model_.scene(), model_.resourceLevel(), model_.cpuPercent(), model_.memoryMB(),
                                     model_.freeMemoryMB());
    if (next == figures_) return;
    figures_ = std::move(next);
    Q_EMIT figuresChanged();
}

QVariantMap StatusPageModel::figures() const
{
    return {{"readers", statusQ(figures_.readers)},
            {"listeners", statusQ(figures_.listeners)},
            {"session", statusQ(figures_.session)},
            {"scene", statusQ(figures_.scene)},
            {"levelDot", statusTone(figures_.levelDot)},
            {"level", statusQ(figures_.level)},
            {"cpu", statusQ(figures_.cpu)},
            {"memory", statusQ(figures_.memory)},
            {"freeMemory", statusQ(figures_.freeMemory)}};
}

void StatusPageModel::updateCredits()
{
    // Stays empty when the status carries no credits. The comparison covers that too, so the
    // card's appearing and vanishing are announced like a changed number.
    std::optional<StatusTexts::Credits> next;
    if (const auto& eleven = model_.status().elevenCredits)
        next = StatusTexts::credits(*eleven, LivePageModel::localeFormat());
    if (next == credits_) return;
    credits_ = std::move(next);
    Q_EMIT creditsChanged();
}

QVariantMap StatusPageModel::credits() const
{
    // With nothing to show, the map holds only "shown", so a view must test that before it reads
    // another key. The hints further down do the same.
    if (!credits_) return {{"shown", false}};
    const auto& c = *credits_;
    return {{"shown", true},
            {"headline", statusQ(c.headline)},
            {"reach", statusQ(c.reach)},
            {"reachTone", statusTone(c.reachTone)},
            {"reachStrong", c.reachStrong},
            {"rate", statusQ(c.rate)},
            {"error", statusQ(c.error)},
            {"errorTone", statusTone(c.errorTone)}};
}

// Keys, online access, network.

void StatusPageModel::refreshKeys()
{
    // No signal connected in the constructor reports a changed key, so the stored hint is only as
    // fresh as the last call of this method; setActive(true) makes one.
    auto next = StatusTexts::keysHint(model_.serviceSet("claude"), model_.serviceSet("elevenlabs"));
    if (next == keys_) return;
    keys_ = std::move(next);
    Q_EMIT keysChanged();
}

QVariantMap StatusPageModel::keys() const
{
    return {{"state", statusQ(keys_.state)}, {"tone", statusTone(keys_.tone)}};
}

void StatusPageModel::updateOnline()
{
    auto next = StatusTexts::onlineLine(model_.status().online);
    if (next == online_) return;
    online_ = std::move(next);
    Q_EMIT onlineChanged();
}

QVariantMap StatusPageModel::online() const
{
    return {{"on", online_.on},
            {"dot", statusTone(online_.dot)},
            {"text", statusQ(online_.text)},
            {"explanation", statusQ(StatusTexts::onlineExplanation(std::string(OnlineTunnel::address)))},
            {"error", statusQ(model_.changeFailure("online"))}};
}

QVariantMap StatusPageModel::network() const
{
    // The port can be edited only while the server is stopped. While it runs, "nextStartNote" is
    // true instead, so exactly one of the two flags is set.
    return {{"port", model_.port()},
            {"portText", QString::number(model_.port())},
            {"publicAddress", statusQ(model_.publicAddress())},
            {"portEnabled", !model_.serverRunning()},
            {"nextStartNote", model_.serverRunning()}};
}

QVariantMap StatusPageModel::output() const
{
    const auto& settings = model_.interfaceSettings();
    QStringList inputs, outputs;
    for (const auto& device : model_.devices()) inputs << QString::fromStdString(device.name);
    for (const auto& device : model_.outputDevices()) outputs << QString::fromStdString(device.name);
    // The language by its name, as the rest of the page says it; the code only when the
    // status does not list it.
    QString language = settings.language.empty() ? QStringLiteral("–") : QString::fromStdString(settings.language);
    // The later step wins: first the bare code or a dash, then the word for the original sound,
    // then the name from the status if a row has this code.
    if (settings.language == InterfaceLine::originalCode) language = statusQ("Originalton");
    for (const auto& row : model_.status().languages)
        if (row.code == settings.language) language = QString::fromStdString(row.name);
    return {{"enabled", settings.enabled},
            {"language", language},
            {"deviceName", QString::fromStdString(settings.deviceName)},
            {"inputs", inputs},
            {"outputs", outputs}};
}

void StatusPageModel::setPortText(const QString& text)
{
    bool ok = false;
    // Read by the rules of the locale, so a German "8.080" is 8080 as well. Text that is not a
    // whole number leaves the port as it is.
    const int port = QLocale().toInt(text.trimmed(), &ok);
    if (ok) model_.setPort(port);
}

void StatusPageModel::setPublicAddress(const QString& text) { model_.setPublicAddress(text.toStdString()); }

// System hints and voice checklist.

void StatusPageModel::updateOldRecognition()
{
    // Announced by checklistChanged, the signal setChecks uses too; a view that listens to it
    // reads both the hint and the checklist again.
    auto next = setup_.fallbackRecognizer(model_.source());
    if (next == fallback_) return;
    fallback_ = std::move(next);
    Q_EMIT checklistChanged();
}

void StatusPageModel::updateNoRecognition()
{
    auto next = StatusTexts::recognitionHint(model_.status().recognizer);
    auto untranslated = StatusTexts::translationHint(model_.status().languages, model_.status().live);
    const auto& onDevice = model_.status().onDeviceTranslation;
    // The tempo sees every status, before the early return, so that it also learns when a download
    // stands still. Without on-device translation it is told so by an empty value. The time has to
    // be of the same kind as the one onDevice() passes to rest().
    translationTempo_.see(onDevice ? std::optional<SpeechModelDownload>(onDevice->download) : std::nullopt,
                          model_.clock().sinceReferenceDate());
    // Three hints share one signal, so a change in any of them makes the view read all three
    // again.
    if (next == noRecognition_ && untranslated == noTranslation_ && onDevice == onDevice_) return;
    noRecognition_ = std::move(next);
    noTranslation_ = std::move(untranslated);
    onDevice_ = onDevice;
    Q_EMIT noRecognitionChanged();
}

QString StatusPageModel::reloadNote() const { return statusQ(reloadNote_); }

QStringList StatusPageModel::failures() const
{
    QStringList out;
    // The engine's own lines, each naming a file or an error: no texts to look up.
    for (const auto& line : failures_) out.push_back(QString::fromStdString(line));
    return out;
}

QVariantMap StatusPageModel::noRecognition() const
{
    if (!noRecognition_) return {{"shown", false}};
    return {{"shown", true},
            {"title", statusQ(noRecognition_->title)},
            {"text", statusQ(noRecognition_->text)},
            {"toModel", noRecognition_->toModel}};
}

QVariantMap StatusPageModel::noTranslation() const
{
    if (!noTranslation_) return {{"shown", false}};
    // Only the title is looked up; the language names are appended afterwards, as a title with
    // changing names in it would match no entry.
    return {{"shown", true},
            {"title",
             statusQ(noTranslation_->title) + QStringLiteral(": ") + QString::fromStdString(noTranslation_->languages)},
            {"text", statusQ(noTranslation_->text)}};
}

QVariantMap StatusPageModel::onDevice() const
{
    if (!onDevice_) return {{"shown", false}};
    const auto row = StatusTexts::translationModelRow(*onDevice_);
    auto map = modelRowVariant(row.row);
    map["button"] = statusQ(row.row.button);
    // The time left by the download's pace so far, as the speech model's row gives it.
    if (auto rest = translationTempo_.rest(model_.clock().sinceReferenceDate()); rest && onDevice_->download.running)
        map["text"] = QString::fromStdString(row.row.text + " \u00b7 " + InputTexts::restText(*rest));
    // Inserting a map replaces keys that are already there, so this has to come last for the
    // values given here to win over those from modelRowVariant.
    map.insert({{"shown", true},
                {"models", QString::fromStdString(row.models)},
                {"loadable", row.loadable},
                {"hint", QString::fromStdString(row.hint)}});
    return map;
}

QVariantMap StatusPageModel::oldRecognition() const
{
    if (!fallback_) return {{"shown", false}};
    return {{"shown", true},
            {"title", statusQ("Ältere Spracherkennung (" + *fallback_ + ")")},
            {"text",
             uiText(QT_TRANSLATE_NOOP("Kelvane", "Mit einem Whisper-Modell für die Predigtsprache erkennt die App "
                                                 "Predigten deutlich besser und schneller. Bitte ein Whisper-Modell in "
                                                 "den Ordner „models“ im Datenordner legen."))}};
}

void StatusPageModel::runChecklist()
{
    QPointer<StatusPageModel> self(this);
    model_.call<AppVoiceSetup>(
        [](StatusEngine& e) { return e.voiceSetup(); },
        [self](AppModel& m, std::exception_ptr error, AppVoiceSetup voiceSetup) {
            // After an error the last known checks stay on the page instead of an empty list.
            if (!self || error) return;
            // The sermon language as it is when the answer is there.
            auto codes = StatusTexts::checklistLanguages(voiceSetup.languages, m.source().rawValue);
            // The installed voices are also looked up only now, so a voice added since the last
            // round counts in this one.
            self->setChecks(VoiceChecklist::check(codes, voiceSetup.plan, self->setup_.installedVoices()));
        });
}

// The timer fires once and sets up its successor itself. The chain ends when the page is no longer
// active, even if a callback should still run after the cancel in setActive.
void StatusPageModel::scheduleChecklist()
{
    QPointer<StatusPageModel> self(this);
    checklistTimer_ = model_.clock().after(checklistInterval, [self] {
        if (!self || !self->active_) return;
        self->runChecklist();
        self->scheduleChecklist();
    });
}

void StatusPageModel::setChecks(std::vector<VoiceCheck> checks)
{
    std::vector<StatusTexts::ChecklistRow> rows;
    // Rows are built and assigned even when the checks are unchanged, because they also contain
    // the language names, which do not come from the checks.
    for (const auto& check : checks) rows.push_back(StatusTexts::checklistRow(check, setup_.languageName));
    checklistRows_.assign(rows);
    if (checks == checks_) return;
    checks_ = std::move(checks);
    Q_EMIT checklistChanged();
}

QVariantMap StatusPageModel::checklist() const
{
    const auto summary = StatusTexts::checklistSummary(checks_, setup_.languageName);
    // Hidden until a first answer has brought checks, because the list is empty until then.
    return {{"shown", !checks_.empty()},
            {"complete", summary.complete},
            {"text", statusQ(summary.text)},
            {"missing", statusQ(summary.missing)}};
}

} // namespace kelvane

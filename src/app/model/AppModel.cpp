// The model's construction, its long-running tasks and the way engine calls come back.

#include "app/model/AppModel.hpp"

#include <QJsonDocument>
#include <QVariant>

#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "app/base/AppShell.hpp"
#include "app/model/KelvaneSetupMarker.hpp"
#include "core/edition/Edition.hpp"
#include "core/net/SystemAddressSource.hpp"
#include "core/secrets/ServiceKeys.hpp"
#include "core/util/JSON.hpp"
#include "platform/audio/DeviceInput.hpp"
#include "platform/speech/OnDeviceRecognizer.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// A record as the views read it: its JSON form as a variant map.
template <class T> QVariant modelVariant(const T& value)
{
    // The detour through JSON text gives a row the same keys as the record's JSON form. Text that
    // does not parse yields an invalid variant, not an error.
    return QJsonDocument::fromJson(QByteArray::fromStdString(json::dump(JSON(value)))).toVariant();
}

QVariant sentenceVariant(const LiveSentence& s)
{
    QVariantMap row;
    // Cast to an integer type for which QVariant has a constructor, whatever width the record's
    // field has.
    row["seq"] = static_cast<qlonglong>(s.seq);
    row["source"] = QString::fromStdString(s.source.rawValue);
    row["text"] = QString::fromStdString(s.text);
    QVariantMap translations;
    for (const auto& [code, text] : s.translations)
        translations[QString::fromStdString(code)] = QString::fromStdString(text);
    row["translations"] = translations;
    row["failed"] = s.failed;
    row["isQuote"] = s.isQuote;
    return row;
}

QVariant logVariant(const AppLogLine& line)
{
    QVariantMap row;
    row["id"] = QString::fromStdString(line.id);
    row["t"] = line.t;
    row["level"] = QString::fromStdString(std::string(toString(line.level)));
    row["message"] = QString::fromStdString(line.message);
    return row;
}

// The interface named en0 wins wherever it stands in the list; otherwise the first entry counts.
// With wlan0 before en0 the answer is en0's address, with wlan0 before eth0 it is wlan0's, and an
// empty list gives none.
std::optional<std::string> modelLocalIPv4()
{
    auto entries = net::systemIPv4Entries();
    for (const auto& entry : entries)
        if (entry.name == "en0") return entry.address;
    if (entries.empty()) return std::nullopt;
    return entries.front().address;
}

// A kind that artFromString() does not know counts as not set; the key store is not asked then.
bool modelServiceSet(const std::string& kind)
{
    auto art = ServiceKeys::artFromString(kind);
    return art && ServiceKeys::shared().isSet(*art);
}

} // namespace

// Each hook the setup leaves empty falls back to the real system here, so later code calls them
// without a check. The initialisers move their fields out of `setup`; the body may read only those
// they leave alone: resumeStore, addressChecker, ownAddresses, localName and pathWatch.
AppModel::AppModel(AppModelSetup setup, QObject* parent)
    : QObject(parent), engine_(std::move(setup.engine)), executor_(std::move(setup.executor)), givenPort_(setup.port),
      arguments_(std::move(setup.arguments)), clock_(setup.clock ? std::move(setup.clock) : makeQtTimerClock()),
      platform_(setup.platform ? std::move(setup.platform) : makeQtAppPlatform()),
      defaults_(setup.defaults ? std::move(setup.defaults) : std::make_shared<MemoryDefaults>()),
      readStats_(setup.readStats ? std::move(setup.readStats) : &SystemStats::read),
      localIPv4Address_(setup.localIPv4Address ? std::move(setup.localIPv4Address) : &modelLocalIPv4),
      defaultInputUID_(setup.defaultInputUID ? std::move(setup.defaultInputUID) : &DeviceInput::defaultInputUID),
      audibleLanguagesRead_(setup.audibleLanguages ? std::move(setup.audibleLanguages)
                                                   : std::function<std::vector<SourceLanguage>()>(
                                                         [] { return OnDeviceRecognizer::audibleLanguages(); })),
      serviceSet_(setup.serviceSet ? std::move(setup.serviceSet) : &modelServiceSet),
      kanzelfunk_(setup.kanzelfunk.value_or(Edition::isKanzelfunkEdition())), sentences_(&sentenceVariant, this),
      lanes_(&modelVariant<LaneStatus>, this), logLines_(&logVariant, this), addresses_(new AddressMonitor(this))
{
    // Written without a signal, since nothing can be connected to the model yet. Without --port
    // the field keeps 8080 until startTask() has read the stored port.
    if (givenPort_) port_ = *givenPort_;
    listen_.on = false;
    listen_.volume = 0.8;
    listen_.output.clear();
    listen_.feedbackRisk = false;
    listen_.error.reset();
    listen_.source = "input";
    // Replaces the field's default of 0, so that the last loud moment starts at the model's
    // beginning.
    lastLoud_ = now();
    // Gives the first sampleStats() an earlier reading to compare with, taken at construction.
    const auto reading = readStats_();
    stats_.lastCPUNanos = reading.cpuNanos;
    stats_.lastWallNanos = reading.wallNanos;

    if (setup.resumeStore) {
        resume_ = std::make_unique<ResumeRecorder>(std::move(setup.resumeStore));
        // The plan is made from what an earlier run stored. While it is pending, resumeWritable_
        // is false, which marks the stored state as not yet free to be replaced; with no plan it
        // is true from the start.
        pendingResume_ = ResumeRules::plan(resume_->stored(), now());
        resumeWritable_ = !pendingResume_;
    }
    AddressMonitorSetup monitor;
    if (commandLineHas(arguments_, "--demo")) {
        // The demonstration touches no network: its one address is the loopback, and every
        // probe of it answers.
        monitor.checker = AddressChecker{
            [](std::string) -> asio::awaitable<std::vector<std::string>> { co_return std::vector<std::string>{}; },
            [](std::string, std::optional<std::string>) -> asio::awaitable<bool> { co_return true; }};
        monitor.ownAddresses = [] { return std::vector<OwnAddress>{{"lo", "Ethernet", "127.0.0.1"}}; };
        monitor.localName = [] { return std::optional<std::string>(); };
    }
    monitor.executor = executor_;
    monitor.clock = clock_;
    // Applied after the demonstration's hooks, so a checker, address list or name given in the
    // setup wins even with --demo.
    if (setup.addressChecker) monitor.checker = std::move(setup.addressChecker);
    if (setup.ownAddresses) monitor.ownAddresses = std::move(setup.ownAddresses);
    if (setup.localName) monitor.localName = std::move(setup.localName);
    monitor.pathWatch = std::move(setup.pathWatch);
    // Must come before setUp(), which takes `monitor` by move and may leave its hook empty. Model
    // and monitor thus read the addresses from the same source.
    ownAddresses_ = monitor.ownAddresses ? monitor.ownAddresses : std::function(&OwnAddress::current);
    addresses_->setUp(std::move(monitor));
    // serverURL is computed and has addressesChanged as its only notice, so every signal that can
    // alter it is passed on here. A new input of serverURL() needs its own connection.
    connect(this, &AppModel::statusChanged, this, &AppModel::addressesChanged);
    connect(this, &AppModel::publicAddressChanged, this, &AppModel::addressesChanged);
    connect(this, &AppModel::portChanged, this, &AppModel::addressesChanged);
    connect(this, &AppModel::serverRunningChanged, this, &AppModel::addressesChanged);
    connect(addresses_, &AddressMonitor::hintChanged, this, &AppModel::addressesChanged);
    // Answers to follow() and call() come back as queued calls on this thread's event loop, so
    // none of them reaches the model before the constructor has returned.
    startTasks();
    startTask();
}

AppModel::~AppModel()
{
    // The account objects read the model while they go.
    deleteAccountObjects();
    // The stream tasks end with their next element, or when the engine ends the stream.
    alive_->store(false);
    // These are all the timer fields the model owns; a new one belongs in this list. One that was
    // never started is null.
    for (auto* timer : {&statsTimer_, &historyHintTimer_, &interfaceSaveTimer_, &listenVolumeTimer_})
        if (*timer) (*timer)->cancel();
}

// callEngine() needs a result type, because its completion handler takes a value. An operation
// without one is therefore wrapped to return a bool that nobody reads.
void AppModel::runEngine(std::function<asio::awaitable<void>(AppEngine&)> op,
                         std::function<void(AppModel&, std::exception_ptr)> done)
{
    callEngine<bool>(
        [op = std::move(op)](AppEngine& engine) -> asio::awaitable<bool> {
            // If the operation throws, the line after this is skipped and the exception reaches
            // `done` as its error.
            co_await op(engine);
            co_return true;
        },
        [done = std::move(done)](AppModel& model, std::exception_ptr error, bool) {
            // The check in callEngine() sees only this wrapper, which is never empty. The caller's
            // own `done` may be, and calling an empty std::function throws.
            if (done) done(model, error);
        });
}

// Two requests of one operation get the numbers 1 and 2. If answer 2 comes first it is the latest
// and is taken; answer 1 then compares 1 with 2 and is dropped. An operation never requested gives
// false, and the lookup adds no entry.
bool AppModel::latest(const std::string& operation, std::uint64_t number) const
{
    auto it = requests_.find(operation);
    return it != requests_.end() && it->second == number;
}

template <class T> void AppModel::follow(std::function<asio::awaitable<AsyncStream<T>>(AppEngine&)> open,
                                         std::function<void(AppModel&, T)> each)
{
    // The task on the executor only carries this pointer along and tests it on the GUI thread.
    // What the task itself may ask there is the atomic `alive`, which it shares and which outlives
    // the model.
    QPointer<AppModel> self(this);
    asio::co_spawn(
        executor_,
        [engine = engine_, open = std::move(open), each = std::move(each), self,
         alive = alive_]() mutable -> asio::awaitable<void> {
            auto stream = co_await open(*engine);
            // The stream holds what it needs; an engine waiting on its reader must not be kept
            // alive by it.
            engine.reset();
            // An empty value means the engine has ended the stream, and the task ends with it.
            while (auto value = co_await stream.next()) {
                if (!alive->load()) co_return;
                // Posted to the application object, because the model may already be gone when the
                // executor gets here.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [self, each, v = std::move(*value)]() mutable {
                        // Test and call both run on the GUI thread, where the model is also
                        // destroyed, so it cannot vanish between them.
                        if (self) each(*self, std::move(v));
                    },
                    Qt::QueuedConnection);
            }
        },
        asio::detached);
}

void AppModel::startTasks()
{
    follow<SessionInfo>(
        [](AppEngine& e) -> asio::awaitable<AsyncStream<SessionInfo>> { co_return e.statusEngine().statusStream(); },
        [](AppModel& m, SessionInfo info) { m.applyStatus(info); });
    follow<AppLogLine>(
        [](AppEngine& e) -> asio::awaitable<AsyncStream<AppLogLine>> { co_return e.statusEngine().logStream(); },
        [](AppModel& m, AppLogLine line) { m.appendLog(std::move(line)); });
    follow<PipelineEvent>(
        [](AppEngine& e) -> asio::awaitable<AsyncStream<PipelineEvent>> { co_return e.statusEngine().events(); },
        [](AppModel& m, PipelineEvent event) { m.handleEvent(event); });
    follow<AppHistoryState>(
        [](AppEngine& e) -> asio::awaitable<AsyncStream<AppHistoryState>> {
            // Unlike the three streams above, this one is opened by an operation that must itself
            // be awaited.
            co_return co_await e.historyEngine().historyWatch();
        },
        [](AppModel& m, AppHistoryState state) {
            // No title stays none, so there is nothing to undo or repeat; only a present title is
            // translated.
            auto local = [](const std::optional<std::string>& t) {
                return t ? std::optional<std::string>(historyHintLocalised(*t)) : std::nullopt;
            };
            m.assign(m.undoTitle_, local(state.revoke), &AppModel::undoTitleChanged);
            m.assign(m.redoTitle_, local(state.repeat), &AppModel::redoTitleChanged);
            // Every recorded change, from here or an admin page, may have changed a setting.
            m.refreshSettings();
        });
    // The first read; the later ones follow from the history states above.
    refreshSettings();
    QPointer<AppModel> self(this);
    // The platform is shared and may outlive the model, so its callback holds a guarded pointer.
    platform_->onVisibilityChange([self] {
        if (self) self->updateInputMeter();
    });
    // A delay of 0 leaves the first sample to the timer, so it does not run inside the
    // constructor.
    statsTimer_ = clock_->after(0, [self] {
        if (self) self->scheduleStats();
    });
}

// Each run sets a one-shot timer for the next, so samples cannot pile up: the 2 seconds count from
// the end of one sample to the start of the next.
void AppModel::scheduleStats()
{
    sampleStats();
    QPointer<AppModel> self(this);
    statsTimer_ = clock_->after(2.0, [self] {
        if (self) self->scheduleStats();
    });
}

// Start-up is a chain: network settings, then audio settings, then the server, so that it starts
// with the stored port and input already in the model. A failed read does not break the chain; the
// fields concerned keep their values.
void AppModel::startTask()
{
    call<AppNetworkSettings>([](AppEngine& e) { return e.serverEngine().networkSettings(); },
                             [](AppModel& m, std::exception_ptr error, AppNetworkSettings network) {
                                 if (!error) {
                                     // With --port 9000 and a stored 8080 the model shows 9000.
                                     m.setPort(m.givenPort_ ? *m.givenPort_ : static_cast<int>(network.port));
                                     m.assign(m.publicAddress_, network.publicAddress, &AppModel::publicAddressChanged);
                                 }
                                 // Capturing the model by reference is sound because
                                 // loadAudioSettings() runs this only from callbacks that are
                                 // dropped once the model is gone.
                                 m.loadAudioSettings([&m] {
                                     // Checked only here, so that with --no-start the pages still
                                     // show the stored settings.
                                     if (commandLineHas(m.arguments_, "--no-start")) return;
                                     // The server may have been started by hand while the reads
                                     // were under way.
                                     if (!m.serverRunning_) m.startServer();
                                 });
                             });
}

// Four reads, each begun in the callback of the one before: input settings, input devices,
// interface outputs, output devices. An error skips only that read's fields, so `done` runs once
// after the last one, whatever failed, unless the model goes first.
void AppModel::loadAudioSettings(std::function<void()> done)
{
    call<AppAudioSettings>(
        [](AppEngine& e) { return e.audioEngine().audioSettings(); },
        [done](AppModel& m, std::exception_ptr error, AppAudioSettings audio) {
            if (!error) {
                m.assign(m.audioKind_, audio.kind, &AppModel::audioKindChanged);
                m.assign(m.audioDeviceUID_, audio.deviceUID, &AppModel::audioDeviceUIDChanged);
                m.assign(m.audioChannel_, static_cast<int>(audio.channel), &AppModel::audioChannelChanged);
                m.assign(m.ndiSource_, audio.ndiSource, &AppModel::ndiSourceChanged);
                // The field is a plain string, so no replay file is kept as an empty path.
                m.assign(m.replayFile_, audio.replayFile.value_or(""), &AppModel::replayFileChanged);
            }
            m.call<std::vector<AudioDeviceInfo>>(
                [](AppEngine& e) { return e.audioEngine().audioDevices(); },
                [done](AppModel& m, std::exception_ptr error, std::vector<AudioDeviceInfo> devices) {
                    if (!error) m.assign(m.devices_, std::move(devices), &AppModel::devicesChanged);
                    m.call<InterfaceOutputSettings>(
                        [](AppEngine& e) { return e.audioEngine().interfaceOutputSettings(); },
                        [done](AppModel& m, std::exception_ptr error, InterfaceOutputSettings settings) {
                            if (!error) m.assign(m.interfaceSettings_, settings, &AppModel::interfaceSettingsChanged);
                            m.call<std::vector<OutputDeviceInfo>>(
                                [](AppEngine& e) { return e.audioEngine().outputDevices(); },
                                [done](AppModel& m, std::exception_ptr error, std::vector<OutputDeviceInfo> list) {
                                    if (!error)
                                        m.assign(m.outputDevices_, std::move(list), &AppModel::outputDevicesChanged);
                                    if (done) done();
                                });
                        });
                });
        });
}

void AppModel::reloadAudioInput()
{
    // Taken before the call goes out, so that any later request under this name makes the present
    // answer stale.
    const auto number = request("audioInput");
    call<AppAudioSettings>([](AppEngine& e) { return e.audioEngine().audioSettings(); },
                           [number](AppModel& m, std::exception_ptr error, AppAudioSettings audio) {
                               // An error leaves the shown values as they are.
                               if (error || !m.latest("audioInput", number)) return;
                               m.assign(m.audioKind_, audio.kind, &AppModel::audioKindChanged);
                               m.assign(m.audioDeviceUID_, audio.deviceUID, &AppModel::audioDeviceUIDChanged);
                               m.assign(m.audioChannel_, static_cast<int>(audio.channel),
                                        &AppModel::audioChannelChanged);
                               m.assign(m.ndiSource_, audio.ndiSource, &AppModel::ndiSourceChanged);
                               m.assign(m.replayFile_, audio.replayFile.value_or(""), &AppModel::replayFileChanged);
                           });
}

void AppModel::checkSetupAssistant()
{
    // The demonstration and the Kanzelfunk edition skip the assistant, unless --einrichtung asks
    // for it.
    if ((commandLineHas(arguments_, "--demo") || kanzelfunk_) && !commandLineHas(arguments_, "--einrichtung")) return;
    call<std::optional<AppCouplingHubState>>(
        [](AppEngine& e) { return e.couplingEngine().hubState(); },
        [](AppModel& m, std::exception_ptr, std::optional<AppCouplingHubState> state) {
            // Needed as soon as one of the three is missing: with a password and the claude key
            // but no elevenlabs key it is true. The error is not looked at, since a failed call
            // hands over an empty state, which also counts as needed.
            const bool needed =
                !(state && state->passwordSet && m.serviceSet_("claude") && m.serviceSet_("elevenlabs"));
            // With a data directory of its own, the run shows the assistant only on --einrichtung;
            // neither the missing keys nor the stored mark count.
            if (commandLineValue(m.arguments_, "--data-dir")) {
                m.setSetupShow(commandLineHas(m.arguments_, "--einrichtung"));
                return;
            }
            // Only ever switches the assistant on; one that is already showing stays.
            if (KelvaneSetupMarker::atStartShow(needed, m.arguments_, *m.defaults_)) m.setSetupShow(true);
        });
}

// A run with --data-dir or --demo leaves the mark untouched, so trying something out does not
// count as having set up this computer.
void AppModel::setupDoneRemember()
{
    if (commandLineValue(arguments_, "--data-dir")) return;
    if (commandLineHas(arguments_, "--demo")) return;
    defaults_->set(KelvaneSetupMarker::doneKey, true);
}

// Plain setters of the pages.

void AppModel::setPort(int port) { assign(port_, port, &AppModel::portChanged); }
// Like the other setters here, this changes the model's copy and itself sends nothing to the
// engine. Its signal also sets off addressesChanged, through the constructor's connection.
void AppModel::setPublicAddress(std::string address)
{
    assign(publicAddress_, std::move(address), &AppModel::publicAddressChanged);
}
void AppModel::setControlLanguage(std::string code)
{
    assign(controlLanguage_, std::move(code), &AppModel::controlLanguageChanged);
}
void AppModel::setAudioKind(std::string kind) { assign(audioKind_, std::move(kind), &AppModel::audioKindChanged); }
void AppModel::setAudioDeviceUID(std::optional<std::string> uid)
{
    assign(audioDeviceUID_, std::move(uid), &AppModel::audioDeviceUIDChanged);
}
void AppModel::setAudioChannel(int channel) { assign(audioChannel_, channel, &AppModel::audioChannelChanged); }
void AppModel::setNdiSource(std::string source) { assign(ndiSource_, std::move(source), &AppModel::ndiSourceChanged); }
void AppModel::setReplayFile(std::string path) { assign(replayFile_, std::move(path), &AppModel::replayFileChanged); }
void AppModel::setInterfaceSettings(InterfaceOutputSettings settings)
{
    assign(interfaceSettings_, std::move(settings), &AppModel::interfaceSettingsChanged);
}
void AppModel::setSetupShow(bool show) { assign(setupShow_, show, &AppModel::setupShowChanged); }
// Wishing for the same page twice in a row sends no second signal, because assign() sees no
// change; the wish has to be reset to none in between.
void AppModel::setPageWish(std::optional<AppPage> page)
{
    assign(pageWish_, std::move(page), &AppModel::pageWishChanged);
}

// The model's own lines get the current time and take the same way into the list as those from the
// engine's log stream.
void AppModel::log(LogLevel level, std::string message) { appendLog(AppLogLine(now(), level, std::move(message))); }

} // namespace kelvane

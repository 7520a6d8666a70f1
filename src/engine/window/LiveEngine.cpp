/*
 * Runs a live session and the web server over it for a desktop window. Calls arrive through role
 * objects that share one engine, core_; those that touch its state enter the session's strand and
 * continue in a private counterpart, while others go straight to the session or a controller. A
 * start brings up the control adapters before the server, and a stop ends the service, then the
 * adapters, then the server. Streams are fed by coroutines on the strand that do not keep the
 * session alive while they wait. Settings edited in the window pass through the change history.
 */
#include "engine/window/LiveEngine.hpp"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <utility>

#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include "core/control/AudienceController.hpp"
#include "core/control/ControllerError.hpp"
#include "core/control/SettingsController.hpp"
#include "core/control/SpeakerController.hpp"
#include "core/control/SpeechModelController.hpp"
#include "core/control/TranslationModelController.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"
#include "engine/accounts/AccountServices.hpp"
#include "engine/accounts/ControlSettingsFile.hpp"
#include "engine/input_monitor/SessionInputMonitor.hpp"
#include "engine/interface_outputs/SessionInterfaceOutputs.hpp"
#include "platform/audio/DeviceInput.hpp"
#include "platform/ndi/NDIInput.hpp"
#include "server/LiveServer.hpp"
#include "server/ServerStart.hpp"
#include "server/control/SessionControlTarget.hpp"
#include "server/control/ShowControlAdapters.hpp"

namespace kelvane {

namespace asio = boost::asio;
namespace fs = std::filesystem;

namespace {

// Handed to the NDI discovery as its search time, so a caller of ndiSources should expect to wait
// about this long.
constexpr double engineNDISearchSeconds = 2.0;
// The two limits apply to each stream separately: a reader that falls behind by more than this
// many entries loses the oldest and keeps the newest.
constexpr std::size_t engineLogBuffer = 1000;
constexpr std::size_t engineEventBuffer = 1000;

// Clears the start flag on every way out of a start.
struct EngineStartingFlag {
    // Refers to the engine's own flag, so the engine must outlive the guard. Because the
    // destructor does the clearing, a throw or a cancelled wait resets the flag just as a normal
    // return does.
    bool& flag;
    ~EngineStartingFlag() { flag = false; }
};

} // namespace

LiveEngineError::LiveEngineError(Kind kind, int port, std::string reason, const std::string& text)
    : std::runtime_error(text), kind_(kind), port_(port), reason_(std::move(reason))
{
}

LiveEngineError LiveEngineError::startFailed(int port, std::string reason)
{
    // Built in its own statement because the next line moves the reason away. Port 8080 with the
    // reason "belegt" gives "Port 8080: belegt", while port and bare reason stay readable on their
    // own.
    const std::string text = "Port " + std::to_string(port) + ": " + reason;
    return LiveEngineError(Kind::startFailed, port, std::move(reason), text);
}

LiveEngineError LiveEngineError::alreadyRunning()
{
    // Neither a port nor a reason applies here, so they are 0 and empty; the kind tells this error
    // from a failed start.
    return LiveEngineError(Kind::alreadyRunning, 0, {}, "Server läuft schon oder startet gerade");
}

std::shared_ptr<LiveEngine> LiveEngine::create(LiveSessionPtr session, fs::path webRoot, fs::path hlsRoot,
                                               CouplingPtr coupling, Options options)
{
    // The engine has to be owned by a shared pointer from the beginning: the recorded settings
    // changes call shared_from_this, which throws on an object without such an owner.
    return std::make_shared<LiveEngine>(Private{}, std::move(session), std::move(webRoot), std::move(hlsRoot),
                                        std::move(coupling), std::move(options));
}

LiveSessionConfig LiveEngine::defaultSessionConfig(fs::path hlsRoot)
{
    LiveSessionConfig config(std::move(hlsRoot));
    config.onlineTunnelEnabled = true;
    config.bundledSpeakers = true;
    return config;
}

std::shared_ptr<LiveEngine> LiveEngine::create(asio::any_io_executor executor, fs::path webRoot, fs::path hlsRoot,
                                               CouplingPtr coupling, Options options)
{
    // The HLS folder is copied into the session's configuration here and moved into the engine on
    // the next line. Both must name the same folder, since the engine later passes its own copy to
    // the server.
    auto session = LiveSession::create(std::move(executor), defaultSessionConfig(hlsRoot));
    return create(std::move(session), std::move(webRoot), std::move(hlsRoot), std::move(coupling), std::move(options));
}

// A null coupling is replaced by one that keeps its password in memory, so coupling_ is never null
// after construction. The history takes its executor and clock from session_, which therefore must
// be declared before history_ in the class. It runs on the strand's inner executor and not on the
// strand, so recorded changes have to enter the strand themselves.
LiveEngine::LiveEngine(Private, LiveSessionPtr session, fs::path webRoot, fs::path hlsRoot, CouplingPtr coupling,
                       Options options)
    : session_(std::move(session)), webRoot_(std::move(webRoot)), hlsRoot_(std::move(hlsRoot)),
      coupling_(coupling ? std::move(coupling) : std::make_shared<Coupling>(std::make_shared<PasswordInMemory>())),
      history_(
          std::make_shared<History>(session_->strand().get_inner_executor(), historyLimit, session_->config().clock)),
      options_(std::move(options))
{
}

// Server.

LiveEngine::Task<void> LiveEngine::ServerRole::startServer(int port)
{
    // The caller's cancellation reaches the listening check: a cancelled start cleans up.
    const bool onOwnStrand = runsOnStrand(co_await callerExecutor, core_.strand());
    // On the strand the start is awaited directly. From elsewhere it is spawned onto the strand
    // and awaited from there, so server_ and starting_ are read and written on the strand either
    // way.
    if (!onOwnStrand)
        co_return co_await asio::co_spawn(core_.strand(), core_.startServerHere(port), asio::use_awaitable);
    co_await core_.startServerHere(port);
}

LiveEngine::Task<void> LiveEngine::startServerHere(int port)
{
    // Nothing suspends between this test and setting the flag, so two starts cannot both pass.
    // server_ alone would not do: it is filled at the very end, and a second start could arrive
    // while the first still waits.
    if (server_ || starting_) throw LiveEngineError::alreadyRunning();
    starting_ = true;
    // Created after the test above, so a refused second start leaves the flag of the running one
    // alone.
    EngineStartingFlag clear{starting_};

    co_await session_->prepare();

    auto adapters = options_.makeControlAdapters ? options_.makeControlAdapters() : makeShowControlAdapters();
    const auto file = ControlSettingsFile::nextTo(session_->config().settingsURL);
    auto loaded = file.load();
    // An unreadable file does not stop the start. It has been put aside under the name given in
    // the warning, and the adapters begin with the default settings.
    if (loaded.keptAside)
        session_->note(LogLevel::warning, "Steuerungs-Einstellungen unlesbar, beiseitegelegt als " +
                                              loaded.keptAside->filename().string() +
                                              "; es gelten die Voreinstellungen");
    co_await adapters->apply(std::move(loaded.settings));
    co_await adapters->observe(session_);
    // Stored before the server begins to listen, so a stopServer that arrives while the start is
    // still waiting finds the adapters and can stop them.
    controlAdapters_ = adapters;

    // Made on the first start that allows it and kept for later ones. The variable counts by being
    // present, whatever its value: setting it to 0 turns Bonjour off as well.
    if (!dnssd_ && options_.makeDnsSd && std::getenv("KELVANELIVE_NO_BONJOUR") == nullptr)
        dnssd_ = options_.makeDnsSd();
    auto config = serverConfig(port, adapters);
    // The coroutine reads its captures from this lambda object, so the local has to live until the
    // await further down has finished. The member is compared after the wait because it may have
    // changed meanwhile; adapters that are no longer the stored ones must not clear it.
    auto stopAdapters = [this, adapters]() -> Task<void> {
        co_await adapters->stop();
        if (controlAdapters_ == adapters) controlAdapters_.reset();
    };
    std::exception_ptr failure;
    std::string reason;
    // The handlers merely record what went wrong, because C++ forbids co_await inside a catch
    // block and the clean-up has to wait for the adapters.
    try {
        auto started =
            co_await startLiveServer(session_->strand().get_inner_executor(), std::move(config), options_.listenWait);
        server_ = std::move(started.server);
        co_return;
    } catch (const ServerStartError& e) {
        reason = e.reason();
    } catch (...) {
        failure = std::current_exception();
    }
    // A start given up by its caller passes the cancellation on, not a reason of the server's.
    const auto state = co_await asio::this_coro::cancellation_state;
    const bool cancelled = state.cancelled() != asio::cancellation_type::none;
    // The clean-up runs to its end even so: with the cancellation still set, the adapters'
    // first wait would throw and leave their ports open.
    co_await asio::this_coro::reset_cancellation_state();
    co_await stopAdapters();
    // The order decides what the caller sees. An unexpected exception goes on unchanged, even
    // after a cancellation; a ServerStartError during a cancelled start becomes operation_aborted;
    // otherwise it becomes startFailed with the port and the server's reason.
    if (failure) std::rethrow_exception(failure);
    if (cancelled) throw boost::system::system_error(asio::error::operation_aborted);
    throw LiveEngineError::startFailed(port, reason);
}

ControlAdaptersPtr LiveEngine::makeShowControlAdapters() const
{
    // The log function holds the session weakly, so adapters that outlive it do not keep it alive.
    std::weak_ptr<LiveSession> weak = session_;
    auto strand = session_->strand();
    // The adapters log from their own strand; each line reaches the session's log on its strand.
    auto log = [weak, strand](LogLevel level, std::string text) {
        // A line that arrives after the session has gone is dropped. The text is moved into the
        // posted function, which is mutable so that it can move the text on again.
        asio::post(strand, [weak, level, text = std::move(text)]() mutable {
            if (auto session = weak.lock()) session->note(level, std::move(text));
        });
    };
    return ShowControlAdapters::create(session_->strand().get_inner_executor(),
                                       std::make_shared<SessionControlTarget>(session_->roles()),
                                       session_->guestNetwork(), std::move(log), ShowControlAdapters::Options{});
}

LiveServerConfig LiveEngine::serverConfig(int port, const ControlAdaptersPtr& adapters) const
{
    LiveServerConfig config(port, "0.0.0.0", webRoot_, hlsRoot_, session_->roles(), ServerLogLevel::warning);
    // The session list, hub file and playback file all live beside the settings file, so a session
    // with another settings folder gets its own set.
    const fs::path folder = session_->config().settingsURL.parent_path();
    config.sessionsFile = folder / "admin-sessions.json";
    config.controlAdapters = adapters;
    const auto file = ControlSettingsFile::nextTo(session_->config().settingsURL);
    // A WriteError reaches the route, which answers it, before the adapters take the change.
    config.onControlSettingsChanged = [file](ControlSettings settings) -> Task<void> {
        file.save(settings);
        co_return;
    };
    config.guestNetwork = session_->guestNetwork();
    config.bonjour = std::getenv("KELVANELIVE_NO_BONJOUR") == nullptr;
    config.coupling = coupling_;
    config.dnssd = dnssd_;
    config.hubFile = folder / "zentrale.json";
    config.playbackFile = folder / "playback.json";
    config.changeHistory = history_;
    // Called after all fields above are set, so the hook can override any of them; a field
    // assigned after it would undo its choice.
    if (options_.configureServer) options_.configureServer(config);
    return config;
}

LiveEngine::Task<void> LiveEngine::ServerRole::stopServer()
{
    KELVANE_ENTER_STRAND(core_.strand(), core_.stopServerHere());
    co_await core_.stopServerHere();
}

LiveEngine::Task<void> LiveEngine::stopServerHere()
{
    // The service ends before its server goes, so its last lines still reach the pages.
    co_await session_->stop();
    // A local copy keeps the adapters alive across the wait. The member is cleared only if it
    // still names the same adapters afterwards.
    if (auto adapters = controlAdapters_) {
        co_await adapters->stop();
        if (controlAdapters_ == adapters) controlAdapters_.reset();
    }
    // The member is emptied before the server is stopped, so a second stop finds nothing to do.
    // While server_ is set, a new start is refused as already running.
    if (auto server = std::exchange(server_, nullptr)) server->stop();
}

LiveEngine::Task<void> LiveEngine::shutdown()
{
    KELVANE_ENTER_STRAND(strand(), shutdown());
    // The account goes first and the session last, so the server and the feeds in between are
    // wound down while the session they use still exists.
    if (account_) account_->shutdown();
    co_await stopServerHere();
    std::vector<std::weak_ptr<asio::cancellation_signal>> streams;
    {
        std::lock_guard lock(streamsMutex_);
        // The list is taken out under the lock and worked through after it is released, so nothing
        // that runs during an emit can block on streamsMutex_.
        streams.swap(streams_);
    }
    // A pointer that no longer locks belongs to a feed that has already ended, so there is nothing
    // left to cancel.
    for (const auto& weak : streams)
        if (auto signal = weak.lock()) signal->emit(asio::cancellation_type::terminal);
    session_->shutdown();
}

// Streams.

template <class T> void LiveEngine::follow(const typename AsyncStream<T>::Continuation& out, Task<void> task)
{
    // The completion handler at the end holds the one lasting reference to the signal, so it lives
    // as long as the feed. The engine's list and the termination callback hold it weakly.
    auto signal = std::make_shared<asio::cancellation_signal>();
    {
        std::lock_guard lock(streamsMutex_);
        // Entries of ended feeds are swept whenever a new one begins, so reopening windows does
        // not make the list grow without end.
        std::erase_if(streams_, [](const auto& weak) { return weak.expired(); });
        streams_.push_back(signal);
    }
    const auto strand = session_->strand();
    // A cancellation signal is not thread-safe and must be emitted where its coroutine runs. The
    // reader may end the stream from another thread, so the emit is posted to the strand. It is
    // terminal because a spawned coroutine reacts to that type by default.
    out.onTermination([strand, weak = std::weak_ptr(signal)](auto) {
        asio::post(strand, [weak] {
            if (auto s = weak.lock()) s->emit(asio::cancellation_type::terminal);
        });
    });
    // The handler ignores the exception: a feed cancelled in the middle of a wait ends by throwing
    // operation_aborted, which is an ordinary end here.
    asio::co_spawn(strand, std::move(task),
                   asio::bind_cancellation_slot(signal->slot(), [signal](std::exception_ptr) {}));
}
// The history's watch follows from LiveEngineServices.cpp.
template void LiveEngine::follow<AppHistoryState>(const AsyncStream<AppHistoryState>::Continuation&, Task<void>);

LiveEngine::Task<void> LiveEngine::feedStatus(std::weak_ptr<LiveSession> weak,
                                              AsyncStream<SessionInfo>::Continuation out,
                                              std::chrono::milliseconds interval)
{
    asio::steady_timer timer(co_await asio::this_coro::executor);
    for (;;) {
        auto session = weak.lock();
        if (!session) break;
        auto info = co_await session->status();
        // Released before the timer wait, so an open window does not keep the session alive; the
        // next round locks it afresh and ends the feed if it has gone.
        session.reset();
        if (out.yield(std::move(info)) == AsyncStream<SessionInfo>::YieldResult::terminated) break;
        // The interval counts from after the yield and adds to the time the status took: with 500
        // ms and a status of 20 ms, a new one arrives about every 520 ms.
        timer.expires_after(interval);
        co_await timer.async_wait(asio::use_awaitable);
    }
    out.finish();
}

LiveEngine::Task<void> LiveEngine::feedLog(std::weak_ptr<LiveSession> weak, AsyncStream<AppLogLine>::Continuation out)
{
    auto session = weak.lock();
    if (!session) co_return;
    // Backlog and subscription in one step on the strand: no line falls between them.
    const auto backlog = session->logTail(static_cast<int>(LiveSession::logLimit));
    auto events = session->subscribe();
    const ClockPtr clock = session->config().clock;
    // From here the feed needs just the subscription and the clock, which was taken out beforehand
    // so that the session can be let go.
    session.reset();
    for (const auto& line : backlog) out.yield(AppLogLine::from(line));
    while (auto event = co_await events.next()) {
        // The subscription carries every kind of pipeline event; those that are not log lines are
        // passed over.
        const auto* log = std::get_if<PipelineEvent::Log>(&event->value);
        if (!log) continue;
        // The moment the line reached the engine.
        if (out.yield(AppLogLine(clock->now(), log->level, log->message)) ==
            AsyncStream<AppLogLine>::YieldResult::terminated)
            break;
    }
    out.finish();
}

LiveEngine::Task<void> LiveEngine::feedEvents(std::weak_ptr<LiveSession> weak,
                                              AsyncStream<PipelineEvent>::Continuation out)
{
    auto session = weak.lock();
    if (!session) co_return;
    auto events = session->subscribe();
    session.reset();
    while (auto event = co_await events.next())
        if (out.yield(std::move(*event)) == AsyncStream<PipelineEvent>::YieldResult::terminated) break;
    out.finish();
}

AsyncStream<SessionInfo> LiveEngine::StatusRole::statusStream()
{
    // A window that stalls needs only the newest status.
    auto [stream, out] = AsyncStream<SessionInfo>::makeStream(AsyncStream<SessionInfo>::Buffering::newest(1));
    // The feed gets a weak pointer and copies of the stream's end and the interval. It is static
    // and holds nothing of the engine, so it cannot reach into one that has been destroyed.
    core_.follow<SessionInfo>(out, feedStatus(core_.session_, out, core_.options_.statusInterval));
    // A name from a structured binding is not moved implicitly on return, so without std::move the
    // compiler would try to copy the stream.
    return std::move(stream);
}

AsyncStream<AppLogLine> LiveEngine::StatusRole::logStream()
{
    auto [stream, out] =
        AsyncStream<AppLogLine>::makeStream(AsyncStream<AppLogLine>::Buffering::newest(engineLogBuffer));
    core_.follow<AppLogLine>(out, feedLog(core_.session_, out));
    return std::move(stream);
}

AsyncStream<PipelineEvent> LiveEngine::StatusRole::events()
{
    auto [stream, out] =
        AsyncStream<PipelineEvent>::makeStream(AsyncStream<PipelineEvent>::Buffering::newest(engineEventBuffer));
    core_.follow<PipelineEvent>(out, feedEvents(core_.session_, out));
    return std::move(stream);
}

// Settings read as one step of the session.

LiveEngine::Task<AppNetworkSettings> LiveEngine::ServerRole::networkSettings()
{
    KELVANE_ENTER_STRAND(core_.strand(), core_.readNetworkSettings());
    co_return co_await core_.readNetworkSettings();
}

LiveEngine::Task<AppNetworkSettings> LiveEngine::readNetworkSettings()
{
    // A reference into the session's settings. It is read without a wait in between, so port and
    // address belong to the same state; a co_await before the last read would let a change slip
    // in.
    const auto& s = session_->settings();
    co_return AppNetworkSettings{s.port, s.publicAddress};
}

LiveEngine::Task<AppAudioSettings> LiveEngine::AudioRole::audioSettings()
{
    KELVANE_ENTER_STRAND(core_.strand(), core_.readAudioSettings());
    co_return co_await core_.readAudioSettings();
}

LiveEngine::Task<AppAudioSettings> LiveEngine::readAudioSettings()
{
    const auto& s = session_->settings();
    co_return AppAudioSettings{s.audioInputKind, s.audioInputDeviceUID, s.audioInputChannel, s.ndiSourceName,
                               s.replayFile};
}

LiveEngine::Task<AppVoiceSetup> LiveEngine::StatusRole::voiceSetup()
{
    KELVANE_ENTER_STRAND(core_.strand(), core_.readVoiceSetup());
    co_return co_await core_.readVoiceSetup();
}

LiveEngine::Task<AppVoiceSetup> LiveEngine::readVoiceSetup()
{
    const auto& s = session_->settings();
    AppVoiceSetup setup;
    // Keeps the settings' order and leaves out what is not offered: with de and fr offered and en
    // not, the result is de, fr. The plan below is derived from the full settings, not from this
    // shortened list.
    for (const auto& language : s.languages)
        if (language.offered) setup.languages.push_back(language.code);
    setup.plan = VoicePlan::fromSettings(s);
    co_return setup;
}

LiveEngine::Task<InterfaceOutputSettings> LiveEngine::AudioRole::interfaceOutputSettings()
{
    KELVANE_ENTER_STRAND(core_.strand(), core_.readInterfaceOutput());
    co_return co_await core_.readInterfaceOutput();
}

LiveEngine::Task<InterfaceOutputSettings> LiveEngine::readInterfaceOutput()
{
    co_return session_->settings().interfaceOutput;
}

LiveEngine::Task<std::vector<OutputDeviceInfo>> LiveEngine::AudioRole::outputDevices()
{
    KELVANE_ENTER_STRAND(core_.strand(), core_.readOutputDevices());
    co_return co_await core_.readOutputDevices();
}

LiveEngine::Task<std::vector<OutputDeviceInfo>> LiveEngine::readOutputDevices()
{
    co_return session_->interfaceOutputs().devices();
}

LiveEngine::Task<AppMCPState> LiveEngine::CouplingRole::mcpState()
{
    KELVANE_ENTER_STRAND(core_.strand(), core_.readMCPState());
    co_return co_await core_.readMCPState();
}

LiveEngine::Task<AppMCPState> LiveEngine::readMCPState()
{
    const auto& s = session_->settings();
    // Tells whether a token is set without handing it out. The port is the stored one, which can
    // differ from the port given to startServer.
    co_return AppMCPState{!s.adminToken.empty(), s.port};
}

LiveEngine::Task<std::optional<std::int64_t>> LiveEngine::StatusRole::reloadVisitors()
{
    KELVANE_ENTER_STRAND(core_.strand(), core_.reloadVisitorsHere());
    co_return co_await core_.reloadVisitorsHere();
}

LiveEngine::Task<std::optional<std::int64_t>> LiveEngine::reloadVisitorsHere()
{
    // An absent result means no server is held, which keeps that case apart from any number the
    // server returns, zero included.
    if (!server_) co_return std::nullopt;
    co_return server_->reloadVisitors();
}

// Plain forwards.

LiveEngine::Task<SessionInfo> LiveEngine::StatusRole::status() { co_return co_await core_.session_->status(); }
LiveEngine::Task<void> LiveEngine::ServiceRole::start()
{
    // With an account present the start goes through it and not directly to the session. Pause,
    // resume and stop below address the session in either case.
    if (core_.account_) {
        co_await core_.account_->sessionStart();
        co_return;
    }
    co_await core_.session_->start();
}
LiveEngine::Task<void> LiveEngine::ServiceRole::pause() { co_await core_.session_->pause(); }
LiveEngine::Task<void> LiveEngine::ServiceRole::resume() { co_await core_.session_->resume(); }
LiveEngine::Task<void> LiveEngine::ServiceRole::stop() { co_await core_.session_->stop(); }
LiveEngine::Task<void> LiveEngine::ServiceRole::setScene(Scene scene) { co_await core_.session_->setScene(scene); }
LiveEngine::Task<void> LiveEngine::AudioRole::setOutputMetering(bool on)
{
    co_await core_.session_->roles().get<AudienceController>()->setOutputMetering(on);
}
LiveEngine::Task<void> LiveEngine::ServiceRole::keepLanguage(std::string code)
{
    co_await core_.session_->setLanguage(std::move(code), true);
}

LiveEngine::Task<void> LiveEngine::ServiceRole::restoreSourceLanguage(SourceLanguage source)
{
    co_await core_.session_->setSourceLanguage(std::move(source));
}

LiveEngine::Task<void> LiveEngine::ServiceRole::restoreSpeakerMode(std::string mode)
{
    try {
        co_await core_.session_->roles().get<SpeakerController>()->setSpeakerMode(std::move(mode));
    } catch (const std::exception&) {
        // A mode of an earlier run that no longer fits (a card since deleted) is dropped.
    }
}

LiveEngine::Task<void> LiveEngine::ServiceRole::installTranslationModel()
{
    // The text is copied because the exception ends with its handler. The caller sees a normal
    // return even after a refusal.
    std::optional<std::string> refused;
    try {
        co_await core_.session_->roles().get<TranslationModelController>()->installTranslationModel("");
    } catch (const std::exception& e) {
        // Another download under way, none offered: the window reads it in the log.
        refused = e.what();
    }
    // The session's log is written on its strand. The posted function owns the session, so the
    // line is still written if the engine goes first.
    if (refused)
        boost::asio::post(core_.session_->strand(),
                          [session = core_.session_, text = *refused] { session->note(LogLevel::warning, text); });
}

LiveEngine::Task<LatencyReport> LiveEngine::StatusRole::latencyReport()
{
    co_return co_await core_.session_->latencyReport();
}

LiveEngine::Task<std::vector<AudioDeviceInfo>> LiveEngine::AudioRole::audioDevices()
{
    co_return DeviceInput::availableDevices();
}

LiveEngine::Task<std::vector<NDISourceInfo>> LiveEngine::AudioRole::ndiSources()
{
    // Without NDI the list is empty at once, and the caller is spared the search time.
    if (!NDIInput::isAvailable()) co_return std::vector<NDISourceInfo>{};
    co_return co_await NDIInput::discoverSources(engineNDISearchSeconds);
}

LiveEngine::Task<void> LiveEngine::ServerRole::resetAdminPassword()
{
    KELVANE_ENTER_STRAND(core_.strand(), core_.resetAdminPasswordHere());
    co_await core_.resetAdminPasswordHere();
}

LiveEngine::Task<void> LiveEngine::resetAdminPasswordHere()
{
    // This body never waits; it is a coroutine so that it can be handed to the strand entry like
    // the other private counterparts.
    session_->resetAdminPassword();
    co_return;
}

// The input monitor enters the session's strand itself.
LiveEngine::Task<void> LiveEngine::AudioRole::startInputMonitor()
{
    co_await core_.session_->inputMonitor().setRunning(true);
}

LiveEngine::Task<void> LiveEngine::AudioRole::stopInputMonitor()
{
    co_await core_.session_->inputMonitor().setRunning(false);
}

LiveEngine::Task<void> LiveEngine::AudioRole::setInputMeterVisible(bool visible)
{
    co_await core_.session_->inputMonitor().setHold(meterHolder, visible);
}

LiveEngine::Task<ListenStatus> LiveEngine::AudioRole::setListening(std::optional<bool> on, std::optional<double> volume)
{
    co_return co_await setListening(on, volume, std::nullopt);
}

LiveEngine::Task<ListenStatus> LiveEngine::AudioRole::setListening(std::optional<bool> on, std::optional<double> volume,
                                                                   std::optional<std::string> source)
{
    KELVANE_ENTER_STRAND(core_.strand(), core_.listenHere(on, volume, std::move(source)));
    co_return co_await core_.listenHere(on, volume, std::move(source));
}

LiveEngine::Task<ListenStatus> LiveEngine::listenHere(std::optional<bool> on, std::optional<double> volume,
                                                      std::optional<std::string> source)
{
    co_return co_await session_->setListening(on, volume, std::move(source));
}

LiveEngine::Task<void> LiveEngine::noteHere(LogLevel level, std::string message)
{
    session_->note(level, std::move(message));
    co_return;
}

// Settings written through the change history.

LiveEngine::Task<void> LiveEngine::ServerRole::saveNetworkSettings(AppNetworkSettings settings)
{
    // The change owns the engine through this pointer, so it stays valid for as long as the
    // history holds the function.
    auto self = core_.shared_from_this();
    // Named first (g++ 12 co_await temporaries, CONTRIBUTING.md).
    std::function<Task<void>()> change = [self, settings]() -> Task<void> {
        // The history does not run on the session's strand, and storeNetworkSettings replaces the
        // session's store, so the change moves there first.
        co_await enterStrand(self->strand(), self->storeNetworkSettings(settings));
    };
    std::optional<std::string> was = "Netzwerk (Port, Adresse)";
    co_await core_.history_->recorded<void>("einstellungen", std::move(was), ownSource, std::move(change));
}

LiveEngine::Task<void> LiveEngine::storeNetworkSettings(AppNetworkSettings settings)
{
    // All edits go to a copy. If the port goes from 8080 to 9090 and save throws, the copy is
    // discarded and the session still says 8080.
    SettingsStore copy = session_->settingsStore();
    copy.settings().port = settings.port;
    copy.settings().publicAddress = settings.publicAddress;
    // Taken only once on disk: the port and address apply at the next start, so a change
    // that is not written would be shown as made and never apply. The window shows the
    // WriteError.
    copy.save();
    session_->setSettingsStore(std::move(copy));
    co_return;
}

LiveEngine::Task<void> LiveEngine::mergeSettings(std::string document, std::string failure)
{
    auto self = shared_from_this();
    std::optional<std::string> refused;
    // The coroutine reads the engine and the document from the lambda object, so whoever runs the
    // change must keep the function until the coroutine has finished.
    std::function<Task<void>()> change = [self, document]() -> Task<void> {
        co_await self->session_->roles().get<SettingsController>()->updateSettings(document);
    };
    // The window shows the failure beside the control that asked and puts it back to what is
    // stored: the settings stay as they were.
    std::exception_ptr error;
    // Success falls through both checks below. A FileError leaves at once and is not logged a
    // second time. Any other standard exception is noted and thrown again, so its handler must
    // stay behind the one for FileError.
    try {
        co_await history_->recorded<void>("einstellungen", std::nullopt, ownSource, std::move(change));
    } catch (const FileError&) {
        // The session has logged the failed save itself.
        throw;
    } catch (const std::exception& e) {
        // The prefix names the control that asked, so the log reads for example "Eingang nicht
        // übernommen: " followed by the controller's own text.
        refused = failure + e.what();
        error = std::current_exception();
    }
    // Logging has to enter the strand with co_await, which a catch block does not allow; hence the
    // saved text and exception, with the rethrow last.
    if (refused) co_await enterStrand(strand(), noteHere(LogLevel::error, std::move(*refused)));
    if (error) std::rethrow_exception(error);
}

LiveEngine::Task<std::optional<std::string>> LiveEngine::SettingsRole::settingsDocument()
{
    co_return co_await core_.session_->roles().get<SettingsController>()->settingsJSON();
}

LiveEngine::Task<std::optional<std::string>> LiveEngine::SettingsRole::changeSettings(
    std::string document, std::optional<std::string> description)
{
    auto self = core_.shared_from_this();
    std::function<Task<void>()> change = [self, document = std::move(document)]() -> Task<void> {
        co_await self->session_->roles().get<SettingsController>()->updateSettings(document);
    };
    // The row shows the refusal beside it; the session logs a store it could not write.
    try {
        // Unlike mergeSettings, a refusal comes back as text and is not thrown, and a failed write
        // is returned the same way. The description goes to the history, where mergeSettings
        // passes none.
        co_await core_.history_->recorded<void>("einstellungen", std::move(description), ownSource, std::move(change));
    } catch (const std::exception& e) {
        co_return std::string(e.what());
    }
    co_return std::nullopt;
}

std::string LiveEngine::audioSettingsDocument(const AppAudioSettings& settings)
{
    JSON audio = JSON::object();
    audio["kind"] = settings.kind;
    // An absent device is written as an empty string and not left out, so the document names every
    // audio field; the replay file is treated alike.
    audio["deviceUID"] = settings.deviceUID.value_or("");
    audio["channel"] = settings.channel;
    audio["ndiSource"] = settings.ndiSource;
    audio["replayFile"] = settings.replayFile.value_or("");
    JSON document = JSON::object();
    document["audio"] = std::move(audio);
    return json::dump(document);
}

std::optional<std::string> LiveEngine::sourceLanguageDocument(const std::string& code, bool automatic)
{
    // A code that SourceLanguage does not know gives no document, and setSourceLanguage then
    // returns without a change or a message.
    const auto source = SourceLanguage::fromRawValue(code);
    if (!source) return std::nullopt;
    JSON document = JSON::object();
    document["sourceLanguage"] = source->rawValue;
    // Automatic detection is written as true only if it was asked for and the language supports
    // it; otherwise false is stored, although the caller passed true.
    document["sourceLanguageAuto"] = automatic && source->autoCapable();
    return json::dump(document);
}

std::string LiveEngine::onlineAccessDocument(bool on)
{
    JSON document = JSON::object();
    // The nested braces make an object, not an array: with on true the document is
    // {"online":{"enabled":true}}. Nothing else is named in it.
    document["online"] = JSON{{"enabled", on}};
    return json::dump(document);
}

std::optional<std::string> LiveEngine::offeredLanguagesDocument(const std::string& settings,
                                                                const std::vector<std::string>& codes)
{
    JSON document;
    try {
        document = json::parse(settings);
    } catch (const DecodeError&) {
        return std::nullopt;
    }
    const JSON* stored = json::member(document, "languages");
    if (!stored || !stored->is_array()) return std::nullopt;
    // Works on a copy of the whole stored list, so order and other fields of each language are
    // kept and just the offered flag changes. With de, en, fr stored and the codes en, fr, xx, de
    // becomes false, en and fr true, and xx is ignored because no entry is added.
    JSON languages = *stored;
    for (auto& language : languages) {
        const JSON* code = json::member(language, "code");
        // An entry without a readable code cannot be matched and goes back unchanged.
        if (!code || !code->is_string()) continue;
        language["offered"] = std::find(codes.begin(), codes.end(), code->get<std::string>()) != codes.end();
    }
    JSON out = JSON::object();
    out["languages"] = std::move(languages);
    return json::dump(out);
}

LiveEngine::Task<std::vector<Language>> LiveEngine::ServiceRole::dayLanguages()
{
    const auto settings = co_await core_.session_->roles().get<SettingsController>()->settingsJSON();
    std::vector<Language> languages;
    try {
        const JSON document = json::parse(settings);
        // A missing list leaves the result empty. If one entry fails to decode, the exception
        // comes before the assignment, so no partial list is returned.
        if (const JSON* list = json::member(document, "languages")) languages = list->get<std::vector<Language>>();
    } catch (const std::exception&) {
        // The session's own document always decodes; a broken one shows no list.
    }
    co_return languages;
}

LiveEngine::Task<void> LiveEngine::ServiceRole::offerLanguages(std::vector<std::string> codes)
{
    auto document =
        offeredLanguagesDocument(co_await core_.session_->roles().get<SettingsController>()->settingsJSON(), codes);
    // Without a readable stored list there is nothing to mark, so the call ends without touching
    // the settings or the log.
    if (!document) co_return;
    co_await core_.mergeSettings(std::move(*document), "Sprachen nicht übernommen: ");
}

LiveEngine::Task<void> LiveEngine::AudioRole::saveAudioSettings(AppAudioSettings settings)
{
    co_await core_.mergeSettings(audioSettingsDocument(settings), "Eingang nicht übernommen: ");
}

LiveEngine::Task<void> LiveEngine::ServiceRole::setSourceLanguage(std::string code, bool automatic)
{
    auto document = sourceLanguageDocument(code, automatic);
    if (!document) co_return;
    co_await core_.mergeSettings(std::move(*document), "Predigtsprache nicht übernommen: ");
}

LiveEngine::Task<void> LiveEngine::ServerRole::setOnlineAccess(bool on)
{
    co_await core_.mergeSettings(onlineAccessDocument(on), "Online-Zugang nicht übernommen: ");
}

LiveEngine::Task<std::optional<InterfaceOutputStatus>> LiveEngine::AudioRole::saveInterfaceOutput(
    InterfaceOutputSettings settings)
{
    auto self = core_.shared_from_this();
    // The change yields a value, so the history's recorded call passes the status back to the
    // window. It is filed under its own area, "interface", apart from the other settings.
    std::function<Task<std::optional<InterfaceOutputStatus>>()> change =
        [self, settings]() -> Task<std::optional<InterfaceOutputStatus>> {
        co_return co_await enterStrand(self->strand(), self->interfaceOutputHere(settings));
    };
    co_return co_await core_.history_->recorded<std::optional<InterfaceOutputStatus>>("interface", std::nullopt,
                                                                                      ownSource, std::move(change));
}

LiveEngine::Task<std::optional<InterfaceOutputStatus>> LiveEngine::interfaceOutputHere(InterfaceOutputSettings settings)
{
    co_return co_await session_->interfaceOutputs().save(std::move(settings));
}

LiveEngine::Task<std::optional<std::string>> LiveEngine::SpeechModelRole::installSpeechModel(std::string name)
{
    KELVANE_ENTER_STRAND(core_.strand(), installSpeechModel(std::move(name)));
    // The session refuses as the route answers 400; the window shows the same text.
    try {
        // Only a ControllerError turns into a message for the window; any other exception goes on
        // to the caller. An absent result means the request was accepted without a refusal.
        co_await core_.session_->roles().get<SpeechModelController>()->installSpeechModel(std::move(name));
    } catch (const ControllerError& e) {
        co_return e.text();
    }
    co_return std::nullopt;
}

LiveEngine::Task<void> LiveEngine::SpeechModelRole::cancelSpeechModel()
{
    co_await core_.session_->cancelSpeechModel();
}

LiveEngine::Task<void> LiveEngine::ServiceRole::cancelTranslationModel()
{
    co_await core_.session_->cancelTranslationModel();
}

} // namespace kelvane

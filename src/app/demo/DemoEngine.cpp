#include "app/demo/DemoEngine.hpp"

#include <algorithm>
#include <cmath>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/edition/Edition.hpp"
#include "core/records/Language.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

constexpr const char* demoFlagCloneDone = "--klon-fertig";
constexpr const char* demoPortKey = "demo.port";
constexpr const char* demoAddressKey = "demo.publicAddress";

bool demoHasFlag(const std::vector<std::string>& args, std::string_view flag)
{
    return std::find(args.begin(), args.end(), flag) != args.end();
}

std::optional<std::string> demoValueAfter(const std::vector<std::string>& args, std::string_view flag)
{
    auto it = std::find(args.begin(), args.end(), flag);
    if (it == args.end() || std::next(it) == args.end()) return std::nullopt;
    return *std::next(it);
}

asio::awaitable<void> demoRunTicker(std::weak_ptr<DemoEngine> weak, std::uint64_t generation,
                                    std::chrono::milliseconds interval,
                                    std::function<bool(DemoEngine&, std::uint64_t)> step)
{
    asio::steady_timer timer(co_await asio::this_coro::executor);
    for (;;) {
        {
            auto self = weak.lock();
            if (!self || !step(*self, generation)) co_return;
        }
        timer.expires_after(interval);
        try {
            co_await timer.async_wait(asio::use_awaitable);
        } catch (const boost::system::system_error&) {
            // Cancelled early: the next step decides whether the demo goes on.
        }
    }
}

} // namespace

std::shared_ptr<DemoEngine> DemoEngine::create(asio::any_io_executor executor, Options options)
{
    auto engine = std::make_shared<DemoEngine>(Private{}, std::move(executor), std::move(options));
    *engine->selfForHistory_ = engine;
    return engine;
}

DemoEngine::DemoEngine(Private, asio::any_io_executor executor, Options options)
    : executor_(std::move(executor)), options_(std::move(options)),
      clock_(options_.clock ? options_.clock : std::make_shared<WallClock>()),
      history_(std::make_shared<History>(executor_, 200, clock_)), random_(options_.seed)
{
    audio_.kind = "device";
    if (options_.defaults) {
        settings_.port = options_.defaults->integer(demoPortKey).value_or(8080);
        settings_.publicAddress = options_.defaults->text(demoAddressKey).value_or("");
    }
    startCards(demoHasFlag(options_.arguments, demoFlagCloneDone));
    startVideo(options_.arguments);
    if (auto mode = demoValueAfter(options_.arguments, "--sprecher-modus")) demoMode_ = *mode;

    HistoryArea area;
    area.name = "video";
    area.title = "Sprecher über das Bild";
    area.art = HistoryPart{};
    // The history holds the area only while the engine exists; the engine is made by
    // make_shared, so `this` is safe to reach through the weak pointer set below.
    auto self = selfForHistory_;
    area.read = [self]() -> asio::awaitable<std::optional<std::string>> {
        auto engine = self->lock();
        if (!engine) co_return std::nullopt;
        std::lock_guard lock(engine->mutex_);
        co_return json::dump(engine->video_.dictionary());
    };
    area.write = [self](std::string stored) -> asio::awaitable<void> {
        auto engine = self->lock();
        if (!engine) co_return;
        JSON object;
        try {
            object = json::parse(stored);
        } catch (const std::exception&) {
            co_return;
        }
        if (!object.is_object()) co_return;
        std::lock_guard lock(engine->mutex_);
        engine->video_.apply(object);
    };
    area.describer = [](const HistoryChange& change) -> std::string {
        const auto& paths = change.paths;
        if (paths.size() == 1 && paths.front() == "enabled") return "Sprecher über das Bild an/aus";
        if (!paths.empty() && std::all_of(paths.begin(), paths.end(), [](const std::string& p) {
                return p.starts_with("ausschnitt") || p == "raster";
            }))
            return "Sprecher über das Bild: Ausschnitt";
        return "Sprecher über das Bild";
    };
    history_->connect({std::move(area)});
    startSettings();
}

DemoEngine::~DemoEngine() = default;

std::string DemoEngine::editionWord() { return Edition::isKanzelfunkEdition() ? "Demo" : "Kelvane"; }

const char* DemoEngine::sceneLabel(Scene scene)
{
    switch (scene) {
    case Scene::sermon: return "Predigt";
    case Scene::prayer: return "Gebet";
    case Scene::announcement: return "Ansage";
    case Scene::reading: return "Lesung";
    case Scene::song: return "Lied";
    case Scene::intercessions: return "Fürbitten";
    case Scene::pause: return "Pause";
    }
    return "";
}

// State under the lock.

int DemoEngine::draw(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
double DemoEngine::drawReal(double low, double high)
{
    return std::uniform_real_distribution<double>(low, high)(random_);
}

void DemoEngine::log(LogLevel level, std::string message)
{
    AppLogLine line(now(), level, std::move(message));
    for (auto& [id, out] : logSubscribers_) out.yield(line);
}

void DemoEngine::emit(const PipelineEvent& event)
{
    for (auto& [id, out] : eventSubscribers_) out.yield(event);
}

void DemoEngine::publishStatus(const SessionInfo& status)
{
    for (auto& [id, out] : statusSubscribers_) out.yield(status);
}

LanguageStatus DemoEngine::languageStatus(const Language& language) const
{
    auto count = [](const std::map<std::string, std::int64_t>& map, const std::string& code) {
        auto it = map.find(code);
        return it == map.end() ? std::int64_t{0} : it->second;
    };
    const std::int64_t listeners = count(listenersByLanguage_, language.code);
    return LanguageStatus(
        language.code, language.nativeName, language.rtl, running_ && language.code != "de",
        running_ && (language.code == "en" || listeners > 0), count(readersByLanguage_, language.code), listeners,
        running_ ? std::optional<double>(1.8) : std::nullopt, running_ ? std::optional<double>(3.1) : std::nullopt,
        language.code == "de" ? "nur Text" : "Standardstimme");
}

SessionInfo DemoEngine::makeStatus()
{
    std::vector<LanguageStatus> languages;
    for (const auto& language : languages_)
        if (language.offered) languages.push_back(languageStatus(language));
    std::int64_t listeners = 0;
    for (const auto& [code, n] : listenersByLanguage_) listeners += n;
    const ResourceLevel level =
        listeners >= 13 ? ResourceLevel::red : (listeners >= 7 ? ResourceLevel::yellow : ResourceLevel::green);
    const double input = running_ ? drawReal(0.1, 0.8) : 0.0;
    SessionInfo info(sessionLive_, paused_, sessionLive_ ? scene_ : Scene::pause, SourceLanguage::de(),
                     std::move(languages), listeners,
                     startedAt_ ? std::optional<double>(now() - *startedAt_) : std::nullopt,
                     running_ ? "Gottesdienst (Demo)" : "", "Demo", level, input, std::nullopt, false, std::nullopt,
                     std::nullopt, std::nullopt);
    info.audioInputName = "Demo-Mikrofon · Kanal " + std::to_string(audio_.channel + 1);
    info.audioInputKind = audio_.kind;
    // As the live session: known from the first service on; the made-up sentences need no model.
    if (startedAt_) info.recognizer = RecognizerStatus{"Demo", std::nullopt};
    info.interfaceOutput = demoInterfaceStatus();
    info.modelDownload = demoModelDownload();
    info.speechModel = demoModelInstalled_;
    return info;
}

void DemoEngine::startTicker()
{
    if (tickerRunning_) return;
    tickerRunning_ = true;
    ++tickersStarted_;
    if (!options_.ticker) return;
    // Posted: on the engine's own executor co_spawn would start the ticker at once, inside
    // the caller's lock.
    asio::post(executor_, [weak = weak_from_this(), generation = tickerGeneration_, interval = options_.tickInterval,
                           executor = executor_] {
        asio::co_spawn(executor,
                       demoRunTicker(weak, generation, interval,
                                     [](DemoEngine& engine, std::uint64_t g) { return engine.tickIf(g); }),
                       asio::detached);
    });
}

void DemoEngine::cancelTicker()
{
    ++tickerGeneration_;
    tickerRunning_ = false;
}

bool DemoEngine::tickIf(std::uint64_t generation)
{
    {
        std::lock_guard lock(mutex_);
        if (generation != tickerGeneration_ || !tickerRunning_) return false;
    }
    tick();
    return true;
}

void DemoEngine::tick()
{
    std::lock_guard lock(mutex_);
    for (const auto& language : languages_) {
        if (language.code == "de" || !language.offered) continue;
        auto& listeners = listenersByLanguage_[language.code];
        listeners = std::max<std::int64_t>(0, listeners + draw(-1, 1));
        auto& readers = readersByLanguage_[language.code];
        readers = std::max<std::int64_t>(0, readers + draw(-1, 1));
    }
    if (draw(0, 19) == 0) {
        scene_ = scene::allCases[static_cast<std::size_t>(draw(0, static_cast<int>(scene::allCases.size()) - 1))];
        log(LogLevel::info, std::string("Szene gewechselt: ") + sceneLabel(scene_));
    }
    if (draw(0, 39) == 0) log(LogLevel::warning, "Übersetzung langsam: 4,2 s (Demo)");
    emit(PipelineEvent::InputLevel{drawReal(0.1, 0.8)});
    if (sessionLive_ && !paused_ && draw(0, 2) == 0) {
        const std::int64_t n = ++seq_;
        const std::string number = std::to_string(n);
        emit(PipelineEvent::Partial{"Demo-Satz Nummer " + number, SourceLanguage::de()});
        Sentence sentence(n, SourceLanguage::de(), "Demo-Satz Nummer " + number + " aus der Attrappe.");
        sentence.timestamps.speechEnd = now() - drawReal(0.5, 2.0);
        emit(PipelineEvent::Sentence{sentence});
        sentence.timestamps.translated["en"] = now();
        latency_.record(sentence);
        emit(PipelineEvent::Translation{n, "en", "Demo sentence number " + number + " from the stand-in."});
    }
    publishStatus(makeStatus());
}

// Streams.

template <class T>
AsyncStream<T> DemoEngine::subscribe(std::map<std::uint64_t, typename AsyncStream<T>::Continuation> DemoEngine::* map,
                                     std::function<std::optional<T>()> first)
{
    auto [stream, out] = AsyncStream<T>::makeStream();
    std::uint64_t id = 0;
    {
        std::lock_guard lock(mutex_);
        id = nextSubscriber_++;
        // Only this subscriber gets the first value; values made before this point are not its.
        if (auto value = first()) out.yield(std::move(*value));
        (this->*map).emplace(id, out);
    }
    // Outside the lock: a stream already ended runs the handler at once.
    out.onTermination([weak = weak_from_this(), map, id](auto) {
        if (auto self = weak.lock()) {
            std::lock_guard lock(self->mutex_);
            (self.get()->*map).erase(id);
        }
    });
    return std::move(stream);
}

AsyncStream<SessionInfo> DemoEngine::statusStream()
{
    return subscribe<SessionInfo>(&DemoEngine::statusSubscribers_,
                                  [this] { return std::optional<SessionInfo>(makeStatus()); });
}

AsyncStream<AppLogLine> DemoEngine::logStream()
{
    return subscribe<AppLogLine>(&DemoEngine::logSubscribers_, [this] {
        return std::optional<AppLogLine>(AppLogLine(now(), LogLevel::info, readyLine));
    });
}

AsyncStream<PipelineEvent> DemoEngine::events()
{
    return subscribe<PipelineEvent>(&DemoEngine::eventSubscribers_, [] { return std::optional<PipelineEvent>(); });
}

// Server and session.

AppEngine::Task<void> DemoEngine::startServer(int port)
{
    std::lock_guard lock(mutex_);
    if (running_) co_return;
    running_ = true;
    startedAt_ = now();
    log(LogLevel::info, "Server gestartet auf Port " + std::to_string(port) + " (Demo)");
    startTicker();
    publishStatus(makeStatus());
}

AppEngine::Task<void> DemoEngine::stopServer()
{
    std::lock_guard lock(mutex_);
    if (!running_) co_return;
    cancelTicker();
    running_ = false;
    // The session ends with the server; the window learns it from the status.
    sessionLive_ = false;
    startedAt_.reset();
    listenersByLanguage_.clear();
    readersByLanguage_.clear();
    log(LogLevel::info, "Server gestoppt");
    publishStatus(makeStatus());
}

AppEngine::Task<void> DemoEngine::start()
{
    std::lock_guard lock(mutex_);
    if (sessionLive_) co_return;
    sessionLive_ = true;
    paused_ = false;
    seq_ = 0;
    latency_.reset();
    startTicker();
    emit(PipelineEvent::Live{true});
    emit(PipelineEvent::Scene{scene_});
    log(LogLevel::info, "Sitzung gestartet (Demo)");
}

AppEngine::Task<void> DemoEngine::stop()
{
    std::lock_guard lock(mutex_);
    if (!sessionLive_) co_return;
    sessionLive_ = false;
    paused_ = false;
    if (!running_) cancelTicker();
    emit(PipelineEvent::Live{false});
    log(LogLevel::info, "Sitzung beendet (Demo)");
}

AppEngine::Task<void> DemoEngine::pause()
{
    std::lock_guard lock(mutex_);
    paused_ = true;
    emit(PipelineEvent::Paused{true});
    co_return;
}

AppEngine::Task<void> DemoEngine::resume()
{
    std::lock_guard lock(mutex_);
    paused_ = false;
    emit(PipelineEvent::Paused{false});
    co_return;
}

AppEngine::Task<void> DemoEngine::setScene(Scene scene)
{
    std::lock_guard lock(mutex_);
    scene_ = scene;
    emit(PipelineEvent::Scene{scene});
    co_return;
}

AppEngine::Task<SessionInfo> DemoEngine::status()
{
    std::lock_guard lock(mutex_);
    co_return makeStatus();
}

AppEngine::Task<std::vector<Language>> DemoEngine::dayLanguages()
{
    std::lock_guard lock(mutex_);
    co_return languages_;
}

AppEngine::Task<void> DemoEngine::offerLanguages(std::vector<std::string> codes)
{
    std::lock_guard lock(mutex_);
    for (auto& language : languages_)
        language.offered = std::find(codes.begin(), codes.end(), language.code) != codes.end();
    publishStatus(makeStatus());
    co_return;
}

// Settings.

AppEngine::Task<AppNetworkSettings> DemoEngine::networkSettings()
{
    std::lock_guard lock(mutex_);
    co_return settings_;
}

AppEngine::Task<void> DemoEngine::saveNetworkSettings(AppNetworkSettings settings)
{
    std::lock_guard lock(mutex_);
    settings_ = settings;
    if (options_.defaults) {
        options_.defaults->set(demoPortKey, settings.port);
        options_.defaults->set(demoAddressKey, settings.publicAddress);
    }
    log(LogLevel::info, "Netzwerk-Einstellungen gespeichert, Port " + std::to_string(settings.port));
    co_return;
}

AppEngine::Task<void> DemoEngine::resetAdminPassword()
{
    std::lock_guard lock(mutex_);
    log(LogLevel::warning, "Admin-Passwort zurückgesetzt (Demo)");
    co_return;
}

AppEngine::Task<LatencyReport> DemoEngine::latencyReport()
{
    std::lock_guard lock(mutex_);
    co_return latency_.report();
}

AppEngine::Task<std::vector<AudioDeviceInfo>> DemoEngine::audioDevices()
{
    AudioDeviceInfo device;
    device.uid = "demo-mic";
    device.name = "Demo-Mikrofon";
    device.channels = 2;
    co_return std::vector<AudioDeviceInfo>{device};
}

AppEngine::Task<std::vector<NDISourceInfo>> DemoEngine::ndiSources()
{
    NDISourceInfo source;
    source.name = "DEMO (Pult)";
    co_return std::vector<NDISourceInfo>{source};
}

AppEngine::Task<AppAudioSettings> DemoEngine::audioSettings()
{
    std::lock_guard lock(mutex_);
    co_return audio_;
}

AppEngine::Task<void> DemoEngine::saveAudioSettings(AppAudioSettings settings)
{
    std::lock_guard lock(mutex_);
    audio_ = settings;
    log(LogLevel::info, "Audio-Eingang gespeichert: " + settings.kind + " (Demo)");
    co_return;
}

AppEngine::Task<void> DemoEngine::startInputMonitor() { co_return; }
AppEngine::Task<void> DemoEngine::stopInputMonitor() { co_return; }

// Change history.

AppEngine::Task<AsyncStream<AppHistoryState>> DemoEngine::historyWatch()
{
    auto [stream, out] = AsyncStream<AppHistoryState>::makeStream();
    auto source = std::make_shared<AsyncStream<HistoryState>>(co_await history_->watch());
    // The task ends when the history's stream ends, or with the first report after the
    // window stopped reading.
    asio::co_spawn(
        executor_,
        [](std::shared_ptr<AsyncStream<HistoryState>> in,
           AsyncStream<AppHistoryState>::Continuation to) -> asio::awaitable<void> {
            while (auto state = co_await in->next())
                if (to.yield(AppHistoryState{state->revoke, state->repeat}) ==
                    AsyncStream<AppHistoryState>::YieldResult::terminated)
                    co_return;
            to.finish();
        }(source, out),
        asio::detached);
    co_return std::move(stream);
}

AppEngine::Task<AppHistoryResult> DemoEngine::historyStep(bool back)
{
    std::optional<HistoryEntry> entry;
    try {
        // One co_await per statement (g++ 12 co_await temporaries, CONTRIBUTING.md).
        if (back)
            entry = co_await history_->undo();
        else
            entry = co_await history_->repeat();
    } catch (const std::exception&) {
        entry.reset();
    }
    if (!entry)
        co_return AppHistoryResult{false, back ? "Nichts zum Rückgängigmachen" : "Nichts zum Wiederholen",
                                   std::nullopt};
    co_return AppHistoryResult{true, entry->was + (back ? " rückgängig gemacht" : " wiederholt"), entry->area};
}

AppEngine::Task<AppHistoryResult> DemoEngine::undo() { co_return co_await historyStep(true); }
AppEngine::Task<AppHistoryResult> DemoEngine::repeat() { co_return co_await historyStep(false); }

// Read-outs.

bool DemoEngine::running() const
{
    std::lock_guard lock(mutex_);
    return running_;
}
bool DemoEngine::sessionLive() const
{
    std::lock_guard lock(mutex_);
    return sessionLive_;
}
bool DemoEngine::paused() const
{
    std::lock_guard lock(mutex_);
    return paused_;
}
Scene DemoEngine::scene() const
{
    std::lock_guard lock(mutex_);
    return scene_;
}
std::int64_t DemoEngine::seq() const
{
    std::lock_guard lock(mutex_);
    return seq_;
}
std::string DemoEngine::demoMode() const
{
    std::lock_guard lock(mutex_);
    return demoMode_;
}
bool DemoEngine::tickerRunning() const
{
    std::lock_guard lock(mutex_);
    return tickerRunning_;
}
std::int64_t DemoEngine::tickersStarted() const
{
    std::lock_guard lock(mutex_);
    return tickersStarted_;
}
VideoSpeakerSettings DemoEngine::video() const
{
    std::lock_guard lock(mutex_);
    return video_;
}

void DemoEngine::setAudience(std::map<std::string, std::int64_t> listeners, std::map<std::string, std::int64_t> readers)
{
    std::lock_guard lock(mutex_);
    listenersByLanguage_ = std::move(listeners);
    readersByLanguage_ = std::move(readers);
}

} // namespace kelvane

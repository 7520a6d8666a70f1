#pragma once

// A session without audio, recognition, translation services, voices or ProPresenter: it
// produces numbered example sentences at a fixed rhythm, gives every active target language a
// marked fake translation ("[en] …"), and keeps the rest of a session's state in memory. The
// web server, its pages, the JSON API and MCP run against it unchanged, with content a test
// can predict. Nothing is written to disk. Whoever makes one supplies the whole configuration.
//
// The rhythm: a partial text half an interval after start(), the sentence after a full one,
// then a partial and a sentence alternating every half interval, in the speaking scenes only.
//
// Thread safety: an actor on its own strand; every field below is touched only there. The
// generator holds the mock weakly and runs each step as one call on the strand. The two
// admin-meter clients and their switch-off count are readable from any thread (a lock, an
// atomic).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/control/LiveSessionController.hpp"
#include "core/cues/ReasoningFeed.hpp"
#include "core/records/Clock.hpp"
#include "core/records/Language.hpp"
#include "core/util/JSON.hpp"
#include "core/util/StrandEntry.hpp"

namespace kelvane {

class MockSessionController final : public LiveSessionController,
                                    public std::enable_shared_from_this<MockSessionController> {
public:
    static constexpr std::size_t sentenceLimit = 5000;
    static constexpr std::size_t logLimit = 500;
    static constexpr std::size_t statusLogLines = 50;
    static constexpr std::size_t subscriberBuffer = 1000;
    static constexpr std::size_t cueLimit = 200;

    struct Config {
        std::chrono::milliseconds sentenceInterval;
        // Empty: no password, no token.
        std::string passwordTechnician;
        std::string passwordAdmin;
        std::string tokenTechnician;
        std::string tokenAdmin;
        std::string tokenRead;
        std::optional<std::filesystem::path> recordingsFolder;
        std::optional<std::filesystem::path> logFolder;
        // The one test video, served under `testMediaID`; none: no video.
        std::optional<std::filesystem::path> testMedia;
    };
    static constexpr const char* testMediaID = "video/probe.mp4";

    // updateSettings with JSON that is no object.
    class BadJSON : public std::runtime_error {
    public:
        BadJSON() : std::runtime_error("Einstellungen: JSON-Objekt erwartet") {}
    };

    static std::shared_ptr<MockSessionController> create(boost::asio::any_io_executor executor, Config config,
                                                         ClockPtr clock = std::make_shared<WallClock>());
    struct Private {};
    MockSessionController(Private, boost::asio::any_io_executor executor, Config config, ClockPtr clock);
    ~MockSessionController() override;

    // One step of the generator (the partial half or the sentence half), for tests that drive
    // the rhythm themselves.
    Task<void> step(bool partial);
    // A cue as if the planner had made it: logged and published.
    Task<void> injectCue(Cue cue);
    // A screen and countdown state as if ProPresenter had reported them.
    Task<void> injectScreen(std::optional<ScreenState> screen, std::optional<CountdownState> countdown);

    std::set<std::string> adminInputMeterClients() const;
    std::int64_t adminInputMeterOffCount() const { return adminInputMeterOffCount_.load(); }

    // The session interface.
    Task<SessionInfo> status() override;
    Task<StatusWithLog> statusWithLog() override;
    AsyncStream<PipelineEvent> events() override;
    Task<std::vector<Sentence>> sentences(std::int64_t since, std::int64_t limit) override;
    Task<void> start() override;
    Task<void> pause() override;
    Task<void> resume() override;
    Task<void> stop() override;
    Task<void> setScene(Scene scene) override;
    Task<void> setSourceLanguage(SourceLanguage source) override;
    Task<void> setLanguage(std::string code, bool active) override;
    Task<void> setRecording(bool on) override;
    Task<void> setHints(std::string text) override;
    Task<void> clientConnected(std::string language, bool audio) override;
    Task<void> clientDisconnected(std::string language, bool audio) override;
    Task<void> setAdminInputMeter(std::string client, bool on) override;
    Task<Bytes> settingsJSON() override;
    Task<Bytes> updateSettings(Bytes json) override;
    Task<std::vector<GlossaryEntry>> glossary() override;
    Task<void> setGlossary(std::vector<GlossaryEntry> entries) override;
    Task<std::optional<Role>> checkPassword(std::string password) override;
    Task<std::optional<Role>> checkToken(std::string token) override;
    Task<void> setSourceAuto(bool on) override;
    Task<std::optional<ProPresenterStatus>> propresenterStatus() override;
    Task<PlaylistMapping> propresenterMapping() override;
    Task<PlaylistMapping> setPropresenterMapping(Bytes json) override;
    Task<std::optional<Path>> recordingsFolder() override;
    Task<std::optional<Path>> logFolder() override;
    Task<std::vector<LogLine>> recentLog(std::int64_t limit) override;
    Task<void> noteLine(LogLevel level, std::string message) override;
    Task<std::vector<Cue>> recentCues(std::int64_t limit, std::optional<double> after) override;
    // Always the same feed; it guards itself, so this needs no trip to the strand.
    Task<std::shared_ptr<ReasoningFeed>> reasoningFeed() override;
    Task<std::optional<TestFileMedia>> testFileMedia(std::string id) override;
    Task<LookaheadPause> lookaheadPause() override;
    Task<LookaheadPause> setLookaheadPause(bool paused, std::optional<std::string> from) override;
    Task<RunningOrder> runningOrder() override;
    Task<RunningOrderSet> setRunningOrder(Bytes json) override;
    Task<std::vector<std::string>> runningOrderShown(std::string id, std::optional<std::string> part,
                                                     std::optional<double> t) override;
    Task<std::vector<std::string>> runningOrderShownList() override;
    Task<std::vector<std::string>> runningOrderWarnings() override;
    Task<Bytes> glossarySuggestions(std::int64_t sessions, std::int64_t minCount) override;
    // In memory, cleaned; the test sentence is taken from a matching example or marked as the
    // test translator marks it (MockSessionTraining.cpp).
    Task<TrainingData> training() override;
    Task<void> setTraining(TrainingData data) override;
    Task<TrainingTranslation> trainingTranslate(std::string text, std::string language) override;

    // "Beispielsatz Nummer <n> für die Übersetzung."
    static std::string exampleText(std::int64_t n);

private:
    static Task<void> runGenerator(std::weak_ptr<MockSessionController> weak, std::chrono::milliseconds interval);

    // On the strand.
    bool isActive(const std::string& code) const;
    LanguageStatus languageRow(const Language& language) const;
    SessionInfo snapshot() const;
    void emit(PipelineEvent event);
    void log(LogLevel level, std::string message);
    void addSubscriber(std::uint64_t id, AsyncStream<PipelineEvent>::Continuation continuation);
    void dropSubscriber(std::uint64_t id);
    std::string settingsDocument() const;
    void applySetting(const std::string& key, const JSON& value);

    boost::asio::strand<boost::asio::any_io_executor> strand_;
    const ClockPtr clock_;
    Config config_;
    mutable std::mutex meterMutex_;
    std::set<std::string> adminInputMeterClients_; // under meterMutex_
    std::atomic<std::int64_t> adminInputMeterOffCount_{0};
    std::atomic<std::uint64_t> nextSubscriber_{1};

    // On the strand.
    std::vector<Language> languages_ = Language::defaults();
    bool live_ = false;
    bool paused_ = false;
    Scene scene_ = Scene::pause;
    SourceLanguage source_ = SourceLanguage::de();
    bool recording_ = true;
    std::string hints_;
    std::optional<double> sessionStart_;
    std::deque<Sentence> sentences_;
    std::deque<LogLine> log_;
    std::vector<GlossaryEntry> glossary_;
    TrainingData trainingData_;
    std::map<std::string, std::int64_t> readers_;
    std::map<std::string, std::int64_t> listeners_;
    std::set<std::string> activeLanguages_;
    std::map<std::uint64_t, AsyncStream<PipelineEvent>::Continuation> subscribers_;
    std::shared_ptr<boost::asio::cancellation_signal> generator_;
    JSON extraSettings_;
    std::optional<ProPresenterStatus> ppLive_;
    std::deque<Cue> cues_;
    const std::shared_ptr<ReasoningFeed> reasoning_ = ReasoningFeed::create();
    LookaheadPause kiPause_;
    bool sourceAuto_ = true;
    PlaylistMapping mapping_;
    // In memory only: the running order, its warnings and the marks of what was shown.
    RunningOrder runningOrderData_;
    std::vector<std::string> runningOrderWarningsList_;
    std::vector<std::string> shownList_;
};

using MockSessionControllerPtr = std::shared_ptr<MockSessionController>;

} // namespace kelvane

#pragma once

// The session's lower-third cues and their look-ahead: the one cue coordinator, made at the
// first prepare with the look-ahead and director clients and fed with the transcript, the
// speaker's name, the sound and the allowed flag; the pause switch in vorausschau-pause.json;
// the cue log with its reasoning feed; the look-ahead status of the pages and the API. The
// session holds it; it sees the session only through its seam (Host), on the session's strand.
// It is the session's CueController: a caller anywhere reaches it through the session's role
// table, and each role operation enters the session's strand first.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "core/control/CueController.hpp"
#include "core/cues/CueDirectorClient.hpp"
#include "core/cues/LookaheadClient.hpp"
#include "core/cues/LookaheadPauseStore.hpp"
#include "core/records/Clock.hpp"
#include "core/settings/LookaheadSettings.hpp"
#include "engine/seam/SessionHost.hpp"

namespace kelvane {

class BibleStore;
struct Cue;
class CueCoordinator;
class CueLog;
class ReasoningFeed;
struct RunningOrder;
struct LookaheadStatus;
struct PipelineEvent;
struct Sentence;
struct SoundGateWindow;
struct TokenUsage;

class SessionCues final : public CueController, public std::enable_shared_from_this<SessionCues> {
public:
    // What the cues ask of the session beyond the shared operations.
    struct Host : SessionHost {
        virtual void emit(PipelineEvent event) = 0;
        // The running order the planner works through.
        virtual const RunningOrder& runningOrder() = 0;
        // Cues may come now: live, not paused, a spoken scene, no singing or music at the gate.
        virtual bool speechGateOpen() = 0;
        virtual bool live() const = 0;
        // A cue of the coordinator: the event, the recording and the picture judge.
        virtual void publishCue(const Cue& cue) = 0;
        // Books the look-ahead's and the director's tokens with their cost.
        virtual std::function<void(const TokenUsage&, double)> usageHandler() = 0;
    };

    // What the session's configuration gives the cues.
    struct Setup {
        // The session's strand: the coordinator's work and callbacks run there.
        boost::asio::any_io_executor strand;
        ClockPtr clock;
        // The pause switch's file lies beside this one.
        std::filesystem::path pauseSibling;
        // Clients of the configuration, which come before Claude clients of the settings.
        LookaheadClientPtr lookaheadClient;
        CueDirectorClientPtr cueDirectorClient;
        std::shared_ptr<BibleStore> bibles;
    };

    // The pause store, opened on first use; the cue log with its reasoning feed (made with
    // the cues); the one coordinator (made by setup(), never replaced); the clients with the
    // settings they were made for.
    struct State {
        std::optional<LookaheadPauseStore> pauseStore;
        std::shared_ptr<CueLog> cueLog;
        std::shared_ptr<CueCoordinator> cues;
        bool lookaheadAvailable = false;
        LookaheadClientPtr client;
        CueDirectorClientPtr cueDirector;
        std::optional<LookaheadSettings> clientsFor;
        // The Claude key of the secrets layer, read per request from its cache.
        std::function<std::optional<std::string>()> key;
        // Token counts of the two stable prompts, for the running order of this change time and size.
        std::optional<std::pair<std::optional<double>, std::size_t>> tokensFor;
        std::int64_t promptTokens = 0;
        std::int64_t cueDirectorTokens = 0;
    };

    SessionCues(Host& host, Setup setup);
    SessionCues(const SessionCues&) = delete;
    SessionCues& operator=(const SessionCues&) = delete;

    // Makes the coordinator once, paused when the switch says so, with its ticker.
    void setup();
    // The settings changed: the coordinator's settings and clients follow.
    void applySettings(const LookaheadSettings& previous);

    // The inputs the coordinator listens to.
    void sentence(const Sentence& sentence);
    void partial(const std::string& text);
    void voice(const std::string& name);
    void sound(const SoundGateWindow& window);
    void allowed(bool allowed);

    // The role, from any executor; the pause switch and the cue log enter the strand first,
    // the feed guards itself.
    Task<std::vector<Cue>> recentCues(std::int64_t limit, std::optional<double> after) override;
    Task<LookaheadPause> lookaheadPause() override;
    Task<LookaheadPause> setLookaheadPause(bool paused, std::optional<std::string> from) override;
    Task<std::shared_ptr<ReasoningFeed>> reasoningFeed() override;

    // The same on the strand. The pause switch; a change is saved, told to the coordinator
    // and announced.
    const LookaheadPause& pause();
    LookaheadPause setPause(bool paused, const std::optional<std::string>& from);
    // Made with the cues; any thread.
    std::shared_ptr<ReasoningFeed> feed() const;
    std::vector<Cue> recent(std::int64_t limit, std::optional<double> after) const;
    LookaheadStatus status();

    // The clients are those of the configuration, else Claude clients made from the look-ahead
    // settings with the Claude key of the secrets layer, read per request; made anew when the
    // settings they use change.
    const LookaheadClientPtr& lookaheadClient();
    const CueDirectorClientPtr& cueDirectorClient();

    const State& state() const { return state_; }
    const std::shared_ptr<CueLog>& cueLog() const { return state_.cueLog; }
    // None before the first prepare.
    const std::shared_ptr<CueCoordinator>& coordinator() const { return state_.cues; }

private:
    LookaheadPauseStore& pauseStore();
    // The clamped settings; drops clients made for other ones.
    LookaheadSettings clientSettings();

    Host& host_;
    const Setup setup_;
    State state_;
};

} // namespace kelvane

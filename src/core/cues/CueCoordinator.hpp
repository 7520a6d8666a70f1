#pragma once

// Where the live session enters cue planning. It holds the one planner, runs each planner
// operation with one reading of its clock, and hands every cue the planner gives to the cue
// log, the session's callback, the reasoning feed and the log. It carries out the look-ahead
// and director requests the planner asks for, each in a task of its own that comes back with
// the answer, and a ticker runs the planner's timer step.
//
// Runs on the engine strand: the operations are plain member functions called there, and the
// ticker and the request tasks are started on it, so the planner needs no lock. The ticker and
// the request tasks hold the coordinator weakly. A request cancelled by a jump, the pause,
// reset() or stop() may still answer: the answer is counted and paid, never applied. Each
// request carries the generation of the service it was asked for, so an answer of the old
// service never lands in the new one.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "core/bible/BibleReference.hpp"
#include "core/cues/CueDirectorClient.hpp"
#include "core/cues/CueLog.hpp"
#include "core/cues/LookaheadClient.hpp"
#include "core/cues/planner/CuePlanner.hpp"
#include "core/records/Clock.hpp"
#include "core/records/CountdownState.hpp"
#include "core/records/Cue.hpp"
#include "core/records/LogLevel.hpp"
#include "core/records/ScreenMatch.hpp"
#include "core/records/ScreenSlide.hpp"
#include "core/records/TokenUsage.hpp"
#include "core/running_order/RunningOrder.hpp"
#include "core/running_order/SongHint.hpp"
#include "core/settings/LookaheadSettings.hpp"

namespace kelvane {

class CueCoordinator : public std::enable_shared_from_this<CueCoordinator> {
public:
    // Called on the strand, inside the coordinator's work: they must not block, and hand any
    // awaited work to tasks of their own.
    struct Callbacks {
        std::function<void(const Cue&)> onCue;
        // Tokens and the cost in US dollars of one answer that reported its usage.
        std::function<void(const TokenUsage&, double)> onUsage;
        std::function<void(LogLevel, const std::string&)> onLog;
    };

    struct Private {};
    static std::shared_ptr<CueCoordinator> create(boost::asio::any_io_executor strand,
                                                  const LookaheadSettings& settings, RunningOrder runningOrder,
                                                  LookaheadClientPtr client, CueDirectorClientPtr cueDirector,
                                                  ClockPtr clock, RunningOrder::VerseStart verseStart, CueLogPtr log,
                                                  Callbacks callbacks);
    CueCoordinator(Private, boost::asio::any_io_executor strand, const LookaheadSettings& settings,
                   RunningOrder runningOrder, LookaheadClientPtr client, CueDirectorClientPtr cueDirector,
                   ClockPtr clock, RunningOrder::VerseStart verseStart, CueLogPtr log, Callbacks callbacks);
    ~CueCoordinator();
    CueCoordinator(const CueCoordinator&) = delete;
    CueCoordinator& operator=(const CueCoordinator&) = delete;

    // Configuration. A new client serves the next request; running ones keep theirs.
    void setSettings(const LookaheadSettings& settings);
    void setClient(LookaheadClientPtr client);
    void setCueDirector(CueDirectorClientPtr cueDirector);
    void setRunningOrder(RunningOrder runningOrder);
    // Nothing when the lines are the ones in force.
    void setLiedablauf(std::vector<std::string> lines);

    // Session control. reset() cancels every running request of the old service.
    void reset();
    void seek(bool backwards);
    void setPaused(bool paused);

    // Inputs; those with an allowed flag take it first.
    void partial(std::string_view text, bool allowed);
    void sentence(std::int64_t seq, std::string_view text, const std::vector<BibleReference>& references,
                  const std::optional<BibleReference>& quote, bool allowed);
    void voice(const std::string& name, bool allowed);
    void setAllowed(bool allowed);
    // None (and nothing emitted) when the planner knows neither the id nor the part;
    // otherwise the shown ids.
    std::optional<std::vector<std::string>> markShown(const std::string& id, const std::optional<std::string>& partID);
    std::optional<ScreenMatch> screen(const std::optional<ScreenSlide>& slide, bool allowed);
    void countdown(const std::optional<CountdownState>& countdownState);
    void sound(bool singing, bool speaking);
    void tick();

    // Reads.
    bool cueDirectorAvailable() const { return planner_.cueDirectorAvailable; }
    bool clientAvailable() const { return planner_.clientAvailable; }
    std::int64_t stableTokens() const { return planner_.stableTokens(); }
    std::int64_t cueDirectorStableTokens() const { return planner_.cueDirectorStableTokens(); }
    const std::vector<std::string>& liedablauf() const { return planner_.liedablauf; }
    bool paused() const { return planner_.paused; }
    const LookaheadSettings& settings() const { return planner_.settings; }
    const RunningOrder& runningOrder() const { return planner_.runningOrder; }
    bool allowed() const { return planner_.allowed; }
    std::vector<Cue> activeCues() const { return planner_.activeCues(); }
    const std::string& stablePrompt() const { return planner_.stablePrompt; }
    std::vector<std::string> shownIDs() const { return planner_.shownIDs(); }
    std::optional<ScreenMatch> screenMatch() const { return planner_.screenMatch(); }
    SongHint::Phase songPhase() const { return planner_.song.phase(); }
    const CueLogPtr& log() const { return log_; }
    const CuePlanner& planner() const { return planner_; }

    // The timer step every `every` on a monotonic clock; a second call changes nothing.
    void startTicker(std::chrono::steady_clock::duration every);
    bool hasTicker() const { return ticker_ != nullptr; }
    // Ends the ticker and cancels every request; the state and the log stay readable.
    void stop();
    // Returns once no request is registered, letting running ones finish.
    boost::asio::awaitable<void> drain();
    std::size_t requestsRunning() const { return tasks_.size() + cueDirectorTasks_.size(); }

    // "#12 vers sicher (in 4 s)" per cue.
    static std::vector<std::string> cueLines(const std::vector<Cue>& cues);
    static std::string timingWords(std::string_view word, std::optional<double> inS);
    // The log line of an emitted cue.
    static std::string logText(const Cue& cue);

private:
    friend struct CueCoordinatorProbe;
    struct Flight;
    struct Ticker;
    struct Waiter;

    double now() const { return clock_->now(); }
    void emit(const std::vector<Cue>& cues);
    void inputAllowed(bool allowed);
    void cancelRequests();

    void startLookahead(const LookaheadRequest& request);
    void finishLookahead(const LookaheadAnswer& answer, const LookaheadRequest& request, std::uint64_t generation);
    void failLookahead(const std::exception_ptr& error, const LookaheadRequest& request, std::uint64_t generation);
    void startCueDirectorIfDue();
    void startCueDirector(const CueDirectorRequest& request);
    void finishCueDirector(const CueDirectorPlan& plan, const CueDirectorRequest& request, std::uint64_t generation);
    void failCueDirector(const std::exception_ptr& error, const CueDirectorRequest& request, std::uint64_t generation);
    // Takes the registration of a request of this generation; false when it is gone.
    static bool unregister(std::map<std::int64_t, std::shared_ptr<Flight>>& flights, std::int64_t id,
                           std::uint64_t generation);
    void requestEnded();

    std::vector<ReasoningEntry::Line> candidateLines(const LookaheadAnswer& answer) const;
    std::vector<ReasoningEntry::Line> stepLines(const CueDirectorPlan& plan) const;
    std::string fadeOutText(const CueDirectorHide& hide) const;

    static boost::asio::awaitable<void> lookaheadTask(std::weak_ptr<CueCoordinator> weak, LookaheadClientPtr client,
                                                      LookaheadRequest request, std::uint64_t generation);
    static boost::asio::awaitable<void> cueDirectorTask(std::weak_ptr<CueCoordinator> weak, CueDirectorClientPtr client,
                                                        CueDirectorRequest request, std::uint64_t generation);
    static boost::asio::awaitable<void> runTicker(std::weak_ptr<CueCoordinator> weak, std::shared_ptr<Ticker> ticker,
                                                  std::chrono::steady_clock::duration every);

    boost::asio::any_io_executor strand_;
    CuePlanner planner_;
    LookaheadClientPtr client_;
    CueDirectorClientPtr cueDirectorClient_;
    ClockPtr clock_;
    Callbacks callbacks_;
    CueLogPtr log_;
    std::map<std::int64_t, std::shared_ptr<Flight>> tasks_;
    std::map<std::int64_t, std::shared_ptr<Flight>> cueDirectorTasks_;
    std::shared_ptr<Ticker> ticker_;
    // Raised by reset(): the service the running requests belong to.
    std::uint64_t generation_ = 0;
    // Waits of drain(), woken whenever a request ends.
    std::vector<std::shared_ptr<Waiter>> drainWaiters_;
};

using CueCoordinatorPtr = std::shared_ptr<CueCoordinator>;

} // namespace kelvane

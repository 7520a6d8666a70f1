/*
 * Connects live input to the planner and the planner to two language model clients. Each input
 * goes to planner_, the resulting cues go out through emit(), and requests run as coroutines on
 * strand_ that come back through a finish or fail function. tasks_ and cueDirectorTasks_ register
 * what is running; an answer whose registration is gone no longer reaches the planner. No lock
 * protects this state, so calls must be made on the strand.
 */
#include "core/cues/CueCoordinator.hpp"

#include <cmath>
#include <cstdio>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include "core/cues/LookaheadAnswer.hpp"
#include "core/text/Text.hpp"
#include "core/util/ErrorText.hpp"

namespace kelvane {

namespace asio = boost::asio;

// One running request. The registry and the completion handler share it, so removing it from the
// registry does not destroy a signal whose slot is still in use.
struct CueCoordinator::Flight {
    explicit Flight(std::uint64_t g) : generation(g) {}
    asio::cancellation_signal signal;
    std::uint64_t generation;
};

// The timer of one runTicker() coroutine, shared with it so that both survive if the coordinator
// goes first.
struct CueCoordinator::Ticker {
    explicit Ticker(const asio::any_io_executor& executor) : timer(executor) {}
    asio::steady_timer timer;
    // Needed beside the timer: cancel() cannot recall a wait that has already expired and is
    // queued to resume.
    bool cancelled = false;
};

struct CueCoordinator::Waiter {
    // The expiry lies at the end of time, so in practice cancel() is what wakes the waiter.
    explicit Waiter(const asio::any_io_executor& executor) : timer(executor, asio::steady_timer::time_point::max()) {}
    asio::steady_timer timer;
};

namespace {

// Whole percent, halves away from zero.
long coordinatorPercent(double share)
{
    // std::lround has no defined result for NaN or infinity. A share of 0.125 gives 13.
    if (!std::isfinite(share)) return 0;
    return std::lround(share * 100.0);
}

bool coordinatorIsCancellation(const std::exception_ptr& error)
{
    try {
        // Rethrown to get at the type; an exception_ptr cannot be inspected directly. A null
        // pointer and every other kind of exception count as no cancellation.
        if (error) std::rethrow_exception(error);
    } catch (const boost::system::system_error& e) {
        return e.code() == asio::error::operation_aborted;
    } catch (...) {
    }
    return false;
}

std::optional<std::int64_t> coordinatorMilliseconds(std::optional<double> seconds)
{
    if (!seconds || !std::isfinite(*seconds)) return std::nullopt;
    // 1.25 s becomes 1250.
    return static_cast<std::int64_t>(std::llround(*seconds * 1000.0));
}

void coordinatorTokens(ReasoningEntry& entry, const std::optional<TokenUsage>& usage)
{
    if (!usage) return;
    entry.tokensIn = usage->input;
    entry.tokensOut = usage->output;
    // Reads and writes are shown as one figure: 3000 read and 200 written give 3200.
    entry.tokensCache = usage->cacheRead + usage->cacheWrite;
}

// The request's last two context lines and the words being spoken.
std::vector<std::string> coordinatorContext(const LookaheadRequest& request)
{
    std::vector<std::string> out;
    // With five lines it starts at index 3. The size test also keeps the unsigned subtraction from
    // wrapping when there are fewer than two.
    const std::size_t from = request.context.size() > 2 ? request.context.size() - 2 : 0;
    out.assign(request.context.begin() + static_cast<std::ptrdiff_t>(from), request.context.end());
    if (!request.partial.empty()) out.push_back(request.partial);
    return out;
}

std::string coordinatorArt(RunningOrderKind art)
{
    switch (art) {
    case RunningOrderKind::verse: return "vers";
    case RunningOrderKind::name: return "sprecher";
    case RunningOrderKind::announcement: return "ansage";
    }
    return "?";
}

} // namespace

std::shared_ptr<CueCoordinator> CueCoordinator::create(asio::any_io_executor strand, const LookaheadSettings& settings,
                                                       RunningOrder runningOrder, LookaheadClientPtr client,
                                                       CueDirectorClientPtr cueDirector, ClockPtr clock,
                                                       RunningOrder::VerseStart verseStart, CueLogPtr log,
                                                       Callbacks callbacks)
{
    // The object has to be owned by a shared_ptr, because the ticker and the request tasks are
    // started with weak_from_this().
    return std::make_shared<CueCoordinator>(Private{}, std::move(strand), settings, std::move(runningOrder),
                                            std::move(client), std::move(cueDirector), std::move(clock),
                                            std::move(verseStart), std::move(log), std::move(callbacks));
}

CueCoordinator::CueCoordinator(Private, asio::any_io_executor strand, const LookaheadSettings& settings,
                               RunningOrder runningOrder, LookaheadClientPtr client, CueDirectorClientPtr cueDirector,
                               ClockPtr clock, RunningOrder::VerseStart verseStart, CueLogPtr log, Callbacks callbacks)
    : strand_(std::move(strand)), planner_(settings, std::move(runningOrder), std::move(verseStart)),
      client_(std::move(client)), cueDirectorClient_(std::move(cueDirector)), clock_(std::move(clock)),
      callbacks_(std::move(callbacks)), log_(log ? std::move(log) : std::make_shared<CueLog>())
{
    // A snapshot, taken here and again in setClient(); the coordinator does not ask isAvailable()
    // again before a request. The same holds for the director. log_ got a fallback above, so the
    // rest of the class uses it without a null test.
    planner_.clientAvailable = client_ && client_->isAvailable();
    planner_.cueDirectorAvailable = cueDirectorClient_ && cueDirectorClient_->isAvailable();
}

// The ticker and the request tasks hold the coordinator weakly and end at their next step;
// stop() on the strand ends them at once (the destructor may run on any thread).
CueCoordinator::~CueCoordinator() = default;

void CueCoordinator::setSettings(const LookaheadSettings& settings) { planner_.setSettings(settings); }

void CueCoordinator::setClient(LookaheadClientPtr client)
{
    // Requests already running hold their own pointer to the previous client and finish with it.
    client_ = std::move(client);
    planner_.clientAvailable = client_ && client_->isAvailable();
}

void CueCoordinator::setCueDirector(CueDirectorClientPtr cueDirector)
{
    cueDirectorClient_ = std::move(cueDirector);
    planner_.cueDirectorAvailable = cueDirectorClient_ && cueDirectorClient_->isAvailable();
}

void CueCoordinator::setRunningOrder(RunningOrder runningOrder)
{
    // Running requests are not cancelled, so an answer may arrive for an order that has since been
    // replaced.
    emit(planner_.setRunningOrder(std::move(runningOrder), now()));
}

void CueCoordinator::setLiedablauf(std::vector<std::string> lines)
{
    // An unchanged list leaves the planner untouched.
    if (lines == planner_.liedablauf) return;
    planner_.setLiedablauf(std::move(lines));
}

void CueCoordinator::reset()
{
    // What the old service asked must not answer into the new one.
    ++generation_;
    cancelRequests();
    emit(planner_.reset(now()));
    // Comes after emit(), which itself writes to the log; the callbacks still receive the cues of
    // the reset.
    log_->clear();
}

void CueCoordinator::seek(bool backwards)
{
    // The generation stays the same here; the emptied registries alone turn running answers away.
    cancelRequests();
    emit(planner_.seek(now(), backwards));
}

void CueCoordinator::setPaused(bool paused)
{
    // Repeated calls with the same value do nothing, so requests are cancelled once for each
    // pause.
    if (paused == planner_.paused) return;
    if (paused) {
        // Cancelled before the planner pauses. Resuming does not send these requests again.
        cancelRequests();
        emit(planner_.pause(now()));
    } else {
        emit(planner_.resume(now()));
    }
}

// Called at the start of each input that carries the permission, so the planner has the current
// value before it judges that input.
void CueCoordinator::inputAllowed(bool allowed) { emit(planner_.setAllowed(allowed, now())); }

void CueCoordinator::partial(std::string_view text, bool allowed)
{
    inputAllowed(allowed);
    // The cues that follow from the words alone go out before a model is asked. The look-ahead is
    // started next and the director last; sentence() keeps the same order.
    auto intake = planner_.partial(text, now());
    emit(intake.cues);
    if (intake.request) startLookahead(*intake.request);
    startCueDirectorIfDue();
}

void CueCoordinator::sentence(std::int64_t seq, std::string_view text, const std::vector<BibleReference>& references,
                              const std::optional<BibleReference>& quote, bool allowed)
{
    inputAllowed(allowed);
    auto intake = planner_.sentence(seq, text, references, quote, now());
    emit(intake.cues);
    if (intake.request) startLookahead(*intake.request);
    startCueDirectorIfDue();
}

void CueCoordinator::voice(const std::string& name, bool allowed)
{
    inputAllowed(allowed);
    // A change of voice yields cues and perhaps a director request, but no look-ahead request.
    emit(planner_.voice(name, now()));
    startCueDirectorIfDue();
}

void CueCoordinator::setAllowed(bool allowed) { emit(planner_.setAllowed(allowed, now())); }

std::optional<std::vector<std::string>> CueCoordinator::markShown(const std::string& id,
                                                                  const std::optional<std::string>& partID)
{
    auto cues = planner_.markShown(id, partID, now());
    // No value means the planner did not take the mark. Otherwise the list is read after the
    // change and includes its effect.
    if (!cues) return std::nullopt;
    emit(*cues);
    return planner_.shownIDs();
}

std::optional<ScreenMatch> CueCoordinator::screen(const std::optional<ScreenSlide>& slide, bool allowed)
{
    inputAllowed(allowed);
    emit(planner_.screen(slide, now()));
    startCueDirectorIfDue();
    // Read after planner_.screen(), so the match belongs to the slide just given.
    return planner_.screenMatch();
}

void CueCoordinator::countdown(const std::optional<CountdownState>& countdownState)
{
    // Dropped rather than queued while paused; the planner does not learn of it on resuming.
    // sound() does the same.
    if (planner_.paused) return;
    emit(planner_.countdown(countdownState, now()));
}

void CueCoordinator::sound(bool singing, bool speaking)
{
    if (planner_.paused) return;
    emit(planner_.sound(singing, speaking, now()));
}

void CueCoordinator::tick()
{
    // Lets cues and director requests fall due through time alone, without new input.
    emit(planner_.tick(now()));
    startCueDirectorIfDue();
}

// For each cue the order is log, onCue, reasoning entry, onLog. The callbacks are optional, and
// the logging happens without them too.
void CueCoordinator::emit(const std::vector<Cue>& cues)
{
    for (const auto& c : cues) {
        log_->record(c);
        if (callbacks_.onCue) callbacks_.onCue(c);
        ReasoningEntry entry(now(), ReasoningEntry::Kind::cue);
        entry.cue = c;
        log_->reasoning()->add(std::move(entry));
        if (callbacks_.onLog) callbacks_.onLog(LogLevel::info, logText(c));
    }
}

std::string CueCoordinator::logText(const Cue& cue)
{
    std::string label = "-";
    long percent = 0;
    // The label is the most exact name at hand: part id, then id, then "frei" for a candidate
    // without either, and "-" when the cue has no candidate. A confidence of 0.85 reads 85 %.
    if (const auto top = cue.top()) {
        if (top->partID)
            label = *top->partID;
        else if (top->id)
            label = *top->id;
        else
            label = "frei";
        percent = coordinatorPercent(top->confidence);
    }
    return "Vorausschau: " + std::string(toString(cue.art)) + " " + std::string(toString(cue.level)) + " " + label +
           " (" + std::string(toString(cue.source)) + ", " + std::to_string(percent) + " %)";
}

std::string CueCoordinator::timingWords(std::string_view word, std::optional<double> inS)
{
    if (word == "bei_beginn_lesen") return "bei Lesebeginn";
    if (word == "nach_lesen") return "nach dem Lesen";
    if (word == "in_s") {
        // A missing or non-finite number of seconds has no sensible figure, so the wording falls
        // back to "gleich".
        if (!inS || !std::isfinite(*inS)) return "gleich";
        char buffer[64];
        // 12.4 gives "in 12 s". snprintf stops at the buffer's size, however many digits a huge
        // value has.
        std::snprintf(buffer, sizeof buffer, "in %.0f s", *inS);
        return buffer;
    }
    // Words not listed above are shown as they are.
    return std::string(word);
}

std::vector<std::string> CueCoordinator::cueLines(const std::vector<Cue>& cues)
{
    std::vector<std::string> out;
    out.reserve(cues.size());
    for (const auto& c : cues) {
        std::string line =
            "#" + std::to_string(c.id) + " " + std::string(toString(c.art)) + " " + std::string(toString(c.level));
        if (c.when) line += " (" + timingWords(*c.when, c.inS) + ")";
        out.push_back(std::move(line));
    }
    return out;
}

void CueCoordinator::cancelRequests()
{
    // Removed first: whatever the tasks bring back now finds no registration.
    auto lookahead = std::move(tasks_);
    auto cueDirector = std::move(cueDirectorTasks_);
    // A moved-from map is valid but unspecified in content, so both are cleared explicitly.
    tasks_.clear();
    cueDirectorTasks_.clear();
    // Asio coroutines react to terminal cancellation by default, but not to the weaker kinds. The
    // local maps keep the flights alive during the loop.
    for (auto& [id, flight] : lookahead) flight->signal.emit(asio::cancellation_type::terminal);
    for (auto& [id, flight] : cueDirector) flight->signal.emit(asio::cancellation_type::terminal);
    // Both registries are now empty, so a waiting drain() can finish.
    requestEnded();
}

void CueCoordinator::stop()
{
    if (ticker_) {
        // The flag is set before the timer is cancelled, and the coroutine tests it on waking.
        // Because it owns the old Ticker, startTicker() may create a new one at once.
        ticker_->cancelled = true;
        ticker_->timer.cancel();
        ticker_.reset();
    }
    cancelRequests();
}

void CueCoordinator::startTicker(std::chrono::steady_clock::duration every)
{
    if (ticker_) return;
    ticker_ = std::make_shared<Ticker>(strand_);
    // A second call is ignored while a ticker exists. The first tick comes after one interval, not
    // immediately.
    asio::co_spawn(strand_, runTicker(weak_from_this(), ticker_, every), asio::detached);
}

asio::awaitable<void> CueCoordinator::runTicker(std::weak_ptr<CueCoordinator> weak, std::shared_ptr<Ticker> ticker,
                                                std::chrono::steady_clock::duration every)
{
    while (!ticker->cancelled) {
        // Counted from the end of the previous tick, so the period is the interval plus the time
        // the tick took.
        ticker->timer.expires_after(every);
        boost::system::error_code ignored;
        co_await ticker->timer.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
        // Tested again after the wait, so no tick follows stop().
        if (ticker->cancelled) co_return;
        // Locked for one round: self is released at the end of the loop body, so the ticker does
        // not keep the coordinator alive while it waits.
        auto self = weak.lock();
        if (!self) co_return;
        self->tick();
    }
}

asio::awaitable<void> CueCoordinator::drain()
{
    // Tested anew after each wake-up, since one request's end wakes all waiters while others still
    // run, and a finished look-ahead may have started a director request. Unlike the tasks, this
    // coroutine uses the object across suspensions, so the caller must keep it alive.
    while (!tasks_.empty() || !cueDirectorTasks_.empty()) {
        auto waiter = std::make_shared<Waiter>(strand_);
        drainWaiters_.push_back(waiter);
        boost::system::error_code woken;
        co_await waiter->timer.async_wait(asio::redirect_error(asio::use_awaitable, woken));
    }
}

void CueCoordinator::requestEnded()
{
    // Taken out first, so each waiter is woken once; drain() enters a new one if it has to wait
    // again.
    auto waiters = std::move(drainWaiters_);
    drainWaiters_.clear();
    for (auto& w : waiters) w->timer.cancel();
}

void CueCoordinator::startLookahead(const LookaheadRequest& request)
{
    if (!client_) {
        // Without a client the request is reported as failed straight away, so the planner gets an
        // outcome for the id it handed out.
        planner_.failed(request.id);
        return;
    }
    auto flight = std::make_shared<Flight>(generation_);
    // Registered before the task is spawned, so even a task that ends quickly finds its entry.
    tasks_[request.id] = flight;
    // The completion handler keeps the signal alive as long as the task may look at its slot.
    asio::co_spawn(strand_, lookaheadTask(weak_from_this(), client_, request, generation_),
                   asio::bind_cancellation_slot(flight->signal.slot(), [flight](const std::exception_ptr&) {}));
}

// Takes its arguments by value, because the caller's request is gone by the time the answer
// arrives. The client pointer keeps the client alive, while the weak pointer lets the coordinator
// be destroyed during the wait.
asio::awaitable<void> CueCoordinator::lookaheadTask(std::weak_ptr<CueCoordinator> weak, LookaheadClientPtr client,
                                                    LookaheadRequest request, std::uint64_t generation)
{
    std::optional<LookaheadAnswer> answer;
    std::exception_ptr error;
    try {
        answer = co_await client->ask(request);
    } catch (...) {
        // Kept for failLookahead(). An exception leaving the coroutine would reach the completion
        // handler, which ignores it.
        error = std::current_exception();
    }
    // Back on the strand: the coroutine runs there.
    auto self = weak.lock();
    if (!self) co_return;
    if (answer)
        self->finishLookahead(*answer, request, generation);
    else
        self->failLookahead(error, request, generation);
}

bool CueCoordinator::unregister(std::map<std::int64_t, std::shared_ptr<Flight>>& flights, std::int64_t id,
                                std::uint64_t generation)
{
    auto it = flights.find(id);
    // The generation covers an id used again after reset(): if request 3 of generation 1 answers
    // late and a new request 3 runs in generation 2, the old answer is refused and the new flight
    // stays registered.
    if (it == flights.end() || it->second->generation != generation) return false;
    flights.erase(it);
    return true;
}

void CueCoordinator::finishLookahead(const LookaheadAnswer& answer, const LookaheadRequest& request,
                                     std::uint64_t generation)
{
    const bool registered = unregister(tasks_, request.id, generation);
    // Cancelling the waiters queues them; they do not run inside this call. A director request
    // started at the end of this function is thus registered before drain() looks again.
    if (registered) requestEnded();
    log_->noteCall(answer.usd, answer.latency);
    if (answer.usage && callbacks_.onUsage) callbacks_.onUsage(*answer.usage, answer.usd.value_or(0));
    // A cancelled request is paid for, but what it says belongs to another moment.
    if (!registered) return;
    const auto cues = planner_.answer(answer, request.id, now());
    emit(cues);

    ReasoningEntry entry(now(), ReasoningEntry::Kind::fast);
    entry.requestID = request.id;
    entry.occasion = std::string(toString(request.trigger));
    entry.durationMs = coordinatorMilliseconds(answer.latency);
    entry.usd = answer.usd;
    coordinatorTokens(entry, answer.usage);
    entry.textLines = candidateLines(answer);
    // Read before startCueDirectorIfDue() calls the planner again.
    entry.rules = planner_.notes;
    entry.follow = cueLines(cues);
    entry.context = coordinatorContext(request);
    // Parsing again tells two empty results apart: a readable answer without candidates gets no
    // hint, an unreadable text does.
    if (entry.textLines.empty() && answer.raw && !answer.raw->empty() && !LookaheadAnswer::parse(*answer.raw))
        entry.hint = "Antwort nicht lesbar";
    log_->reasoning()->add(std::move(entry));
    startCueDirectorIfDue();
}

void CueCoordinator::failLookahead(const std::exception_ptr& error, const LookaheadRequest& request,
                                   std::uint64_t generation)
{
    // A cancelled request leaves no trace.
    if (!unregister(tasks_, request.id, generation)) return;
    requestEnded();
    planner_.failed(request.id);
    log_->noteError();
    // Still registered, so the abort did not come from cancelRequests(). It is counted and the
    // planner is told, but no message is written.
    if (coordinatorIsCancellation(error)) return;
    const std::string d = errorText(error);
    if (callbacks_.onLog)
        callbacks_.onLog(LogLevel::warning,
                         "Vorausschau: Anfrage " + std::to_string(request.id) + " gescheitert: " + d);
    ReasoningEntry entry(now(), ReasoningEntry::Kind::fast);
    entry.requestID = request.id;
    entry.occasion = std::string(toString(request.trigger));
    // The hint is cut to 200 characters, whereas the log callback above gets the full text.
    entry.hint = "Fehler: " + std::string(text::prefixGraphemes(d, 200));
    entry.context = coordinatorContext(request);
    log_->reasoning()->add(std::move(entry));
}

void CueCoordinator::startCueDirectorIfDue()
{
    // The planner decides whether a request is due; calling this after every input is therefore
    // harmless when nothing is.
    if (auto request = planner_.cueDirectorRequest(now())) startCueDirector(*request);
}

void CueCoordinator::startCueDirector(const CueDirectorRequest& request)
{
    if (!cueDirectorClient_) {
        planner_.cueDirectorFailed(request.id);
        return;
    }
    auto flight = std::make_shared<Flight>(generation_);
    // A registry of its own, so a director request and a look-ahead may carry the same id.
    cueDirectorTasks_[request.id] = flight;
    asio::co_spawn(strand_, cueDirectorTask(weak_from_this(), cueDirectorClient_, request, generation_),
                   asio::bind_cancellation_slot(flight->signal.slot(), [flight](const std::exception_ptr&) {}));
}

asio::awaitable<void> CueCoordinator::cueDirectorTask(std::weak_ptr<CueCoordinator> weak, CueDirectorClientPtr client,
                                                      CueDirectorRequest request, std::uint64_t generation)
{
    std::optional<CueDirectorPlan> plan;
    std::exception_ptr error;
    try {
        plan = co_await client->think(request);
    } catch (...) {
        // Handed to failCueDirector() for the same reason as in lookaheadTask().
        error = std::current_exception();
    }
    auto self = weak.lock();
    if (!self) co_return;
    if (plan)
        self->finishCueDirector(*plan, request, generation);
    else
        self->failCueDirector(error, request, generation);
}

void CueCoordinator::finishCueDirector(const CueDirectorPlan& plan, const CueDirectorRequest& request,
                                       std::uint64_t generation)
{
    const bool registered = unregister(cueDirectorTasks_, request.id, generation);
    if (registered) requestEnded();
    // Noted before the registration is tested, so the cost of a cancelled request that still
    // answered is counted.
    log_->noteCueDirectorCall(plan.usd, plan.latency, plan.truncated);
    if (plan.usage && callbacks_.onUsage) callbacks_.onUsage(*plan.usage, plan.usd.value_or(0));
    if (!registered) return;
    const auto cues = planner_.cueDirector(plan, request.id, request.at, now());
    emit(cues);

    ReasoningEntry entry(now(), ReasoningEntry::Kind::cueDirector);
    entry.requestID = request.id;
    entry.occasion = std::string(toString(request.trigger));
    entry.durationMs = coordinatorMilliseconds(plan.latency);
    entry.usd = plan.usd;
    coordinatorTokens(entry, plan.usage);
    entry.tokensThink = plan.reasoningTokens;
    entry.textLines = stepLines(plan);
    if (plan.hide) entry.hide = fadeOutText(*plan.hide);
    entry.denktext = plan.denktext;
    entry.rules = planner_.notes;
    entry.follow = cueLines(cues);
    entry.context = request.context;
    if (plan.truncated)
        entry.hint = std::string("abgeschnitten") +
                     (plan.stopReason == std::optional<std::string>("max_tokens") ? " (max_tokens)" : ", gerettet");
    log_->reasoning()->add(std::move(entry));
    // The plan may have made the next request due, which then starts without waiting for input or
    // a tick.
    startCueDirectorIfDue();
}

void CueCoordinator::failCueDirector(const std::exception_ptr& error, const CueDirectorRequest& request,
                                     std::uint64_t generation)
{
    if (!unregister(cueDirectorTasks_, request.id, generation)) return;
    requestEnded();
    // Frees the planner from this id but does not look for the next request, unlike
    // finishCueDirector(). The next input or tick does that, so a failing client is not called
    // again at once.
    planner_.cueDirectorFailed(request.id);
    log_->noteCueDirectorError();
    if (coordinatorIsCancellation(error)) return;
    const std::string d = errorText(error);
    if (callbacks_.onLog)
        callbacks_.onLog(LogLevel::warning,
                         "Regie-Denker: Anfrage " + std::to_string(request.id) + " gescheitert: " + d);
    ReasoningEntry entry(now(), ReasoningEntry::Kind::cueDirector);
    entry.requestID = request.id;
    entry.occasion = std::string(toString(request.trigger));
    entry.hint = "Fehler: " + std::string(text::prefixGraphemes(d, 200));
    entry.context = request.context;
    log_->reasoning()->add(std::move(entry));
}

std::vector<ReasoningEntry::Line> CueCoordinator::candidateLines(const LookaheadAnswer& answer) const
{
    std::vector<ReasoningEntry::Line> out;
    // Fixes the order of the lines. The pairs point at the answer's optionals to avoid copying the
    // proposals.
    const std::pair<const char*, const std::optional<LookaheadAnswer::Proposal>*> kinds[] = {
        {"vers", &answer.verse}, {"sprecher", &answer.speaker}, {"ansage", &answer.announcement}};
    for (const auto& [art, proposal] : kinds) {
        if (!*proposal) continue;
        const auto& list = (*proposal)->candidates;
        // At most three candidates per kind, hence nine lines at most.
        for (std::size_t i = 0; i < list.size() && i < 3; ++i) {
            const auto& k = list[i];
            ReasoningEntry::Line z;
            z.art = art;
            if (k.id) {
                // Id "12" with part "2" is shown as "12/2".
                z.id = k.partID ? *k.id + "/" + *k.partID : *k.id;
                z.label = planner_.labelOf(k.id, k.partID);
            } else if (k.passage) {
                z.label = *k.passage;
            } else if (k.name) {
                z.label = *k.name;
            } else {
                z.label = "?";
            }
            z.confidence = k.confidence;
            // The reason belongs to the whole proposal, so it stands on the first candidate's line
            // alone.
            if (i == 0) z.reason = (*proposal)->reason;
            out.push_back(std::move(z));
        }
    }
    return out;
}

std::vector<ReasoningEntry::Line> CueCoordinator::stepLines(const CueDirectorPlan& plan) const
{
    std::vector<ReasoningEntry::Line> out;
    for (const auto& step : plan.next) {
        ReasoningEntry::Line z;
        // Looked up in the current running order, which may have changed since the question; an id
        // it does not contain is shown as "?".
        const auto* entry = planner_.runningOrder.entryByID(step.id);
        z.art = entry ? coordinatorArt(entry->art) : std::string("?");
        z.id = step.partID ? step.id + "/" + *step.partID : step.id;
        z.label = planner_.labelOf(step.id, step.partID);
        z.confidence = step.confidence;
        z.reason = step.reason;
        z.when = std::string(toString(step.when));
        z.inS = step.inS;
        out.push_back(std::move(z));
    }
    return out;
}

std::string CueCoordinator::fadeOutText(const CueDirectorHide& hide) const
{
    // A hide due "in_s" with 5 seconds reads as the label, then "· in 5 s", then the reason if
    // there is one.
    std::string text = planner_.labelOf(hide.id, std::nullopt) + " · " + timingWords(toString(hide.when), hide.inS);
    if (!hide.reason.empty()) text += " – " + hide.reason;
    return text;
}

} // namespace kelvane

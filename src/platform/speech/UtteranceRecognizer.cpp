/*
 * Turns a continuous stream of audio chunks into partial and final text events by feeding it to a
 * series of requests, here sessions. The body of recognize() runs on a RecognitionThread: it
 * checks permission, feeds the current session and replaces it at a cut, while results come back
 * through callbacks that take the shared State's mutex. A session that was cut stays listed until
 * a final, an error or a grace finisher marks it done, so several can be open at once. After the
 * last chunk the body waits for the open ones; then the completion handler sends `ended`.
 */
#include "platform/speech/UtteranceRecognizer.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <mutex>
#include <thread>

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

#include "core/text/Text.hpp"
#include "core/util/ErrorText.hpp"
#include "platform/speech/OnDeviceRecognizer.hpp"
#include "platform/speech/RecognitionThread.hpp"

namespace kelvane {
namespace asio = boost::asio;

namespace {

using Service = UtteranceService;

// A session goes from being fed to `ending` and then `done`, or straight to `done` when the
// service ends it. Whoever sets `done` under the lock owns the closing event, so a late result, an
// error and a grace finisher cannot each send a final.
struct Session {
    double base = 0;
    std::shared_ptr<Service::Task> task;
    // Guarded by State::mutex.
    std::string lastText;
    // The value of State::fedUntil when the text last changed, so pauses are measured in audio
    // time.
    double lastChange = 0;
    bool ending = false;
    bool done = false;
};
using SessionPtr = std::shared_ptr<Session>;

// One recognition. `mutex` guards the sessions' mutable fields, the fields below it and every
// yield, so events leave in one order and the counters are exact.
struct State {
    explicit State(AsyncStream<RecognitionEvent>::Continuation e) : events(std::move(e)) {}
    std::mutex mutex;
    AsyncStream<RecognitionEvent>::Continuation events;
    std::vector<SessionPtr> sessions;
    double fedUntil = 0;
    std::int64_t finals = 0;
    std::int64_t partials = 0;
    UtteranceRecognizer::Log log;
    UtteranceRecognizer::Timing timing;

    void removeDone()
    {
        sessions.erase(std::remove_if(sessions.begin(), sessions.end(), [](const auto& s) { return s->done; }),
                       sessions.end());
    }
    // Call with the lock held.
    void yieldFinal(const std::string& text, double start, double end)
    {
        finals += 1;
        events.yield(RecognitionEvent::final(text, start, end));
    }
};
using StatePtr = std::shared_ptr<State>;

// Finishes a session that never brought its final; answers whether it did anything.
bool finishSession(State& state, Session& session)
{
    std::lock_guard lock(state.mutex);
    if (session.done) return false;
    session.done = true;
    // Text that was only reported as partial becomes the final, so it is not lost. `max` covers a
    // text that came before the session's first chunk was counted in fedUntil, when lastChange can
    // lie before base.
    if (!session.lastText.empty())
        state.yieldFinal(session.lastText, session.base, std::max(session.base, session.lastChange));
    state.removeDone();
    return true;
}

// The grace finishers of one recognition, one thread each. They live no longer than the
// recognition: once its drain is over every session is done, so the finishers still waiting
// are stopped, which takes them to their finishing step at once, where nothing is left to do.
// (Detached, they would outlive the recognition by up to 5 s and hold its state and the
// service's tasks that long.)
class GraceFinishers {
public:
    void start(const StatePtr& state, const SessionPtr& session)
    {
        // Drops finishers that have run, or a long recognition would keep an ended thread for each
        // cut. `over` is set as the thread's last step, so joining it here is short.
        std::erase_if(finishers_, [](const Finisher& f) { return f.over->load(); });
        auto over = std::make_shared<std::atomic<bool>>(false);
        std::jthread thread([state, session, over](std::stop_token stop) {
            state->timing.sleep(UtteranceRecognizer::grace, stop);
            // Cancels only if this call closed the session, and after finishSession() has released
            // the lock: a callback made from within cancel() would take the same mutex.
            if (finishSession(*state, *session) && session->task) session->task->cancel();
            over->store(true);
        });
        finishers_.push_back(Finisher{std::move(over), std::move(thread)});
    }

private:
    struct Finisher {
        std::shared_ptr<std::atomic<bool>> over;
        std::jthread thread; // stopped and joined when dropped
    };
    std::vector<Finisher> finishers_;
};

void handleResult(State& state, Session& session, const Service::Result& result)
{
    std::lock_guard lock(state.mutex);
    if (session.done) return;
    std::string text(text::trim(result.text));
    // A repeated text leaves lastChange alone; otherwise a service that resends the same partial
    // would hide the pause.
    if (text != session.lastText) {
        session.lastText = text;
        session.lastChange = state.fedUntil;
    }
    if (result.isFinal) {
        double start = session.base, end = std::max(session.base, session.lastChange);
        std::vector<Service::Segment> segments;
        // Segments with neither a time nor a duration are left out; if none remains, the range is
        // base to the last change. With base 50, a first segment at 0.4 and a last one at 2.0
        // lasting 0.5, the final runs from 50.4 to 52.5.
        for (const auto& s : result.segments)
            if (s.duration > 0 || s.timestamp > 0) segments.push_back(s);
        if (!segments.empty()) {
            start = session.base + segments.front().timestamp;
            end = session.base + segments.back().timestamp + segments.back().duration;
        }
        session.done = true;
        if (!text.empty()) state.yieldFinal(text, start, end);
        state.removeDone();
        return;
    }
    // An ending session has still stored its text above, for a grace finish to use, but sends no
    // more partials.
    if (text.empty() || session.ending) return;
    auto first = std::find_if(state.sessions.begin(), state.sessions.end(), [](const auto& s) { return !s->done; });
    // A newer session's partial waits while an older one is still finishing.
    if (first != state.sessions.end() && first->get() == &session) {
        state.partials += 1;
        state.events.yield(RecognitionEvent::partial(text, session.lastChange));
    }
}

void handleError(State& state, Session& session, const Service::Error& error)
{
    {
        // Released before logging and before finishSession(), which locks the same non-recursive
        // mutex and checks `done` again.
        std::lock_guard lock(state.mutex);
        if (session.done) return;
    }
    if (error.code != 216 && error.code != 301 && error.code != 1110)
        state.log("Erkennungsanfrage beendet: " + error.domain + " " + std::to_string(error.code) + " " +
                  error.description);
    finishSession(state, session);
}

} // namespace

UtteranceRecognizer::Timing UtteranceRecognizer::Timing::steady()
{
    return Timing{
        [] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); },
        [](double s, std::stop_token stop) {
            std::mutex mutex;
            std::condition_variable_any woken;
            std::unique_lock lock(mutex);
            // The predicate is constantly false, so a spurious wake-up does not shorten the wait:
            // the timeout or a stop request ends it. With an empty token, as the drain passes,
            // only the timeout does.
            woken.wait_for(lock, stop, std::chrono::duration<double>(s), [] { return false; });
        }};
}

UtteranceRecognizer::UtteranceRecognizer(UtteranceServicePtr service, Log log, Timing timing, ClockPtr clock)
    : service_(std::move(service)), log_(std::move(log)), timing_(std::move(timing)), clock_(std::move(clock))
{
    if (!log_) log_ = [](const std::string&) {};
    if (!clock_) clock_ = std::make_shared<WallClock>();
}

std::string UtteranceRecognizer::statusText(int status)
{
    switch (status) {
    case UtteranceService::notDetermined: return "nicht gefragt";
    case UtteranceService::denied: return "abgelehnt";
    case UtteranceService::restricted: return "eingeschränkt";
    case UtteranceService::authorized: return "freigegeben";
    default: return "unbekannt";
    }
}

int UtteranceRecognizer::authorize() const
{
    int status = service_->authorizationStatus();
    if (status != UtteranceService::notDetermined) return status;
    auto answer = std::make_shared<std::promise<int>>();
    auto future = answer->get_future();
    service_->requestAuthorization([answer](int s) { answer->set_value(s); });
    // Blocks until the callback has run, so the calling thread must not be one the callback needs.
    return future.get();
}

AssetReport UtteranceRecognizer::authorizationCheck(const SourceLanguage& language) const
{
    double started = clock_->now();
    auto locale = OnDeviceRecognizer::locale(language);
    int before = service_->authorizationStatus();
    int after = authorize();
    if (after != UtteranceService::authorized) throw Failure::notAuthorized(statusText(after));
    auto recognizer = service_->makeRecognizer(locale);
    if (!recognizer || !recognizer->isAvailable()) throw Failure::unavailable(locale);
    return AssetReport{locale, "SFSpeech " + statusText(before),
                       std::string("SFSpeech freigegeben, ") +
                           (recognizer->supportsOnDeviceRecognition() ? "auf dem Gerät" : "über Apple-Server"),
                       false, clock_->now() - started};
}

AsyncStream<RecognitionEvent> UtteranceRecognizer::recognize(AsyncStream<AudioChunk> audio,
                                                             const SourceLanguage& language,
                                                             std::vector<std::string> contextualStrings) const
{
    auto [stream, events] = AsyncStream<RecognitionEvent>::makeStream();
    auto input = std::make_shared<AsyncStream<AudioChunk>>(std::move(audio));
    // Copied, because recognize() returns while the body may still run, and the recognizer may be
    // gone by then.
    auto self = *this;

    auto body = [self, input, events, language, contextualStrings](RecognitionThread& thread) -> asio::awaitable<void> {
        // The report is dropped; the call matters for what it throws, which ends the recognition
        // before any audio is read.
        self.authorizationCheck(language);
        auto locale = OnDeviceRecognizer::locale(language);
        auto recognizer = self.service_->makeRecognizer(locale);
        if (!recognizer) throw Failure::unavailable(locale);
        bool onDevice = recognizer->supportsOnDeviceRecognition();
        self.log_("Spracherkennung (SFSpeechRecognizer, " + locale + ", " + (onDevice ? "auf dem Gerät" : "Server") +
                  ")");

        auto state = std::make_shared<State>(events);
        state->log = self.log_;
        state->timing = self.timing_;
        SessionPtr current;
        std::int64_t skipped = 0;
        // Declared after `state`: stopped and joined before it goes.
        GraceFinishers graces;

        auto startSession = [&](double t) {
            auto session = std::make_shared<Session>();
            session->base = t;
            session->lastChange = t;
            {
                // Listed before start(), since a result can arrive before start() returns and
                // handleResult() looks for the session in this list.
                std::lock_guard lock(state->mutex);
                state->sessions.push_back(session);
            }
            UtteranceService::RequestOptions options;
            options.requiresOnDevice = onDevice;
            options.contextualStrings = contextualStrings;
            // Weak, since the session owns the task and the task may hold this handler: a strong
            // pointer could close a cycle. Once the session is gone, results are ignored.
            std::weak_ptr<Session> weakSession = session;
            session->task = recognizer->start(options, [state, weakSession](std::optional<UtteranceService::Result> r,
                                                                            std::optional<UtteranceService::Error> e) {
                auto s = weakSession.lock();
                if (!s) return;
                if (r) {
                    handleResult(*state, *s, *r);
                    if (e && !r->isFinal) handleError(*state, *s, *e);
                } else if (e) {
                    handleError(*state, *s, *e);
                }
            });
            return session;
        };
        auto endSession = [&](const SessionPtr& session) {
            // Called without the lock, in case the service answers from within endAudio().
            session->task->endAudio();
            {
                std::lock_guard lock(state->mutex);
                session->ending = true;
            }
            graces.start(state, session);
        };

        bool cancelled = false;
        for (;;) {
            if (thread.cancelled()) {
                cancelled = true;
                break;
            }
            std::optional<AudioChunk> chunk;
            try {
                chunk = co_await input->next();
            } catch (const boost::system::system_error& e) {
                // An aborted read counts as cancellation and takes the orderly end below; other
                // errors leave the body.
                if (e.code() != asio::error::operation_aborted) throw;
                cancelled = true;
            }
            if (cancelled || !chunk) break;
            if (chunk->sampleRate != 16000 || chunk->samples.empty()) {
                ++skipped;
                continue;
            }
            std::vector<float> buffer(chunk->samples.size());
            // Scales to −1…1: −32768 becomes −1.0 and 16384 becomes 0.5.
            std::transform(chunk->samples.begin(), chunk->samples.end(), buffer.begin(),
                           [](std::int16_t s) { return float(s) / 32768.0f; });
            double t = chunk->time, d = chunk->duration();
            if (current) {
                double elapsed = t - current->base;
                bool pause = false, done = false;
                {
                    std::lock_guard lock(state->mutex);
                    // Silence counts as a pause only once the session has text, so a quiet start
                    // does not cut.
                    pause = !current->lastText.empty() && t - current->lastChange >= pauseLength;
                    done = current->done;
                }
                // Decided before feeding, so this chunk opens the next request and is sent once.
                // With base 10 and the last change at 14, a chunk at 15.5 cuts: 5.5 s elapsed, 1.5
                // s of pause. With base 13 the same pause comes too early, at 2.5 s.
                if (elapsed >= restartAfter || done || (elapsed >= pauseMinimum && pause)) {
                    endSession(current);
                    current.reset();
                }
            }
            if (!current) current = startSession(t);
            current->task->append(std::move(buffer));
            std::lock_guard lock(state->mutex);
            state->fedUntil = std::max(state->fedUntil, t + d);
        }

        if (skipped > 0)
            self.log_("Spracherkennung: " + std::to_string(skipped) + " Chunks übersprungen (falsche Abtastrate)");
        if (current) {
            // On cancellation the last text goes out as a final at once; otherwise the service
            // gets the grace time to deliver its own.
            if (cancelled || thread.cancelled()) {
                current->task->cancel();
                finishSession(*state, *current);
            } else {
                endSession(current);
            }
        }
        // Outstanding finals get a bounded wait; the recognition's cancellation does not cut it.
        double deadline = self.timing_.now() + drainLimit;
        // The 6 s limit exceeds the 5 s grace, so a silent session is normally closed by its
        // finisher, and the forced end below is the backstop.
        for (;;) {
            std::vector<SessionPtr> open;
            {
                std::lock_guard lock(state->mutex);
                for (const auto& s : state->sessions)
                    if (!s->done) open.push_back(s);
            }
            if (self.timing_.now() < deadline) {
                if (open.empty()) break;
                self.timing_.sleep(drainPoll, {});
                continue;
            }
            for (const auto& s : open) {
                s->task->cancel();
                finishSession(*state, *s);
            }
            break;
        }
        // Declared after `graces`, so it is released before the finishers are joined; they need
        // this mutex to end.
        std::lock_guard lock(state->mutex);
        self.log_("Spracherkennung: " + std::to_string(state->finals) + " Finals, " + std::to_string(state->partials) +
                  " Zwischenstände");
    };

    auto log = log_;
    // Runs after a normal end and after an error alike, so the listener gets `ended` in both
    // cases.
    auto done = [events, input, log](std::exception_ptr error) {
        if (error) log("Spracherkennung abgebrochen: " + errorText(error));
        events.yield(RecognitionEvent::ended());
        events.finish();
        *input = AsyncStream<AudioChunk>();
    };
    auto thread = RecognitionThread::start(std::move(body), std::move(done));
    std::weak_ptr<RecognitionThread> weak = thread;
    events.onTermination([weak](AsyncStream<RecognitionEvent>::Termination why) {
        if (why != AsyncStream<RecognitionEvent>::Termination::cancelled) return;
        if (auto t = weak.lock()) t->cancel();
    });
    return std::move(stream);
}

} // namespace kelvane

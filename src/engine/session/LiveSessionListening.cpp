// Listening on the computer, admin listening in, listener counts and the lane meters.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include "core/util/JSON.hpp"
#include "core/voice/LaneTap.hpp"
#include "core/voice/LanguageAudioLane.hpp"
#include "engine/input_monitor/SessionInputMonitor.hpp"
#include "engine/interface_outputs/SessionInterfaceOutputs.hpp"
#include "engine/recording/ServiceRecorder.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/session/LiveSessionAreas.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// Seconds for which an admin's heartbeat counts in adminListenerCount. The comparison there is >=,
// so one exactly 10 s old still counts.
constexpr double listenerWindow = 10.0;
// Seconds for which a visitor's heartbeat holds a lane in laneHasAudience. At t = 100 a heartbeat
// from 55 still holds it, one from 54.9 does not.
constexpr double audienceWindow = 45.0;

// Listening to a voice ended: its lane was last heard now, as by an admin listener.
void noteListenEnded(LiveSessionState::LanguageState& languages, const std::string& source, double now)
{
    // The input has no lane, and a voice without a running lane has nothing to keep warm.
    // Returning here also keeps operator[] below from creating an audience entry for such a code.
    if (source == "input" || !languages.lanes.contains(source)) return;
    languages.audience[source].lastAdminHeartbeatAt = now;
}

} // namespace

// Being nested, these helpers can reach the session's private members. The meter loop is static
// and takes a weak_ptr, so a sleeping loop does not keep a closed session alive.
struct LiveSession::ListeningRuns {
    static std::string listenSourceDescription(const LiveSession& session);
    static Task<void> runMeterTask(std::weak_ptr<LiveSession> weak, std::uint64_t generation);
};

// Listening on the computer.

std::string LiveSession::ListeningRuns::listenSourceDescription(const LiveSession& session)
{
    const auto& source = session.listening_.source;
    if (source == "input")
        return session.pipeline_.audioInputDescription.empty() ? session.describeInput()
                                                               : session.pipeline_.audioInputDescription;
    // A code missing from the configured languages is shown as it stands instead of failing.
    auto language = Language::byCode(source, session.settings().languages);
    return "Stimme " + (language ? language->nativeName : source);
}

std::optional<ListenStatus> LiveSession::listenStatus() const
{
    // Without a maker for an output there is nothing to listen on. The empty result is what makes
    // applyListening and setListening fall back to a status of their own.
    if (!config_.listenOutput) return std::nullopt;
    const auto& l = listening_;
    ListenStatus status;
    status.on = l.on;
    status.volume = l.volume;
    status.output = l.on && l.sink ? l.sink->outputName() : "";
    // Feedback needs the whole loop: listening on, the input itself as source, that input being a
    // device, and an output that is a speaker. Listening to a lane's voice does not set it.
    status.feedbackRisk = l.on && l.source == "input" && inputKind() == "device" && l.sink && l.sink->outputIsSpeaker();
    status.error = l.error;
    status.source = l.source;
    return status;
}

// Applies volume, source and switch in that order, so a call that brings a new source together
// with on = true starts with the new source. An empty optional leaves its setting alone. Nothing
// here suspends; stopping and starting lanes is left to setListening, which wraps this call.
ListenStatus LiveSession::applyListening(std::optional<bool> on, std::optional<double> volume,
                                         std::optional<std::string> source)
{
    assertOnStrand();
    auto& l = listening_;
    auto& monitor = *areas_->inputMonitor_;
    std::optional<std::string> unavailable;
    // The monitor that listening started is handed to the meter holders rather than stopped
    // under them.
    auto releaseMonitor = [&] {
        // A monitor that listening did not start belongs to someone else and is left running, and
        // during a live service it is not touched from here either.
        if (!l.startedMonitor || service_.live) return;
        l.startedMonitor = false;
        monitor.listeningReleases();
    };
    auto monitorForInput = [&] {
        if (l.source == "input" && !service_.live && !monitor.running()) {
            // The flag takes what the monitor reports after start(), not the mere attempt, so a
            // start that did not lead to a running monitor leaves nothing to release later.
            monitor.start();
            l.startedMonitor = monitor.running();
        }
    };

    // std::clamp would let NaN through to the sink, so it is filtered first. A request for 1.4
    // becomes 1.0, one for -0.2 becomes 0.
    if (volume && !std::isnan(*volume)) {
        l.volume = std::clamp(*volume, 0.0, 1.0);
        if (l.sink) l.sink->setVolume(l.volume);
    }
    if (source) {
        // An unknown language code falls back to the input rather than leaving the old source in
        // place.
        std::string next = "input";
        if (*source != "input" && Language::byCode(*source, settings().languages)) next = *source;
        if (next != l.source) {
            // Has to come before the assignment below, because it stamps the lane that is being
            // left.
            if (l.on) noteListenEnded(languages_, l.source, now());
            l.source = next;
            if (l.on) {
                if (next == "input")
                    monitorForInput();
                else
                    releaseMonitor();
                note(LogLevel::info, "Reinhören am Mac: " + ListeningRuns::listenSourceDescription(*this));
            }
            // The source decides part of meteringWanted: going from a voice back to the input with
            // no meter clients ends the meter task, the other way starts it.
            updateMeterTask();
        }
    }
    // Repeating the present state does nothing, so a second "on" does not start the sink again.
    if (on && *on != l.on) {
        if (!*on) {
            // Cleared before updateMeterTask further down, which reads it through meteringWanted
            // and would otherwise keep the meter task going.
            l.on = false;
            noteListenEnded(languages_, l.source, now());
            if (l.sink) l.sink->stop();
            releaseMonitor();
            // releaseMonitor returns early during a live service and leaves the flag as it was.
            // Clearing it here ends listening's claim on the monitor in that case too.
            l.startedMonitor = false;
            note(LogLevel::info, "Reinhören aus");
            updateMeterTask();
        } else if (!config_.listenOutput) {
            l.error = "Reinhören ist hier nicht verfügbar";
            // listenStatus() returns nothing when there is no output, so the error is carried past
            // it to the status built at the end.
            unavailable = l.error;
        } else {
            // Works on a local pointer: if making or starting the output throws, l.on stays false
            // and a newly made sink is not kept. A sink from an earlier start is used again.
            ListenSinkPtr sink = l.sink;
            try {
                if (!sink) sink = config_.listenOutput();
                if (!sink) throw std::runtime_error("keine Ausgabe");
                // Set before the start so that the first sound already plays at the chosen volume.
                sink->setVolume(l.volume);
                sink->start();
                l.sink = sink;
                l.error.reset();
                l.on = true;
                monitorForInput();
                const std::string output = sink->outputName();
                note(LogLevel::info, "Reinhören an: " + ListeningRuns::listenSourceDescription(*this) + " → " +
                                         (output.empty() ? std::string("Standard-Ausgabe") : output));
                updateMeterTask();
            } catch (const std::exception& e) {
                l.error = std::string("Ausgabe nicht startbar: ") + e.what();
                note(LogLevel::error, "Reinhören: " + *l.error);
            }
        }
    }
    if (auto status = listenStatus()) return *status;
    ListenStatus none;
    none.volume = 0.8;
    none.error = unavailable;
    return none;
}

LiveSession::Task<ListenStatus> LiveSession::setListening(std::optional<bool> on, std::optional<double> volume,
                                                          std::optional<std::string> source)
{
    assertOnStrand();
    std::optional<std::string> previous;
    // Taken before applyListening overwrites the source; afterwards the lane that was left could
    // no longer be named.
    if (listening_.on && listening_.source != "input") previous = listening_.source;
    ListenStatus result = applyListening(on, volume, std::move(source));
    // Must follow the state change. While listening still points at the lane, adminListenerCount
    // counts this computer and releaseLaneIfUnheard would keep the lane.
    if (previous && (!listening_.on || listening_.source != *previous)) co_await releaseLaneIfUnheard(*previous);
    if (listening_.on && listening_.source != "input" && service_.live) {
        // A copy, since startLane suspends and another call may change the source meanwhile.
        const std::string code = listening_.source;
        auto language = Language::byCode(code, settings().languages);
        // A lane is started for listening alone if the language is configured and can have one, is
        // not the language being spoken, has no lane yet, and resources are not at the red level.
        if (language && code != service_.source.rawValue && languages_.laneCapable.contains(code) &&
            resources_.level != ResourceLevel::red && !languages_.lanes.contains(code)) {
            co_await startLane(code);
            // updateMeterTask switches the taps of the lanes present at that moment. The one just
            // started was not among them, and without this second call its tap would not be
            // enabled here.
            if (languages_.lanes.contains(code)) updateMeterTask();
        }
    }
    co_await updateActiveLanguages();
    // Read again because the state may have changed during the awaits; the earlier result serves
    // where there is no output at all.
    if (auto status = listenStatus()) co_return *status;
    co_return result;
}

// Admin listening in.

int LiveSession::adminListenerCount(const std::string& language) const
{
    int count = 0;
    const double t = now();
    if (auto it = languages_.audience.find(language); it != languages_.audience.end())
        for (const auto& [client, at] : it->second.adminHeartbeats)
            if (at >= t - listenerWindow) ++count;
    // Listening on this computer counts as one more admin. With heartbeats 3 s and 12 s old and
    // the computer on this language, the result is 2.
    if (listening_.on && listening_.source == language) ++count;
    return count;
}

bool LiveSession::laneHasAudience(const std::string& code) const
{
    const double t = now();
    auto it = languages_.audience.find(code);
    if (it == languages_.audience.end()) return false;
    const auto& audience = it->second;
    for (const auto& [client, at] : audience.heartbeats)
        if (at >= t - audienceWindow) return true;
    // The language's last heartbeat counts by itself, so a recent one holds the lane even if no
    // client entry falls within the window.
    if (audience.lastHeartbeatAt && *audience.lastHeartbeatAt >= t - audienceWindow) return true;
    // Readers hold the lane as well as players do; a count not yet known is taken as zero.
    return audience.readers.value_or(0) > 0;
}

// Stops a lane in a live service once no admin, no visitor and no interface output uses it. The
// code is passed by value, so the coroutine keeps its own copy across the awaits.
LiveSession::Task<void> LiveSession::releaseLaneIfUnheard(std::string code)
{
    assertOnStrand();
    if (!service_.live || adminListenerCount(code) > 0 || laneHasAudience(code) ||
        areas_->interfaceOutputs_->carries(code))
        co_return;
    auto& l = languages_;
    if (l.lanes.contains(code)) {
        note(LogLevel::info, "Audio " + code + ": Reinhören beendet, kein Hörer, Stimme gestoppt");
        co_await stopLane(code);
        auto& audience = l.audience[code];
        audience.heartbeats.clear();
        // Zero rather than empty: recountListeners skips languages whose count is unset, so this
        // one goes on being reported, now with no listeners.
        audience.listeners = 0;
        updateMeterTask();
    }
    l.adminHeldLastTick.erase(code);
    // Outside the lane check on purpose, so it also applies when no lane was running. Text kept up
    // for listening alone is marked to stop unless somebody reads it or the service's source keeps
    // that language running.
    if (l.textForListeningOnly.contains(code) && readerCount(code) == 0 &&
        code != Language::alwaysRunning(service_.source)) {
        l.textForListeningOnly.erase(code);
        l.textStopNow.insert(code);
    }
    co_await updateActiveLanguages();
}

LiveSession::Task<void> LiveSession::recountListeners()
{
    assertOnStrand();
    // The codes are gathered first because setListeners suspends, and the audience map may change
    // before the loop goes on.
    std::set<std::string> codes;
    // The languages whose visitors' players have been counted (heartbeats and count go together).
    for (const auto& [code, audience] : languages_.audience)
        if (audience.listeners) codes.insert(code);
    for (const auto& code : codes) {
        pruneHeartbeats(code);
        auto lane = languages_.lanes.find(code);
        if (lane == languages_.lanes.end()) continue;
        // The handle is copied so that the await does not depend on a map entry that may be gone
        // by the time it returns.
        auto handle = lane->second.lane;
        co_await handle->setListeners(listenerCount(code));
    }
    if (auto recorder = service_.recorder; recorder && service_.live) {
        std::map<std::string, std::int64_t> counts;
        for (const auto& [code, audience] : languages_.audience)
            if (audience.listeners) counts[code] = *audience.listeners;
        co_await recorder->noteListeners(std::move(counts));
    }
}

// Lane meters.

bool LiveSession::meteringWanted() const
{
    // Listening to a voice needs the meter task even with no meter on show, because meterTick is
    // what carries the lane's sound to the output. Input sound reaches the sink through
    // hearInputChunk instead.
    return metering_.clients > 0 || (listening_.on && listening_.source != "input");
}

void LiveSession::updateMeterTask()
{
    assertOnStrand();
    const bool wanted = meteringWanted();
    const double t = now();
    // Runs on every call, also when the task is already going, so that lanes added since the last
    // call are switched too.
    for (auto& [code, state] : languages_.lanes) state.tap->setEnabled(wanted, t);
    if (!wanted) {
        if (metering_.task) {
            // The running loop is not cancelled; it sees the new number at its next wake-up and
            // returns. Off and on again within 100 ms takes the number from 4 to 5 to 6, so the
            // old loop holding 4 ends and one loop remains.
            ++metering_.generation;
            metering_.task.reset();
        }
    } else if (!metering_.task) {
        const std::uint64_t generation = ++metering_.generation;
        metering_.task = generation;
        tasks_.spawn(ListeningRuns::runMeterTask(weak_from_this(), generation), "Pegel");
    }
}

LiveSession::Task<void> LiveSession::ListeningRuns::runMeterTask(std::weak_ptr<LiveSession> weak,
                                                                 std::uint64_t generation)
{
    std::optional<asio::steady_timer> timer;
    // The timer is bound to the strand, so the loop resumes where the session's state may be
    // touched. The locked pointer is gone before the first wait.
    if (auto self = weak.lock()) timer.emplace(self->strand_);
    if (!timer) co_return;
    for (;;) {
        timer->expires_after(std::chrono::milliseconds(100));
        try {
            co_await timer->async_wait(asio::use_awaitable);
        } catch (const boost::system::system_error& e) {
            // Cancellation has to leave the loop, so it is passed on; another timer error just
            // leads to the next tick.
            if (e.code() == asio::error::operation_aborted) throw;
        }
        // Locked anew in each round and held through the tick, then dropped before the next wait.
        auto self = weak.lock();
        if (!self || self->metering_.generation != generation) co_return;
        co_await self->meterTick();
    }
}

LiveSession::Task<void> LiveSession::meterTick()
{
    assertOnStrand();
    const std::int64_t tick = ++metering_.ticks;
    const double t = now();
    std::vector<LaneLevel> rows;
    rows.reserve(languages_.lanes.size());
    for (const auto& [code, state] : languages_.lanes) {
        auto drained = state.tap->drain(t);
        // Drained sound goes to the computer's output in the same step that takes the peak for the
        // meter, so one drain serves both.
        if (drained && listening_.on && listening_.source == code && listening_.sink)
            listening_.sink->push(drained->chunk);
        LaneLevel row;
        row.code = code;
        row.peak = drained ? drained->peak : 0;
        // Backlog and pending are the values stored by the last half-second query below, so they
        // may be some ticks old, unlike the peak.
        row.backlog = state.backlog;
        row.pending = state.pending;
        row.listeners = listenerCount(code);
        row.adminListeners = adminListenerCount(code);
        row.interfaceListeners = areas_->interfaceOutputs_->carries(code) ? 1 : 0;
        rows.push_back(std::move(row));
    }
    // An empty list goes out once, to clear the display, and is then held back until a lane
    // appears.
    if (metering_.clients > 0 && !(rows.empty() && metering_.lastLevelsEmpty)) {
        // Noted before the event takes the rows, since a moved-from vector can no longer answer
        // this.
        metering_.lastLevelsEmpty = rows.empty();
        emit(PipelineEvent::LaneLevels{std::move(rows)});
    }
    if (metering_.clients > 0) areas_->interfaceOutputs_->publishLevel();
    if (tick % 5 != 0) co_return;
    // The lanes are asked only every half second: each question hops onto the lane.
    std::vector<std::pair<std::string, LanguageAudioLanePtr>> lanes;
    // A copy of the handles, because the awaits below let lanes be started or stopped while the
    // loop runs.
    for (const auto& [code, state] : languages_.lanes) lanes.emplace_back(code, state.lane);
    for (const auto& [code, lane] : lanes) {
        const double backlog = co_await lane->backlogSeconds();
        const std::int64_t pending = co_await lane->pendingCount();
        auto it = languages_.lanes.find(code);
        // The lane may have been stopped or replaced during the two awaits; its numbers must not
        // land on a successor under the same code.
        if (it == languages_.lanes.end() || it->second.lane != lane) continue;
        // Kept to a tenth of a second: 1.26 becomes 1.3.
        it->second.backlog = std::round(backlog * 10) / 10;
        it->second.pending = pending;
    }
}

} // namespace kelvane

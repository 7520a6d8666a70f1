// Voice lanes of the service: start conditions, wiring, playlist watch, removal, timing
// reports and status rows.
#include <chrono>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include "core/voice/HLSProfile.hpp"
#include "core/voice/LaneTap.hpp"
#include "core/voice/LanguageAudioLane.hpp"
#include "engine/interface_outputs/SessionInterfaceOutputs.hpp"
#include "engine/recording/ServiceRecorder.hpp"
#include "engine/recording/TeeAudioWriter.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/session/LiveSessionAreas.hpp"
#include "engine/voice/VoiceDirector.hpp"
#include "platform/hls/HLSLanguageDirectory.hpp"
#include "platform/hls/HLSWriter.hpp"

namespace kelvane {

namespace asio = boost::asio;
namespace fs = std::filesystem;

namespace {

// With this pause, a lane whose stream failed to open at 100 s is refused until 130 s; at exactly
// 130 s the next request tries again.
constexpr double laneRetrySeconds = 30;

constexpr double laneSampleRate = 48000;
constexpr int laneBitRate = 48000;
constexpr double laneTickSeconds = 0.25;
constexpr double laneLeadSeconds = 0.5;
// Playlist checks come 250 ms apart, so 40 of them make the 10 s named in the warning; change the
// count, the wait and the text together.
constexpr int playlistChecks = 40;

} // namespace

struct LiveSession::LaneRuns {
    static bool laneStartAllowed(const LiveSession& session, const std::string& code);
    // Tells the phones the lane has audio once its playlist exists; gives up after 10 s.
    static Task<void> runPlaylistWatch(std::weak_ptr<LiveSession> weak, std::string code, fs::path playlist,
                                       std::shared_ptr<bool> cancelled);
    // The lane stopped itself for want of listeners.
    static void laneWentIdle(LiveSession& session, const std::string& code);
};

// A code that is running or still starting is refused, so a language has at most one lane.
// laneCapable comes from refreshVoiceDescriptions(), which leaves out languages without a voice,
// and the current source language is refused too.
bool LiveSession::LaneRuns::laneStartAllowed(const LiveSession& session, const std::string& code)
{
    const auto& l = session.languages_;
    return session.config_.audioEnabled && !l.lanes.contains(code) && !l.startingLanes.contains(code) &&
           session.voices_.synthesizer && l.laneCapable.contains(code) && session.service_.live &&
           session.resources_.level != ResourceLevel::red && code != session.service_.source.rawValue;
}

LiveSession::Task<void> LiveSession::startLane(std::string code)
{
    assertOnStrand();
    if (!LaneRuns::laneStartAllowed(*this, code)) co_return;
    auto& l = languages_;
    if (auto failed = l.laneStartFailures.find(code);
        failed != l.laneStartFailures.end() && now() < failed->second.retryAt)
        co_return;
    // Set before the first suspension, so a second request for the same code is turned away while
    // this one waits. Each exit below has to erase it again, or the language could not start and
    // isLanguageWanted() would keep its text running.
    l.startingLanes.insert(code);
    const std::uint64_t epoch = service_.epoch;

    // The code names a folder only when it is a plain language code directly below the root.
    std::shared_ptr<HLSWriter> writer;
    std::string failure;
    if (auto folder = hlsLanguageDirectory(config_.hlsRoot, code)) {
        const auto profile = HLSProfile::forTransport(settings().audioTransport, HLSProfile::processEnvironment());
        try {
            writer = std::make_shared<HLSWriter>(*folder, laneSampleRate, profile.segmentSeconds, laneBitRate,
                                                 profile.windowSegments, profile.startOffset, config_.clock);
        } catch (const std::exception& e) {
            failure = e.what();
        }
    } else {
        failure = "kein gültiger Ordnername";
    }
    if (!writer) {
        // A folder that cannot be written stays so for a while: retry later, say it once.
        const bool first = !l.laneStartFailures.contains(code);
        // Written only after first was read, since the assignment creates the entry. The entry
        // outlives its retry time, so a second failure in a row is not logged; a successful start
        // erases it, and a later failure is reported again.
        l.laneStartFailures[code] = LanguageState::StartFailure{now() + laneRetrySeconds};
        if (first) note(LogLevel::error, "Audio " + code + ": Strom nicht gestartet (" + failure + ")");
        l.startingLanes.erase(code);
        co_return;
    }
    l.laneStartFailures.erase(code);

    auto tap = std::make_shared<LaneTap>(16000);
    auto ifTap = std::make_shared<LaneTap>(48000);
    // The callbacks hold the session weakly: the session stores the lane, so a strong pointer kept
    // in the lane's options would keep both alive.
    std::weak_ptr<LiveSession> weak = weak_from_this();
    auto strand = strand_;
    // Posting keeps the lane's order: raw-audio subscribers get the chunks as written.
    auto onChunk = [tap, ifTap, weak, strand, code](const AudioChunk& chunk) {
        tap->record(chunk);
        ifTap->record(chunk);
        // The samples are copied into the handler because chunk is only a reference and may be
        // gone when the strand gets to it.
        asio::post(strand, [weak, code, samples = chunk.samples, rate = chunk.sampleRate] {
            if (auto self = weak.lock()) self->publishPCM(code, samples, rate);
        });
    };
    auto tee = std::make_shared<TeeAudioWriter>(writer, std::move(onChunk));

    const LaneTempo startTempo = settings().speed.laneTempo();
    const double startSkip = settings().audioBacklogSkipSeconds;
    LanguageAudioLane::Options options;
    options.audioBacklogSkipSeconds = startSkip;
    options.tickInterval = laneTickSeconds;
    options.leadSeconds = laneLeadSeconds;
    options.tempo = startTempo;
    options.onTiming = [weak, strand](LaneTiming timing) {
        asio::post(strand, [weak, timing = std::move(timing)] {
            if (auto self = weak.lock()) self->tasks_.spawn(self->recordLaneTiming(timing), "Audio-Zeiten");
        });
    };
    options.onEvent = [weak, strand](PipelineEvent event) {
        asio::post(strand, [weak, event = std::move(event)]() mutable {
            auto self = weak.lock();
            if (!self) return;
            if (auto log = event.get<PipelineEvent::Log>())
                self->note(log->level, log->message);
            else
                self->emit(std::move(event));
        });
    };
    options.onIdle = [weak, strand, code] {
        // Posted, not called: laneWentIdle() drops the session's pointer to the lane, which should
        // not happen inside the lane's own callback.
        asio::post(strand, [weak, code] {
            if (auto self = weak.lock()) LaneRuns::laneWentIdle(*self, code);
        });
    };
    auto lane = LanguageAudioLane::create(strand_.get_inner_executor(), code, voices_.synthesizer, tee, config_.clock,
                                          std::move(options));

    // After each suspension: a lane of an ended service, or one started into red resources,
    // is stopped and never stored.
    auto stillWanted = [this, epoch] {
        // live alone is not enough. If the service of epoch 3 stops and a new one starts during
        // the wait, live is true again but the epoch is 5, since stop() and start() each raise it.
        return service_.live && service_.epoch == epoch && resources_.level != ResourceLevel::red;
    };
    co_await lane->start();
    if (!stillWanted()) {
        l.startingLanes.erase(code);
        co_await lane->stop();
        co_return;
    }
    // Taken after the start, so the time the lane needed to come up does not count as idle time in
    // voiceIdleSince().
    const double t = now();
    tap->start(t);
    tap->setEnabled(meteringWanted(), t);
    ifTap->start(t);
    co_await lane->setListeners(listenerCount(code));
    // A speed change applied while the lane was starting passed it by, since only stored
    // lanes are updated: hand it over until nothing changed during the handover.
    LaneTempo handedTempo = startTempo;
    double handedSkip = startSkip;
    // If the tempo changed during start(), the new one is handed over; if it changes again while
    // setTempo() or setSkipSeconds() waits, the comparison fails once more and the loop repeats.
    // With unchanged settings the body is skipped.
    while (!(handedTempo == settings().speed.laneTempo()) || handedSkip != settings().audioBacklogSkipSeconds) {
        handedTempo = settings().speed.laneTempo();
        handedSkip = settings().audioBacklogSkipSeconds;
        co_await lane->setTempo(handedTempo);
        co_await lane->setSkipSeconds(handedSkip);
    }
    // Asked again because the handover may have suspended. From here to the entry in lanes nothing
    // suspends, so the answer still holds when the lane is stored.
    if (!stillWanted()) {
        l.startingLanes.erase(code);
        co_await lane->stop();
        co_return;
    }

    // Shared by the watcher and the lane's entry: stopLane() and laneWentIdle() set it to end the
    // watch. The watcher waits 250 ms before it first looks for the entry, which is stored just
    // below.
    auto cancelled = std::make_shared<bool>(false);
    tasks_.spawn(LaneRuns::runPlaylistWatch(weak, code, writer->directory() / "stream.m3u8", cancelled),
                 "Playlist " + code);
    LaneState state;
    state.lane = lane;
    state.tap = tap;
    state.ifTap = ifTap;
    state.startedAt = t;
    state.streamStart = writer->streamStart();
    state.watchCancelled = cancelled;
    l.lanes[code] = std::move(state);
    note(LogLevel::info, "Audio " + code + ": Strom gestartet");
    areas_->interfaceOutputs_->updateTaps();
    l.startingLanes.erase(code);
}

LiveSession::Task<void> LiveSession::LaneRuns::runPlaylistWatch(std::weak_ptr<LiveSession> weak, std::string code,
                                                                fs::path playlist, std::shared_ptr<bool> cancelled)
{
    std::optional<asio::steady_timer> timer;
    if (auto self = weak.lock()) timer.emplace(self->strand_);
    if (!timer) co_return;
    for (int i = 0; i < playlistChecks; ++i) {
        timer->expires_after(std::chrono::milliseconds(250));
        try {
            co_await timer->async_wait(asio::use_awaitable);
        } catch (const boost::system::system_error&) {
            co_return;
        }
        // Each lane has its own flag. Without this check the watcher of a stopped lane could find
        // a newer lane under the same code and mark that one ready.
        if (*cancelled) co_return;
        std::error_code ignored;
        // The overload with an error code does not throw; a failed look counts as not there yet.
        if (fs::exists(playlist, ignored)) {
            auto self = weak.lock();
            if (!self) co_return;
            auto it = self->languages_.lanes.find(code);
            if (it == self->languages_.lanes.end() || it->second.playlistReady) co_return;
            it->second.playlistReady = true;
            self->emit(PipelineEvent::AudioAvailable{code, true});
            co_return;
        }
    }
    if (auto self = weak.lock()) self->note(LogLevel::warning, "Audio " + code + ": Playlist nach 10 s nicht da");
}

LiveSession::Task<void> LiveSession::stopLane(std::string code)
{
    assertOnStrand();
    auto& l = languages_;
    auto it = l.lanes.find(code);
    if (it == l.lanes.end()) co_return;
    // Moved out and erased before the suspension: a second stopLane() finds nothing and returns,
    // and the local state keeps the lane alive until its stop() is done.
    LaneState state = std::move(it->second);
    l.lanes.erase(it);
    if (state.watchCancelled) *state.watchCancelled = true;
    auto& audience = l.audience[code];
    audience.adminHeartbeats.clear();
    audience.lastAdminHeartbeatAt.reset();
    co_await state.lane->stop();
    areas_->interfaceOutputs_->updateTaps();
    emit(PipelineEvent::AudioAvailable{code, false});
}

// No stop() here, as the lane has already ended by itself. If stopLane() got in first, the entry
// is gone and no second AudioAvailable goes out. Zeroing the listeners lets isLanguageWanted()
// drop the language, unless readers or an interface still hold it.
void LiveSession::LaneRuns::laneWentIdle(LiveSession& session, const std::string& code)
{
    session.assertOnStrand();
    auto& l = session.languages_;
    auto it = l.lanes.find(code);
    if (it == l.lanes.end()) return;
    if (it->second.watchCancelled) *it->second.watchCancelled = true;
    l.lanes.erase(it);
    auto& audience = l.audience[code];
    audience.heartbeats.clear();
    audience.adminHeartbeats.clear();
    audience.listeners = 0;
    session.areas_->interfaceOutputs_->updateTaps();
    session.emit(PipelineEvent::AudioAvailable{code, false});
}

LiveSession::Task<void> LiveSession::stopAllLanes()
{
    assertOnStrand();
    // Copied first, because stopLane() erases from the map that would otherwise be walked.
    std::vector<std::string> codes;
    for (const auto& [code, lane] : languages_.lanes) codes.push_back(code);
    for (const auto& code : codes) co_await stopLane(code);
}

LiveSession::Task<void> LiveSession::recordLaneTiming(LaneTiming timing)
{
    assertOnStrand();
    auto& sentences = commit_.sentences;
    auto it =
        std::find_if(sentences.rbegin(), sentences.rend(), [&](const Sentence& s) { return s.seq == timing.seq; });
    if (it == sentences.rend()) co_return;
    auto& stamps = it->timestamps;
    const std::string& language = timing.language;
    if (timing.stage == LaneStage::firstAudio) {
        stamps.firstAudio[language] = timing.time;
        std::optional<double> at;
        auto lane = languages_.lanes.find(language);
        // A stream that began at 1000.0 s and a position of 12.5 s give 1012.5 s on the clock.
        // Without a position, a lane or a stream start, at stays empty and Spoken is sent all the
        // same.
        if (timing.streamPosition && lane != languages_.lanes.end() && lane->second.streamStart) {
            at = *lane->second.streamStart + *timing.streamPosition;
            if (!stamps.audioAt) stamps.audioAt.emplace();
            (*stamps.audioAt)[language] = *at;
        }
        emit(PipelineEvent::Spoken{timing.seq, language, at});
        std::optional<double> synthesized;
        // This inner it hides the sentence iterator only within the if; further down the name
        // means the sentence again.
        if (auto it = stamps.synthesized.find(language); it != stamps.synthesized.end()) synthesized = it->second;
        areas_->interfaceOutputs_->recordStart(timing, synthesized);
    } else {
        stamps.synthesized[language] = timing.time;
    }
    voices_.latency.record(*it);
    if (auto recorder = service_.recorder) {
        // A copy, because commit_.sentences may change while the recorder is awaited, and the
        // iterator could then point nowhere.
        Sentence updated = *it;
        co_await recorder->record(std::move(updated));
    }
}

std::vector<LaneStatus> LiveSession::laneStatuses() const
{
    std::vector<LaneStatus> rows;
    if (!config_.audioEnabled) return rows;
    for (const auto& [code, state] : languages_.lanes) {
        LaneStatus row;
        row.code = code;
        auto language = Language::byCode(code, settings().languages);
        row.name = language ? language->nativeName : code;
        auto voice = voices_.voiceDescriptions.find(code);
        row.voice = voice == voices_.voiceDescriptions.end() ? "" : voice->second;
        // Without a director, as when the configuration brings its own synthesizer, no lane counts
        // as paid.
        row.paid = voices_.director && voices_.director->choice(code).isPaid();
        row.listeners = listenerCount(code);
        row.adminListeners = adminListenerCount(code);
        row.backlog = state.backlog;
        row.pending = state.pending;
        row.ready = state.playlistReady;
        row.interfaceListeners = areas_->interfaceOutputs_->carries(code) ? 1 : 0;
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace kelvane

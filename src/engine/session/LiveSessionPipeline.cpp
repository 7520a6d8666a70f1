// The pipeline task: audio pump and recognition loop, with the per-chunk step.
#include <algorithm>
#include <atomic>
#include <cmath>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/post.hpp>
#include <boost/system/system_error.hpp>

#include "core/text/PartialSegmenter.hpp"
#include "core/text/Text.hpp"
#include "engine/input_monitor/SessionInputMonitor.hpp"
#include "engine/propresenter/SessionProPresenter.hpp"
#include "engine/recording/ServiceRecorder.hpp"
#include "engine/seam/SessionHelpers.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/session/LiveSessionAreas.hpp"
#include "engine/sound_gate/SessionSoundGate.hpp"
#include "engine/speaker_recognition/SessionSpeakerRecognition.hpp"
#include "platform/speech/DualRecognizer.hpp"
#include "platform/speech/OnDeviceRecognizer.hpp"

namespace kelvane {

// The stages of one run. runPipeline prepares the recognizer, then runs the pump (source to
// recognizer) and the recognition loop (events to session) side by side. They hold the session
// weakly and carry the run's generation, by which the session tells a late chunk or event from one
// of the present run.
struct LiveSession::PipelineRuns {
    static Task<void> runPipeline(std::weak_ptr<LiveSession> weak, SpeechRecognizerPtr recognizer,
                                  SourceLanguage language, std::shared_ptr<PipelineState::Run> run,
                                  std::vector<std::string> contextual, double base, std::uint64_t generation);
    static Task<void> runPump(std::weak_ptr<LiveSession> weak, AsyncStream<AudioChunk> input,
                              AsyncStream<AudioChunk>::Continuation pipe, double base, std::uint64_t generation);
    static Task<void> runRecognition(std::weak_ptr<LiveSession> weak, AsyncStream<RecognitionEvent> events, double base,
                                     std::uint64_t generation);
};

namespace asio = boost::asio;
using namespace boost::asio::experimental::awaitable_operators;

namespace {

// The most chunks that wait for a recognizer that falls behind. Beyond it the stream drops sound
// instead of growing, and runPump counts the drops.
constexpr std::size_t pipeCapacity = 300;

// Cancelled waits are a normal end of the pump and of the recognition loop; other errors are
// passed on.
bool isCancellation(const boost::system::system_error& e) { return e.code() == asio::error::operation_aborted; }

} // namespace

void LiveSession::setInputTap(InputTap tap)
{
    assertOnStrand();
    pipeline_.inputTap = std::move(tap);
}

void LiveSession::startPipeline()
{
    assertOnStrand();
    auto source = makeAudioSource();
    auto recognizer = makeRecognizer();
    // Raised before anything is built, so leftovers of an earlier run are already outdated when
    // this one starts.
    const std::uint64_t generation = ++pipeline_.generation;
    const SourceLanguage language = service_.source;
    const auto& s = settings();

    // The ranked glossary hints, then the lines of the day's slides, up to the recognizer's cap.
    auto contextual = GlossaryStore::contextualStrings(stores_.glossary.entries(), GlossaryStore::contextualLimit);
    if (const auto& slides = propresenter().slideContext())
        for (auto& line : slides->recognitionHints()) {
            // Slides just fill the room the glossary leaves: once the list has reached the cap, no
            // further line is added.
            if (contextual.size() >= GlossaryStore::recognitionLimit) break;
            if (std::find(contextual.begin(), contextual.end(), line) == contextual.end())
                contextual.push_back(std::move(line));
        }
    // Needed for a glossary list that is longer than the cap by itself, which the loop above does
    // not shorten.
    if (contextual.size() > GlossaryStore::recognitionLimit) contextual.resize(GlossaryStore::recognitionLimit);

    auto segmenter = std::make_unique<PartialSegmenter>(PartialSegmenter::live());
    segmenter->clauseMinWords =
        translation_.markedOnly ? std::nullopt : clauseCutWords(s.translateClauses, translation_.clausesFor);
    segmenter->maxSpeechSeconds = s.speed.maxSpeech();
    segmenter->reset();
    pipeline_.segmenter = std::move(segmenter);

    // The time -1 lies before the first possible chunk, as base is not negative, so the starting
    // language applies from the run's first sound.
    pipeline_.sourceChanges = {SourceChange{-1, language}};
    auto run = std::make_shared<PipelineState::Run>();
    run->source = source;
    pipeline_.run = run;
    pipeline_.audioInputDescription = describeInput();

    const double wall = now();
    double base = 0;
    if (pipeline_.sessionClockRunning) {
        // Keeps one time line across restarts. If the last chunk ended at 120 s and 4 s have
        // passed on the clock, the new run starts at 124, or at 128 with a replay speed of 2. The
        // max with 0 keeps a clock set back from moving the time line backwards.
        const double elapsed = std::max(0.0, wall - pipeline_.lastChunkWall);
        base = pipeline_.lastChunkAudioEnd + elapsed * std::max(config_.replaySpeed, 0.01);
    } else {
        pipeline_.sessionClockRunning = true;
    }
    // A base of 0 stands for a fresh time line, so the gate is told and old voice times are
    // cleared; in a continued session they still fit the times to come.
    soundGate().newRun(base == 0);
    if (base == 0) clearVoiceTimeline();
    pipeline_.timeBase = base;
    // Anchors for the next restart even if this run delivers no chunk: started at 124 and
    // restarted 3 s later, the next base is 127.
    pipeline_.lastChunkWall = wall;
    pipeline_.lastChunkAudioEnd = base;
    pipeline_.chunksThisRun = 0;

    tasks_.spawn(PipelineRuns::runPipeline(weak_from_this(), std::move(recognizer), language, std::move(run),
                                           std::move(contextual), base, generation),
                 "Pipeline");
    // Holds the generation as a sign that a run is set; the spawned work itself belongs to tasks_.
    pipeline_.task = generation;
}

void LiveSession::stopPipeline()
{
    assertOnStrand();
    // Stopping the source ends the run: the pump finishes the pipe, the recognizer then ends
    // its events. Whatever of the run is still under way meets the raised generation.
    pipeline_.task.reset();
    if (pipeline_.run) {
        // Set on the shared Run object, which runPipeline also holds, so a run still preparing its
        // model sees it and does not start its source.
        pipeline_.run->stopped = true;
        if (pipeline_.run->source) pipeline_.run->source->stop();
        pipeline_.run.reset();
    }
    ++pipeline_.generation;
    // Unfinished text of the old run must not be carried into the sentences of the next one.
    pipeline_.segmenter->discard();
}

LiveSession::Task<void> LiveSession::restartPipeline(double from)
{
    assertOnStrand();
    stopPipeline();
    // A negative, infinite or NaN position means from the beginning. It is set ahead of
    // startPipeline, which makes the new source.
    pipeline_.replayFrom = from < 0 || !std::isfinite(from) ? 0 : from;
    commit_.previousQuoteCandidate.reset();
    emit(PipelineEvent::Partial{"", service_.source});
    startPipeline();
    // The one await comes last, so stopping and starting happen in a single stretch on the strand
    // and no other work there finds the session between two runs.
    co_await clearProvisional();
}

LiveSession::Task<void> LiveSession::PipelineRuns::runPipeline(std::weak_ptr<LiveSession> weak,
                                                               SpeechRecognizerPtr recognizer, SourceLanguage language,
                                                               std::shared_ptr<PipelineState::Run> run,
                                                               std::vector<std::string> contextual, double base,
                                                               std::uint64_t generation)
{
    // Model preparation (a scan of the model folders, perhaps a download) runs on a thread of its own.
    std::optional<std::string> ready;
    std::optional<std::string> failed;
    // The recognizer's own name is what peers compare; a person reads what runs on this system.
    std::string engine = recognizer->name();
    // A model download takes minutes on a slow line, and the service hears nothing meanwhile:
    // how far it is shows on the status in steps of ten percent (so the download's thread posts
    // rarely) and in the log at its start, half way and its end.
    auto shownStep = std::make_shared<std::atomic<int>>(-1);
    auto modelProgress = [weak, shownStep](double fraction) {
        // Whole tenths: 0.57 gives step 5, shown as 50 %, and 1.0 gives step 10. The stored step
        // begins at -1, so the first report gets through even at 0.
        const int step = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 10);
        if (shownStep->exchange(step) == step) return;
        auto self = weak.lock();
        if (!self) return;
        // Progress arrives on another thread, while the log and the hints belong to the strand.
        // The posted work holds the session weakly, so a queued update does not prolong its life.
        asio::post(self->strand_, [weak, step] {
            auto session = weak.lock();
            if (!session) return;
            const std::string text = "Sprachmodell wird geladen: " + std::to_string(step * 10) + " %";
            if (step == 0 || step == 5 || step == 10) session->note(LogLevel::info, text);
            session->service_.systemHints["modell"] = text;
        });
    };
    try {
        // A recognizer of neither type needs no preparation: ready and failed stay empty and the
        // run goes straight on.
        if (auto apple = std::dynamic_pointer_cast<OnDeviceRecognizer>(recognizer)) {
            auto report = co_await apple->prepareAsync(language, modelProgress);
            engine = apple->engine(language);
            if (report.statusAfter == OnDeviceRecognizer::statusUnsupported)
                failed = apple->missingText(language);
            else if (engine.starts_with("Whisper"))
                ready = "Erkennung bereit: " + language.rawValue + ", " + engine;
            else
                ready = "Erkennung bereit: " + report.locale + ", " +
                        (report.downloaded ? "Modell geladen" : "Modell vorhanden");
        } else if (auto dual = std::dynamic_pointer_cast<DualRecognizer>(recognizer)) {
            auto reports = co_await dual->prepareAsync();
            std::string locales;
            for (const auto& report : reports) {
                if (!locales.empty()) locales += ", ";
                locales += report.locale;
                // The loop goes on after a miss so that the list of locales is complete; with
                // several misses the last one is named.
                if (report.statusAfter == OnDeviceRecognizer::statusUnsupported)
                    failed = "kein Sprachmodell für " + report.locale + " installiert";
            }
            if (!failed) ready = "Erkennung bereit: " + locales + " (Quellsprache automatisch)";
            engine = dual->engine();
        }
    } catch (const std::exception& e) {
        // Does not end the run. The checks below return just for a stopped or outdated run, so the
        // source still starts and its sound reaches the listener, the meter and the recorder.
        failed = e.what();
    }
    if (auto self = weak.lock()) {
        self->service_.systemHints.erase("modell");
        // An empty name stands for no recognition, both in the status and in the log line below.
        if (failed) engine.clear();
        // A newer run may have begun during the preparation; its status must not be overwritten by
        // this one.
        if (!run->stopped && self->pipeline_.generation == generation)
            self->pipeline_.recognizer = RecognizerStatus{engine, failed};
        std::string line = "Pipeline: " + run->source->name() + " → " +
                           (engine.empty() ? std::string("keine Spracherkennung") : engine);
        if (!contextual.empty()) line += " (" + std::to_string(contextual.size()) + " Kontextbegriffe)";
        self->note(LogLevel::info, std::move(line));
        if (ready) self->note(LogLevel::info, *ready);
        if (failed) self->note(LogLevel::error, "Erkennung nicht vorbereitet: " + *failed);
        // A run stopped meanwhile never starts its source.
        if (run->stopped || self->pipeline_.generation != generation) co_return;
    } else {
        co_return;
    }

    auto input = run->source->start();
    auto [pipeStream, pipe] =
        AsyncStream<AudioChunk>::makeStream(AsyncStream<AudioChunk>::Buffering::newest(pipeCapacity));
    auto events = recognizer->recognize(std::move(pipeStream), language, std::move(contextual));
    // The && runs both loops together and waits for both; if one throws, the other is cancelled.
    // In a normal end the pump finishes the pipe, the recognizer then ends its events, and the
    // recognition loop returns.
    co_await (runPump(weak, std::move(input), std::move(pipe), base, generation) &&
              runRecognition(weak, std::move(events), base, generation));
}

LiveSession::Task<void> LiveSession::PipelineRuns::runPump(std::weak_ptr<LiveSession> weak,
                                                           AsyncStream<AudioChunk> input,
                                                           AsyncStream<AudioChunk>::Continuation pipe, double base,
                                                           std::uint64_t generation)
{
    try {
        for (;;) {
            auto chunk = co_await input.next();
            if (!chunk) break;
            if (auto self = weak.lock()) {
                // Ahead of the yield, because the input gain is applied here and the recognizer
                // should hear the adjusted samples.
                self->hearInputChunk(*chunk);
                self->areas_->inputMonitor_->feedTestRecording(chunk->samples, chunk->sampleRate);
            }
            // The chunk itself is not moved in, as its samples are still needed for
            // handleInputChunk below.
            const bool dropped = pipe.yield(*chunk) == AsyncStream<AudioChunk>::YieldResult::dropped;
            if (auto self = weak.lock()) {
                if (dropped) ++self->pipeline_.droppedChunks;
                // Sources count from the start of their run: a chunk at 2.5 s in a run with base
                // 124 belongs at 126.5 on the session's time line.
                const double at = chunk->time + base;
                const double rate = chunk->sampleRate;
                co_await self->handleInputChunk(std::move(chunk->samples), generation, rate, at);
            }
        }
    } catch (const boost::system::system_error& e) {
        if (!isCancellation(e)) throw;
    }
    // Reached at the end of the input and after a cancellation alike. Without it the recognizer
    // would go on waiting for sound and its events would not end.
    pipe.finish();
}

LiveSession::Task<void> LiveSession::PipelineRuns::runRecognition(std::weak_ptr<LiveSession> weak,
                                                                  AsyncStream<RecognitionEvent> events, double base,
                                                                  std::uint64_t generation)
{
    try {
        for (;;) {
            auto event = co_await events.next();
            if (!event) break;
            const bool ended = event->isEnded();
            // The recognizer times its events from the run's start, so they get the same shift as
            // the chunks in runPump.
            if (auto self = weak.lock()) co_await self->handleRecognition(event->shifted(base), generation);
            // The recognizer ends with exactly one `ended`; waiting on for the stream's finish
            // would leave a waiter that its thread wakes after a session shut down meanwhile
            // has taken the strand with it.
            if (ended) break;
        }
    } catch (const boost::system::system_error& e) {
        if (!isCancellation(e)) throw;
    }
}

LiveSession::Task<void> LiveSession::handleInputChunk(std::vector<std::int16_t> samples, std::uint64_t generation,
                                                      double sampleRate, double at)
{
    assertOnStrand();
    // A chunk from a stopped run, or one that comes after the service ended, is dropped before it
    // can touch the clock or the recording.
    if (generation != pipeline_.generation || !service_.live) co_return;
    ++pipeline_.chunksThisRun;
    AudioChunk chunk{std::move(samples), sampleRate, at};
    const double wall = now();
    const double duration = chunk.duration();
    // These two values are what startPipeline continues from: a chunk at 126.5 lasting 0.1 s puts
    // the end at 126.6.
    pipeline_.lastChunkWall = wall;
    pipeline_.lastChunkAudioEnd = at + duration;
    const double level = chunk.peak();
    areas_->inputMonitor_->noteLevel(level);

    if (auto recorder = service_.recorder) {
        co_await recorder->append(chunk);
        // The recorder may suspend, and the run can be stopped or replaced meanwhile, so the check
        // from the top is repeated before the gate and the speaker recognition get the sound.
        if (generation != pipeline_.generation || !service_.live) co_return;
    }
    feedSoundGate(chunk);
    speakerRecognition().feed(chunk);

    const auto& s = settings();
    // Any chunk peaking above this level restarts the silence clock and re-arms the warning, so
    // each silent stretch is reported once. A peak of exactly 0.01 still counts as silence.
    if (level > 0.01) {
        pipeline_.lastLoud = wall;
        pipeline_.silenceWarned = false;
    } else if (!pipeline_.silenceWarned && wall - pipeline_.lastLoud > s.silenceWarningSeconds) {
        pipeline_.silenceWarned = true;
        // Converting a value that is not finite to an integer is undefined, so such a setting is
        // shown as 0. Fractions are cut off: 12.7 is shown as 12.
        const double whole = std::isfinite(s.silenceWarningSeconds) ? std::trunc(s.silenceWarningSeconds) : 0;
        note(LogLevel::warning, "Stille am Eingang seit über " + std::to_string(static_cast<long long>(whole)) + " s");
    }
    // The sentence source is timed by the recognizer's progress (handleRecognition), not by
    // the input: the input runs ahead of a recognizer that falls behind.
}

} // namespace kelvane

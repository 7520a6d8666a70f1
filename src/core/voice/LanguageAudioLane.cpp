/*
 * Speaks the queued sentences of one language and writes them in order into an audio stream that
 * keeps pace with the clock. A sentence enters order_ and states_, is synthesized with a few
 * others at a time, and waits as ready until the pump writes it; silence fills the stream when
 * nothing is ready. The backlog decides how fast sentences are spoken and when old ones are
 * skipped. State is touched on the lane's strand, but each co_await lets other operations in, so
 * it must be checked again afterwards. The lane must be started before sentences are accepted.
 */
#include "core/voice/LanguageAudioLane.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include "core/speakers/SilenceTrim.hpp"
#include "core/text/Text.hpp"
#include "core/util/StrandEntry.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// Cuts the fraction, so 12.9 gives "12". Non-finite values become 0, because casting them to an
// integer is undefined.
std::string wholeSeconds(double seconds)
{
    return std::to_string(static_cast<long long>(std::isfinite(seconds) ? std::trunc(seconds) : 0));
}

} // namespace

// The lane has to be owned by a shared_ptr, since its background work relies on weak_from_this and
// shared_from_this.
std::shared_ptr<LanguageAudioLane> LanguageAudioLane::create(asio::any_io_executor executor, std::string language,
                                                             SpeechSynthesizerPtr synthesizer,
                                                             AudioStreamWriterPtr writer, ClockPtr clock,
                                                             Options options)
{
    return std::make_shared<LanguageAudioLane>(Private{}, std::move(executor), std::move(language),
                                               std::move(synthesizer), std::move(writer), std::move(clock),
                                               std::move(options));
}

LanguageAudioLane::LanguageAudioLane(Private, asio::any_io_executor executor, std::string language,
                                     SpeechSynthesizerPtr synthesizer, AudioStreamWriterPtr writer, ClockPtr clock,
                                     Options options)
    : strand_(asio::make_strand(executor)), language_(std::move(language)), synthesizer_(std::move(synthesizer)),
      writer_(std::move(writer)), clock_(clock ? std::move(clock) : std::make_shared<WallClock>()),
      options_(std::move(options)), work_(strand_), ticker_(strand_)
{
    // The finite check comes first because clamp would let a NaN through, and that would spoil
    // every comparison in writePass.
    options_.leadSeconds = std::clamp(std::isfinite(options_.leadSeconds) ? options_.leadSeconds : 0.0, 0.0, 2.0);
}

// Pump and ticker tasks hold only weak references while they wait, so the lane can be destroyed
// with tasks outstanding; they are cancelled here.
LanguageAudioLane::~LanguageAudioLane()
{
    ticker_.cancelAll();
    work_.cancelAll();
}

// The awaitable does not run until awaited, so creating it outside the strand touches no lane
// state.
template <class T> asio::awaitable<T> LanguageAudioLane::onLane(asio::awaitable<T> op)
{
    co_return co_await enterStrand(strand_, std::move(op));
}

template <> asio::awaitable<void> LanguageAudioLane::onLane(asio::awaitable<void> op)
{
    co_await enterStrand(strand_, std::move(op));
}

asio::awaitable<void> LanguageAudioLane::start()
{
    auto op = startHere();
    co_await onLane(std::move(op));
}

asio::awaitable<void> LanguageAudioLane::stop()
{
    auto op = stopHere();
    co_await onLane(std::move(op));
}

asio::awaitable<void> LanguageAudioLane::enqueue(std::int64_t seq, std::string text)
{
    auto op = enqueueHere(seq, std::move(text));
    co_await onLane(std::move(op));
}

asio::awaitable<void> LanguageAudioLane::tick()
{
    auto op = tickHere();
    co_await onLane(std::move(op));
}

asio::awaitable<void> LanguageAudioLane::setListeners(int count)
{
    // The lambda takes its values as parameters, not captures. Parameters live in the coroutine
    // frame, while captures would die with the temporary closure before the body runs.
    auto op = [](LanguageAudioLane* self, int count) -> asio::awaitable<void> {
        if (count > 0)
            self->noListenerSince_.reset();
        else if (!self->noListenerSince_)
            self->noListenerSince_ = self->clock_->now();
        co_return;
    }(this, count);
    co_await onLane(std::move(op));
}

asio::awaitable<void> LanguageAudioLane::setTempo(LaneTempo tempo)
{
    auto op = [](LanguageAudioLane* self, LaneTempo tempo) -> asio::awaitable<void> {
        // Used from the next sentence sent to synthesis; audio already rendered keeps its rate.
        self->options_.tempo = tempo;
        co_return;
    }(this, tempo);
    co_await onLane(std::move(op));
}

asio::awaitable<void> LanguageAudioLane::setSkipSeconds(double seconds)
{
    auto op = [](LanguageAudioLane* self, double seconds) -> asio::awaitable<void> {
        // Takes effect when the backlog rule next runs, on an enqueue or in a pump.
        self->options_.audioBacklogSkipSeconds = seconds;
        co_return;
    }(this, seconds);
    co_await onLane(std::move(op));
}

asio::awaitable<LaneTempo> LanguageAudioLane::tempo()
{
    auto op = [](LanguageAudioLane* self) -> asio::awaitable<LaneTempo> { co_return self->options_.tempo; }(this);
    co_return co_await onLane(std::move(op));
}

asio::awaitable<double> LanguageAudioLane::skipSeconds()
{
    auto op = [](LanguageAudioLane* self) -> asio::awaitable<double> {
        co_return self->options_.audioBacklogSkipSeconds;
    }(this);
    co_return co_await onLane(std::move(op));
}

asio::awaitable<double> LanguageAudioLane::backlogSeconds()
{
    auto op = [](LanguageAudioLane* self) -> asio::awaitable<double> { co_return self->backlog(std::nullopt); }(this);
    co_return co_await onLane(std::move(op));
}

asio::awaitable<std::int64_t> LanguageAudioLane::pendingCount()
{
    auto op = [](LanguageAudioLane* self) -> asio::awaitable<std::int64_t> {
        // Counts waiting, synthesizing and ready sentences, and failed ones not yet cleared away.
        // The sentence being written has already left order_.
        co_return static_cast<std::int64_t>(self->order_.size());
    }(this);
    co_return co_await onLane(std::move(op));
}

asio::awaitable<std::int64_t> LanguageAudioLane::skippedCount()
{
    auto op = [](LanguageAudioLane* self) -> asio::awaitable<std::int64_t> { co_return self->skipped_; }(this);
    co_return co_await onLane(std::move(op));
}

asio::awaitable<void> LanguageAudioLane::startHere()
{
    // A stopped lane cannot be started again.
    if (running_ || stopped_) co_return;
    running_ = true;
    const double t = clock_->now();
    // Zero point of the played time in writePass.
    streamStart_ = t;
    // A lane counts as unheard until its creator reports listeners.
    noListenerSince_ = t;
    // A tick of zero would spin the strand.
    if (options_.tickInterval)
        ticker_.spawn(runTicker(weak_from_this(), std::max(*options_.tickInterval, 0.01)), "Audio-Takt");
}

asio::awaitable<void> LanguageAudioLane::stopHere()
{
    if (!running_) co_return;
    // Cleared before the writer is awaited, so that a render or write pass resuming in the
    // meantime sees the stop and adds nothing more.
    running_ = false;
    stopped_ = true;
    ticker_.cancelAll();
    order_.clear();
    states_.clear();
    current_.reset();
    co_await writer_->stop();
}

asio::awaitable<void> LanguageAudioLane::enqueueHere(std::int64_t seq, std::string text)
{
    // A number is refused only while its sentence is still in states_, that is until it is taken
    // for writing, skipped or cleared as failed.
    if (!running_ || states_.contains(seq)) co_return;
    std::string trimmed(text::trim(text));
    if (trimmed.empty()) co_return;
    order_.push_back(seq);
    states_.emplace(seq, Waiting{std::move(trimmed)});
    // Runs after the insertion, so the new sentence counts towards the backlog and can push older
    // ones out.
    applyBacklogRule();
    // Spawned, not awaited, so enqueue does not wait for the writer.
    spawnPump();
}

asio::awaitable<void> LanguageAudioLane::tickHere()
{
    if (!running_) co_return;
    // Both an idle limit and a known start of the listener-free time are needed; otherwise the
    // tick just pumps.
    if (options_.idleTimeout && noListenerSince_ && clock_->now() - *noListenerSince_ >= *options_.idleTimeout) {
        report(LogLevel::info,
               "Audio " + language_ + ": " + wholeSeconds(*options_.idleTimeout) + " s ohne Hörer, Strom gestoppt");
        co_await stopHere();
        if (options_.onIdle) options_.onIdle();
        co_return;
    }
    co_await pump();
}

void LanguageAudioLane::spawnPump() { work_.spawn(runPump(weak_from_this()), "Audio-Schreiben"); }

asio::awaitable<void> LanguageAudioLane::runPump(std::weak_ptr<LanguageAudioLane> weak)
{
    // If the lane is already gone there is nothing to write. Otherwise self keeps it alive for the
    // whole pump.
    if (auto self = weak.lock()) co_await self->pump();
}

asio::awaitable<void> LanguageAudioLane::runTicker(std::weak_ptr<LanguageAudioLane> weak, double interval)
{
    std::optional<asio::steady_timer> timer;
    // The lane is locked only to reach its strand. The timer then stands alone, so waiting does
    // not keep the lane alive.
    if (auto self = weak.lock()) timer.emplace(self->strand_);
    if (!timer) co_return;
    // An interval of 0.01 s gives 10 ms; the floor of 1 ms covers fractions that the cast cuts to
    // zero.
    const auto step = std::chrono::milliseconds(std::max<long long>(1, static_cast<long long>(interval * 1000)));
    for (;;) {
        timer->expires_after(step);
        try {
            co_await timer->async_wait(asio::use_awaitable);
        } catch (const boost::system::system_error&) {
            co_return;
        }
        // self ends with the loop pass, so the lane is released again before the next wait.
        auto self = weak.lock();
        if (!self) co_return;
        co_await self->tickHere();
    }
}

// Estimates the seconds of speech still to be written, up to but excluding the sentence `before`,
// or all of them without it. Rendered audio counts with its real length, text by its characters.
// With 1 s left of the current chunk and 30 characters at an estimated 15 per second and rate 1,
// the result is 3 s. Failed sentences add nothing.
double LanguageAudioLane::backlog(std::optional<std::int64_t> before) const
{
    double total = 0;
    if (current_ && current_->chunk.sampleRate > 0)
        total += static_cast<double>(current_->chunk.samples.size() - current_->offset) / current_->chunk.sampleRate;
    // The estimate is kept for rate 1, so a faster rate shortens the expected time. Rates below 1
    // do not lengthen it.
    const double speed = charactersPerSecond_ * std::max(currentRate_, 1.0);
    for (auto seq : order_) {
        if (before && seq == *before) break;
        auto it = states_.find(seq);
        if (it == states_.end()) continue;
        if (auto w = std::get_if<Waiting>(&it->second))
            total += static_cast<double>(text::graphemeCount(w->text)) / speed;
        else if (auto s = std::get_if<Synthesizing>(&it->second))
            total += static_cast<double>(text::graphemeCount(s->text)) / speed;
        else if (auto r = std::get_if<Ready>(&it->second))
            total += r->chunk.duration();
    }
    return total;
}

// Turns a backlog into a speaking rate. Each call moves the smoothed backlog and the last rate, so
// it should run once per sentence.
double LanguageAudioLane::chooseRate(double b)
{
    const auto& tempo = options_.tempo;
    const double t = clock_->now();
    // After a long enough pause with almost nothing queued, the old smoothing is forgotten and the
    // rate returns to 1, so a new passage does not begin hurried.
    if (b < 0.05 && !current_ && lastRateAt_ && t - *lastRateAt_ >= tempo.idleReset) {
        smoothedBacklog_.reset();
        currentRate_ = 1.0;
    }
    // With smoothing 0.5, an old value of 2 s and a new backlog of 4 s, 3 s is used.
    if (smoothedBacklog_) b = *smoothedBacklog_ + tempo.smoothing * (b - *smoothedBacklog_);
    smoothedBacklog_ = b;
    double r = tempo.rate(b);
    // Limits the jump between neighbouring sentences: from 1.0 with a maxStep of 0.1, a wanted 1.3
    // becomes 1.1. The first sentence has no predecessor and is not limited.
    if (tempo.maxStep && lastRateAt_) r = std::clamp(r, currentRate_ - *tempo.maxStep, currentRate_ + *tempo.maxStep);
    currentRate_ = r;
    lastRateAt_ = t;
    return r;
}

void LanguageAudioLane::fillSlots()
{
    if (!running_) return;
    // Walks in speaking order, so the sentences due soonest get the free slots.
    for (auto seq : order_) {
        if (synthesizing_ >= maxConcurrentSynthesis) break;
        auto it = states_.find(seq);
        if (it == states_.end()) continue;
        auto waiting = std::get_if<Waiting>(&it->second);
        if (!waiting) continue;
        std::string text = std::move(waiting->text);
        // The state keeps a copy of the text because backlog still estimates its length from it;
        // the original goes to the render task.
        it->second = Synthesizing{text};
        // Counted before the task is spawned, so the limit already holds for the next loop pass.
        ++synthesizing_;
        // Only what is spoken before this sentence counts, not its own length.
        const double ahead = backlog(seq);
        const double r = chooseRate(ahead);
        const bool trim = options_.tempo.trimsPauses(ahead);
        work_.spawn(render(seq, std::move(text), r, trim), "Stimme " + language_);
    }
}

asio::awaitable<void> LanguageAudioLane::render(std::int64_t seq, std::string text, double rate, bool trim)
{
    // Holds the lane for the synthesis only; a stop meanwhile clears the sentence's state.
    auto keep = shared_from_this();
    std::optional<AudioChunk> chunk;
    std::string error;
    try {
        auto synthesizer = synthesizer_;
        chunk = co_await synthesizer->synthesize(text, language_, rate, seq);
    } catch (const boost::system::system_error& e) {
        // Cancellation ends the task and is not recorded as a failed sentence.
        if (e.code() == asio::error::operation_aborted) throw;
        error = e.what();
    } catch (const std::exception& e) {
        error = e.what();
    }
    // Audio without a usable rate cannot be placed in the stream: a failed synthesis.
    if (chunk && !(std::isfinite(chunk->sampleRate) && chunk->sampleRate > 0)) {
        chunk.reset();
        error = "ungültige Abtastrate";
    }
    if (chunk && trim) {
        const double before = chunk->duration();
        *chunk = SilenceTrim::shortenPauses(*chunk, options_.tempo.maxPause);
        // Sums up the seconds saved by shortening pauses.
        pauseTrimmedSeconds_ += before - chunk->duration();
    }
    // The slot is released here even if the sentence was skipped during synthesis; until then it
    // still counts against the limit.
    --synthesizing_;
    // Looked up afresh because the map may have changed during the synthesis. If the sentence was
    // skipped or the lane stopped, the result is dropped.
    auto it = states_.find(seq);
    if (it != states_.end() && std::holds_alternative<Synthesizing>(it->second)) {
        if (!chunk) {
            it->second = Failed{};
            report(LogLevel::warning,
                   "Stimme " + language_ + ": Satz " + std::to_string(seq) + " nicht gerendert (" + error + ")");
        } else {
            const double d = chunk->duration();
            // Shorter audio says too little about the speaking speed to adjust the estimate.
            if (d >= 0.8) {
                double c = static_cast<double>(text::graphemeCount(text)) / d;
                // Converts back to rate 1. For 48 characters in 3 s at rate 1.2, 16 per second
                // becomes 13.3, and an estimate of 15 moves a fifth of the way, to about 14.7.
                if (rate >= 1) c /= rate;
                // Keeps outliers between 8 and 40, so the divisor in backlog stays positive.
                const double target = c < 8 ? 8 : std::min(c, 40.0);
                charactersPerSecond_ += (target - charactersPerSecond_) * 0.2;
            }
            it->second = Ready{std::move(*chunk)};
            if (options_.onTiming)
                options_.onTiming(LaneTiming{seq, language_, LaneStage::synthesized, clock_->now(), std::nullopt});
        }
    }
    // First hand the freed slot to the next waiting sentence, then write what has become ready.
    fillSlots();
    co_await pump();
}

void LanguageAudioLane::applyBacklogRule()
{
    if (running_) {
        // Drops the oldest sentences until the rest fits the limit, whatever their state. The one
        // being written counts but is not dropped, and a lone sentence longer than the limit is
        // skipped itself.
        while (backlog(std::nullopt) > options_.audioBacklogSkipSeconds && !order_.empty()) {
            const std::int64_t seq = order_.front();
            order_.pop_front();
            states_.erase(seq);
            ++skipped_;
            report(LogLevel::warning, "Audio " + language_ + ": Rückstand über " +
                                          wholeSeconds(options_.audioBacklogSkipSeconds) + " s, Satz " +
                                          std::to_string(seq) + " übersprungen");
        }
    }
    fillSlots();
}

asio::awaitable<void> LanguageAudioLane::pump()
{
    if (!running_) co_return;
    // A write pass suspends at the writer, and another task may then arrive here. It only leaves a
    // request, because two passes at once would mix their pieces and write the same span twice.
    if (pumping_) {
        pumpAgain_ = true;
        co_return;
    }
    pumping_ = true;
    pumpAgain_ = false;
    try {
        applyBacklogRule();
        co_await writePass();
        // Serves requests left during the pass; several of them lead to a single further pass.
        while (pumpAgain_ && running_) {
            pumpAgain_ = false;
            applyBacklogRule();
            co_await writePass();
        }
    } catch (...) {
        // Without this reset, every later pump would take itself for a second one and return.
        pumping_ = false;
        throw;
    }
    pumping_ = false;
}

// Moves the next rendered sentence into current_. Speaking order is kept strictly: failed ones at
// the front are removed, but one still waiting or in synthesis blocks the ready ones behind it.
bool LanguageAudioLane::takeNextReady()
{
    while (!order_.empty()) {
        auto it = states_.find(order_.front());
        if (it == states_.end() || std::holds_alternative<Failed>(it->second)) {
            if (it != states_.end()) states_.erase(it);
            order_.pop_front();
            continue;
        }
        auto ready = std::get_if<Ready>(&it->second);
        if (!ready) return false;
        // Number and audio are taken out before the erase below invalidates the iterator.
        current_ = Current{it->first, std::move(ready->chunk), 0};
        states_.erase(it);
        order_.pop_front();
        fillSlots();
        return true;
    }
    return false;
}

asio::awaitable<void> LanguageAudioLane::writePass()
{
    auto writer = writer_;
    const double written = co_await writer->writtenSeconds();
    // The lane may have been stopped while the writer answered.
    if (!running_) co_return;
    const double played = streamStart_ ? std::max(clock_->now() - *streamStart_, 0.0) : 0.0;
    // Seconds to write so that the stream leads the clock by leadSeconds. With 10 s played, a lead
    // of 0.5 s and 10.25 s written, 0.25 s is missing.
    double need = played + options_.leadSeconds - written;
    double pos = written;
    // A shortfall of up to 10 ms is left for a later pass.
    if (need <= 0.01) co_return;
    while (running_) {
        // With nothing ready, silence covers the whole rest and the pass ends. A sentence that
        // becomes ready later starts behind it.
        if (!current_ && !takeNextReady()) {
            try {
                co_await writer->appendSilence(need);
            } catch (const std::exception& e) {
                report(LogLevel::error, "Audio " + language_ + ": Stille schreiben fehlgeschlagen (" + e.what() + ")");
            }
            co_return;
        }
        auto& cur = *current_;
        const double rate = cur.chunk.sampleRate;
        const std::size_t remaining = cur.chunk.samples.size() - cur.offset;
        // Rounded up to whole samples: 0.25 s at 16000 Hz asks for 4000. If the sentence has only
        // 1000 left, they cover 0.0625 s and the loop goes on to the next sentence.
        const std::size_t wanted = rate > 0 ? static_cast<std::size_t>(std::ceil(need * rate)) : 0;
        const std::size_t n = std::min(remaining, wanted);
        // An empty chunk or one fully written is dropped, and the next sentence gets its turn.
        if (n < 1) {
            current_.reset();
            continue;
        }
        // Copied now because cur refers into current_, which may be reset before these values are
        // needed.
        const std::int64_t seq = cur.seq;
        const bool first = cur.offset == 0;
        AudioChunk piece;
        piece.sampleRate = rate;
        piece.time = pos;
        // A sentence that fits whole is moved; otherwise a part is copied and the rest stays for
        // later passes.
        if (first && n == cur.chunk.samples.size()) {
            piece.samples = std::move(cur.chunk.samples);
            current_.reset();
        } else {
            const auto from = cur.chunk.samples.begin() + static_cast<std::ptrdiff_t>(cur.offset);
            piece.samples.assign(from, from + static_cast<std::ptrdiff_t>(n));
            // Advanced before the append suspends, so a backlog asked for meanwhile no longer
            // counts this piece.
            cur.offset += n;
            if (cur.offset >= cur.chunk.samples.size()) current_.reset();
        }
        bool ok = true;
        try {
            co_await writer->append(std::move(piece));
        } catch (const std::exception& e) {
            ok = false;
            report(LogLevel::error, "Audio " + language_ + ": Schreiben von Satz " + std::to_string(seq) +
                                        " fehlgeschlagen (" + e.what() + ")");
            // The rest of a sentence whose piece failed is given up. current_ may already be empty
            // here, after its last piece or a stop.
            if (current_ && current_->seq == seq) current_.reset();
        }
        if (ok) {
            // After a stop during the append, no first audio is reported any more.
            if (!running_) co_return;
            // Reported only once the first piece is written. pos still names its start, since it
            // moves on below.
            if (first && options_.onTiming)
                options_.onTiming(LaneTiming{seq, language_, LaneStage::firstAudio, clock_->now(), pos});
        }
        const double step = static_cast<double>(n) / rate;
        // Also reduced after a failed append, so a writer that keeps failing cannot hold the loop.
        need -= step;
        pos += step;
        if (need <= 0.01) break;
    }
}

void LanguageAudioLane::report(LogLevel level, std::string message) const
{
    if (options_.onEvent) options_.onEvent(PipelineEvent::Log{level, std::move(message)});
}

} // namespace kelvane

#include "core/translation/TranslationCoordinator.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <spdlog/spdlog.h>

#include "core/speech/FillerWords.hpp"
#include "core/text/Text.hpp"
#include "core/translation/TranslationOverlap.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

constexpr std::size_t recentSourceLimit = 5;
constexpr int exampleLimit = 3;

bool isClosingMark(char32_t c)
{
    return c == U'"' || c == U'\u201C' || c == U'\u201D' || c == U'\'' || c == U'\u2019' || c == U')' || c == U'\u00BB';
}

std::string sentenceLabel(std::int64_t seq) { return "Satz " + std::to_string(seq); }

} // namespace

TranslationCoordinator::TranslationCoordinator(Strand strand, std::vector<TranslatorPtr> translators, int maxConcurrent,
                                               double timeout, ClockPtr clock)
    : TranslationCoordinator(AsyncStream<PipelineEvent>::makeStream(AsyncStream<PipelineEvent>::Buffering::unbounded()),
                             std::move(strand), std::move(translators), maxConcurrent, timeout, std::move(clock))
{
}

TranslationCoordinator::TranslationCoordinator(EventChannel channel, Strand strand,
                                               std::vector<TranslatorPtr> translators, int maxConcurrent,
                                               double timeout, ClockPtr clock)
    : strand_(std::move(strand)), events_(std::move(channel.first)), continuation_(std::move(channel.second)),
      translators_(std::move(translators)), maxConcurrent_(std::max(1, maxConcurrent)), timeout_(timeout),
      clock_(std::move(clock))
{
}

TranslationCoordinator::~TranslationCoordinator() { continuation_.finish(); }

void TranslationCoordinator::assertOnStrand() const { assert(strand_.running_in_this_thread()); }

void TranslationCoordinator::yield(PipelineEvent event) { continuation_.yield(std::move(event)); }

void TranslationCoordinator::log(LogLevel level, std::string message)
{
    yield(PipelineEvent::Log{level, std::move(message)});
}

int TranslationCoordinator::overlapTrimmedCount() const
{
    assertOnStrand();
    return overlapTrimmedCount_;
}

int TranslationCoordinator::overlapDroppedCount() const
{
    assertOnStrand();
    return overlapDroppedCount_;
}

int TranslationCoordinator::fillerSkippedCount() const
{
    assertOnStrand();
    return fillerSkippedCount_;
}

int TranslationCoordinator::emptyTranslationCount() const
{
    assertOnStrand();
    return emptyTranslationCount_;
}

void TranslationCoordinator::setActiveLanguages(std::vector<std::string> languages)
{
    assertOnStrand();
    activeLanguages_ = std::move(languages);
}

void TranslationCoordinator::setTranslating(bool translating)
{
    assertOnStrand();
    translating_ = translating;
}

void TranslationCoordinator::setGlossary(const std::vector<GlossaryEntry>& entries)
{
    assertOnStrand();
    glossary_ = GlossaryIndex(entries);
}

void TranslationCoordinator::setExamples(const std::vector<TranslationExample>& examples)
{
    assertOnStrand();
    examples_ = ExampleIndex(examples);
}

void TranslationCoordinator::setHints(std::string hints)
{
    assertOnStrand();
    hints_ = std::move(hints);
}

void TranslationCoordinator::setFillerFilter(bool on)
{
    assertOnStrand();
    fillerFilter_ = on;
}

void TranslationCoordinator::setConcise(ConciseLevel level)
{
    assertOnStrand();
    concise_ = level;
}

std::size_t TranslationCoordinator::queuedCount() const
{
    assertOnStrand();
    return queue_.size();
}

int TranslationCoordinator::runningCount() const
{
    assertOnStrand();
    return running_;
}

std::size_t TranslationCoordinator::openCount() const
{
    assertOnStrand();
    return open_.size();
}

std::size_t TranslationCoordinator::jobCount() const
{
    assertOnStrand();
    return jobs_.size();
}

void TranslationCoordinator::finish()
{
    assertOnStrand();
    if (stopped_) return;
    stopped_ = true;
    continuation_.finish();
    // Queued sentences would never be published; they leave with their bookkeeping.
    for (const auto& queued : queue_) {
        if (!currentJob(queued.request.seq, queued.generation)) continue;
        jobs_.erase(queued.request.seq);
        open_.erase(std::remove(open_.begin(), open_.end(), queued.request.seq), open_.end());
    }
    queue_.clear();
    // A copy: a cancelled runner may end and leave stops_ while the signals go out.
    std::vector<std::shared_ptr<asio::cancellation_signal>> stops;
    for (auto& [generation, stop] : stops_) stops.push_back(stop);
    for (auto& stop : stops) stop->emit(asio::cancellation_type::terminal);
}

void TranslationCoordinator::submit(const Sentence& sentence)
{
    assertOnStrand();
    if (!translating_ || stopped_) return;
    const std::string& sourceCode = sentence.source.rawValue;

    if (std::find(activeLanguages_.begin(), activeLanguages_.end(), sourceCode) != activeLanguages_.end())
        yield(PipelineEvent::Translation{sentence.seq, sourceCode, sentence.text});

    std::vector<std::string> targets;
    for (const auto& code : activeLanguages_)
        if (code != sourceCode) targets.push_back(code);

    if (fillerFilter_ && FillerWords::isOnlyFiller(sentence.text, sentence.source)) {
        ++fillerSkippedCount_;
        if (!targets.empty()) log(LogLevel::info, sentenceLabel(sentence.seq) + ": nur Füllwörter, nicht übersetzt");
        return;
    }

    const bool continuesPrevious = !recentSources_.empty() && !endsSentence(recentSources_.back());
    std::vector<std::string> context(recentSources_.begin(), recentSources_.end());
    recentSources_.push_back(sentence.text);
    while (recentSources_.size() > recentSourceLimit) recentSources_.pop_front();

    if (targets.empty()) return;

    TranslationRequest request;
    request.seq = sentence.seq;
    request.text = sentence.text;
    request.source = sentence.source;
    request.targets = targets;
    request.glossary = glossary_.core();
    request.glossaryHits = glossary_.matches(sentence.text);
    request.context = std::move(context);
    request.hints = hints_;
    request.continuesPrevious = continuesPrevious;
    request.fillerFilter = fillerFilter_;
    request.concise = concise_;
    request.examples = examples_.relevant(sentence.text, sentence.source, targets, exampleLimit);

    Job job;
    job.targets = std::set<std::string>(targets.begin(), targets.end());
    job.startedAt = clock_->now();
    job.source = sentence.text;
    job.generation = nextGeneration_++;
    const std::uint64_t generation = job.generation;
    // A number submitted again replaces its job; the earlier run's results are then stale.
    const bool known = jobs_.contains(sentence.seq);
    jobs_.insert_or_assign(sentence.seq, std::move(job));
    if (!known) open_.insert(std::upper_bound(open_.begin(), open_.end(), sentence.seq), sentence.seq);
    queue_.push_back(Queued{std::move(request), generation});
    startJobs();
}

void TranslationCoordinator::startJobs()
{
    assertOnStrand();
    if (stopped_) return;
    while (running_ < maxConcurrent_ && !queue_.empty()) {
        Queued queued = std::move(queue_.front());
        queue_.pop_front();
        // Replaced by a later submission of the same number: that one runs instead.
        if (!currentJob(queued.request.seq, queued.generation)) continue;
        TranslationRequest request = std::move(queued.request);
        const std::uint64_t generation = queued.generation;
        ++running_;
        const std::int64_t seq = request.seq;
        asio::co_spawn(strand_, runJob(shared_from_this(), std::move(request), generation),
                       [seq](std::exception_ptr error) {
                           if (!error) return;
                           try {
                               std::rethrow_exception(error);
                           } catch (const std::exception& e) {
                               spdlog::error("Übersetzung von Satz {} abgebrochen: {}", seq, e.what());
                           }
                       });
    }
}

TranslationCoordinator::Job* TranslationCoordinator::currentJob(std::int64_t seq, std::uint64_t generation)
{
    auto it = jobs_.find(seq);
    if (it == jobs_.end() || it->second.generation != generation) return nullptr;
    return &it->second;
}

void TranslationCoordinator::takePiece(const TranslationPiece& piece, std::int64_t seq, std::uint64_t generation)
{
    assertOnStrand();
    Job* job = currentJob(seq, generation);
    if (!job || job->emitted.contains(piece.language)) return;
    job->held.insert_or_assign(piece.language, piece.text);
    release(piece.language);
}

void TranslationCoordinator::release(const std::string& language)
{
    assertOnStrand();
    for (const std::int64_t seq : open_) {
        auto it = jobs_.find(seq);
        if (it == jobs_.end()) continue;
        Job& job = it->second;
        if (!job.targets.contains(language) || job.emitted.contains(language)) continue;
        auto held = job.held.find(language);
        if (held == job.held.end()) {
            if (job.finished) continue;
            break;
        }
        std::string text = std::move(held->second);
        job.held.erase(held);
        job.emitted.insert(language);
        if (text::trim(text).empty()) {
            ++emptyTranslationCount_;
            log(LogLevel::info, sentenceLabel(seq) + " " + language + ": leere Übersetzung, entfällt");
            continue;
        }
        if (auto published = filterRepetition(text, seq, language, job.source)) {
            lastEmitted_.insert_or_assign(language, Emitted{seq, *published, job.source});
            yield(PipelineEvent::Translation{seq, language, std::move(*published)});
        }
    }
}

std::optional<std::string> TranslationCoordinator::filterRepetition(const std::string& text, std::int64_t seq,
                                                                    const std::string& language,
                                                                    const std::string& source)
{
    auto last = lastEmitted_.find(language);
    if (last == lastEmitted_.end() || seq - last->second.seq > 2) return text;
    const Emitted& previous = last->second;
    // A speaker who repeats himself is translated as he spoke.
    if (sourcesSimilar(previous.source, source)) return text;
    auto result = TranslationOverlap::strip(previous.text, text, std::nullopt, std::nullopt);
    if (std::holds_alternative<TranslationOverlap::Duplicate>(result)) {
        ++overlapDroppedCount_;
        log(LogLevel::info, sentenceLabel(seq) + " " + language + ": wiederholt nur Satz " +
                                std::to_string(previous.seq) + ", entfällt");
        return std::nullopt;
    }
    if (auto* trimmed = std::get_if<TranslationOverlap::Trimmed>(&result)) {
        ++overlapTrimmedCount_;
        log(LogLevel::info, sentenceLabel(seq) + " " + language + ": Wiederholung von Satz " +
                                std::to_string(previous.seq) + " am Anfang entfernt");
        return std::move(trimmed->text);
    }
    return text;
}

bool TranslationCoordinator::sourcesSimilar(const std::string& previous, const std::string& current)
{
    // Every language of a sentence asks about the same two sources, one after the other.
    if (!similarSources_ || similarSources_->previous != previous || similarSources_->current != current)
        similarSources_ = SimilarSources{previous, current, TranslationOverlap::sourcesSimilar(previous, current)};
    return similarSources_->similar;
}

std::vector<std::string> TranslationCoordinator::missingLanguages(const std::vector<std::string>& languages,
                                                                  std::int64_t seq) const
{
    auto it = jobs_.find(seq);
    if (it == jobs_.end()) return languages;
    const Job& job = it->second;
    std::vector<std::string> missing;
    for (const auto& language : languages)
        if (!job.emitted.contains(language) && !job.held.contains(language)) missing.push_back(language);
    return missing;
}

void TranslationCoordinator::finishJob(std::int64_t seq, std::uint64_t generation)
{
    assertOnStrand();
    Job* job = currentJob(seq, generation);
    if (!job) return;
    job->finished = true;
    const auto milliseconds = static_cast<std::int64_t>(std::trunc((clock_->now() - job->startedAt) * 1000.0));
    const std::size_t done = job->held.size() + job->emitted.size();
    if (done > 0) {
        log(LogLevel::info, sentenceLabel(seq) + ": " + std::to_string(done) + "/" +
                                std::to_string(job->targets.size()) + " Sprachen nach " + std::to_string(milliseconds) +
                                " ms");
    } else {
        yield(PipelineEvent::TranslationFailed{seq});
        log(LogLevel::error, sentenceLabel(seq) + ": keine Übersetzung nach " + std::to_string(milliseconds) + " ms");
    }
    const std::set<std::string> targets = job->targets;
    for (const auto& language : targets) release(language);
    pruneFinished();
}

void TranslationCoordinator::pruneFinished()
{
    assertOnStrand();
    while (!open_.empty()) {
        const std::int64_t seq = open_.front();
        auto it = jobs_.find(seq);
        if (it == jobs_.end() || !it->second.finished || !it->second.held.empty()) return;
        open_.erase(open_.begin());
        jobs_.erase(it);
    }
}

bool TranslationCoordinator::endsSentence(std::string_view t)
{
    std::string_view core = text::trimIf(text::trim(t), isClosingMark);
    auto last = text::lastCodePoint(core);
    if (!last) return true;
    return *last == U'.' || *last == U'!' || *last == U'?' || *last == U'\u2026';
}

} // namespace kelvane

#pragma once

// Turns each committed source sentence into translations for the languages shown: decides the
// targets, skips filler-only sentences, builds the request (glossary, context, hints,
// approved examples), runs at most `maxConcurrent` sentence jobs at once through the chain of
// translators (each try raced against the time-out, the missing languages handed on), and
// publishes per language strictly in sentence order on its event stream.
//
// An actor on the engine strand: every member function except events() must be called on
// `strand` and none of them suspends; the job runners are coroutines on the same strand and
// re-read the job state after every suspension. Create with std::make_shared.

#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/strand.hpp>

#include "core/records/Clock.hpp"
#include "core/records/ConciseLevel.hpp"
#include "core/records/PipelineEvent.hpp"
#include "core/records/Sentence.hpp"
#include "core/text/GlossaryEntry.hpp"
#include "core/text/GlossaryIndex.hpp"
#include "core/translation/ExampleIndex.hpp"
#include "core/translation/TranslationExample.hpp"
#include "core/translation/TranslationPiece.hpp"
#include "core/translation/TranslationRequest.hpp"
#include "core/translation/Translator.hpp"
#include "core/util/AsyncStream.hpp"
#include "core/util/LastingState.hpp"

namespace boost::asio {
class cancellation_signal;
}

namespace kelvane {

class TranslationCoordinator : public std::enable_shared_from_this<TranslationCoordinator> {
public:
    using Strand = boost::asio::strand<boost::asio::any_io_executor>;

    struct Job {
        std::set<std::string> targets;
        // Published, or dropped as blank or repetition.
        std::set<std::string> emitted;
        // Received and waiting for earlier sentences.
        std::map<std::string, std::string> held;
        // The runner is done; nothing more will arrive.
        bool finished = false;
        double startedAt = 0;
        std::string source;
        // Tells this job's runner from a stale one for the same sentence number.
        std::uint64_t generation = 0;
    };

    struct Emitted {
        std::int64_t seq = 0;
        std::string text;
        std::string source;
    };

    // Ends a try whose time-out came first.
    struct TimeoutError : std::runtime_error {
        TimeoutError() : std::runtime_error("TimeoutError") {}
    };

    // `timeout` limits each try of one translator (and its availability answer), in seconds.
    TranslationCoordinator(Strand strand, std::vector<TranslatorPtr> translators, int maxConcurrent, double timeout,
                           ClockPtr clock);
    ~TranslationCoordinator();
    TranslationCoordinator(const TranslationCoordinator&) = delete;
    TranslationCoordinator& operator=(const TranslationCoordinator&) = delete;

    int overlapTrimmedCount() const;
    int overlapDroppedCount() const;
    int fillerSkippedCount() const;
    int emptyTranslationCount() const;

    // For sentences submitted later.
    void setActiveLanguages(std::vector<std::string> languages);
    // false pauses intake only: running and queued jobs go on and publish.
    void setTranslating(bool translating);
    void setGlossary(const std::vector<GlossaryEntry>& entries);
    void setExamples(const std::vector<TranslationExample>& examples);
    void setHints(std::string hints);
    void setFillerFilter(bool on);
    void setConcise(ConciseLevel level);

    // Ends the event stream and the work: queued sentences never start, tries in flight are
    // cancelled (their translators stop), and later submissions are ignored.
    void finish();

    void submit(const Sentence& sentence);

    // The one consumer reads it from any executor; it stays valid while the coordinator lives.
    AsyncStream<PipelineEvent>& events() { return events_; }

    // Bookkeeping, for status displays and tests.
    std::size_t queuedCount() const;
    int runningCount() const;
    std::size_t openCount() const;
    std::size_t jobCount() const;

    // The text ends a sentence: after trimming blanks and closing quotes or brackets, it is
    // empty or ends with . ! ? or ….
    static bool endsSentence(std::string_view text);

private:
    using EventChannel = std::pair<AsyncStream<PipelineEvent>, AsyncStream<PipelineEvent>::Continuation>;
    TranslationCoordinator(EventChannel channel, Strand strand, std::vector<TranslatorPtr> translators,
                           int maxConcurrent, double timeout, ClockPtr clock);

    struct TryOutcome {
        bool completed = false; // the stream ended normally
        bool timedOut = false;
        std::exception_ptr error;
    };

    void assertOnStrand() const;
    void yield(PipelineEvent event);
    void log(LogLevel level, std::string message);

    void startJobs();
    void takePiece(const TranslationPiece& piece, std::int64_t seq, std::uint64_t generation);
    std::vector<std::string> missingLanguages(const std::vector<std::string>& languages, std::int64_t seq) const;
    void finishJob(std::int64_t seq, std::uint64_t generation);
    void release(const std::string& language);
    std::optional<std::string> filterRepetition(const std::string& text, std::int64_t seq, const std::string& language,
                                                const std::string& source);
    bool sourcesSimilar(const std::string& previous, const std::string& current);
    void pruneFinished();
    Job* currentJob(std::int64_t seq, std::uint64_t generation);

    // The job runner (defined in TranslationJobRunner.cpp).
    static boost::asio::awaitable<void> runJob(std::shared_ptr<TranslationCoordinator> self, TranslationRequest request,
                                               std::uint64_t generation);
    boost::asio::awaitable<std::optional<bool>> askAvailable(TranslatorPtr translator, std::vector<std::string> missing,
                                                             SourceLanguage source, std::int64_t seq);
    boost::asio::awaitable<TryOutcome> runTry(AsyncStream<TranslationPiece> stream, std::int64_t seq,
                                              std::uint64_t generation, std::vector<std::string> targets,
                                              double timeout);
    boost::asio::awaitable<TryOutcome> readPieces(AsyncStream<TranslationPiece> stream, std::int64_t seq,
                                                  std::uint64_t generation, std::vector<std::string> targets,
                                                  bool& decided);
    boost::asio::awaitable<bool> timeoutAfter(double seconds, bool& decided);

    // All fields below are touched only on strand_.
    Strand strand_;
    AsyncStream<PipelineEvent> events_;
    AsyncStream<PipelineEvent>::Continuation continuation_;
    const std::vector<TranslatorPtr> translators_;
    const int maxConcurrent_;
    const double timeout_;
    const ClockPtr clock_;

    std::vector<std::string> activeLanguages_{"en"};
    bool translating_ = true;
    GlossaryIndex glossary_;
    std::string hints_;
    ExampleIndex examples_;
    bool fillerFilter_ = true;
    ConciseLevel concise_ = ConciseLevel::off;
    std::deque<std::string> recentSources_;
    std::map<std::string, Emitted> lastEmitted_;
    // Per translator, the languages it was last told to lack.
    LastingState lacking_;
    int overlapTrimmedCount_ = 0;
    int overlapDroppedCount_ = 0;
    int fillerSkippedCount_ = 0;
    int emptyTranslationCount_ = 0;
    struct SimilarSources {
        std::string previous;
        std::string current;
        bool similar = false;
    };
    std::optional<SimilarSources> similarSources_;
    struct Queued {
        TranslationRequest request;
        std::uint64_t generation = 0;
    };
    std::deque<Queued> queue_;
    int running_ = 0;
    std::vector<std::int64_t> open_;
    std::map<std::int64_t, Job> jobs_;

    bool stopped_ = false;
    std::uint64_t nextGeneration_ = 1;
    // Cancels the wait of each running job (keyed by generation) when the coordinator finishes.
    std::map<std::uint64_t, std::shared_ptr<boost::asio::cancellation_signal>> stops_;
};

using TranslationCoordinatorPtr = std::shared_ptr<TranslationCoordinator>;

} // namespace kelvane

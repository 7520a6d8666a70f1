// The job runner of TranslationCoordinator: one sentence job, offered to the translators of the
// chain in order, each try raced against the time-out, the missing languages handed on.
#include <algorithm>
#include <chrono>
#include <cmath>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <spdlog/spdlog.h>

#include "core/translation/OnDeviceModel.hpp"
#include "core/translation/TranslationCoordinator.hpp"
#include "core/translation/TranslationError.hpp"
#include "core/util/ErrorText.hpp"

namespace kelvane {

namespace asio = boost::asio;
using namespace boost::asio::experimental::awaitable_operators;

namespace {

std::int64_t milliseconds(double seconds) { return static_cast<std::int64_t>(std::trunc(seconds * 1000.0)); }

// The error's textual form in log lines: the case name, with the text of the cases that
// carry one in parentheses and quotation marks.
std::string describeFailure(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TranslationError& e) {
        std::string out(toString(e.kind()));
        if (e.kind() == TranslationError::Kind::unavailable || e.kind() == TranslationError::Kind::badResponse)
            out += "(\"" + e.message() + "\")";
        return out;
    } catch (...) {
        return errorText(std::current_exception());
    }
}

struct AvailabilityAnswer {
    bool available = false;
    std::exception_ptr error;
};

// Never throws: an error of either child must decide the race at once, and the operator
// waits for the first child that succeeds.
asio::awaitable<AvailabilityAnswer> answerOf(TranslatorPtr translator, std::vector<std::string> missing,
                                             SourceLanguage source)
{
    try {
        co_return AvailabilityAnswer{co_await translator->isAvailable(std::move(missing), std::move(source)), nullptr};
    } catch (...) {
        co_return AvailabilityAnswer{false, std::current_exception()};
    }
}

} // namespace

asio::awaitable<bool> TranslationCoordinator::timeoutAfter(double seconds, bool& decided)
{
    asio::steady_timer timer(strand_, std::chrono::duration_cast<asio::steady_timer::duration>(
                                          std::chrono::duration<double>(std::max(0.0, seconds))));
    try {
        co_await timer.async_wait(asio::use_awaitable);
    } catch (const boost::system::system_error&) {
        co_return false; // the other child decided, or the coordinator finished
    }
    if (decided) co_return false;
    decided = true;
    co_return true;
}

asio::awaitable<std::optional<bool>> TranslationCoordinator::askAvailable(TranslatorPtr translator,
                                                                          std::vector<std::string> missing,
                                                                          SourceLanguage source, std::int64_t seq)
{
    bool decided = false;
    const std::string name = translator->name();
    auto result = co_await (answerOf(std::move(translator), std::move(missing), std::move(source)) ||
                            timeoutAfter(timeout_, decided));
    if (stopped_) co_return std::nullopt;
    if (result.index() == 1) {
        if (!std::get<1>(result)) co_return std::nullopt;
        // A translator that never answers would hold back every later sentence in its languages.
        log(LogLevel::warning, name + ": keine Antwort auf die Verfügbarkeitsfrage nach " +
                                   std::to_string(milliseconds(timeout_)) + " ms bei Satz " + std::to_string(seq) +
                                   ", übersprungen");
        co_return false;
    }
    const AvailabilityAnswer& answer = std::get<0>(result);
    if (answer.error) {
        log(LogLevel::warning, name + ": Fehler bei der Verfügbarkeitsfrage für Satz " + std::to_string(seq) + ": " +
                                   describeFailure(answer.error) + ", übersprungen");
        co_return false;
    }
    co_return answer.available;
}

asio::awaitable<TranslationCoordinator::TryOutcome> TranslationCoordinator::readPieces(
    AsyncStream<TranslationPiece> stream, std::int64_t seq, std::uint64_t generation, std::vector<std::string> targets,
    bool& decided)
{
    try {
        for (;;) {
            std::optional<TranslationPiece> piece = co_await stream.next();
            // A piece already on its way when the time-out came is not read.
            if (decided) co_return TryOutcome{};
            if (!piece) break;
            if (std::find(targets.begin(), targets.end(), piece->language) != targets.end())
                takePiece(*piece, seq, generation);
        }
    } catch (...) {
        decided = true;
        co_return TryOutcome{false, false, std::current_exception()};
    }
    decided = true;
    co_return TryOutcome{true, false, nullptr};
}

asio::awaitable<TranslationCoordinator::TryOutcome> TranslationCoordinator::runTry(AsyncStream<TranslationPiece> stream,
                                                                                   std::int64_t seq,
                                                                                   std::uint64_t generation,
                                                                                   std::vector<std::string> targets,
                                                                                   double timeout)
{
    bool decided = false;
    // The loser is cancelled: a cancelled reader drops the stream, which tells the translator.
    auto result = co_await (readPieces(std::move(stream), seq, generation, std::move(targets), decided) ||
                            timeoutAfter(timeout, decided));
    if (result.index() == 0) co_return std::get<0>(result);
    TryOutcome outcome;
    outcome.timedOut = std::get<1>(result);
    if (!outcome.timedOut)
        outcome.error = std::make_exception_ptr(boost::system::system_error(asio::error::operation_aborted));
    co_return outcome;
}

asio::awaitable<void> TranslationCoordinator::runJob(std::shared_ptr<TranslationCoordinator> self,
                                                     TranslationRequest request, std::uint64_t generation)
{
    TranslationCoordinator& me = *self;
    const std::int64_t seq = request.seq;
    const std::string number = std::to_string(seq);
    // finish() cancels the wait in progress through this signal; the runner itself then ends
    // normally, so its bookkeeping below always runs.
    auto stop = std::make_shared<asio::cancellation_signal>();
    me.stops_.insert_or_assign(generation, stop);
    std::vector<std::string> missing = request.targets;
    int tries = 0;
    try {
        for (const TranslatorPtr& translator : me.translators_) {
            if (missing.empty() || me.stopped_) break;
            auto ask = me.askAvailable(translator, missing, request.source, seq);
            auto askToken = asio::bind_cancellation_slot(stop->slot(), asio::use_awaitable);
            const std::optional<bool> available = co_await asio::co_spawn(me.strand_, std::move(ask), askToken);
            if (me.stopped_) break;
            missing = me.missingLanguages(missing, seq);
            if (!available.value_or(false)) continue;
            if (missing.empty()) break;

            ++tries;
            TranslationRequest attempt = request;
            attempt.targets = missing;
            for (const auto& language : missing) {
                auto last = me.lastEmitted_.find(language);
                if (last != me.lastEmitted_.end() && last->second.seq == seq - 1)
                    attempt.previousTranslations.emplace(language, last->second.text);
            }
            const double started = me.clock_->now();
            const double limit = std::max(me.timeout_, translator->minimumTrySeconds(missing.size()));
            TryOutcome outcome;
            AsyncStream<TranslationPiece> stream;
            try {
                stream = translator->translate(attempt);
            } catch (const std::exception&) {
                outcome.error = std::current_exception();
            }
            if (!outcome.error) {
                auto race = me.runTry(std::move(stream), seq, generation, missing, limit);
                auto raceToken = asio::bind_cancellation_slot(stop->slot(), asio::use_awaitable);
                outcome = co_await asio::co_spawn(me.strand_, std::move(race), raceToken);
            }
            if (me.stopped_) break;
            missing = me.missingLanguages(missing, seq);

            const std::string name = translatorShownName(translator->name());
            const std::int64_t elapsed = milliseconds(me.clock_->now() - started);
            if (outcome.timedOut) {
                me.log(LogLevel::warning, name + ": Zeitlimit " + std::to_string(milliseconds(limit)) +
                                              " ms bei Satz " + number + ", Rückfall");
            } else if (outcome.error) {
                me.log(LogLevel::warning, name + ": Fehler bei Satz " + number + " nach " + std::to_string(elapsed) +
                                              " ms: " + describeFailure(outcome.error));
            } else if (!missing.empty()) {
                // A translator that lacks a language lacks it for every sentence: told once,
                // and again when the languages it lacks change.
                std::string lacking;
                for (const auto& language : missing) lacking += language + " ";
                if (me.lacking_.changed(name, lacking))
                    me.log(LogLevel::warning, name + ": Satz " + number + " ohne " + std::to_string(missing.size()) +
                                                  " Sprache(n) nach " + std::to_string(elapsed) + " ms");
            } else {
                me.lacking_.clear(name);
            }
        }
        if (tries == 0 && !me.stopped_) me.log(LogLevel::error, "Kein Übersetzer verfügbar für Satz " + number);
    } catch (const std::exception& e) {
        // Not expected (the races do not throw); the job still ends below so later sentences go on.
        spdlog::error("Übersetzung von Satz {} unterbrochen: {}", seq, e.what());
        me.log(LogLevel::error, "Satz " + number + ": Übersetzung unterbrochen: " + e.what());
    }
    me.stops_.erase(generation);
    --me.running_;
    me.finishJob(seq, generation);
    me.startJobs();
}

} // namespace kelvane

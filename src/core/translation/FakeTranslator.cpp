#include "core/translation/FakeTranslator.hpp"

#include <chrono>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/translation/ExampleIndex.hpp"
#include "core/translation/PieceTask.hpp"

namespace kelvane {

namespace asio = boost::asio;

// Counts a translation as running for exactly as long as its task frame exists, also when the
// frame is destroyed without finishing (a stopped io_context).
class FakeTranslator::RunningGuard {
public:
    explicit RunningGuard(FakeTranslator& owner) : owner_(owner) {}
    ~RunningGuard()
    {
        std::lock_guard lock(owner_.mutex_);
        --owner_.running_;
    }
    RunningGuard(const RunningGuard&) = delete;
    RunningGuard& operator=(const RunningGuard&) = delete;

private:
    FakeTranslator& owner_;
};

FakeTranslator::FakeTranslator(asio::any_io_executor executor, std::string name, double delay)
    : name_(std::move(name)), executor_(std::move(executor)), delay_(delay)
{
}

asio::awaitable<bool> FakeTranslator::isAvailable(std::vector<std::string>, SourceLanguage) { co_return available(); }

std::string FakeTranslator::output(std::string_view text, std::string_view language)
{
    std::string out = "[";
    out += language;
    out += "] ";
    out += text;
    return out;
}

AsyncStream<TranslationPiece> FakeTranslator::translate(const TranslationRequest& request)
{
    Plan plan;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        ++running_;
        maxRunning_ = std::max(maxRunning_, running_);
        auto bySeq = delayBySeq_.find(request.seq);
        plan.delay = bySeq != delayBySeq_.end() ? bySeq->second : delay_;
        plan.hang = hang_;
        plan.missing = missingLanguages_;
        plan.error = error_;
        plan.provider = textProvider_;
    }
    auto [stream, continuation] = AsyncStream<TranslationPiece>::makeStream();

    spawnPieceTask(executor_, continuation, produce(shared_from_this(), request, std::move(plan), continuation), name_);
    return std::move(stream);
}

asio::awaitable<void> FakeTranslator::produce(std::shared_ptr<FakeTranslator> self, TranslationRequest request,
                                              Plan plan, AsyncStream<TranslationPiece>::Continuation out)
{
    RunningGuard guard(*self);
    try {
        asio::steady_timer timer(self->executor_);
        if (plan.hang) {
            timer.expires_at(asio::steady_timer::time_point::max());
            co_await timer.async_wait(asio::use_awaitable);
        } else if (plan.delay > 0) {
            timer.expires_after(
                std::chrono::duration_cast<asio::steady_timer::duration>(std::chrono::duration<double>(plan.delay)));
            co_await timer.async_wait(asio::use_awaitable);
        }
    } catch (const boost::system::system_error&) {
        // Cancelled while waiting: the consumer has gone; the error only closes the stream.
        out.finish(std::current_exception());
        co_return;
    }
    if (plan.error) {
        out.finish(std::make_exception_ptr(*plan.error));
        co_return;
    }
    for (const auto& language : request.targets) {
        if (plan.missing.contains(language)) continue;
        out.yield(TranslationPiece{language, textFor(request, language, plan)});
    }
    out.finish();
}

std::string FakeTranslator::textFor(const TranslationRequest& request, const std::string& language, const Plan& plan)
{
    if (plan.provider)
        if (auto supplied = plan.provider(request, language)) return *supplied;
    if (request.examples.empty()) return output(request.text, language);
    const std::string phrase = ExampleIndex::normalized(request.text);
    for (const auto& example : request.examples) {
        if (ExampleIndex::normalized(example.text) != phrase) continue;
        auto it = example.translations.find(language);
        if (it != example.translations.end()) return it->second;
        break;
    }
    return output(request.text, language);
}

double FakeTranslator::delay() const
{
    std::lock_guard lock(mutex_);
    return delay_;
}

void FakeTranslator::setDelay(double seconds)
{
    std::lock_guard lock(mutex_);
    delay_ = seconds;
}

void FakeTranslator::setDelay(double seconds, std::int64_t seq)
{
    std::lock_guard lock(mutex_);
    delayBySeq_[seq] = seconds;
}

bool FakeTranslator::available() const
{
    std::lock_guard lock(mutex_);
    return available_;
}

void FakeTranslator::setAvailable(bool available)
{
    std::lock_guard lock(mutex_);
    available_ = available;
}

bool FakeTranslator::hang() const
{
    std::lock_guard lock(mutex_);
    return hang_;
}

void FakeTranslator::setHang(bool hang)
{
    std::lock_guard lock(mutex_);
    hang_ = hang;
}

std::set<std::string> FakeTranslator::missingLanguages() const
{
    std::lock_guard lock(mutex_);
    return missingLanguages_;
}

void FakeTranslator::setMissingLanguages(std::set<std::string> languages)
{
    std::lock_guard lock(mutex_);
    missingLanguages_ = std::move(languages);
}

std::optional<TranslationError> FakeTranslator::error() const
{
    std::lock_guard lock(mutex_);
    return error_;
}

void FakeTranslator::setError(std::optional<TranslationError> error)
{
    std::lock_guard lock(mutex_);
    error_ = std::move(error);
}

FakeTranslator::TextProvider FakeTranslator::textProvider() const
{
    std::lock_guard lock(mutex_);
    return textProvider_;
}

void FakeTranslator::setTextProvider(TextProvider provider)
{
    std::lock_guard lock(mutex_);
    textProvider_ = std::move(provider);
}

std::vector<TranslationRequest> FakeTranslator::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

int FakeTranslator::maxConcurrentObserved() const
{
    std::lock_guard lock(mutex_);
    return maxRunning_;
}

int FakeTranslator::running() const
{
    std::lock_guard lock(mutex_);
    return running_;
}

} // namespace kelvane

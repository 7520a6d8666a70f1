/*
 * Wraps a translator so that it is known which one delivered a sentence in a language.
 * TrackedTranslator::translate() starts a feed() task that reads the inner stream, notes each
 * piece in the shared tracker and passes it on. Feeds run on strands of their own, so the tracker
 * guards its state with a mutex and returns copies. If the consumer cancels, its signal is carried
 * back to the feed.
 */
#include "engine/translation/TranslatorTracker.hpp"

#include <atomic>
#include <exception>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/system/system_error.hpp>
#include <spdlog/spdlog.h>

namespace kelvane {

namespace asio = boost::asio;

std::string TranslatorTracker::last() const
{
    std::lock_guard lock(mutex_);
    return last_;
}

void TranslatorTracker::setLast(std::string name)
{
    std::lock_guard lock(mutex_);
    last_ = std::move(name);
}

void TranslatorTracker::noteDelivery(std::int64_t seq, const std::string& language, std::string name)
{
    std::lock_guard lock(mutex_);
    last_ = name;
    Key key{seq, language};
    // True for a new key. A second piece for sentence 7 in "en" replaces the name but is not
    // queued again, so the queue holds each key once and matches the map.
    const bool added = deliveries_.insert_or_assign(key, std::move(name)).second;
    if (!added) return;
    deliveryOrder_.push_back(std::move(key));
    // Drops the keys first recorded longest ago, from map and queue together; deliveredBy() then
    // has no answer for them.
    while (deliveryOrder_.size() > deliveryLimit) {
        deliveries_.erase(deliveryOrder_.front());
        deliveryOrder_.pop_front();
    }
}

std::optional<std::string> TranslatorTracker::deliveredBy(std::int64_t seq, const std::string& language) const
{
    std::lock_guard lock(mutex_);
    auto it = deliveries_.find(Key{seq, language});
    if (it == deliveries_.end()) return std::nullopt;
    return it->second;
}

TrackedTranslator::TrackedTranslator(TranslatorPtr inner, TranslatorTrackerPtr tracker, asio::any_io_executor executor)
    : inner_(std::move(inner)), tracker_(std::move(tracker)), executor_(std::move(executor))
{
}

asio::awaitable<bool> TrackedTranslator::isAvailable(std::vector<std::string> targets, SourceLanguage source)
{
    co_return co_await inner_->isAvailable(std::move(targets), std::move(source));
}

namespace {

using Pieces = AsyncStream<TranslationPiece>;

// One feeding task; `running` and `signal` are touched only on the task's strand.
struct Feed {
    asio::cancellation_signal signal;
    bool running = true;
    // Atomic because the termination handler sets it outside the strand, while the feed reads it
    // on the strand.
    std::atomic<bool> consumerGone{false};
};

asio::awaitable<void> feed(Pieces inner, std::string name, std::int64_t seq, TranslatorTrackerPtr tracker,
                           Pieces::Continuation out, std::shared_ptr<Feed> task)
{
    struct Done {
        Feed& task;
        // Runs on every way out of the coroutine, so a cancellation posted later finds `running`
        // false and emits nothing.
        ~Done() { task.running = false; }
    } done{*task};
    try {
        // Checked before each read, so the feed also stops when the consumer left while no read
        // was waiting.
        while (!task->consumerGone.load()) {
            auto piece = co_await inner.next();
            if (!piece) break;
            // Noted before the piece is passed on, so a consumer that holds it can already ask
            // deliveredBy(). The next line also moves the piece away.
            tracker->noteDelivery(seq, piece->language, name);
            out.yield(std::move(*piece));
        }
        out.finish();
    } catch (const boost::system::system_error& e) {
        // Nobody reads the stream any more, so it ends silently. An abort with the consumer still
        // there is passed on as an error.
        if (e.code() == asio::error::operation_aborted && task->consumerGone.load()) co_return;
        out.finish(std::current_exception());
    } catch (...) {
        out.finish(std::current_exception());
    }
}

} // namespace

AsyncStream<TranslationPiece> TrackedTranslator::translate(const TranslationRequest& request)
{
    auto inner = inner_->translate(request);
    auto [stream, out] = Pieces::makeStream(Pieces::Buffering::unbounded());
    auto strand = asio::make_strand(executor_);
    auto task = std::make_shared<Feed>();
    out.onTermination([strand, task](Pieces::Termination why) {
        // Other endings come from the feed itself, which then has nothing left to cancel.
        if (why != Pieces::Termination::cancelled) return;
        task->consumerGone.store(true);
        // A cancellation signal is not thread-safe, so it is emitted on the strand the feed runs
        // on. The captured `task` keeps the signal alive until then.
        asio::post(strand, [task] {
            if (task->running) task->signal.emit(asio::cancellation_type::terminal);
        });
    });
    asio::co_spawn(strand, feed(std::move(inner), inner_->name(), request.seq, tracker_, out, task),
                   asio::bind_cancellation_slot(task->signal.slot(), [](std::exception_ptr error) {
                       if (!error) return;
                       try {
                           std::rethrow_exception(error);
                       } catch (const std::exception& e) {
                           spdlog::error("Übersetzer-Weitergabe abgebrochen: {}", e.what());
                       }
                   }));
    return std::move(stream);
}

} // namespace kelvane

#include "core/pipeline/ScriptedRecognizer.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <spdlog/spdlog.h>

#include "core/text/Words.hpp"

namespace kelvane {

namespace {

using Events = AsyncStream<RecognitionEvent>;

// Shared by one recognition's task and its cancellation; `running` and `signal` are touched
// only on the task's strand.
struct Task {
    boost::asio::cancellation_signal signal;
    bool running = true;
    std::atomic<bool> consumerGone{false};
};

boost::asio::awaitable<void> release(AsyncStream<AudioChunk> audio, Events::Continuation out,
                                     std::vector<ScriptedRecognizer::Scheduled> schedule, std::shared_ptr<Task> task,
                                     double latency)
{
    struct Done {
        Task& task;
        ~Done() { task.running = false; }
    } done{*task};
    std::size_t next = 0;
    try {
        while (!task->consumerGone.load()) {
            auto chunk = co_await audio.next();
            if (!chunk) break;
            const double reached = chunk->time + chunk->duration();
            while (next < schedule.size() && schedule[next].due <= reached) out.yield(schedule[next++].event);
            // With latency the script has listened only as far as the audio minus that delay.
            if (const double heard = reached - latency; heard >= 0) out.yield(RecognitionEvent::progress(heard));
        }
    } catch (const boost::system::system_error& e) {
        if (e.code() != boost::asio::error::operation_aborted)
            spdlog::warn("Skript-Erkennung: Audio endete mit Fehler: {}", e.what());
    } catch (const std::exception& e) {
        spdlog::warn("Skript-Erkennung: Audio endete mit Fehler: {}", e.what());
    }
    // What was said is delivered even when the audio stops early; what was only on its way
    // (partials) is not.
    for (; next < schedule.size(); ++next)
        if (std::holds_alternative<RecognitionEvent::Final>(schedule[next].event.value))
            out.yield(schedule[next].event);
    out.yield(RecognitionEvent::ended());
    out.finish();
}

} // namespace

ScriptedRecognizer::ScriptedRecognizer(boost::asio::any_io_executor executor, ScriptedTranscript transcript,
                                       double latency, bool generatesPartials)
    : executor_(std::move(executor)), transcript_(std::move(transcript)), latency_(latency),
      generatesPartials_(generatesPartials)
{
}

ScriptedRecognizer::ScriptedRecognizer(boost::asio::any_io_executor executor, const std::filesystem::path& file,
                                       double latency, bool generatesPartials)
    : ScriptedRecognizer(std::move(executor), ScriptedTranscript::load(file), latency, generatesPartials)
{
}

std::vector<ScriptedRecognizer::Scheduled> ScriptedRecognizer::schedule() const
{
    std::vector<Scheduled> out;
    for (const auto& entry : transcript_.entries) {
        if (entry.partials) {
            for (const auto& p : *entry.partials) {
                double at = std::min(p.at, entry.end);
                out.push_back({latency_ + at, RecognitionEvent::partial(p.text, at)});
            }
        } else if (generatesPartials_) {
            const auto words = splitWords(entry.text);
            const double n = static_cast<double>(words.size());
            std::string text;
            for (std::size_t i = 1; i <= words.size(); ++i) {
                if (i > 1) text += ' ';
                text += words[i - 1];
                double at = entry.start + (entry.end - entry.start) / n * static_cast<double>(i);
                out.push_back({latency_ + at, RecognitionEvent::partial(text, at)});
            }
        }
        out.push_back({latency_ + entry.end, RecognitionEvent::final(entry.text, entry.start, entry.end)});
    }
    std::stable_sort(out.begin(), out.end(), [](const Scheduled& a, const Scheduled& b) { return a.due < b.due; });
    return out;
}

AsyncStream<RecognitionEvent> ScriptedRecognizer::recognize(AsyncStream<AudioChunk> audio, const SourceLanguage&,
                                                            std::vector<std::string>)
{
    auto [events, out] = Events::makeStream(Events::Buffering::unbounded());
    // The consumer may stop from any thread. The task is cancelled on its own strand, and only
    // while it runs: its cancellation slot must not be signalled after it completed.
    auto strand = boost::asio::make_strand(executor_);
    auto task = std::make_shared<Task>();
    out.onTermination([strand, task](Events::Termination why) {
        if (why != Events::Termination::cancelled) return;
        task->consumerGone.store(true);
        boost::asio::post(strand, [task] {
            if (task->running) task->signal.emit(boost::asio::cancellation_type::terminal);
        });
    });
    boost::asio::co_spawn(strand, release(std::move(audio), out, schedule(), task, latency_),
                          boost::asio::bind_cancellation_slot(task->signal.slot(), [task](std::exception_ptr error) {
                              if (!error) return;
                              try {
                                  std::rethrow_exception(error);
                              } catch (const std::exception& e) {
                                  spdlog::error("Skript-Erkennung abgebrochen: {}", e.what());
                              }
                          }));
    return std::move(events);
}

} // namespace kelvane

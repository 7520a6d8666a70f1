// Event fan-out and the session log.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>

#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"
#include "engine/log/AppLog.hpp"
#include "engine/recording/ServiceRecorder.hpp"
#include "engine/session/LiveSession.hpp"

namespace kelvane {

namespace {

// Carries the session's events to its subscribers and keeps the session log. Each subscriber has a
// buffered stream under its own number, and the map of them is touched only on the strand. A log
// line passes through note(), which stores it, hands errors to the recorder and then emits it as
// an event. System hints are warnings remembered by kind, so that a lasting condition is not
// logged over and over.
constexpr std::size_t subscriberBuffer = 1000;

} // namespace

namespace asio = boost::asio;

// Can be called from outside the strand, since joining the map is posted there. Events emitted
// before that job runs do not reach the new stream.
LiveSession::EventStream LiveSession::events()
{
    const std::uint64_t id = nextSubscriberID_++;
    auto [stream, continuation] = EventStream::makeStream(EventStream::Buffering::newest(subscriberBuffer));
    std::weak_ptr<LiveSession> weak = weak_from_this();
    auto strand = strand_;
    asio::post(strand, [weak, id, continuation] {
        if (auto self = weak.lock()) self->service_.subscribers.emplace(id, continuation);
    });
    // Set after the join was posted, so the erase is queued behind it and cannot run first and
    // leave a dead entry.
    continuation.onTermination([weak, strand, id](EventStream::Termination) {
        asio::post(strand, [weak, id] {
            if (auto self = weak.lock()) self->service_.subscribers.erase(id);
        });
    });
    // A structured binding is not moved implicitly on return, so the move is spelled out.
    return std::move(stream);
}

// The variant for callers already on the strand: the stream is in the map on return, so the next
// emit() reaches it.
LiveSession::EventStream LiveSession::subscribe()
{
    assertOnStrand();
    const std::uint64_t id = nextSubscriberID_++;
    auto [stream, continuation] = EventStream::makeStream(EventStream::Buffering::newest(subscriberBuffer));
    service_.subscribers.emplace(id, continuation);
    std::weak_ptr<LiveSession> weak = weak_from_this();
    auto strand = strand_;
    continuation.onTermination([weak, strand, id](EventStream::Termination) {
        // Posted even though this may already be the strand: erasing during emit()'s loop could
        // invalidate its iterator.
        asio::post(strand, [weak, id] {
            if (auto self = weak.lock()) self->service_.subscribers.erase(id);
        });
    });
    return std::move(stream);
}

void LiveSession::emit(PipelineEvent event)
{
    assertOnStrand();
    auto& subscribers = service_.subscribers;
    // Needed before std::prev, which is undefined on an empty map.
    if (subscribers.empty()) return;
    auto last = std::prev(subscribers.end());
    for (auto it = subscribers.begin(); it != last; ++it) it->second.yield(event);
    // The last subscriber takes the event itself, so three subscribers cost two copies.
    last->second.yield(std::move(event));
}

void LiveSession::note(LogLevel level, std::string message)
{
    assertOnStrand();
    // Messages quote files, peers and recognizers; every reader of the log and its events
    // writes JSON, which holds only UTF-8.
    if (!text::isValidUTF8(message)) message = text::toValidUTF8(message);
    const double t = now();
    AppLog::append(level, message, t);
    service_.log.push_back(LogLine{t, level, message});
    while (service_.log.size() > logLimit) service_.log.pop_front();
    if (level == LogLevel::error && service_.recorder) {
        // The task holds the recorder, which a stop may drop before the note runs.
        auto noteRecorderError = [](SessionRecorderPtr recorder, std::string text) -> Task<void> {
            co_await recorder->noteError(std::move(text));
        };
        asio::co_spawn(strand_, noteRecorderError(service_.recorder, message), asio::detached);
    }
    emit(PipelineEvent::Log{level, std::move(message)});
}

void LiveSession::systemHint(const std::string& kind, std::optional<std::string> text)
{
    assertOnStrand();
    auto& hints = service_.systemHints;
    if (!text) {
        // Clearing is silent, and it lets the same text warn again later.
        hints.erase(kind);
        return;
    }
    auto [it, added] = hints.try_emplace(kind, *text);
    // An unchanged text is not logged again; a new kind or a changed text is.
    if (!added && it->second == *text) return;
    it->second = *text;
    note(LogLevel::warning, std::move(*text));
}

std::vector<LogLine> LiveSession::logTail(int limit) const
{
    assertOnStrand();
    // A negative limit would turn into a huge size in the cast below.
    if (limit <= 0) return {};
    const auto& log = service_.log;
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(limit), log.size());
    // The newest n lines, oldest of them first.
    return {log.end() - static_cast<std::ptrdiff_t>(n), log.end()};
}

} // namespace kelvane

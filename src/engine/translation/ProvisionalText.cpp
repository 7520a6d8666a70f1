/*
 * Keeps one lane per target language with the newest wanted text, the line last shown and the
 * state of its request and timer. want() stores the text and calls schedule(), which starts a
 * request or arms a timer. The request runs fetch() and then complete(), which delivers the result
 * and schedules again if the wanted text has moved on. Updates that arrive in between overwrite
 * each other, so the next request takes the newest one.
 */
#include "engine/translation/ProvisionalText.hpp"

#include <chrono>
#include <cmath>
#include <variant>
#include <vector>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include "core/text/Text.hpp"

namespace kelvane {

namespace asio = boost::asio;
using namespace boost::asio::experimental::awaitable_operators;

namespace {

asio::awaitable<void> steadySleep(double seconds)
{
    asio::steady_timer timer(co_await asio::this_coro::executor,
                             std::chrono::duration_cast<asio::steady_timer::duration>(
                                 std::chrono::duration<double>(std::max(seconds, 0.0))));
    try {
        co_await timer.async_wait(asio::use_awaitable);
    } catch (const boost::system::system_error& e) {
        if (e.code() != asio::error::operation_aborted) throw;
    }
}

std::string trimmed(std::string_view text) { return std::string(text::trim(text)); }

// Returns the first piece in the language and ignores the rest; a stream that ends without one
// gives nothing. Cancellation is rethrown so that it is not mistaken for a translator without an
// answer. The stream and the language are taken by value because the coroutine frame must own them
// across its waits.
asio::awaitable<std::optional<std::string>> firstPieceFor(AsyncStream<TranslationPiece> stream, std::string language)
{
    try {
        while (auto piece = co_await stream.next())
            if (piece->language == language) co_return piece->text;
    } catch (const boost::system::system_error& e) {
        if (e.code() == asio::error::operation_aborted) throw;
    } catch (const std::exception&) {
        // A translator's failure: no interim text this time.
    }
    co_return std::nullopt;
}

} // namespace

ProvisionalTextPtr ProvisionalText::create(asio::any_io_executor executor, TranslatorPtr translator, ClockPtr clock,
                                           Deliver deliver, Sleep sleep, double interval, double timeout)
{
    // An empty function would throw when called, so the default is put in before the constructor
    // stores it.
    if (!sleep) sleep = steadySleep;
    return std::make_shared<ProvisionalText>(Private{}, std::move(executor), std::move(translator), std::move(clock),
                                             std::move(deliver), std::move(sleep), interval, timeout);
}

ProvisionalText::ProvisionalText(Private, asio::any_io_executor executor, TranslatorPtr translator, ClockPtr clock,
                                 Deliver deliver, Sleep sleep, double interval, double timeout)
    : executor_(executor), translator_(std::move(translator)), interval_(interval), timeout_(timeout),
      clock_(std::move(clock)), deliver_(std::move(deliver)), sleep_(std::move(sleep)), tasks_(executor)
{
}

asio::awaitable<void> ProvisionalText::want(std::string language, std::int64_t seq, std::string text,
                                            SourceLanguage source)
{
    std::string wanted = trimmed(text);
    Lane lane = lanes_[language];
    if (wanted.empty()) {
        lane.wanted.reset();
        lanes_[language] = lane;
        co_await clear(language);
        co_return;
    }
    Want next{seq, std::move(wanted), std::move(source)};
    lane.wanted = next;
    lanes_[language] = lane;
    // Number, text and source all equal those of the last delivered request, so the line shown is
    // already right and no request is spent on it.
    if (lane.sentFrom == next) co_return;
    const bool supported = co_await isSupported(language, next.source);
    // schedule() looks the lane up again, so a newer text that came in while isSupported() waited
    // is the one sent.
    if (supported) schedule(language);
}

asio::awaitable<bool> ProvisionalText::isSupported(std::string language, SourceLanguage source)
{
    if (source.rawValue == language) co_return false;
    // For example "de>en". The answer is kept under this key for the life of the object, with a
    // failed query kept as false, so the translator is not asked again for each update.
    const std::string key = source.rawValue + ">" + language;
    if (auto it = support_.find(key); it != support_.end()) co_return it->second;
    bool available = false;
    std::vector<std::string> targets{language};
    try {
        available = co_await translator_->isAvailable(std::move(targets), source);
    } catch (const std::exception&) {
        available = false;
    }
    support_[key] = available;
    co_return available;
}

void ProvisionalText::schedule(const std::string& language)
{
    auto it = lanes_.find(language);
    if (it == lanes_.end()) return;
    Lane& lane = it->second;
    if (lane.inFlight || !lane.wanted) return;
    // `lastStart` begins at minus infinity, so a lane's first request has a negative delay and
    // starts at once.
    const double delay = lane.lastStart + interval_ - clock_->now();
    std::weak_ptr<ProvisionalText> weak = weak_from_this();
    if (delay > 0.001) {
        // One timer per lane is enough: when it fires, schedule() reads the text wanted by then.
        if (lane.scheduled) return;
        lane.scheduled = true;
        // Rounds up to the next whole millisecond so the timer does not wake before the interval
        // is over: a delay of 0.3456 s gives floor(345.6) + 1 = 346, so 0.346 s.
        const double wait = (std::floor(delay * 1000) + 1) / 1000;
        // The lambda takes parameters and captures nothing: parameters live in the coroutine
        // frame, while captures would end with the temporary lambda. `sleep` is passed along so
        // that the wait does not need the object.
        tasks_.spawn(
            [](std::weak_ptr<ProvisionalText> weak, Sleep sleep, double wait,
               std::string language) -> asio::awaitable<void> {
                co_await sleep(wait);
                auto self = weak.lock();
                if (!self) co_return;
                // Must be reset before schedule() runs, which would otherwise return at its
                // `scheduled` check if some delay were still left.
                if (auto lane = self->lanes_.find(language); lane != self->lanes_.end()) lane->second.scheduled = false;
                self->schedule(language);
            }(weak, sleep_, wait, language),
            "Vorläufiger Text: Takt");
        return;
    }
    // Set before the task is spawned, so a further want() cannot start a second request for this
    // language. The interval counts from the start of a request, not from its end.
    lane.inFlight = true;
    lane.lastStart = clock_->now();
    Want current = *lane.wanted;
    tasks_.spawn(
        [](std::weak_ptr<ProvisionalText> weak, Want want, std::string language) -> asio::awaitable<void> {
            auto self = weak.lock();
            if (!self) co_return;
            auto result = co_await self->fetch(want, language);
            co_await self->complete(language, want, std::move(result));
        }(weak, std::move(current), language),
        "Vorläufiger Text: Anfrage");
}

asio::awaitable<std::optional<std::string>> ProvisionalText::fetch(Want want, std::string language)
{
    // Carries no glossary entries, hints or matches, unlike the request for a training sentence.
    TranslationRequest request(want.seq, want.text, want.source, {language}, {}, {}, {}, {});
    auto stream = translator_->translate(request);
    auto reader = firstPieceFor(std::move(stream), language);
    auto timeout = sleep_(timeout_);
    // The first to finish cancels the other. Index 0 is the reader, whose own answer may also be
    // empty; a timeout gives nothing, which complete() treats like a failure.
    auto winner = co_await (std::move(reader) || std::move(timeout));
    if (winner.index() == 0) co_return std::get<0>(std::move(winner));
    co_return std::nullopt;
}

asio::awaitable<void> ProvisionalText::complete(std::string language, Want want, std::optional<std::string> result)
{
    auto it = lanes_.find(language);
    if (it == lanes_.end()) co_return;
    Lane lane = it->second;
    lane.inFlight = false;
    const std::string text = result ? trimmed(*result) : std::string();
    // Compares the number and not the text. If "We" was sent for sentence 7 and "We pray" is
    // wanted by now, the result for "We" is still shown. If sentence 8 is wanted, or clear() ran
    // meanwhile, it is dropped and counted.
    if (lane.wanted && lane.wanted->seq == want.seq && !text.empty()) {
        lane.sent = Sent{want.seq, text};
        lane.sentFrom = want;
        // Stored before deliver_ can suspend, so operations that run during the delivery see the
        // new state.
        lanes_[language] = lane;
        ++translatedCount_;
        co_await deliver_(want.seq, language, text);
    } else {
        if (!text.empty()) ++droppedCount_;
        lanes_[language] = lane;
    }
    // Read afresh because the lane may have changed during delivery. A request without a usable
    // result leaves `sentFrom` alone, so the same text is tried again once the interval allows.
    const Lane& now = lanes_[language];
    if (now.wanted && now.wanted != now.sentFrom) schedule(language);
}

asio::awaitable<void> ProvisionalText::clear(std::string language)
{
    auto it = lanes_.find(language);
    if (it == lanes_.end()) co_return;
    Lane lane = it->second;
    lane.wanted.reset();
    // Forgetting the origin lets the same text be requested again after a clear.
    lane.sentFrom.reset();
    // An empty text is delivered just when a line is showing, under that line's number; a second
    // clear() in a row delivers nothing.
    if (lane.sent && !lane.sent->text.empty()) {
        const std::int64_t seq = lane.sent->seq;
        lane.sent = Sent{seq, ""};
        lanes_[language] = lane;
        co_await deliver_(seq, language, "");
        co_return;
    }
    lanes_[language] = lane;
}

asio::awaitable<void> ProvisionalText::clearAll()
{
    // The names are copied first because clear() may suspend and want() may add lanes meanwhile;
    // the loop covers the languages known at the start.
    std::vector<std::string> languages;
    for (const auto& [language, lane] : lanes_) languages.push_back(language);
    for (const auto& language : languages) co_await clear(language);
}

} // namespace kelvane

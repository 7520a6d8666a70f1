/*
 * Keeps the newest reasoning entries in memory, passes each new one to the live streams and turns
 * entries into JSON. An added entry is shortened first, then numbered and stored under the lock,
 * and yielded to a copy of the subscriber list once the lock is free. Readers take a snapshot of
 * stored entries or subscribe for later ones; a stream that ends removes its own subscription.
 */
#include "core/cues/ReasoningFeed.hpp"

#include <algorithm>

#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

std::string_view toString(ReasoningEntry::Kind art)
{
    switch (art) {
    case ReasoningEntry::Kind::fast: return "schnell";
    case ReasoningEntry::Kind::cueDirector: return "regie";
    case ReasoningEntry::Kind::cue: return "cue";
    }
    return "schnell";
}

namespace {

template <class T> void reasoningPutOptional(JSON& j, const char* key, const std::optional<T>& value)
{
    // An empty value leaves its key out instead of writing null.
    if (value) j[key] = *value;
}

// The last `count` characters (graphemes) of `text`.
std::string reasoningLastGraphemes(std::string_view text, std::size_t count)
{
    const std::size_t total = text::graphemeCount(text);
    if (total <= count) return std::string(text);
    // The prefix is counted in graphemes but cut by its byte length, so no character is split: 450
    // graphemes with a count of 400 skip the first 50.
    const auto skipped = text::prefixGraphemes(text, total - count);
    return std::string(text.substr(skipped.size()));
}

} // namespace

void to_json(JSON& j, const ReasoningEntry::Line& z)
{
    j = JSON{{"art", z.art}, {"label", z.label}, {"sicherheit", z.confidence}, {"grund", z.reason}};
    reasoningPutOptional(j, "id", z.id);
    reasoningPutOptional(j, "wann", z.when);
    reasoningPutOptional(j, "inS", z.inS);
}

void to_json(JSON& j, const ReasoningEntry& e)
{
    j = JSON{{"n", e.n},
             {"t", e.t},
             {"art", std::string(toString(e.art))},
             {"zeilen", e.textLines},
             {"regeln", e.rules},
             {"folgen", e.follow},
             {"kontext", e.context}};
    reasoningPutOptional(j, "anfrage", e.requestID);
    reasoningPutOptional(j, "anlass", e.occasion);
    reasoningPutOptional(j, "dauerMs", e.durationMs);
    reasoningPutOptional(j, "usd", e.usd);
    reasoningPutOptional(j, "tokensIn", e.tokensIn);
    reasoningPutOptional(j, "tokensCache", e.tokensCache);
    reasoningPutOptional(j, "tokensOut", e.tokensOut);
    reasoningPutOptional(j, "tokensDenken", e.tokensThink);
    reasoningPutOptional(j, "ausblenden", e.hide);
    reasoningPutOptional(j, "denktext", e.denktext);
    reasoningPutOptional(j, "hinweis", e.hint);
    if (e.cue) j["cue"] = *e.cue;
}

std::shared_ptr<ReasoningFeed> ReasoningFeed::create(std::int64_t keep)
{
    return std::make_shared<ReasoningFeed>(Private{}, keep);
}

// A keep of 0 or less becomes 1 before the cast, as a negative number would turn into a huge
// unsigned limit.
ReasoningFeed::ReasoningFeed(Private, std::int64_t keep)
    : keep_(static_cast<std::size_t>(std::max<std::int64_t>(keep, 1)))
{
}

ReasoningEntry ReasoningFeed::add(ReasoningEntry entry)
{
    if (entry.denktext && text::graphemeCount(*entry.denktext) > maxDenktext)
        entry.denktext = std::string(text::prefixGraphemes(*entry.denktext, maxDenktext)) + " …";
    // Five context lines lose their first two. A long line then keeps its end, whereas the
    // reasoning text above keeps its beginning.
    if (entry.context.size() > 3) entry.context.erase(entry.context.begin(), entry.context.end() - 3);
    for (auto& line : entry.context)
        if (text::graphemeCount(line) > maxContext) line = "…" + reasoningLastGraphemes(line, maxContext);

    std::vector<AsyncStream<ReasoningEntry>::Continuation> targets;
    {
        // Numbering and storing share one lock, so stored entries stay in the order of n. The
        // continuations are copied because subscribers_ may change once the lock is released.
        std::lock_guard lock(mutex_);
        entry.n = next_++;
        items_.push_back(entry);
        if (items_.size() > keep_) items_.erase(items_.begin(), items_.end() - static_cast<std::ptrdiff_t>(keep_));
        for (const auto& [id, continuation] : subscribers_) targets.push_back(continuation);
    }
    for (const auto& c : targets) c.yield(entry);
    return entry;
}

std::vector<ReasoningEntry> ReasoningFeed::recent(std::int64_t limit) const
{
    std::lock_guard lock(mutex_);
    // A negative limit counts as 0, and one above the stored number returns them all.
    const auto n = std::min(items_.size(), static_cast<std::size_t>(std::max<std::int64_t>(limit, 0)));
    return {items_.end() - static_cast<std::ptrdiff_t>(n), items_.end()};
}

std::int64_t ReasoningFeed::count() const
{
    std::lock_guard lock(mutex_);
    return static_cast<std::int64_t>(items_.size());
}

void ReasoningFeed::clear()
{
    std::lock_guard lock(mutex_);
    // next_ is left alone, so numbers go on rising after a clear.
    items_.clear();
}

ReasoningFeed::Subscription ReasoningFeed::subscribe()
{
    auto [stream, continuation] =
        AsyncStream<ReasoningEntry>::makeStream(AsyncStream<ReasoningEntry>::Buffering::newest(subscriberBuffer));
    std::int64_t id = 0;
    {
        std::lock_guard lock(mutex_);
        id = nextSub_++;
        subscribers_.emplace(id, continuation);
    }
    // The feed stores the continuation, so a handler that owned the feed could keep it alive in a
    // circle.
    std::weak_ptr<ReasoningFeed> weak = weak_from_this();
    continuation.onTermination([weak, id](auto) {
        if (auto feed = weak.lock()) feed->unsubscribe(id);
    });
    return Subscription{id, std::move(stream)};
}

void ReasoningFeed::unsubscribe(std::int64_t id)
{
    // Finished only after the lock is released: the termination handler calls unsubscribe again,
    // which would block on a mutex this thread still held. Such a second call finds no id and
    // returns.
    std::optional<AsyncStream<ReasoningEntry>::Continuation> removed;
    {
        std::lock_guard lock(mutex_);
        auto it = subscribers_.find(id);
        if (it == subscribers_.end()) return;
        removed = std::move(it->second);
        subscribers_.erase(it);
    }
    removed->finish();
}

std::int64_t ReasoningFeed::subscriberCount() const
{
    std::lock_guard lock(mutex_);
    return static_cast<std::int64_t>(subscribers_.size());
}

} // namespace kelvane

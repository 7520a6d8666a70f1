/*
 * Keeps a numbered, bounded feed of entries, passes new ones to live subscribers and writes
 * entries as JSON. DenkFeed::add shortens an entry, numbers and stores it under the mutex, and
 * yields it to the subscribers once the lock is released. subscribe registers a stream whose
 * termination leads back to unsubscribe, which removes the registration before finishing the
 * stream. The mutex guards the entries, the subscribers and both number counters.
 */
#include "core/cues/DenkFeed.hpp"

#include <algorithm>

#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

std::string_view toString(DenkEintrag::Art art)
{
    switch (art) {
    case DenkEintrag::Art::schnell: return "schnell";
    case DenkEintrag::Art::regie: return "regie";
    case DenkEintrag::Art::cue: return "cue";
    }
    // Reached only for a value outside the enumerators.
    return "schnell";
}

namespace {

template <class T> void denkPutOptional(JSON& j, const char* key, const std::optional<T>& value)
{
    // An unset value leaves its key out of the object instead of writing null.
    if (value) j[key] = *value;
}

// The last `count` characters (graphemes) of `text`.
std::string denkLastGraphemes(std::string_view text, std::size_t count)
{
    const std::size_t total = text::graphemeCount(text);
    if (total <= count) return std::string(text);
    // Finds the tail by measuring the part before it: of 10 graphemes with 4 wanted, the first 6
    // are taken and their byte length is where the result starts. Cutting by bytes could split a
    // character.
    const auto skipped = text::prefixGraphemes(text, total - count);
    return std::string(text.substr(skipped.size()));
}

} // namespace

void to_json(JSON& j, const DenkEintrag::Zeile& z)
{
    // The assignment replaces the whole value, so the optional keys have to be added after it.
    j = JSON{{"art", z.art}, {"label", z.label}, {"sicherheit", z.sicherheit}, {"grund", z.grund}};
    denkPutOptional(j, "id", z.id);
    denkPutOptional(j, "wann", z.wann);
    denkPutOptional(j, "inS", z.inS);
}

void to_json(JSON& j, const DenkEintrag& e)
{
    j = JSON{{"n", e.n},
             {"t", e.t},
             {"art", std::string(toString(e.art))},
             {"zeilen", e.zeilen},
             {"regeln", e.regeln},
             {"folgen", e.folgen},
             {"kontext", e.kontext}};
    denkPutOptional(j, "anfrage", e.anfrage);
    denkPutOptional(j, "anlass", e.anlass);
    denkPutOptional(j, "dauerMs", e.dauerMs);
    denkPutOptional(j, "usd", e.usd);
    denkPutOptional(j, "tokensIn", e.tokensIn);
    denkPutOptional(j, "tokensCache", e.tokensCache);
    denkPutOptional(j, "tokensOut", e.tokensOut);
    denkPutOptional(j, "tokensDenken", e.tokensDenken);
    denkPutOptional(j, "ausblenden", e.ausblenden);
    denkPutOptional(j, "denktext", e.denktext);
    denkPutOptional(j, "hinweis", e.hinweis);
    if (e.cue) j["cue"] = *e.cue;
}

// The feed must be owned by a shared_ptr, because subscribe relies on weak_from_this; without an
// owner the termination callback would find no feed.
std::shared_ptr<DenkFeed> DenkFeed::create(std::int64_t keep) { return std::make_shared<DenkFeed>(Private{}, keep); }

// Keeps at least one entry. The maximum is taken before the cast, as a negative number would turn
// into a huge size.
DenkFeed::DenkFeed(Private, std::int64_t keep) : keep_(static_cast<std::size_t>(std::max<std::int64_t>(keep, 1))) {}

DenkEintrag DenkFeed::add(DenkEintrag entry)
{
    if (entry.denktext && text::graphemeCount(*entry.denktext) > maxDenktext)
        entry.denktext = std::string(text::prefixGraphemes(*entry.denktext, maxDenktext)) + " …";
    // Keeps the last three lines: of five, the first two go.
    if (entry.kontext.size() > 3) entry.kontext.erase(entry.kontext.begin(), entry.kontext.end() - 3);
    for (auto& line : entry.kontext)
        if (text::graphemeCount(line) > maxKontext) line = "…" + denkLastGraphemes(line, maxKontext);

    // The continuations are copied under the lock and used after it, so code that a yield sets off
    // can call back into the feed without blocking on the mutex. A subscriber removed in between
    // may still be handed this entry.
    std::vector<AsyncStream<DenkEintrag>::Continuation> targets;
    {
        std::lock_guard lock(mutex_);
        entry.n = next_++;
        items_.push_back(entry);
        if (items_.size() > keep_) items_.erase(items_.begin(), items_.end() - static_cast<std::ptrdiff_t>(keep_));
        for (const auto& [id, continuation] : subscribers_) targets.push_back(continuation);
    }
    for (const auto& c : targets) c.yield(entry);
    return entry;
}

std::vector<DenkEintrag> DenkFeed::recent(std::int64_t limit) const
{
    std::lock_guard lock(mutex_);
    // A negative limit counts as 0 and a limit above the stored number returns everything.
    const auto n = std::min(items_.size(), static_cast<std::size_t>(std::max<std::int64_t>(limit, 0)));
    return {items_.end() - static_cast<std::ptrdiff_t>(n), items_.end()};
}

std::int64_t DenkFeed::count() const
{
    std::lock_guard lock(mutex_);
    return static_cast<std::int64_t>(items_.size());
}

void DenkFeed::clear()
{
    std::lock_guard lock(mutex_);
    // The numbering is not reset and subscribers stay, so entries added later continue with higher
    // numbers.
    items_.clear();
}

DenkFeed::Subscription DenkFeed::subscribe()
{
    auto [stream, continuation] =
        AsyncStream<DenkEintrag>::makeStream(AsyncStream<DenkEintrag>::Buffering::newest(subscriberBuffer));
    std::int64_t id = 0;
    {
        std::lock_guard lock(mutex_);
        id = nextSub_++;
        subscribers_.emplace(id, continuation);
    }
    // A strong pointer here would form a cycle, with the feed holding the continuation and its
    // callback holding the feed, so neither would be freed.
    std::weak_ptr<DenkFeed> weak = weak_from_this();
    // Set after the lock is released and the id is registered, so a callback that runs at once can
    // lock the mutex and find its entry.
    continuation.onTermination([weak, id](auto) {
        if (auto feed = weak.lock()) feed->unsubscribe(id);
    });
    return Subscription{id, std::move(stream)};
}

void DenkFeed::unsubscribe(std::int64_t id)
{
    std::optional<AsyncStream<DenkEintrag>::Continuation> removed;
    {
        std::lock_guard lock(mutex_);
        auto it = subscribers_.find(id);
        // Finishing a stream can trigger its termination callback, which calls this again; the
        // second call finds no id and stops here.
        if (it == subscribers_.end()) return;
        removed = std::move(it->second);
        subscribers_.erase(it);
    }
    // Done outside the lock, because that callback needs the same mutex.
    removed->finish();
}

std::int64_t DenkFeed::subscriberCount() const
{
    std::lock_guard lock(mutex_);
    return static_cast<std::int64_t>(subscribers_.size());
}

} // namespace kelvane

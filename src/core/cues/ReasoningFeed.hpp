#pragma once

// The reasoning feed of the look-ahead and the director: the newest steps of their thinking
// (what was asked, what came back, what it cost, what followed) for the operator's director
// view, which shows the recent entries and then follows every new one.
//
// Thread safety: every operation takes the feed's lock for its own reads and writes and
// hands entries to the subscriptions after releasing it, so a slow reader never holds it.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/records/Cue.hpp"
#include "core/util/AsyncStream.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

struct ReasoningEntry {
    enum class Kind { fast, cueDirector, cue };
    struct Line {
        // "vers", "sprecher", "ansage" or "?".
        std::string art;
        std::optional<std::string> id;
        std::string label;
        double confidence = 0;
        std::string reason;
        std::optional<std::string> when;
        std::optional<double> inS;
        bool operator==(const Line&) const = default;
    };

    ReasoningEntry() = default;
    ReasoningEntry(double t_, Kind art_) : t(t_), art(art_) {}

    // Given by the feed, from 1.
    std::int64_t n = 0;
    double t = 0;
    Kind art = Kind::fast;
    std::optional<std::int64_t> requestID;
    std::optional<std::string> occasion;
    std::optional<std::int64_t> durationMs;
    std::optional<double> usd;
    std::optional<std::int64_t> tokensIn;
    std::optional<std::int64_t> tokensCache;
    std::optional<std::int64_t> tokensOut;
    std::optional<std::int64_t> tokensThink;
    std::vector<Line> textLines;
    std::optional<std::string> hide;
    std::optional<std::string> denktext;
    std::vector<std::string> rules;
    std::vector<std::string> follow;
    std::vector<std::string> context;
    std::optional<std::string> hint;
    std::optional<Cue> cue;
    bool operator==(const ReasoningEntry&) const = default;
};

std::string_view toString(ReasoningEntry::Kind art);
void to_json(JSON& j, const ReasoningEntry::Line& z);
void to_json(JSON& j, const ReasoningEntry& e);

class ReasoningFeed : public std::enable_shared_from_this<ReasoningFeed> {
public:
    static constexpr std::int64_t defaultKeep = 50;
    static constexpr std::size_t maxDenktext = 4000;
    static constexpr std::size_t maxContext = 400;
    static constexpr std::size_t subscriberBuffer = 200;

    // Keeps the newest `keep` entries (at least 1).
    static std::shared_ptr<ReasoningFeed> create(std::int64_t keep = defaultKeep);
    struct Private {};
    ReasoningFeed(Private, std::int64_t keep);

    // Shortens the texts, numbers the entry, stores it and hands it to every subscription.
    ReasoningEntry add(ReasoningEntry entry);
    // The newest `limit` entries, oldest first.
    std::vector<ReasoningEntry> recent(std::int64_t limit) const;
    std::int64_t count() const;
    void clear();

    struct Subscription {
        std::int64_t id = 0;
        AsyncStream<ReasoningEntry> events;
    };
    // Receives every entry added from now on; a reader that falls behind loses its oldest
    // unread entries beyond 200.
    Subscription subscribe();
    void unsubscribe(std::int64_t id);
    std::int64_t subscriberCount() const;

private:
    mutable std::mutex mutex_;
    std::vector<ReasoningEntry> items_;
    std::int64_t next_ = 1;
    std::map<std::int64_t, AsyncStream<ReasoningEntry>::Continuation> subscribers_;
    std::int64_t nextSub_ = 1;
    std::size_t keep_;
};

} // namespace kelvane

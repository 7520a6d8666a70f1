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

struct DenkEintrag {
    enum class Art { schnell, regie, cue };
    struct Zeile {
        // "vers", "sprecher", "ansage" or "?".
        std::string art;
        std::optional<std::string> id;
        std::string label;
        double sicherheit = 0;
        std::string grund;
        std::optional<std::string> wann;
        std::optional<double> inS;
        bool operator==(const Zeile&) const = default;
    };

    DenkEintrag() = default;
    DenkEintrag(double t_, Art art_) : t(t_), art(art_) {}

    // Given by the feed, from 1.
    std::int64_t n = 0;
    double t = 0;
    Art art = Art::schnell;
    std::optional<std::int64_t> anfrage;
    std::optional<std::string> anlass;
    std::optional<std::int64_t> dauerMs;
    std::optional<double> usd;
    std::optional<std::int64_t> tokensIn;
    std::optional<std::int64_t> tokensCache;
    std::optional<std::int64_t> tokensOut;
    std::optional<std::int64_t> tokensDenken;
    std::vector<Zeile> zeilen;
    std::optional<std::string> ausblenden;
    std::optional<std::string> denktext;
    std::vector<std::string> regeln;
    std::vector<std::string> folgen;
    std::vector<std::string> kontext;
    std::optional<std::string> hinweis;
    std::optional<Cue> cue;
    bool operator==(const DenkEintrag&) const = default;
};

std::string_view toString(DenkEintrag::Art art);
void to_json(JSON& j, const DenkEintrag::Zeile& z);
void to_json(JSON& j, const DenkEintrag& e);

class DenkFeed : public std::enable_shared_from_this<DenkFeed> {
public:
    static constexpr std::int64_t defaultKeep = 50;
    static constexpr std::size_t maxDenktext = 4000;
    static constexpr std::size_t maxKontext = 400;
    static constexpr std::size_t subscriberBuffer = 200;

    // Keeps the newest `keep` entries (at least 1).
    static std::shared_ptr<DenkFeed> create(std::int64_t keep = defaultKeep);
    struct Private {};
    DenkFeed(Private, std::int64_t keep);

    // Shortens the texts, numbers the entry, stores it and hands it to every subscription.
    DenkEintrag add(DenkEintrag entry);
    // The newest `limit` entries, oldest first.
    std::vector<DenkEintrag> recent(std::int64_t limit) const;
    std::int64_t count() const;
    void clear();

    struct Subscription {
        std::int64_t id = 0;
        AsyncStream<DenkEintrag> events;
    };
    // Receives every entry added from now on; a reader that falls behind loses its oldest
    // unread entries beyond 200.
    Subscription subscribe();
    void unsubscribe(std::int64_t id);
    std::int64_t subscriberCount() const;

private:
    mutable std::mutex mutex_;
    std::vector<DenkEintrag> items_;
    std::int64_t next_ = 1;
    std::map<std::int64_t, AsyncStream<DenkEintrag>::Continuation> subscribers_;
    std::int64_t nextSub_ = 1;
    std::size_t keep_;
};

} // namespace kelvane

#pragma once

// Who spoke from when, on the audio clock: one entry per change of the voice stamp, in time
// order, at most `limit` entries. A sentence takes the stamp of the latest change at most
// `tolerance` seconds after its start, so a change decided (or clicked) just after a speaker
// began still reaches that speaker's first sentence.

#include <algorithm>
#include <cstddef>
#include <deque>
#include <optional>

namespace kelvane {

template <class Stamp> class VoiceTimeline {
public:
    static constexpr std::size_t limit = 200;
    static constexpr double tolerance = 1.5;

    struct Entry {
        double at = 0;
        Stamp stamp;
    };

    // After every entry at or before `at`, so a change stamped back in time keeps the order;
    // beyond the limit the earliest entries go.
    void insert(double at, Stamp stamp)
    {
        const auto later =
            std::upper_bound(entries_.begin(), entries_.end(), at, [](double t, const Entry& e) { return t < e.at; });
        entries_.insert(later, Entry{at, std::move(stamp)});
        while (entries_.size() > limit) entries_.pop_front();
    }

    // The stamp of the sentence that began at `start`: the newest entry at most `tolerance`
    // after it.
    std::optional<Stamp> stampFor(double start) const
    {
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
            if (it->at <= start + tolerance) return it->stamp;
        return std::nullopt;
    }

    void clear() { entries_.clear(); }
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    const std::deque<Entry>& entries() const { return entries_; }

private:
    std::deque<Entry> entries_;
};

} // namespace kelvane

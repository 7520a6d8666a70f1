#pragma once

// The reports of the sibling presenter app (its video, song-text slide and countdown), checked
// and normalised into the objects the readers and the broadcast see, and the store that keeps
// the latest report of each kind.
//
// Thread safety: PresenterNotice is pure. PresenterStore guards its map with `mutex_`,
// held only for a lookup, one store or one complete scan.

#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/util/JSON.hpp"

namespace kelvane {

namespace PresenterNotice {

// A refused report; its text goes back to the sender.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The kinds in the order every listing uses.
inline constexpr std::string_view kinds[] = {"video", "liedtext", "countdown"};
inline constexpr double silenceLimit = 45;

struct Normalized {
    JSON object;
    bool active = false;
};

Normalized video(const JSON& report, double now);
Normalized liedtext(const JSON& report, double now);
Normalized countdown(const JSON& report, double now);
// Throws Error "unbekannte Art …" for any other kind.
Normalized normalise(std::string_view art, const JSON& report, double now);

JSON leer(std::string_view art);
JSON stale(JSON object, std::string_view art, double now);
bool essentialDifferent(const JSON& before, const JSON& updated);

} // namespace PresenterNotice

class PresenterStore {
public:
    struct Entry {
        JSON object;
        double received = 0;
        bool active = false;
    };

    std::optional<Entry> entry(std::string_view art) const;
    void set(Entry entry, std::string_view art);
    // Ends every active kind silent for more than 45 s; the kinds ended, sorted.
    std::vector<std::string> expire(double now);

    // What readers and the broadcast get of one kind at `now`.
    JSON object(std::string_view art, double now) const;
    JSON all(double now) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, Entry, std::less<>> state_; // guarded by mutex_
};

} // namespace kelvane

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
inline constexpr std::string_view arten[] = {"video", "liedtext", "countdown"};
inline constexpr double silenceLimit = 45;

struct Normalized {
    JSON objekt;
    bool aktiv = false;
};

Normalized video(const JSON& report, double jetzt);
Normalized liedtext(const JSON& report, double jetzt);
Normalized countdown(const JSON& report, double jetzt);
// Throws Error "unbekannte Art …" for any other kind.
Normalized normalise(std::string_view art, const JSON& report, double jetzt);

JSON leer(std::string_view art);
JSON stale(JSON objekt, std::string_view art, double jetzt);
bool essentialDifferent(const JSON& vorher, const JSON& neu);

} // namespace PresenterNotice

class PresenterStore {
public:
    struct Entry {
        JSON objekt;
        double received = 0;
        bool aktiv = false;
    };

    std::optional<Entry> eintrag(std::string_view art) const;
    void setzen(Entry eintrag, std::string_view art);
    // Ends every active kind silent for more than 45 s; the kinds ended, sorted.
    std::vector<std::string> expire(double jetzt);

    // What readers and the broadcast get of one kind at `jetzt`.
    JSON objekt(std::string_view art, double jetzt) const;
    JSON alle(double jetzt) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, Entry, std::less<>> state_; // guarded by mutex_
};

} // namespace kelvane

#pragma once

// Sermon-outline markers in the live transcript ("mein zweiter Punkt", "erstens", "meine
// Überschrift is …"), whether a heading's title was spoken, and talk about a video or the
// screen. Pure functions over fixed patterns compiled once; callable from any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/running_order/RunningOrder.hpp"

namespace kelvane {

struct Outline {
    Outline() = delete;

    struct Marker {
        // The point's number 1 to 6; none for "nächste", "letzte" and heading phrases.
        std::optional<int> ordinal;
        // Weak evidence (an enumeration word): counts only once the title is heard as well.
        bool needsTitle = false;
        // Just after the marker phrase, in UTF-16 code units of the examined text.
        std::size_t end = 0;
        bool operator==(const Marker&) const = default;
    };

    // The texts below are folded and lower-cased (RunningOrder::fold, then lower case).
    // The marker whose phrase ends last.
    static std::optional<Marker> marker(std::string_view text);
    // The words of a heading that count: 3 characters or more, no stop word, no number. The
    // words of the church's name (`congregation`, the setting; its place word among them) are stop
    // words like the brand word: a title that names the church does not point to one heading.
    static std::vector<std::string> titleWords(std::string_view title, std::string_view congregation = {});
    static bool titleSaid(std::string_view title, std::string_view text, bool locker,
                          std::string_view congregation = {});
    static bool screenSignal(std::string_view text);
    // The outline number 1 to 9 that an entry's text or title begins with ("3. Gott ruft").
    static std::optional<int> number(const RunningOrder::Entry& entry);
};

} // namespace kelvane

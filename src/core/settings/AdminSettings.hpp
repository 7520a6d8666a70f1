#pragma once

// The settings as the admin pages show and edit them: one JSON document that regroups the
// fields of AppSettings into sections, shows the two passwords only as set or not set, and
// adds the read-only values the pages draw their controls from (choice lists, ranges,
// standard values). merge() applies such a document, often only some of its sections, back
// to a record: a present and valid key changes its setting, anything else is ignored, and
// numbers are clamped into their ranges. Plain functions on values; any thread.

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/AppSettings.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

class AdminSettings {
public:
    AdminSettings() = delete;

    // The faults that refuse a whole document. The web server answers each with
    // "Einstellungen ungültig"; only a topic too long carries a text of its own ("Thema zu
    // lang (max. 500 Zeichen)"), which the briefing of the JSON API and the window show.
    class MergeError : public std::runtime_error {
    public:
        enum class Kind { notAnObject, badLanguages, badGuestNet, topicTooLong };
        explicit MergeError(Kind kind);
        Kind kind() const noexcept { return kind_; }
        bool operator==(const MergeError& other) const { return kind_ == other.kind_; }

    private:
        Kind kind_;
    };

    static constexpr std::string_view version = "0.1";
    static constexpr std::array<std::string_view, 3> elevenLabsModels{"eleven_flash_v2_5", "eleven_turbo_v2_5",
                                                                      "eleven_multilingual_v2"};

    // The topic of the day goes with every translation: longer ones are refused, not cut.
    static constexpr std::size_t topicLimit = 500;
    // Throws topicTooLong for a topic over topicLimit characters (graphemes).
    static void checkTopic(std::string_view topic);

    static JSON object(const AppSettings& settings);
    // The dotted paths of the members merge() never changes (choice lists, ranges, standard
    // values, stamps), sorted: the pages lock their fields.
    static std::vector<std::string> readOnlyKeys();
    // Compact, keys sorted at every level, slashes unescaped; "{}" should writing fail.
    static std::string data(const AppSettings& settings);

    // Parses `json` (a syntax error is thrown as DecodeError), then merges. `now` (seconds
    // since 1970) stamps a newly entered prepaid balance.
    static void mergeJSON(std::string_view json, AppSettings& settings, double now);
    // Throws badLanguages (nothing applied), badGuestNet or topicTooLong (the keys before them
    // applied): callers merge into a copy and keep it only on success.
    static void merge(const JSON& document, AppSettings& settings, double now);
};

} // namespace kelvane

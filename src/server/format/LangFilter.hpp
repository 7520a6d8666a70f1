#pragma once

// Which translations an API request asks for: some codes, none, or all of them.

#include <optional>
#include <set>
#include <string>

namespace kelvane {

struct LangFilter {
    enum class Kind { some, none, all };
    Kind kind = Kind::all;
    // Lower-case codes, for `some`.
    std::set<std::string> codes;

    static LangFilter all() { return {}; }
    static LangFilter none() { return {Kind::none, {}}; }
    static LangFilter some(std::set<std::string> codes) { return {Kind::some, std::move(codes)}; }

    // The filter of a request's or a tool's argument: none without a text or for blanks, all
    // for exactly "*" or "all", else the set of the usable codes (at most 12 safe characters
    // each, lower-cased) of its comma-separated pieces, none when no piece is usable.
    static LangFilter parse(const std::optional<std::string>& text);
    bool operator==(const LangFilter&) const = default;

    bool admits(const std::string& code) const
    {
        return kind == Kind::all || (kind == Kind::some && codes.contains(code));
    }
};

} // namespace kelvane

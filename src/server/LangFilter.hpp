#pragma once

// Which translations an API request asks for: some codes, none, or all of them.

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

    bool admits(const std::string& code) const
    {
        return kind == Kind::all || (kind == Kind::some && codes.contains(code));
    }
};

} // namespace kelvane

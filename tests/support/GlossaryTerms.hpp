#pragma once

#include <string>
#include <vector>

#include "core/text/GlossaryEntry.hpp"

namespace kelvane::test {

// The terms of a list of entries, in order: what most glossary checks compare.
inline std::vector<std::string> termsOf(const std::vector<GlossaryEntry>& entries)
{
    std::vector<std::string> out;
    out.reserve(entries.size());
    for (const auto& e : entries) out.push_back(e.term);
    return out;
}

} // namespace kelvane::test

#pragma once

// The answer of the training suggestions: the glossary suggester's names, terms and misheard
// words and the consistency finder's inconsistent renderings, each with a stable key by which
// the administrator accepts or ignores it; suggestions whose key is on the ignore list are left
// out and only counted. Pure: computed from the values passed in.

#include <set>
#include <string>
#include <vector>

#include "core/text/GlossaryEntry.hpp"
#include "core/util/JSONFwd.hpp"
#include "server/ConsistencyFinder.hpp"
#include "server/GlossarySuggester.hpp"

namespace kelvane {

struct TrainingSuggester {
    static constexpr const char* hintText =
        "inconsistent = mal so, mal so übersetzt (Vorschlag = häufigste); names/terms/misheard wie "
        "glossar_vorschlaege.";

    // `sessions` in the order chosen by the caller (newest first); their sentences together,
    // in that order, are what the consistency finder reads.
    static JSON suggestions(const std::vector<GlossarySuggester::Transcript>& sessions,
                            const std::vector<GlossaryEntry>& glossary, const std::set<std::string>& ignored,
                            const GlossarySuggester& glossarySuggester, const ConsistencyFinder& consistency);

    // The items of one list whose key is not ignored, each with its "key"; `hidden` counts the
    // others.
    static JSON unignored(const JSON& list, const std::string& kind, const std::set<std::string>& ignored,
                          std::int64_t& hidden);
    // "kind:word" or "kind:word:term", lower-cased.
    static std::string key(const std::string& kind, const JSON& item);
    static std::string key(const ConsistencyFinder::Finding& finding);
    static JSON inconsistentItem(const ConsistencyFinder::Finding& finding);
};

} // namespace kelvane

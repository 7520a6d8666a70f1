/*
 * Merges the results of two finders into one JSON answer and filters both by the ignore list. The
 * suggester's three lists pass through unignored, the consistency findings through a loop of their
 * own, and all add to one count of hidden items. The keys built here come back from the page and
 * are stored in the ignore list, so a change to their format would make ignored suggestions appear
 * again.
 */
#include "server/TrainingSuggester.hpp"

#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

// For kind "hoerfehler", word "Gnode" and term "Gnade" this gives "hoerfehler:gnode:gnade".
// Without a term the last part and its colon are left out.
std::string TrainingSuggester::key(const std::string& kind, const JSON& item)
{
    std::string word;
    std::optional<std::string> term;
    if (item.is_object()) {
        if (const JSON* w = json::member(item, "word"); w && w->is_string()) word = w->get<std::string>();
        if (const JSON* t = json::member(item, "term"); t && t->is_string()) term = t->get<std::string>();
    }
    std::string out = kind + ":" + text::lower(word);
    if (term) out += ":" + text::lower(*term);
    return out;
}

std::string TrainingSuggester::key(const ConsistencyFinder::Finding& finding)
{
    // Built from the stem, not the displayed term, and with the language, so ignoring a finding
    // for one language leaves the others visible.
    return "uneinheitlich:" + finding.language + ":" + finding.stem;
}

JSON TrainingSuggester::unignored(const JSON& list, const std::string& kind, const std::set<std::string>& ignored,
                                  std::int64_t& hidden)
{
    JSON kept = JSON::array();
    if (!list.is_array()) return kept;
    for (const auto& item : list) {
        // Items that are not objects are dropped without being counted as hidden.
        if (!item.is_object()) continue;
        const std::string k = key(kind, item);
        if (ignored.contains(k)) {
            ++hidden;
            continue;
        }
        JSON copy = item;
        copy["key"] = k;
        kept.push_back(std::move(copy));
    }
    return kept;
}

JSON TrainingSuggester::inconsistentItem(const ConsistencyFinder::Finding& finding)
{
    JSON renderings = JSON::array();
    for (const auto& r : finding.renderings)
        renderings.push_back(
            JSON{{"text", r.text}, {"count", r.count}, {"example", r.example}, {"translation", r.exampleTranslation}});
    // The suggestion is simply the first rendering, so it relies on the finder putting the most
    // frequent one first.
    JSON item{{"key", key(finding)},
              {"kind", "uneinheitlich"},
              {"term", finding.term},
              {"language", finding.language},
              {"count", finding.count},
              {"suggestion", finding.renderings.empty() ? std::string() : finding.renderings.front().text},
              {"renderings", std::move(renderings)}};
    if (finding.entry) item["entry"] = *finding.entry;
    return item;
}

JSON TrainingSuggester::suggestions(const std::vector<GlossarySuggester::Transcript>& sessions,
                                    const std::vector<GlossaryEntry>& glossary, const std::set<std::string>& ignored,
                                    const GlossarySuggester& glossarySuggester, const ConsistencyFinder& consistency)
{
    JSON answer = glossarySuggester.suggest(sessions, glossary);
    // Ensures an object, since the assignments by name below would throw on an array or a string.
    if (!answer.is_object()) answer = JSON::object();
    std::int64_t hidden = 0;
    // Returns a copy, so the old list stays intact while the member of the same name is
    // overwritten.
    const auto list = [&answer](const char* name) {
        const JSON* m = json::member(answer, name);
        return m ? *m : JSON::array();
    };
    answer["names"] = unignored(list("names"), "name", ignored, hidden);
    answer["terms"] = unignored(list("terms"), "begriff", ignored, hidden);
    answer["misheard"] = unignored(list("misheard"), "hoerfehler", ignored, hidden);

    std::vector<Sentence> all;
    for (const auto& [_, sentences] : sessions) all.insert(all.end(), sentences.begin(), sentences.end());
    JSON inconsistent = JSON::array();
    for (const auto& finding : consistency.findings(all, glossary)) {
        if (ignored.contains(key(finding))) {
            ++hidden;
            continue;
        }
        inconsistent.push_back(inconsistentItem(finding));
    }
    answer["inconsistent"] = std::move(inconsistent);
    answer["ignoredHidden"] = hidden;
    answer["hint"] = hintText;
    return answer;
}

} // namespace kelvane

#include "server/TranscriptSearch.hpp"

#include <algorithm>

#include "core/text/Text.hpp"

namespace kelvane::TranscriptSearch {

namespace {

constexpr text::CompareOptions searchFolding{true, true, true};

} // namespace

std::string fold(std::string_view text) { return text::comparisonKey(text, searchFolding); }

std::vector<Hit> search(std::string_view query, const std::vector<Sentence>& sentences, const std::string& session,
                        const LangFilter& languages, std::int64_t limit)
{
    std::vector<Hit> hits;
    const std::string wanted = fold(text::trim(query));
    if (wanted.empty() || limit <= 0) return hits;
    const auto found = [&wanted](std::string_view text) { return fold(text).find(wanted) != std::string::npos; };
    for (const auto& sentence : sentences) {
        if (found(sentence.text)) {
            hits.push_back({session, sentence.seq, sentence.source.rawValue, sentence.text, sentence.start});
        } else if (languages.kind != LangFilter::Kind::none) {
            // std::map keeps the codes in ascending order.
            for (const auto& [code, translation] : sentence.translations) {
                if (!languages.admits(code) || !found(translation)) continue;
                hits.push_back({session, sentence.seq, code, translation, sentence.start});
                break;
            }
        }
        if (static_cast<std::int64_t>(hits.size()) >= limit) break;
    }
    return hits;
}

} // namespace kelvane::TranscriptSearch

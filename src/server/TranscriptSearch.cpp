#include "server/TranscriptSearch.hpp"

#include <algorithm>
#include <unordered_map>

#include "core/text/Text.hpp"

namespace kelvane::TranscriptSearch {

namespace {

constexpr text::CompareOptions searchFolding{true, true, true};

bool searchASCII(char c) { return static_cast<unsigned char>(c) < 0x80; }

// The folded form of one run of non-ASCII text; single characters (an umlaut, an accented
// letter) are looked up once per thread, since a search folds the same few of them a million
// times.
const std::string& searchFoldedRun(std::string_view run, std::unordered_map<std::string, std::string>& cache)
{
    auto it = cache.find(std::string(run));
    if (it == cache.end()) {
        if (cache.size() > 4096) cache.clear();
        it = cache.emplace(std::string(run), text::comparisonKey(run, searchFolding)).first;
    }
    return it->second;
}

} // namespace

// Folded run by run: ASCII letters lower-cased, each stretch of other characters by ICU on its
// own. The same as folding the whole text, because marks are dropped before anything composes,
// and a mark never composes with an ASCII letter once it is gone.
std::string fold(std::string_view text)
{
    thread_local std::unordered_map<std::string, std::string> cache;
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (searchASCII(text[at])) {
            const char c = text[at++];
            out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && !searchASCII(text[end])) ++end;
        const std::string_view run = text.substr(at, end - at);
        if (run.size() <= 4)
            out += searchFoldedRun(run, cache);
        else
            out += text::comparisonKey(run, searchFolding);
        at = end;
    }
    return out;
}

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

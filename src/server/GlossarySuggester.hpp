#pragma once

// Proposes glossary entries from the transcripts of recent sessions: names the name finder
// sees, frequent words outside the German vocabulary, and words that look or sound like an
// existing glossary term (candidates for a misrecognition of it). One JSON object for an
// administrator or an assistant, to be checked before anything is entered; nothing is written.
//
// suggest() is pure apart from what `knowledge` does. The standard word knowledge reads the
// system's German and English word lists (Debian's wngerman and wamerican) once per process;
// without the German list every word counts as German, so only names are proposed.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/records/Sentence.hpp"
#include "core/text/GlossaryEntry.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

class GlossarySuggester {
public:
    enum class Knowledge { german, english, unknown };

    struct Candidate {
        std::string word;
        std::int64_t count = 0;
        std::set<std::string> sessions;
        std::string example;
        // "name", "englisch", "unbekannt" or "hoerfehler".
        std::string kind;
        std::optional<std::string> term;
        std::optional<double> similarity;

        JSON json() const;
    };

    // A session id and its sentences, in order.
    using Transcript = std::pair<std::string, std::vector<Sentence>>;
    // (key, term) of the glossary's terms for the mishearing check.
    using Key = std::pair<std::string, std::string>;

    // Word lists: only membership is asked, case-sensitively. Absent: not available.
    struct Vocabulary {
        std::optional<std::unordered_set<std::string>> german;
        std::optional<std::unordered_set<std::string>> english;
        // One word a line; none when the file cannot be read.
        static std::optional<std::unordered_set<std::string>> readList(const std::string& path);
    };

    static constexpr const char* hintText =
        "names = Namen, terms = Wörter außerhalb des deutschen Wortschatzes (englisch/unbekannt), misheard = ähnlich "
        "zu einem Glossar-Begriff (term) – vor dem Eintragen prüfen.";

    std::function<Knowledge(const std::string&)> knowledge;
    std::function<std::vector<std::string>(const std::string&)> names;
    std::int64_t minCount = 2;
    std::int64_t limit = 25;

    // The suggester with the standard knowledge and name finder.
    static GlossarySuggester standard(std::int64_t minCount, std::int64_t limit);

    JSON suggest(const std::vector<Transcript>& sessions, const std::vector<GlossaryEntry>& glossary) const;

    // The standard word knowledge over the process-wide word lists, loaded on first use.
    static Knowledge defaultKnowledge(const std::string& word);
    // The same rules over given lists.
    static Knowledge knowledgeWith(const Vocabulary& vocabulary, const std::string& word);
    // Names of persons, places and organisations in one sentence, in text order.
    static std::vector<std::string> defaultNames(const std::string& text);
    static std::vector<std::string> namesWith(const Vocabulary& vocabulary, const std::string& text);
    // A lemma of one German word; none where no lemmatiser answers.
    static std::optional<std::string> lemma(const std::string& word);

    static std::string snippet(std::string_view text, std::string_view word);
    // 1 − Levenshtein distance ÷ the longer length, over characters.
    static double similarity(std::string_view a, std::string_view b);
    // Cologne phonetics.
    static std::string phoneticKey(std::string_view word);
    static std::optional<std::pair<std::string, double>> bestMisheard(const std::string& word,
                                                                      const std::vector<Key>& keys);
    static std::set<std::string> knownWords(const std::vector<GlossaryEntry>& glossary);
    static std::vector<Key> misheardKeys(const std::vector<GlossaryEntry>& glossary);
    // The matches of the word pattern, in text order.
    static std::vector<std::string> words(std::string_view text);
    static bool isStopWord(const std::string& lowered);
};

} // namespace kelvane

#pragma once

// Reading along: the latest spoken words aligned against the wording of a reading of the
// running order, to learn whether it is being read now and how far. Plain values and pure
// functions; the vocabulary and the table are caches their owner mutates, nothing locks.
//
// Memory is bounded by clearing whole caches at their limits: a pasted running order of any
// size cannot grow them past a few tens of megabytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kelvane {

struct ReadAlong {
    ReadAlong() = delete;

    static constexpr std::size_t maxVocabWords = 200'000;
    static constexpr std::size_t maxCachedPairs = 400'000;
    static constexpr std::size_t maxCachedRows = 20'000;
    // The row cache is also cleared when its rows hold more similarities than this, so a
    // table of very many columns (a huge import) keeps its cache at about 32 MB.
    static constexpr std::size_t maxCachedCells = 4'000'000;

    // One read-along text: an entry's own wording or one of its parts.
    struct Text {
        std::string entryID;
        std::optional<std::string> partID;
        int index = 0;
        int parts = 1;
        std::vector<std::string> words;
        std::vector<bool> content;

        Text() = default;
        Text(std::string entryID, std::optional<std::string> partID, int index, int parts, std::string_view text);

        bool operator==(const Text&) const = default;
    };

    // Numbers words and caches the similarity of id pairs.
    struct Vocab {
        std::unordered_map<std::string, int> ids;
        std::vector<std::string> words;
        std::unordered_map<std::uint64_t, double> sims;

        int id(const std::string& word);
        std::vector<int> idsOf(const std::vector<std::string>& words);
        double sim(int i, int j);
    };

    // Similarities between the column words (the words of the read-along texts) and spoken
    // words, one cached row per spoken word.
    struct Table {
        // A spoken word's similarity to every column, and the columns it is like at all (a
        // similarity above 0) in ascending order: the few an alignment has to look at.
        struct Row {
            std::vector<double> values;
            std::vector<int> like;
        };

        std::unordered_map<int, int> columns;
        std::vector<std::string> columnWords;
        std::unordered_map<std::string, Row> rows;

        std::vector<int> columnsFor(const std::vector<std::string>& words, Vocab& vocab);
        // Valid until the next call of columnsFor, row or entry, which may clear the cache.
        const std::vector<double>& row(const std::string& spoken);
        const Row& entry(const std::string& spoken);
    };

    // One alignment. Positions ending in S count text words, those ending in W spoken words.
    struct Match {
        double score = 0;
        int startS = 0;
        int endS = -1;
        int startW = 0;
        int endW = -1;
        int matches = 0;
        int contents = 0;
        int m = 0;
        int n = 0;

        // Share of the text read up to the last matched word.
        double progress() const;
        bool anchored() const;
        // The hit reaches to within `slack` words of the latest spoken word.
        bool readingNow(int slack) const;
        // Dense and long enough to trust as the start of a reading.
        bool strongStart() const;

        bool operator==(const Match&) const = default;
    };

    // Folded, lower-cased words; words of numerals only (verse numbers) dropped.
    static std::vector<std::string> words(std::string_view text);
    // At least 4 characters and no stop word.
    static bool isContent(const std::string& word);
    // The folded German function words.
    static bool isStopWord(std::string_view word);
    // 1 for equal words, 0.8 for near ones, else 0.
    static double similarity(std::string_view a, std::string_view b);

    // The text given as column numbers and content flags, the spoken words as their rows
    // (copies: a row of the table may be cleared while the window is gathered).
    static std::optional<Match> align(const std::vector<int>& columns, const std::vector<bool>& content,
                                      const std::vector<std::vector<double>>& rows);
    // The same from each text word's similarities to the n spoken words, in spoken order (a
    // caller aligning many texts against one window gathers each column once). `live`, when
    // given, flags each text word that some spoken word can match (a content word a like one,
    // another word an equal one), so the rows of the others are skipped unread.
    static std::optional<Match> align(const std::vector<const double*>& textSimilarities, int n,
                                      const std::vector<bool>& content, const std::vector<std::uint8_t>* live);
    // Text word ids against spoken word ids, the similarity from the vocabulary.
    static std::optional<Match> align(const std::vector<int>& text, const std::vector<bool>& content,
                                      const std::vector<int>& spoken, Vocab& vocab);
    // A text against spoken words through a vocabulary made for the call.
    static std::optional<Match> align(const Text& text, const std::vector<std::string>& spoken);
};

} // namespace kelvane

#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// The verses a reference spans, both ends included. A reference built or decoded with its
// end before its start spans nothing.
struct VerseRange {
    int first = 0;
    int last = 0;

    bool isEmpty() const { return last < first; }
    bool contains(long long verse) const { return verse >= first && verse <= last; }
    bool operator==(const VerseRange&) const = default;
};

// A Bible passage: a book (OSIS code), a chapter and optionally one verse or a range.
// Equality and hashing ignore `matchedText`: the same passage found in two texts is one.
struct BibleReference {
    std::string book;
    int chapter = 0;
    std::optional<int> verseStart;
    // Set only for a range; not below verseStart when it came from the parser.
    std::optional<int> verseEnd;
    // The text the reference was recognized from; empty otherwise.
    std::string matchedText;

    BibleReference() = default;
    // A verseEnd equal to verseStart is stored as nothing.
    BibleReference(std::string book, int chapter, std::optional<int> verseStart = std::nullopt,
                   std::optional<int> verseEnd = std::nullopt, std::string matchedText = {});

    // German name of the book, or the code itself when the table does not know it.
    std::string bookName() const;
    // "Johannes 3", "Johannes 3,16", "1. Korinther 13,4–7".
    std::string description() const;
    // "John.3", "John.3.16", "John.3.16-John.3.18".
    std::string osis() const;
    // Nothing for a whole chapter.
    std::optional<VerseRange> verses() const;
    // Built again without matchedText: a one-verse range becomes a single verse, and an end
    // without a start goes.
    BibleReference normalized() const;

    bool operator==(const BibleReference& other) const
    {
        return book == other.book && chapter == other.chapter && verseStart == other.verseStart &&
               verseEnd == other.verseEnd;
    }
};

std::ostream& operator<<(std::ostream& out, const BibleReference& reference);

void to_json(JSON& j, const BibleReference& r);
// "book", "chapter" and "matchedText" are required; the values are kept as they are.
void from_json(const JSON& j, BibleReference& r);

} // namespace kelvane

template <> struct std::hash<kelvane::BibleReference> {
    std::size_t operator()(const kelvane::BibleReference& r) const noexcept;
};

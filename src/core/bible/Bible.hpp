#pragma once

// One language's Bible text in memory: book (OSIS code) → chapter key → verse key → text,
// all keys as the file writes them. Immutable once built and shared between threads.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bible/BibleReference.hpp"

namespace kelvane {

// The nested maps as a file spells them, for bibles given in memory.
using BibleText = std::map<std::string, std::map<std::string, std::map<std::string, std::string>>>;

class BibleChapter {
public:
    struct Verse {
        std::string key;
        std::string text;
        // The key read as a decimal integer (optional sign, ASCII digits, 64-bit); nothing
        // for other keys.
        std::optional<std::int64_t> number;
        // The key is exactly the decimal text of `number` ("16", not "016" or "+16"), the
        // form a lookup of one verse builds.
        bool canonical = false;
    };

    explicit BibleChapter(const std::map<std::string, std::string>& verses = {});
    BibleChapter(std::vector<std::pair<std::string, std::string>> verses);

    std::size_t size() const { return verses_.size(); }
    // The verse whose key is `key`, or nothing.
    const std::string* text(std::string_view key) const;
    // Every verse whose key reads as a number, ascending by that number.
    std::vector<const Verse*> numberedVerses() const;
    // Verses first..last (both included) whose keys are their numbers' plain decimal text,
    // ascending. Walks only the verses that exist, however large the range.
    std::vector<const Verse*> versesIn(std::int64_t first, std::int64_t last) const;
    // All verses, ordered by key text.
    std::vector<const Verse*> all() const;

private:
    void index();

    // Ordered by (has number, number, key); numbered verses first.
    std::vector<Verse> verses_;
};

class Bible {
public:
    using Book = std::map<std::string, BibleChapter, std::less<>>;

    Bible() = default;
    explicit Bible(const BibleText& text);
    explicit Bible(std::map<std::string, Book, std::less<>> books);

    const std::map<std::string, Book, std::less<>>& books() const { return books_; }
    const Book* book(std::string_view osis) const;
    const BibleChapter* chapter(std::string_view osis, int chapter) const;
    // Verse entries of all books and chapters.
    std::size_t verseCount() const;

    // The nested maps back, as a file spells them.
    BibleText text() const;

private:
    std::map<std::string, Book, std::less<>> books_;
};

using BiblePtr = std::shared_ptr<const Bible>;

} // namespace kelvane

/*
 * Gives a passage its German and OSIS spellings, its verse span, its JSON form and its hash. The
 * constructor brings the verses into one shape, while values read from JSON keep theirs, so the
 * same passage can arrive in two shapes; normalized() sends it through the constructor again and
 * makes such values comparable.
 */
#include "core/bible/BibleReference.hpp"

#include "core/bible/BibleBooks.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

// 16 to 16 becomes plain 16, so both spellings of the passage compare equal. An end without a
// start is kept.
BibleReference::BibleReference(std::string book_, int chapter_, std::optional<int> verseStart_,
                               std::optional<int> verseEnd_, std::string matchedText_)
    : book(std::move(book_)), chapter(chapter_), verseStart(verseStart_),
      verseEnd(verseEnd_ && verseStart_ && *verseEnd_ == *verseStart_ ? std::nullopt : verseEnd_),
      matchedText(std::move(matchedText_))
{
}

std::string BibleReference::bookName() const
{
    if (auto name = BibleBooks::germanName(book)) return *name;
    return book;
}

std::string BibleReference::description() const
{
    std::string out = bookName() + " " + std::to_string(chapter);
    if (verseStart) {
        out += "," + std::to_string(*verseStart);
        if (verseEnd) out += "\u2013" + std::to_string(*verseEnd);
    }
    return out;
}

std::string BibleReference::osis() const
{
    const std::string chapterPart = book + "." + std::to_string(chapter);
    if (!verseStart) return chapterPart;
    std::string out = chapterPart + "." + std::to_string(*verseStart);
    if (verseEnd) out += "-" + chapterPart + "." + std::to_string(*verseEnd);
    return out;
}

std::optional<VerseRange> BibleReference::verses() const
{
    if (!verseStart) return std::nullopt;
    // An end before the start is passed on unchanged and gives an empty range.
    return VerseRange{*verseStart, verseEnd.value_or(*verseStart)};
}

BibleReference BibleReference::normalized() const
{
    // The end is dropped here because the constructor folds it only when both verses are present.
    return BibleReference(book, chapter, verseStart, verseStart ? verseEnd : std::nullopt, {});
}

std::ostream& operator<<(std::ostream& out, const BibleReference& reference) { return out << reference.description(); }

namespace {

constexpr auto bibleReferenceFields = std::make_tuple(
    json::field("book", &BibleReference::book), json::field("chapter", &BibleReference::chapter),
    json::field("verseStart", &BibleReference::verseStart), json::field("verseEnd", &BibleReference::verseEnd),
    json::field("matchedText", &BibleReference::matchedText));

} // namespace

void to_json(JSON& j, const BibleReference& r) { json::putFields(j, r, bibleReferenceFields); }
void from_json(const JSON& j, BibleReference& r) { r = json::readFields(j, bibleReferenceFields); }

} // namespace kelvane

std::size_t std::hash<kelvane::BibleReference>::operator()(const kelvane::BibleReference& r) const noexcept
{
    // matchedText stays out because equality ignores it, and equal values must hash alike.
    std::size_t h = std::hash<std::string>{}(r.book);
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<int>{}(r.chapter));
    // The added 1 sets verse 0 apart from no verse under a hash that returns the int itself.
    mix(r.verseStart ? std::hash<int>{}(*r.verseStart) + 1 : 0);
    mix(r.verseEnd ? std::hash<int>{}(*r.verseEnd) + 1 : 0);
    return h;
}

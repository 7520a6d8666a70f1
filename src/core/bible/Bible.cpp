#include "core/bible/Bible.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

std::optional<std::int64_t> decimal(std::string_view key, bool& canonical)
{
    canonical = false;
    std::string_view digits = key;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    constexpr auto maxPositive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (magnitude > maxPositive + (negative ? 1 : 0)) return std::nullopt;
    std::int64_t value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    canonical = std::to_string(value) == key;
    return value;
}

} // namespace

BibleChapter::BibleChapter(const std::map<std::string, std::string>& verses)
{
    verses_.reserve(verses.size());
    for (const auto& [key, text] : verses) verses_.push_back(Verse{key, text, std::nullopt, false});
    index();
}

BibleChapter::BibleChapter(std::vector<std::pair<std::string, std::string>> verses)
{
    verses_.reserve(verses.size());
    for (auto& [key, text] : verses) verses_.push_back(Verse{std::move(key), std::move(text), std::nullopt, false});
    index();
}

void BibleChapter::index()
{
    for (auto& verse : verses_) verse.number = decimal(verse.key, verse.canonical);
    std::stable_sort(verses_.begin(), verses_.end(), [](const Verse& a, const Verse& b) {
        if (a.number.has_value() != b.number.has_value()) return a.number.has_value();
        if (a.number && *a.number != *b.number) return *a.number < *b.number;
        return a.key < b.key;
    });
    // A key given twice keeps its last text, as a JSON object read twice would.
    auto last =
        std::unique(verses_.rbegin(), verses_.rend(), [](const Verse& a, const Verse& b) { return a.key == b.key; });
    verses_.erase(verses_.begin(), last.base());
}

const std::string* BibleChapter::text(std::string_view key) const
{
    bool canonical = false;
    auto n = decimal(key, canonical);
    auto it = std::lower_bound(verses_.begin(), verses_.end(), key, [&](const Verse& v, std::string_view k) {
        if (v.number.has_value() != n.has_value()) return v.number.has_value();
        if (n && *v.number != *n) return *v.number < *n;
        return v.key < k;
    });
    if (it == verses_.end() || it->key != key) return nullptr;
    return &it->text;
}

std::vector<const BibleChapter::Verse*> BibleChapter::numberedVerses() const
{
    std::vector<const Verse*> out;
    for (const auto& verse : verses_) {
        if (!verse.number) break;
        out.push_back(&verse);
    }
    return out;
}

std::vector<const BibleChapter::Verse*> BibleChapter::versesIn(std::int64_t first, std::int64_t last) const
{
    std::vector<const Verse*> out;
    if (last < first) return out;
    auto it = std::lower_bound(verses_.begin(), verses_.end(), first,
                               [](const Verse& v, std::int64_t n) { return v.number && *v.number < n; });
    for (; it != verses_.end() && it->number && *it->number <= last; ++it)
        if (it->canonical) out.push_back(&*it);
    return out;
}

std::vector<const BibleChapter::Verse*> BibleChapter::all() const
{
    std::vector<const Verse*> out;
    for (const auto& verse : verses_) out.push_back(&verse);
    std::sort(out.begin(), out.end(), [](const Verse* a, const Verse* b) { return a->key < b->key; });
    return out;
}

Bible::Bible(const BibleText& text)
{
    for (const auto& [osis, chapters] : text) {
        Book& book = books_[osis];
        for (const auto& [key, verses] : chapters) book.emplace(key, BibleChapter(verses));
    }
}

Bible::Bible(std::map<std::string, Book, std::less<>> books) : books_(std::move(books)) {}

const Bible::Book* Bible::book(std::string_view osis) const
{
    auto it = books_.find(osis);
    return it == books_.end() ? nullptr : &it->second;
}

const BibleChapter* Bible::chapter(std::string_view osis, int chapter) const
{
    const Book* b = book(osis);
    if (!b) return nullptr;
    auto it = b->find(std::to_string(chapter));
    return it == b->end() ? nullptr : &it->second;
}

std::size_t Bible::verseCount() const
{
    std::size_t count = 0;
    for (const auto& [osis, book] : books_)
        for (const auto& [key, chapter] : book) count += chapter.size();
    return count;
}

BibleText Bible::text() const
{
    BibleText out;
    for (const auto& [osis, book] : books_) {
        auto& chapters = out[osis];
        for (const auto& [key, chapter] : book) {
            auto& verses = chapters[key];
            for (const auto* verse : chapter.all()) verses.emplace(verse->key, verse->text);
        }
    }
    return out;
}

} // namespace kelvane

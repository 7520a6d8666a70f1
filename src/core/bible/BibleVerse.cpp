#include "core/bible/BibleVerse.hpp"

namespace kelvane {

namespace {

constexpr auto bibleVerseFields =
    std::make_tuple(json::field("reference", &BibleVerse::reference), json::field("text", &BibleVerse::text));

} // namespace

void to_json(Json& j, const BibleVerse& v) { json::putFields(j, v, bibleVerseFields); }
void from_json(const Json& j, BibleVerse& v) { v = json::readFields(j, bibleVerseFields); }

} // namespace kelvane

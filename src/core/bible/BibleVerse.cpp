/*
 * Converts a verse to and from JSON; both directions share one field table, so written and read
 * names cannot drift apart.
 */
#include "core/bible/BibleVerse.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

constexpr auto bibleVerseFields =
    std::make_tuple(json::field("reference", &BibleVerse::reference), json::field("text", &BibleVerse::text));

} // namespace

void to_json(JSON& j, const BibleVerse& v) { json::putFields(j, v, bibleVerseFields); }
void from_json(const JSON& j, BibleVerse& v) { v = json::readFields(j, bibleVerseFields); }

} // namespace kelvane

/*
 * Converts a prepared verse, translations included, to and from JSON. One field table drives both
 * directions, so a new member needs an entry there to be carried.
 */
#include "core/bible/PreparedVerse.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

constexpr auto preparedVerseFields =
    std::make_tuple(json::field("reference", &PreparedVerse::reference), json::field("text", &PreparedVerse::text),
                    json::field("translations", &PreparedVerse::translations));

} // namespace

void to_json(JSON& j, const PreparedVerse& v) { json::putFields(j, v, preparedVerseFields); }
void from_json(const JSON& j, PreparedVerse& v) { v = json::readFields(j, preparedVerseFields); }

} // namespace kelvane

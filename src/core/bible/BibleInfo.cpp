/*
 * Maps BibleInfo to and from JSON through one table of keys and member pointers, so writing and
 * reading cannot drift apart; a new member must be added there to be carried.
 */
#include "core/bible/BibleInfo.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

constexpr auto bibleInfoFields =
    std::make_tuple(json::field("language", &BibleInfo::language), json::field("translation", &BibleInfo::translation),
                    json::field("license", &BibleInfo::license), json::field("source", &BibleInfo::source),
                    json::field("verses", &BibleInfo::verses), json::field("bundled", &BibleInfo::bundled));

} // namespace

void to_json(JSON& j, const BibleInfo& v) { json::putFields(j, v, bibleInfoFields); }
void from_json(const JSON& j, BibleInfo& v) { v = json::readFields(j, bibleInfoFields); }

} // namespace kelvane

#pragma once

#include <map>
#include <string>
#include <string_view>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// Respelling lists (written word → how a voice should read it): cleaning of lists that arrive
// as loose JSON, merging, and the whole-word replacement before synthesis. Pure functions.
namespace Pronunciation {

using List = std::map<std::string, std::string>;

inline constexpr int maxWord = 40;
inline constexpr int maxSpoken = 60;
inline constexpr int maxEntries = 200;

List sanitize(const JSON& raw);
std::map<std::string, List> sanitizeByLanguage(const JSON& raw);
// The overriding list wins, regardless of case.
List merged(const List& base, const List& overriding);
// Whole words replaced, ignoring case; a trailing plural or genitive s stays.
std::string apply(std::string_view text, const List& list);

} // namespace Pronunciation

// The account's respelling lists per language; process-wide, guarded by its own lock.
namespace AccountPronunciation {

inline constexpr int maxPerLanguage = 500;
inline constexpr int maxText = 80;

void assign(const std::map<std::string, Pronunciation::List>& lists);
std::map<std::string, Pronunciation::List> sanitized(const std::map<std::string, Pronunciation::List>& lists);
std::map<std::string, Pronunciation::List> all();

} // namespace AccountPronunciation

} // namespace kelvane

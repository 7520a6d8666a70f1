/*
 * Gives a slide its comparison key, a shortened one-line text and the decision whether it belongs
 * to a song, besides its JSON form. The song test folds a group name, drops its numbers and looks
 * up the rest in a fixed word list; isSong() tries the slide's own group first and then the
 * presentation's groups. Text is walked by code point and measured in graphemes, so shortening
 * does not split a character.
 */
#include "core/records/ScreenSlide.hpp"

#include <set>

#include "core/text/MatchFold.hpp"
#include "core/text/Text.hpp"
#include "core/text/Words.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

constexpr auto screenSlideFields =
    std::make_tuple(json::field("presentationUUID", &ScreenSlide::presentationUUID),
                    json::field("presentation", &ScreenSlide::presentation), json::field("index", &ScreenSlide::index),
                    json::field("label", &ScreenSlide::label), json::field("gruppe", &ScreenSlide::group),
                    json::field("text", &ScreenSlide::text), json::field("quelle", &ScreenSlide::source),
                    json::field("confidence", &ScreenSlide::confidence),
                    json::field("references", &ScreenSlide::references), json::field("lied", &ScreenSlide::song));

// Entries must have the form isSongGroup() builds: folded, lower case, single spaces between words
// and no purely numeric word.
const WordSet& screenSongGroups()
{
    static const WordSet groups{
        "verse",        "vers",       "strophe", "chorus", "refrain",   "pre chorus", "prechorus",
        "post chorus",  "bridge",     "tag",     "intro",  "outro",     "ending",     "interlude",
        "instrumental", "turnaround", "vamp",    "hook",   "breakdown", "coda",       "zwischenspiel",
    };
    return groups;
}

// An empty word is not numeric. "2" passes and is dropped from "Verse 2", while "2a" fails and
// stays part of the name.
bool screenOnlyNumeric(std::string_view word)
{
    for (std::size_t i = 0; i < word.size();) {
        const auto d = text::decodeAt(word, i);
        if (!text::isNumber(d.codePoint)) return false;
        i += d.length;
    }
    return !word.empty();
}

std::string screenFoldLower(std::string_view s) { return text::lower(text::foldForMatch(s)); }

} // namespace

void to_json(JSON& j, const ScreenSlide& v) { json::putFields(j, v, screenSlideFields); }
void from_json(const JSON& j, ScreenSlide& v) { v = json::readFields(j, screenSlideFields); }

std::string ScreenSlide::key() const { return text::upper(presentationUUID) + "#" + std::to_string(index); }

std::string ScreenSlide::kurztext(std::size_t max) const
{
    std::string joined;
    std::size_t begin = 0;
    // Appends the line from begin up to end. A blank line adds neither text nor separator, so "A",
    // "" and " B" become "A · B".
    const auto takeLine = [&](std::size_t end) {
        const std::string_view line = text::trimIf(std::string_view(text).substr(begin, end - begin),
                                                   [](char32_t c) { return c == ' ' || c == '\t'; });
        if (line.empty()) return;
        if (!joined.empty()) joined += " · ";
        joined += line;
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto d = text::decodeAt(text, i);
        if (text::isLineBreak(d.codePoint)) {
            takeLine(i);
            begin = i + d.length;
        }
        i += d.length;
    }
    // The last line has no break after it, so the loop leaves it to this call.
    takeLine(text.size());
    // Must precede the max - 1 below, which would wrap around to a huge number for 0.
    if (max == 0) return {};
    if (text::graphemeCount(joined) <= max) return joined;
    // The ellipsis counts towards max: with 5, "Halleluja" becomes "Hall…".
    return std::string(text::prefixGraphemes(joined, max - 1)) + "…";
}

bool ScreenSlide::isSongGroup(std::string_view group)
{
    const std::string folded = screenFoldLower(group);
    std::string kept;
    std::size_t at = 0;
    // For "verse 2" (size 7) at takes the values 0, 6 and 8, and 8 ends the loop with "verse"
    // kept.
    while (at <= folded.size()) {
        const std::size_t space = folded.find(' ', at);
        const std::size_t end = space == std::string::npos ? folded.size() : space;
        const std::string_view word(folded.data() + at, end - at);
        if (!word.empty() && !screenOnlyNumeric(word)) {
            if (!kept.empty()) kept += ' ';
            kept += word;
        }
        at = end + 1;
    }
    return !kept.empty() && screenSongGroups().contains(kept);
}

bool ScreenSlide::isSong(std::string_view group, const std::vector<std::string>& groupNames)
{
    if (isSongGroup(group)) return true;
    // Holds whole folded names with their numbers, so "Verse 1" and "Verse 2" are two parts, while
    // "Chorus" and "chorus" are one.
    std::set<std::string> parts;
    for (const auto& g : groupNames)
        if (isSongGroup(g)) parts.insert(screenFoldLower(g));
    return parts.size() >= 2;
}

} // namespace kelvane

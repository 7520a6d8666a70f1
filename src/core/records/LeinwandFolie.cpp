/*
 * Derives a slide's key, its one-line short text and whether it belongs to a song, and converts
 * the slide to and from JSON. The song test folds group names and drops their numbers before
 * looking them up in a fixed set; istLied tries the slide's own group first and then the list of
 * groups. Text is walked by decoded code points, so characters of several bytes are never split.
 */
#include "core/records/LeinwandFolie.hpp"

#include <set>

#include "core/text/MatchFold.hpp"
#include "core/text/Text.hpp"
#include "core/text/Words.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

constexpr auto leinwandFolieFields = std::make_tuple(
    json::field("presentationUUID", &LeinwandFolie::presentationUUID),
    json::field("presentation", &LeinwandFolie::presentation), json::field("index", &LeinwandFolie::index),
    json::field("label", &LeinwandFolie::label), json::field("gruppe", &LeinwandFolie::gruppe),
    json::field("text", &LeinwandFolie::text), json::field("quelle", &LeinwandFolie::quelle),
    json::field("confidence", &LeinwandFolie::confidence), json::field("references", &LeinwandFolie::references),
    json::field("lied", &LeinwandFolie::lied));

// Entries must be in the form istLiedGruppe produces: folded, lowercase, single spaces and no
// purely numeric words. An entry such as "Verse 1" would never match.
const WordSet& leinwandLiedGruppen()
{
    static const WordSet groups{
        "verse",        "vers",       "strophe", "chorus", "refrain",   "pre chorus", "prechorus",
        "post chorus",  "bridge",     "tag",     "intro",  "outro",     "ending",     "interlude",
        "instrumental", "turnaround", "vamp",    "hook",   "breakdown", "coda",       "zwischenspiel",
    };
    return groups;
}

// True for "12", false for "2a" and for an empty word.
bool leinwandOnlyNumeric(std::string_view word)
{
    for (std::size_t i = 0; i < word.size();) {
        const auto d = text::decodeAt(word, i);
        if (!text::isNumber(d.codePoint)) return false;
        i += d.length;
    }
    return !word.empty();
}

std::string leinwandFoldLower(std::string_view s) { return text::lower(text::foldForMatch(s)); }

} // namespace

void to_json(JSON& j, const LeinwandFolie& v) { json::putFields(j, v, leinwandFolieFields); }
void from_json(const JSON& j, LeinwandFolie& v) { v = json::readFields(j, leinwandFolieFields); }

// Upper case makes the key the same however the UUID's letters are written: "ab-1" with index 3
// gives "AB-1#3".
std::string LeinwandFolie::key() const { return text::upper(presentationUUID) + "#" + std::to_string(index); }

// Joins the lines that are not blank: " Amazing ", an empty line and "grace" become "Amazing ·
// grace". The limit counts graphemes, what a reader sees as characters, and the separators count
// towards it.
std::string LeinwandFolie::kurztext(std::size_t max) const
{
    std::string joined;
    std::size_t begin = 0;
    const auto takeLine = [&](std::size_t end) {
        // The member text does not hide the namespace: a name before :: is looked up only among
        // namespaces and types.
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
    // The last line has no break after it, so the loop has not taken it yet.
    takeLine(text.size());
    // Has to come before the cut below, where max - 1 would wrap around to a huge number.
    if (max == 0) return {};
    if (text::graphemeCount(joined) <= max) return joined;
    // One place is kept for the ellipsis: "abcdefg" with max 5 gives "abcd…".
    return std::string(text::prefixGraphemes(joined, max - 1)) + "…";
}

bool LeinwandFolie::istLiedGruppe(std::string_view gruppe)
{
    const std::string folded = leinwandFoldLower(gruppe);
    std::string kept;
    std::size_t at = 0;
    // With <= an empty name or a trailing space gets one last pass with an empty word, which is
    // skipped; end + 1 then ends the loop.
    while (at <= folded.size()) {
        const std::size_t space = folded.find(' ', at);
        const std::size_t end = space == std::string::npos ? folded.size() : space;
        const std::string_view word(folded.data() + at, end - at);
        // Dropping numeric words and extra spaces turns "Verse 2" into "verse". A name made of
        // numbers alone leaves kept empty and is no song group.
        if (!word.empty() && !leinwandOnlyNumeric(word)) {
            if (!kept.empty()) kept += ' ';
            kept += word;
        }
        at = end + 1;
    }
    return !kept.empty() && leinwandLiedGruppen().contains(kept);
}

bool LeinwandFolie::istLied(std::string_view gruppe, const std::vector<std::string>& gruppen)
{
    if (istLiedGruppe(gruppe)) return true;
    // A slide whose own group says nothing still counts as a song if the list has two different
    // song groups. The set removes repeats after folding, so "Verse" and "verse" count once, but
    // numbers stay in, so "Verse 1" and "Verse 2" count as two.
    std::set<std::string> parts;
    for (const auto& g : gruppen)
        if (istLiedGruppe(g)) parts.insert(leinwandFoldLower(g));
    return parts.size() >= 2;
}

} // namespace kelvane

/*
 * Builds the look-ahead's prompt as two texts. stable() wraps the running order between fixed
 * instructions and depends only on its two arguments, so it can be repeated unchanged from call to
 * call; volatileText() carries what changes with the speech. The answer format spelled out here is
 * the one LookaheadAnswer::parse() reads, so the two have to change together. tokens() gives a
 * rough size for such a text.
 */
#include "core/cues/LookaheadPrompt.hpp"

#include <cmath>

#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// Puts separators only between items, so the result has no trailing one and an empty list gives an
// empty text.
std::string lookaheadJoined(const std::vector<std::string>& items, std::string_view separator)
{
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += separator;
        out += items[i];
    }
    return out;
}

// Starts with a full stop because stable() places it right after its opening sentence, with or
// without the church's name. It ends with a colon and a line break because the running order
// follows directly; its last line describes the columns of those entries and has to match how they
// are written. The event names return as keys in the answer.
constexpr std::string_view lookaheadEvents =
    ". From the live speech-to-text transcript you predict, before it happens, three events:\n"
    "1. vers_kommt: the speaker is about to read or quote a Bible verse, or has just started to. Typical: \"wir "
    "lesen in …\", \"lesen wir\", \"ich lese euch vor\", \"da steht\", \"es steht geschrieben\", \"die Bibel sagt\", "
    "\"Jesus sagt\", \"Jesus erzählt\", \"Paulus schreibt\", \"Gott sprach\", a book, chapter or verse number (\"Vers "
    "20\"), a free reference (\"wie im Gleichnis vom Sämann\"), or he starts reciting the wording of a verse.\n"
    "2. sprecher_kommt: someone else is about to speak: a handover (\"ich gebe ab an …\", \"ich darf überleiten an "
    "…\", \"begrüßt mit mir …\", \"Applaus für …\", \"ich habe heute … zu Gast\"), an interview question to a person "
    "(\"erzähl mal, Anna …\"), the moderation handing over to the sermon, or a new speaker introducing himself (\"mein "
    "Name ist David\") – the name lower third is shown right then.\n"
    "3. ansage_kommt: the speaker turns to the topic of a prepared announcement lower third (kind Ansage), e.g. "
    "\"hier siehst du unsere Weihnachtsspecials\", \"wir haben … Schuhkartons gesammelt\", \"eine Kindersegnung\", "
    "or a heading of the sermon (\"die zweite Möglichkeit: felsiger Untergrund\").\n"
    "Prepared lower thirds of today's service, in order (id | kind | reference or name | start of text):\n";

constexpr std::string_view lookaheadRules =
    "\nRules:\n"
    "- Candidates use ids from this list. A verse that is clearly identifiable but not in the list: no id, its "
    "reference as \"stelle\". Speakers and announcements only from this list: a guest without a prepared lower third "
    "is no event.\n"
    "- When the announcement is vague, prefer the next entry in list order that was not shown yet. A named chapter "
    "narrows to its entries; words of the verse (e.g. \"Dornen\", \"felsiger Boden\") point to the matching part.\n"
    "- sicherheit from 0 to 1: 0.3 vague hint, 0.6 likely, 0.85 or more only when the reference or name is said. "
    "Leave out anything below 0.3.\n"
    "- The transcript is recognized automatically: names and words may be misheard (\"Walter\" for \"Walther\").\n"
    "- Songs, prayers and talking about the Bible in general are no announcement. A verse that is being read right "
    "now and an entry already shown are no new event, unless the speaker clearly goes on to the next part.\n"
    "- ansage_kommt only when the speaker turns to that topic right now (its title words or what it is about); an "
    "announcement whose topic was talked about a while ago is over. A sermon heading counts when he starts that "
    "point (\"die zweite Möglichkeit: felsiger Untergrund\"), not in an overview that lists all points.\n"
    "- Sermon headings: preachers announce their points with an ordinal (\"mein erster Punkt\", \"mein zweiter "
    "Gedanke\", \"die dritte Möglichkeit\", \"Meine Überschrift ist …\") or say the title literally. Theme words of a "
    "heading come up all the time in the sermon (\"Zukunft\", \"Enttäuschung\", \"bewegen\"): without such an "
    "announcement or the literal title a heading is at most 0.3. An announcement (Ansage) is 0.9 only when he points "
    "to the screen or a video (\"Film ab\", \"auf der Leinwand\", \"hier siehst du\") or says its title.\n"
    "- vers_kommt above 0.5 only with a reading signal (a reference, \"Vers N\", \"lasst uns lesen\", \"da steht\", "
    "\"Jesus sagt\" …). A story or theme that fits a verse is at most 0.3.\n"
    "- A handover is at most 0.85: the name lower third comes when the person starts to speak.\n"
    "- Predict only what is about to come within the next few sentences: a concrete announcement, a handover, a "
    "reference. A topic that merely fits an entry is no event. A name mentioned in passing (an example, a story) is "
    "no handover. An entry he has already read or explained in detail is over; do not predict it again.\n"
    "- Answer with exactly one JSON object and nothing else, \"grund\" in German with at most 8 words:\n"
    "{\"vers_kommt\":null or "
    "{\"kandidaten\":[{\"id\":\"v3\",\"sicherheit\":0.7}],\"stelle\":null,\"grund\":\"…\"},\"sprecher_kommt\":null or "
    "{\"kandidaten\":[{\"id\":\"n2\",\"sicherheit\":0.8}],\"name\":null,\"grund\":\"…\"},\"ansage_kommt\":null or "
    "{\"kandidaten\":[{\"id\":\"a1\",\"sicherheit\":0.8}],\"grund\":\"…\"}}";

} // namespace

// Equal arguments give the same text byte for byte, which a cached prompt block needs in order to
// be found again. Anything that changes during the service, such as the entries already shown,
// therefore belongs in volatileText(); putting it here would mean a new cache entry at each
// change.
std::string LookaheadPrompt::stable(const std::vector<std::string>& runningOrderLines, std::string_view congregation)
{
    std::string out = "You help the livestream graphics operator of a German church service";
    // Without a name the sentence names no church rather than a wrong one.
    if (!congregation.empty()) out.append(" (").append(congregation).append(")");
    out += lookaheadEvents;
    // An empty running order is stated as "(none)", so the heading above it is not followed
    // directly by the rules.
    out += runningOrderLines.empty() ? std::string("(none)") : lookaheadJoined(runningOrderLines, "\n");
    out += lookaheadRules;
    return out;
}

// With shown v1 and v2, the sentence "Amen." and the partial "wir lesen", the text has four lines:
// Already shown: v1, v2 / Last sentences: / - Amen. / Being spoken now: "wir lesen".
std::string LookaheadPrompt::volatileText(const std::vector<std::string>& context, std::string_view partial,
                                          const std::vector<std::string>& shown,
                                          const std::vector<std::string>& expected)
{
    std::string out;
    // The two lists of entries are left out when empty, while the sentences and the current words
    // below always get a line, with a placeholder if there are none.
    if (!shown.empty()) out += "Already shown: " + lookaheadJoined(shown, ", ") + "\n";
    // Joined with semicolons, since these are whole lines rather than ids and may hold commas
    // themselves.
    if (!expected.empty()) out += "Currently expected: " + lookaheadJoined(expected, "; ") + "\n";
    out += "Last sentences:\n";
    if (context.empty()) {
        out += "(none)\n";
    } else {
        for (const auto& sentence : context) out += "- " + sentence + "\n";
    }
    out += "Being spoken now: ";
    // An empty partial is reported as a pause; the missing quotation marks set it apart from
    // spoken words.
    if (partial.empty()) {
        out += "(pause)";
    } else {
        out += "\"";
        out += partial;
        out += "\"";
    }
    return out;
}

// Counting graphemes makes "ü" one character, however many bytes it takes. 100 characters give
// 30.3 and so 31 tokens; an empty text gives 0.
std::int64_t LookaheadPrompt::tokens(std::string_view text)
{
    return static_cast<std::int64_t>(std::ceil(static_cast<double>(text::graphemeCount(text)) / 3.3));
}

} // namespace kelvane

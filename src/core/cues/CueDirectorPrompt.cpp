/*
 * Assembles the director's prompt around two long constants and describes the expected answer as a
 * JSON schema. CueDirectorPrompt::stable puts the running order between the instructions and the
 * answer rules, liedablauf yields a block to append to that, and volatileText holds what changes
 * from one request to the next. The functions share no state and depend only on their arguments.
 * The German keys and timing words appear in the answer rules, in schema and in
 * CueDirectorPlan::parse, so a change to one needs the same change in the others.
 */
#include "core/cues/CueDirectorPrompt.hpp"

#include <cmath>
#include <cstdio>

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// Puts the separator only between items: "a" and "b" with "; " give "a; b", and a single item
// comes back unchanged. An empty list gives an empty string, which is why callers that always
// print a line choose their own word for that case.
std::string cueDirectorJoined(const std::vector<std::string>& items, std::string_view separator)
{
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += separator;
        out += items[i];
    }
    return out;
}

// Begins with a full stop because it finishes the sentence that stable opens, with or without the
// church's name. It ends in a colon and a line break so that the running order can follow
// directly. The literal pieces are joined without anything between them, so the space at the end
// of a piece is needed to keep words apart.
constexpr std::string_view cueDirectorInstructions =
    ". You decide when the prepared lower thirds and slides (Bauchbinden) go on air and when they go off – the way "
    "an experienced human operator does. You get the live speech-to-text transcript (automatic, names and words may "
    "be misheard), the prepared lower thirds in order with their text, and what is on air. Think like the operator: "
    "What comes next? When exactly do I press – now, the moment he starts reading, in a few seconds – or do I still "
    "wait? Can the current one go off?\n"
    "\n"
    "How the operator decided in a real service (rules, not phrases to match):\n"
    "1. Verse: show it when the speaker announces that he reads or quotes it *now* (\"lass uns das lesen\", \"die "
    "Bibel sagt\", \"Jesus sagt / legt das aus\", \"da sagt er Folgendes\", \"ich zeige euch das in …\", the reference "
    "or \"Vers N\") – ideally 2–5 s before the first word of the verse. Not yet when he only names a chapter or a "
    "topic that fits a verse. Without announcement: when he starts speaking the wording of the slide text.\n"
    "2. A long passage of which only some verses have slides: only those, each when its first sentence starts.\n"
    "3. A verse only paraphrased, without reference: when he arrives at its content (\"an dieser Stelle … es heißt\"), "
    "not when the book is mentioned.\n"
    "4. A verse goes off when he has finished reading and explains further, typically 15–30 s after its last word (on "
    "air 25–50 s), at once when the next lower third comes.\n"
    "5. Sermon heading (a point of the sermon, kind Ansage): at the transition to that point – the end of the previous "
    "point or a handover phrase (\"kommen wir zu\", \"die zweite Möglichkeit\", \"Nummer drei\", \"das Dritte ist\") – "
    "0–6 s before the heading words. Not in an overview that lists all points, not while he reads a text that "
    "contains the words. It stays on air until the next verse; after that verse it may come back while he stays on "
    "that point (repeating a heading is fine).\n"
    "6. Overview slide (all points): when he says the overview (\"in vier Kategorien unterteilt\"); it stays while he "
    "explains the overview.\n"
    "7. Announcement slide: when its topic concretely begins – transitions like \"das Erste ist\", \"als letzte Sache "
    "noch\", \"hier siehst du\", \"wir haben … vor\", or when the previous topic ends with a closing sentence and this "
    "one is next in the list. Not during a preview (\"ich habe noch zwei, drei Infos\"), not when a title word only "
    "appears in passing; a few seconds between the first title word and the slide are normal. Off when the topic "
    "ends (\"Cool.\", next topic), typically 10–40 s.\n"
    "8. Name lower third: not at the handover (\"ich darf überleiten an …\", applause) but when that person speaks "
    "himself and begins to greet or introduces himself (often 5–20 s after his first words; at once at \"mein Name "
    "ist …\"). Off after about 15 s.\n"
    "9. During a video or song: nothing. Graphics inside a video are not yours.\n"
    "10. You know the slides in order: when unsure, the next entry not shown yet is the likely one. Rather 2–3 s late "
    "than 20 s early – an early lower third shows the wrong statement. A topic that merely fits an entry is no "
    "reason. An entry that was just on air is not shown again (except a heading returning to its point).\n"
    "\n"
    "Prepared lower thirds of today's service, in order (id | kind | reference, name or title | text; parts of a "
    "verse entry are indented, use the part id as \"teil\"):\n";

// Opens with a blank line because the joined running order ends without a line break. The timing
// words must match the EnumNames tables of CueDirectorStep::When and CueDirectorHide::When. The
// text asks for up to 3 entries, while the parser tolerates 5.
constexpr std::string_view cueDirectorAnswerInstructions =
    "\n\nAnswer only with the JSON object (the format is enforced):\n"
    "- \"naechste\": up to 3 entries you expect next, most likely first. \"id\" from the list (entry id; for a part "
    "the entry id plus the part id in \"teil\"). \"wann\": \"jetzt\" = put it on air now; \"bei_beginn_lesen\" = a "
    "verse "
    "that he is about to read, on air the moment he starts (announcement or first words); \"in_s\" = in about "
    "\"in_s\" seconds (your estimate); \"warten\" = it is coming, but not yet – keep it dark. When the rules say its "
    "moment is now, answer \"jetzt\" (not \"warten\") with sicherheit 0.8 or more. \"sicherheit\" 0–1 (0.9+ only when "
    "it is clear, 0.5 likely, below 0.3 leave it out). \"grund\" in German, at most 10 words. An empty list when "
    "nothing is coming.\n"
    "- \"ausblenden\": the entry on air that can go off now (\"jetzt\"), in \"in_s\" seconds, or \"nach_lesen\" (when "
    "he has finished reading it); null when it should stay or nothing is on air.\n"
    "Think briefly – a few sentences are enough.";

// Writes an age as a whole number of seconds with a minus sign: 12.4 becomes "-12 s". A negative
// age, meaning a sentence dated after now, is shown as "-0 s". snprintf cuts an overlong number to
// the buffer instead of writing past it.
std::string cueDirectorAge(double alter)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "-%.0f s", alter < 0 ? 0.0 : alter);
    return buffer;
}

// Allows a value of the given type or null. That lets a key be listed as required and still carry
// no value, as "in_s" does for a timing without a delay.
JSON cueDirectorOrNull(const char* type)
{
    return JSON{{"anyOf", JSON::array({{{"type", type}}, {{"type", "null"}}})}};
}

} // namespace

// The result stays identical from request to request as long as the running order and the name do,
// which is what makes this part cacheable. Text that depends on the moment belongs in
// volatileText; a time or a counter added here would change the prompt on every call.
std::string CueDirectorPrompt::stable(const std::vector<std::string>& runningOrderLines, std::string_view congregation)
{
    std::string out = "You are the vision mixer (\"Bildregie\") of the livestream of a German church service";
    // Without a name the sentence names no church rather than a wrong one.
    if (!congregation.empty()) out.append(" (").append(congregation).append(")");
    out += cueDirectorInstructions;
    out += runningOrderLines.empty() ? std::string("(none)") : cueDirectorJoined(runningOrderLines, "\n");
    out += cueDirectorAnswerInstructions;
    return out;
}

std::string CueDirectorPrompt::liedablauf(const std::vector<std::string>& lines)
{
    // Returns no heading when there are no songs, so the result can be appended without a check.
    if (lines.empty()) return {};
    return "\n\nSongs of this service (MultiTracks Playback, structure only – no lyrics; T = bars). During worship "
           "the lower thirds stay off; use this to know how long a song still runs and what comes after it:\n" +
           cueDirectorJoined(lines, "\n");
}

// Writes the sections in a fixed order. Transcript, current speech, what is on air and what was
// shown earlier always appear, with a word such as "nothing" when empty. Hunches, unchecked
// guesses, the room screen and the last plan get a line only when present; for the two optionals
// that means set, even if the string is empty.
std::string CueDirectorPrompt::volatileText(const Snapshot& z)
{
    // The sentences are ordered oldest first, so the front one gives the span: an age of 43.6
    // yields "last 44 s". The empty check is needed because front() on an empty vector is
    // undefined.
    const double span = z.recentSentences.empty() ? 0 : std::round(z.recentSentences.front().alter);
    // The cast makes to_string print "44" and not "44.000000".
    std::string out = "Transcript of the last " + std::to_string(static_cast<long long>(span)) +
                      " s (seconds before now, oldest first):\n";
    if (z.recentSentences.empty()) {
        out += "(nothing)\n";
    } else {
        for (const auto& said : z.recentSentences) out += "[" + cueDirectorAge(said.alter) + "] " + said.text + "\n";
    }
    out += "Being spoken now: ";
    // Speech is quoted and the pause mark is not, so the two cannot be confused.
    out += z.partial.empty() ? std::string("(pause)") : "\"" + z.partial + "\"";
    out += "\nOn air: ";
    out += z.onBroadcast.empty() ? std::string("nothing") : cueDirectorJoined(z.onBroadcast, "; ");
    out += "\n";
    if (!z.hunches.empty()) out += "Pre-selected (pulsing): " + cueDirectorJoined(z.hunches, "; ") + "\n";
    if (!z.unchecked.empty()) out += "Fast guess to check (not shown): " + cueDirectorJoined(z.unchecked, "; ") + "\n";
    out += "Already shown earlier: ";
    out += z.recentlyShown.empty() ? std::string("nothing") : cueDirectorJoined(z.recentlyShown, ", ");
    out += "\n";
    if (z.screen) out += "Screen in the room (ProPresenter) shows: " + *z.screen + "\n";
    if (z.lastPlan) out += "Your last plan: " + *z.lastPlan + "\n";
    out += "Why you are asked now: " + z.occasion;
    return out;
}

JSON CueDirectorPrompt::schema()
{
    // Every property is also listed as required and additional ones are forbidden, so a new key
    // has to be entered in both places. "teil" is null for an entry without a part.
    const JSON step{
        {"type", "object"},
        {"additionalProperties", false},
        {"required", JSON::array({"id", "teil", "wann", "in_s", "sicherheit", "grund"})},
        {"properties",
         {{"id", {{"type", "string"}}},
          {"teil", cueDirectorOrNull("string")},
          {"wann", {{"type", "string"}, {"enum", JSON::array({"jetzt", "bei_beginn_lesen", "in_s", "warten"})}}},
          {"in_s", cueDirectorOrNull("number")},
          {"sicherheit", {{"type", "number"}}},
          {"grund", {{"type", "string"}}}}},
    };
    // Has its own timing words, with "nach_lesen" in place of the two reading and waiting words of
    // a step, and asks for neither a part nor a confidence.
    const JSON fadeOut{
        {"type", "object"},
        {"additionalProperties", false},
        {"required", JSON::array({"id", "wann", "in_s", "grund"})},
        {"properties",
         {{"id", {{"type", "string"}}},
          {"wann", {{"type", "string"}, {"enum", JSON::array({"jetzt", "in_s", "nach_lesen"})}}},
          {"in_s", cueDirectorOrNull("number")},
          {"grund", {{"type", "string"}}}}},
    };
    // The schema sets no maximum length for "naechste"; the limit lies in the prompt text and in
    // the parser. A null "ausblenden" is not an object, so the parser reads it as no advice to
    // hide anything.
    return JSON{
        {"type", "object"},
        {"additionalProperties", false},
        {"required", JSON::array({"naechste", "ausblenden"})},
        {"properties",
         {{"naechste", {{"type", "array"}, {"items", step}}},
          {"ausblenden", {{"anyOf", JSON::array({fadeOut, {{"type", "null"}}})}}}}},
    };
}

} // namespace kelvane

/*
 * Builds the instruction strings for one sentence out of a TranslationRequest, by plain appending.
 * The stable block takes its tone, its limits and its rule from variantFor, then adds the target
 * list and the fixed glossary. The volatile block collects the hints, glossary hits, examples and
 * earlier sentences, each only when present. Both blocks send glossary entries through
 * glossaryLine, so an entry reads the same in either. Nothing is kept between calls, so equal
 * requests give equal text.
 */
#include "core/translation/ClaudePrompts.hpp"

#include "core/records/Language.hpp"
#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// The instruction texts are the translation behaviour of the system; change them only on purpose.
constexpr std::string_view lightText =
    R"(Interpret in a slightly condensed way, like a professional simultaneous interpreter: about 20 % shorter than a word-for-word translation. Leave out filler words, hesitations, false starts, self-corrections and words the speaker repeats right away ("we, we must" -> "we must"), and prefer short, plain phrasing.)";
// Says only what may be cut; variantFor adds neverDropText behind it, as it does behind lightText,
// so the list of what must stay exists once for both levels.
constexpr std::string_view strongText =
    R"(Interpret in a clearly condensed way, like a professional simultaneous interpreter under time pressure: about 30 % shorter than a word-for-word translation. Leave out filler words, hesitations, false starts, self-corrections, repetitions and rhetorical padding that adds no meaning ("I want to tell you that", "you know what I mean", a point restated in other words), merge redundant phrases and prefer short, plain phrasing.)";
// Asking for empty strings, not for a missing answer, keeps the JSON object complete when a
// segment holds nothing but fillers.
constexpr std::string_view neverDropText =
    R"(Never drop content: every statement, name, number, date, place, glossary term, question, appeal and greeting stays. Never shorten or paraphrase Bible quotations, Bible references or glossary renderings: render them completely and word for word. Do not add or comment. If a segment consists only of filler words, answer with an empty string for every language.)";
// Used alone, without neverDropText, and therefore repeats the empty-string rule and the
// protection of quotations itself.
constexpr std::string_view fillerText =
    R"(Do not add or comment, and omit nothing except filler words: leave out fillers, hesitations and pure discourse signals that carry no meaning, such as "okay", "hey", "alright", "so", "also", "ähm", "äh", "hm", "ja?", "ne?", "genau", "right?", "you know", especially at the start or end of a segment ("Okay, dann lesen wir weiter." -> "Then let's read on."; "Das ist wichtig, ne?" -> "That is important."). Keep them when they carry meaning: an answer or agreement in a conversation ("Okay, dann machen wir das so." -> "Okay, then let's do it that way."; "Ja." as an answer), a greeting or direct address ("Hey, herzlich willkommen!" -> "Hey, a warm welcome!"), and every word that has a glossary entry (e.g. "Come on" is a deliberate call to the congregation: translate it as listed). Never change quotations or Bible text. If a segment consists only of filler words, answer with an empty string for every language.)";

// The three fragments stableSystemPrompt inserts. The views may point only to text that outlives
// the call, while `rule` owns its text because it can be joined from two parts.
struct Variant {
    std::string_view style;
    std::string_view instruction;
    std::string rule;
};

// Conciseness goes before the filler filter: at `light` or `strong` the flag `fillerFilter` is not
// read, since both condensing texts already ask to leave out fillers.
Variant variantFor(const TranslationRequest& request)
{
    // Views of string literals stay valid after the function returns; a view of a local
    // std::string would dangle in the returned Variant.
    constexpr std::string_view faithful = "faithfully and in natural spoken style";
    constexpr std::string_view natural = "in natural spoken style";
    constexpr std::string_view exactly = "Translate exactly the words of that segment";
    constexpr std::string_view only = "Translate only what that segment says";
    switch (request.concise) {
    case ConciseLevel::light: return {natural, only, std::string(lightText) + " " + std::string(neverDropText)};
    case ConciseLevel::strong: return {natural, only, std::string(strongText) + " " + std::string(neverDropText)};
    // Leaves the switch so that the filler setting below decides between the last two variants.
    case ConciseLevel::off: break;
    }
    if (request.fillerFilter) return {faithful, exactly, std::string(fillerText)};
    return {faithful, exactly, "Do not add, omit or comment."};
}

// The byte comparison settles the usual case cheaply; canonical equality also matches "ä" as one
// code point with "a" plus a combining mark.
bool sameWording(std::string_view a, std::string_view b) { return a == b || text::canonicallyEqual(a, b); }

// Ends with `suffix` as user text compares (canonically equivalent forms are equal).
bool endsWith(std::string_view s, std::string_view suffix)
{
    if (s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix) return true;
    // Texts already in composed form compare by their bytes; only the rare rest is normalized.
    if (text::isNFC(s) && text::isNFC(suffix)) return false;
    // At least one text is not composed, so both are normalized before their ends are compared.
    // The size check must come first, because the unsigned subtraction would wrap if the suffix
    // were longer.
    const std::string a = text::nfc(s);
    const std::string b = text::nfc(suffix);
    return a.size() >= b.size() && a.compare(a.size() - b.size(), b.size(), b) == 0;
}

// Returns a pointer into the entry, or null when the code has no translation; it is usable only
// while the entry lives and its translations are unchanged.
const std::string* translationOf(const GlossaryEntry& entry, const std::string& code)
{
    auto it = entry.translations.find(code);
    return it == entry.translations.end() ? nullptr : &it->second;
}

// Puts the separator between parts only, so one part stands alone and an empty list adds nothing.
void appendJoined(std::string& out, const std::vector<std::string>& parts, std::string_view separator)
{
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
}

} // namespace

std::string ClaudePrompts::sourceLanguageName(const SourceLanguage& source)
{
    if (source.rawValue == "de") return "German";
    if (source.rawValue == "en") return "English";
    return source.englishName();
}

// The order matters beyond looks: the stable prompt asks for the JSON keys in this order, so
// English is asked for first and can be handed on first while the answer streams.
std::string ClaudePrompts::languageList(const std::vector<std::string>& targets)
{
    // Points to the strings in `targets` instead of copying them; two passes bring English to the
    // front and leave the others in their order.
    std::vector<const std::string*> ordered;
    ordered.reserve(targets.size());
    for (const auto& code : targets)
        if (code == "en") ordered.push_back(&code);
    for (const auto& code : targets)
        if (code != "en") ordered.push_back(&code);
    std::string out;
    const auto& table = Language::defaults();
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        if (i > 0) out += ", ";
        const std::string& code = *ordered[i];
        out += '"';
        out += code;
        out += "\": ";
        const Language* found = nullptr;
        for (const auto& language : table)
            if (language.code == code) found = &language;
        // A code absent from the language table stands for itself, so "xx" gives `"xx": xx` and
        // the target is still requested.
        out += found ? found->englishName : code;
    }
    return out;
}

// Chooses between three forms: listed renderings, "translate the meaning" with the English as a
// guide, or "keep unchanged". For the term "Gnade" with en "Grace" and fr "Grâce", the targets en
// and fr give "- Gnade -> en: Grace; fr: Grâce".
std::string ClaudePrompts::glossaryLine(const GlossaryEntry& entry, const std::vector<std::string>& targets)
{
    std::vector<std::string> parts;
    bool missing = false;
    for (const auto& code : targets) {
        const std::string* translation = translationOf(entry, code);
        std::string_view trimmed = translation ? text::trimBlanks(*translation) : std::string_view();
        // A translation of blanks alone counts as missing, just like an absent one, so no empty
        // rendering reaches the model.
        if (trimmed.empty()) {
            missing = true;
            continue;
        }
        std::string part = code;
        part += ": ";
        part += trimmed;
        parts.push_back(std::move(part));
    }
    const std::string noteSuffix = entry.note.empty() ? std::string() : " (" + entry.note + ")";
    // Entries with the keep rule and entries in the names group stay as they are wherever no
    // rendering is given; other entries may fall back to their English meaning.
    const bool special = entry.rule == GlossaryEntry::keepRule || entry.group == GlossaryEntry::namesGroup;
    // The colon and blank belong to the comparison so that the whole rendering must equal the
    // term: for "Geist", the part "de: Heiliger Geist" ends with the term but not with ": Geist",
    // and so counts as different.
    const std::string termSuffix = ": " + entry.term;
    bool anyDiffers = false;
    for (const auto& part : parts)
        if (!endsWith(part, termSuffix)) anyDiffers = true;
    // English is looked up even when it is not a target, because it can still explain the meaning
    // for languages without a rendering.
    const std::string* english = translationOf(entry, "en");
    const bool hasEnglish = english && !english->empty();
    bool englishIsTarget = false;
    for (const auto& code : targets)
        if (code == "en") englishIsTarget = true;

    std::string line = "- " + entry.term;
    // Renderings that all equal the term are listed only if another target lacks one and the entry
    // is not special; otherwise the shorter forms below cover them.
    if (!parts.empty() && (anyDiffers || (missing && !special))) {
        line += " -> ";
        appendJoined(line, parts, "; ");
        if (missing && special) {
            line += "; other languages: keep unchanged";
        } else if (missing && hasEnglish && !englishIsTarget) {
            // With the targets fr and es and renderings for en and fr only, "Gnade" becomes "-
            // Gnade -> fr: Grâce; other languages: translate the meaning (en: Grace)".
            line += "; other languages: translate the meaning (en: " + *english + ")";
        }
        line += noteSuffix;
        return line;
    }
    // With fr as the only target and just an English rendering, this gives "- Gnade -> translate
    // the meaning (en: Grace)". English that equals the term explains nothing, so such an entry
    // falls through to "keep unchanged".
    if (!special && hasEnglish && !sameWording(*english, entry.term)) {
        line += " -> translate the meaning (en: " + *english + ")" + noteSuffix;
        return line;
    }
    line += " = keep unchanged" + noteSuffix;
    return line;
}

// Returning no value instead of an empty string lets the caller leave out the heading and the
// blank line after it.
std::optional<std::string> ClaudePrompts::examplesSection(const std::vector<TranslationExample>& examples,
                                                          const std::vector<std::string>& targets)
{
    std::vector<std::string> blocks;
    for (const auto& example : examples) {
        std::vector<std::string> parts;
        for (const auto& code : targets) {
            auto it = example.translations.find(code);
            if (it == example.translations.end()) continue;
            std::string_view trimmed = text::trim(it->second);
            if (trimmed.empty()) continue;
            parts.push_back(code + ": " + std::string(trimmed));
        }
        if (parts.empty()) continue;
        // The source text opens the block and each rendering follows on its own indented line,
        // which ties the languages to their example.
        std::string block = "- " + example.text + "\n  ";
        appendJoined(block, parts, "\n  ");
        blocks.push_back(std::move(block));
    }
    if (blocks.empty()) return std::nullopt;
    std::string out = "Approved translations of similar wording from earlier services (follow their wording and terms "
                      "where they fit; still translate only the segment you receive):\n";
    appendJoined(out, blocks, "\n");
    return out;
}

// Whatever varies from sentence to sentence belongs in volatileSystemPrompt: a single changed
// character here gives a different block, and the cached one no longer fits.
std::string ClaudePrompts::stableSystemPrompt(const TranslationRequest& request)
{
    const Variant variant = variantFor(request);
    std::string out;
    out.reserve(2048);
    out += "You are a simultaneous interpreter for a Christian church service. The speaker talks in ";
    out += sourceLanguageName(request.source);
    out += ". Translate each sentence you receive into every target language, ";
    out += variant.style;
    out += ", keeping the tone of a sermon. Bible quotations are rendered completely and as a quotation, using the "
           "wording of a common Bible translation in the target language. Keep names unchanged. ";
    out += variant.rule;
    out += "\nEach message is one segment of live speech and may be only part of a sentence. ";
    // The instruction fragments carry no full stop because the colon appended next continues their
    // sentence.
    out += variant.instruction;
    out += ": never repeat or rephrase the previous sentences, and never complete the segment with words that have "
           "not been said yet.\nTarget languages (JSON key: language): ";
    out += languageList(request.targets);
    out += ".\nAnswer with exactly one JSON object whose keys are the language codes and whose values are the "
           "translations, in this key order, nothing else before or after it.";
    if (!request.glossary.empty()) {
        out += "\n\nGlossary (use these renderings; an entry without translations is kept unchanged):";
        for (const auto& entry : request.glossary) {
            out += '\n';
            out += glossaryLine(entry, request.targets);
        }
    }
    return out;
}

// Hints, glossary hits and examples each end with a blank line, so the following section can
// simply be appended whichever of them are present.
std::string ClaudePrompts::volatileSystemPrompt(const TranslationRequest& request)
{
    std::string out;
    if (!request.hints.empty()) {
        out += "Notes for today's service:\n";
        out += request.hints;
        out += "\n\n";
    }
    if (!request.glossaryHits.empty()) {
        out += "Further glossary entries that occur in this sentence (use these renderings):\n";
        for (std::size_t i = 0; i < request.glossaryHits.size(); ++i) {
            if (i > 0) out += '\n';
            out += glossaryLine(request.glossaryHits[i], request.targets);
        }
        out += "\n\n";
    }
    if (auto examples = examplesSection(request.examples, request.targets)) {
        out += *examples;
        out += "\n\n";
    }
    if (!request.context.empty()) {
        out += "The previous sentences, for context only (do not translate them):\n";
        for (std::size_t i = 0; i < request.context.size(); ++i) {
            if (i > 0) out += '\n';
            out += "- ";
            out += request.context[i];
        }
    }
    if (request.continuesPrevious) {
        if (!out.empty()) out += "\n\n";
        out += "The segment you receive continues the last previous sentence, which was cut off mid-sentence. "
               "Translate only the new words of this segment so that they follow on from what has already been "
               "spoken; do not repeat anything of it.";
        std::vector<std::string> spoken;
        // Goes through the targets, not the stored translations, so languages no longer requested
        // are left out and the order follows the request.
        for (const auto& code : request.targets) {
            auto it = request.previousTranslations.find(code);
            if (it != request.previousTranslations.end()) spoken.push_back(code + ": " + it->second);
        }
        // Without an earlier translation for a current target the heading is dropped too, but the
        // instruction to continue the sentence stays.
        if (!spoken.empty()) {
            out += "\nAlready spoken:\n";
            appendJoined(out, spoken, "\n");
        }
    }
    // A first sentence without hints, hits, examples or context ends up here, which keeps the
    // result from being empty.
    if (out.empty()) out = "No further context.";
    return out;
}

} // namespace kelvane

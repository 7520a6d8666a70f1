/*
 * Checks when a translation made by a model on the device is held back instead of shown. heldBack
 * takes the sentence, both languages, the model's output with its confidence and the glossary
 * entries that apply, and returns a German reason, or nothing if the line may be shown. The large
 * table gives the rules rows that fail and, for many of them, a close counterpart that passes. The
 * calendar check, the search for English leftovers and the choice of glossary entries are also
 * called directly, where their finer rules are easier to see.
 */
#include "core/translation/OnDeviceTrust.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// An entry in the names group has no translation here: the term itself is what must turn up in the
// translated line.
GlossaryEntry name(std::string term)
{
    GlossaryEntry e;
    e.term = std::move(term);
    e.group = GlossaryEntry::namesGroup;
    return e;
}

// Group and rule keep their defaults, so this is a plain preferred rendering for one target
// language.
GlossaryEntry rendered(std::string term, std::string target, std::string rendering)
{
    GlossaryEntry e;
    e.term = std::move(term);
    e.translations[target] = std::move(rendering);
    return e;
}

// The default values pass both confidence rules, so a row that wants doubt lowers one of them and
// leaves the other harmless. The last argument is the English text in between when the model went
// through English; empty means it did not.
OnDeviceOutput sure(std::string text, double mean = -0.2, double least = -2.0, std::string via = {})
{
    OnDeviceOutput out(std::move(text));
    out.meanLogProb = mean;
    out.minLogProb = least;
    out.tokens = 12;
    out.via = std::move(via);
    return out;
}

TEST(OnDeviceTrust, HoldsBackWhatIsLikelyWrong)
{
    struct Case {
        const char* what;
        std::string source;
        std::string target;
        // Built without sure() it carries no confidence values, and then just the rules on the
        // text apply.
        OnDeviceOutput output;
        std::vector<GlossaryEntry> hits;
        // Empty means that the line is shown.
        std::optional<std::string> why;
    };
    const std::string welcome = "Besonders willkommen heiße ich die Familien, die heute zum ersten Mal bei uns sind.";
    // Confidence has two separate limits: a mean of -1.4 fails although the least value is fine,
    // and a least value of -9.0 fails although the mean is fine. Length is compared with the
    // source: 8 characters for a sentence of 83 are too few, but "Amen." is too short to be
    // measured and may grow to four times its size. A number must reappear as digits, so "seven"
    // does not replace 19. Names are matched without regard to case and accents, so JESUS and Amén
    // count as kept.
    const std::vector<Case> cases{
        {"a sure translation is shown",
         welcome,
         "en",
         sure("I especially welcome the families who are with us for the first time today."),
         {},
         std::nullopt},
        {"no sure word is no translation",
         welcome,
         "en",
         sure("We are a bunch of people who are sexy and sexy.", -1.4),
         {},
         "das Modell ist unsicher"},
        {"one guessed word is enough",
         welcome,
         "en",
         sure("I welcome the famulies.", -0.3, -9.0),
         {},
         "das Modell rät ein Wort"},
        {"a model that says nothing of its confidence is judged on the text alone",
         welcome,
         "en",
         OnDeviceOutput("I especially welcome the families who are with us for the first time today."),
         {},
         std::nullopt},
        {"punctuation alone", welcome, "fr", sure(";"), {}, "keine Wörter"},
        {"far shorter than the sentence", welcome, "en", sure("Welcome."), {}, "viel kürzer als der Satz"},
        {"far longer than the sentence",
         "Der Friede Gottes sei mit euch allen.",
         "en",
         sure("The peace of God be with you all, and with all of those who are with you, and with all of them."),
         {},
         "viel länger als der Satz"},
        {"a short sentence is not measured", "Amen.", "en", sure("So be it, amen, amen."), {}, std::nullopt},
        {"a number lost",
         "Wir treffen uns am Mittwoch um 19 Uhr im Saal.",
         "en",
         sure("We meet on Wednesday at seven in the hall."),
         {},
         "die Zahl 19 fehlt"},
        {"the number kept",
         "Wir treffen uns am Mittwoch um 19 Uhr im Saal.",
         "en",
         sure("We meet on Wednesday at 19 o'clock in the hall."),
         {},
         std::nullopt},
        {"a name lost",
         "Wer mir nachfolgt, sagt Jesus, wird nicht wandeln.",
         "en",
         sure("Who follows me, says the Lord, will not walk."),
         {name("Jesus")},
         "„Jesus“ fehlt"},
        {"a name kept, in any case",
         "Wer mir nachfolgt, sagt Jesus, wird nicht wandeln.",
         "en",
         sure("Whoever follows me, says JESUS, will not walk."),
         {name("Jesus")},
         std::nullopt},
        {"a name kept with the target language's accent",
         "Wir beten gemeinsam und sagen am Ende Amen.",
         "es",
         sure("Rezamos juntos y al final decimos Amén."),
         {name("Amen")},
         std::nullopt},
        {"a fixed rendering is the LLM's to follow, not the model's",
         "Heute feiern wir das Abendmahl miteinander.",
         "en",
         sure("Today we celebrate the communion together."),
         {rendered("Abendmahl", "en", "Lord's Supper")},
         std::nullopt},
        {"a term that stays as it is",
         "Wir singen heute Gospel.",
         "en",
         sure("Today we sing spirituals."),
         {[] {
             auto e = rendered("Gospel", "en", "Gospel");
             // This rule makes the missing term a reason to hold back. The row before shows that a
             // plain rendering is not demanded.
             e.rule = GlossaryEntry::keepRule;
             return e;
         }()},
         "„Gospel“ fehlt"},
        {"English the way through English left",
         "Die Freude ist kein Zeichen von Schwäche, sondern von Gottes Nähe.",
         "fr",
         sure("La joie n'est pas un signe de weakness, mais de la closeness de Dieu.", -0.2, -2.0,
              "Joy is not a sign of weakness, but of the closeness of God."),
         {},
         "englische Wörter: weakness"},
        {"a word French shares with English is no leftover",
         "Das ist ein einfaches Zeichen.",
         "fr",
         sure("C'est un signe simple.", -0.2, -2.0, "This is a simple sign."),
         {},
         std::nullopt},
        {"the same French without an English way",
         "Jesus sagt: Das ist wichtig.",
         "fr",
         sure("Jésus dit : c'est important pour Jesus."),
         {},
         std::nullopt},
    };
    // The full wording of the reason is compared, so rewording one in the checked code breaks its
    // row here.
    for (const auto& c : cases)
        EXPECT_EQ(OnDeviceTrust::heldBack({c.source, "de", c.target, c.output, c.hits}), c.why) << c.what;
}

TEST(OnDeviceTrust, ADayMonthFeastOrHourOfTheSourceMustBeRendered)
{
    struct Case {
        const char* what;
        std::string source;
        std::string target;
        std::string translation;
        // The word as the source sentence spells it, inflection included, or empty if nothing is
        // missing.
        std::optional<std::string> missing;
    };
    // German "halb acht" is half an hour before eight, so 7:30. "Half past seven", "7 h 30" and
    // "siete y media" are right, while "half past eight" is an hour late. The sentence holds a
    // feast and an hour, and each can be missing on its own.
    const std::string morning = "Am Heiligabend um halb acht war die Kirche schon voll.";
    // A word passes if the translation names the same day, month, feast or hour in words or
    // digits. The German word left standing passes too, since it names no other day. Compounds
    // such as "Adventskranz", targets without a table and sources other than German are not
    // checked and report nothing.
    const std::vector<Case> cases{
        {"the feast and the hour rendered", morning, "en", "On Christmas Eve at half past seven the church was full.",
         std::nullopt},
        {"the hour as digits", morning, "fr", "La veille de Noël à 7 h 30, l'église était déjà pleine.", std::nullopt},
        {"Spanish", morning, "es", "En Nochebuena a las siete y media la iglesia ya estaba llena.", std::nullopt},
        {"another feast", morning, "fr", "Le jour de l'An à sept heures et demie, l'église était pleine.",
         "Heiligabend"},
        {"half an hour too late", morning, "en", "On Christmas Eve at half past eight the church was full.",
         "halb acht"},
        {"the half gone", morning, "fr", "La veille de Noël à sept heures du matin, l'église était pleine.",
         "halb acht"},
        {"another month", "Im Dezember wird es früh dunkel.", "fr", "En octobre, il fait nuit tôt.", "Dezember"},
        {"a genitive is the word", "Die Tage des Advents sind kurz.", "es", "Los días de Navidad son cortos.",
         "Advents"},
        {"another weekday", "Am Samstag räumen wir auf.", "fr", "Vendredi, nous rangeons.", "Samstag"},
        {"two words as the source writes them", "Bis am Heiligen Abend alle vier brennen.", "fr",
         "Jusqu'au Jour de l'An, toutes les quatre brûlent.", "Heiligen Abend"},
        {"the German word kept says no other day", "Nur weil Advent ist.", "fr", "Juste parce que c'est l'Advent.",
         std::nullopt},
        {"a full hour", "Wir beginnen um zehn Uhr.", "en", "We begin at eleven.", "zehn Uhr"},
        {"a full hour as digits", "Wir beginnen um zehn Uhr.", "es", "Empezamos a las 10.", std::nullopt},
        {"a compound is not checked", "Der Adventskranz brennt.", "en", "The wreath is burning.", std::nullopt},
        {"no table for the language", morning, "uk", "Щось інше.", std::nullopt},
        {"only from German", "On Christmas Eve at half past seven.", "fr", "Le soir.", std::nullopt},
    };
    for (const auto& c : cases) {
        // The row's label picks the source language, so renaming that row changes what it tests.
        // The std::string makes this a comparison of contents, not of pointers.
        const auto from = c.what == std::string("only from German") ? "en" : "de";
        EXPECT_EQ(OnDeviceTrust::calendarWordMissing(c.source, from, c.target, c.translation), c.missing) << c.what;
    }
    // And it holds the line back.
    EXPECT_EQ(OnDeviceTrust::heldBack(
                  {"Im Dezember wird es früh dunkel.", "de", "fr", sure("En octobre, il fait nuit tôt."), {}}),
              "„Dezember“ nicht übersetzt");
}

TEST(OnDeviceTrust, EnglishLeftoversAreWordsOfTheEnglishAloneAndNotOfTheGlossary)
{
    // The French shares two words with the English: Jesus, once accents are ignored, and "tries".
    // Jesus also stands in the German sentence and is therefore no leftover, which leaves "tries".
    // "Gospel" is covered by the glossary's French rendering.
    const auto left = OnDeviceTrust::englishLeftovers(
        "Jésus tries à assurer que la fête puisse continuer avec Gospel.", "Jesus tries to ensure the party can go on.",
        "Jesus versucht, dafür zu sorgen, dass das Fest weitergehen kann.", {rendered("Evangelium", "fr", "Gospel")});
    EXPECT_EQ(left, (std::vector<std::string>{"tries"}));
    EXPECT_TRUE(OnDeviceTrust::englishLeftovers("Jésus tries.", "", "Jesus versucht.", {}).empty())
        << "without an English way nothing is a leftover";
}

TEST(OnDeviceTrust, TheGlossaryOfASentenceIsItsHitsAndTheGivenEntriesItContains)
{
    const std::vector<GlossaryEntry> given{name("Jesus"), name("Paulus"), rendered("Abendmahl", "en", "Lord's Supper")};
    // The hits in the last argument come first and are taken as they are: "Gnade" is kept although
    // the sentence does not contain it. The given entries follow in their own order, and "Paulus"
    // drops out because the sentence lacks it.
    const auto entries =
        OnDeviceTrust::entriesIn("Jesus lädt zum Abendmahl ein.", given, {rendered("Gnade", "en", "grace")});
    std::vector<std::string> terms;
    for (const auto& e : entries) terms.push_back(e.term);
    EXPECT_EQ(terms, (std::vector<std::string>{"Gnade", "Jesus", "Abendmahl"}));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

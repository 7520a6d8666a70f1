#include "core/translation/OnDeviceTrust.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

GlossaryEntry name(std::string term)
{
    GlossaryEntry e;
    e.term = std::move(term);
    e.group = GlossaryEntry::namesGroup;
    return e;
}

GlossaryEntry rendered(std::string term, std::string target, std::string rendering)
{
    GlossaryEntry e;
    e.term = std::move(term);
    e.translations[target] = std::move(rendering);
    return e;
}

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
        OnDeviceOutput output;
        std::vector<GlossaryEntry> hits;
        std::optional<std::string> why;
    };
    const std::string welcome = "Besonders willkommen heiße ich die Familien, die heute zum ersten Mal bei uns sind.";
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
    for (const auto& c : cases)
        EXPECT_EQ(OnDeviceTrust::heldBack({c.source, "de", c.target, c.output, c.hits}), c.why) << c.what;
}

TEST(OnDeviceTrust, EnglishLeftoversAreWordsOfTheEnglishAloneAndNotOfTheGlossary)
{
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
    const auto entries =
        OnDeviceTrust::entriesIn("Jesus lädt zum Abendmahl ein.", given, {rendered("Gnade", "en", "grace")});
    std::vector<std::string> terms;
    for (const auto& e : entries) terms.push_back(e.term);
    EXPECT_EQ(terms, (std::vector<std::string>{"Gnade", "Jesus", "Abendmahl"}));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

/*
 * Builds slide contexts by hand and checks what is derived from them: prompt text within a budget,
 * recognition hints, glossary suggestions and a copy saved to disk. Data runs from playlists
 * through presentations to slides, and each slide carries the Bible references parsed from its
 * text. The playlist prompt puts those references first and the slides after them, so the expected
 * strings fix order, wording and the places where an ellipsis stands for dropped text. Each test
 * builds its own context, so none depends on another.
 */
#include <gtest/gtest.h>

#include "core/bible/BibleReferenceParser.hpp"
#include "core/propresenter/SlideContext.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

ContextSlide slide(std::string text, SlideTextSource source = SlideTextSource::api, double confidence = 1.0)
{
    // Parsing has to come before the return statement, which moves the text away; afterwards there
    // would be nothing dependable left to parse.
    auto refs = BibleReferenceParser::references(text);
    return ContextSlide{0, std::move(text), source, confidence, std::move(refs)};
}

// Playlist B holds nothing but a whitespace slide, so it must vanish from prompts, and the OCR
// slide in C sits at 0.84, just under the limit for a reliable reading.
SlideContext threePlaylists()
{
    SlideContext c;
    c.playlists = {
        {"A", "Morgen", {{"P1", "Lied", {slide("Großer Gott"), slide("wir loben dich")}}}},
        {"B", "Leer", {{"P2", "Nichts", {slide("  \n ")}}}},
        {"C", "Abend", {{"P3", "Lesung", {slide("Johannes 3,16"), slide("unsicher", SlideTextSource::ocr, 0.84)}}}},
    };
    return c;
}

TEST(SlideContext, QueriesOfAnEmptyContext)
{
    SlideContext empty;
    EXPECT_EQ(empty.slideCount(), 0);
    EXPECT_TRUE(empty.allSlides().empty());
    EXPECT_TRUE(empty.references().empty());
    EXPECT_EQ(empty.promptContext(std::nullopt, 3000), "");
    EXPECT_TRUE(empty.recognitionHints().empty());
}

TEST(SlideContext, Reliability)
{
    EXPECT_TRUE(slide("x", SlideTextSource::api, 0).isReliable());
    // The limit for OCR text is inclusive: 0.85 passes and 0.8499 does not. For the other two
    // sources the confidence plays no part, so even 0 is reliable.
    EXPECT_TRUE(slide("x", SlideTextSource::ocr, 0.85).isReliable());
    EXPECT_FALSE(slide("x", SlideTextSource::ocr, 0.8499).isReliable());
    EXPECT_TRUE(slide("x", SlideTextSource::bible, 0).isReliable());
}

TEST(SlideContext, ReferencesOncePerPassage)
{
    SlideContext c;
    auto a = slide("Johannes 3,16");
    // A range that ends where it starts is the same passage as the single verse, so this adds
    // nothing to the list. 3,16-18 is a passage of its own, which makes two, and the wording kept
    // is that of the first slide.
    auto b = slide("Joh 3,16-16");
    auto d = slide("Johannes 3,16-18");
    c.playlists = {{"A", "A", {{"P", "P", {a, b, d}}}}};
    const auto refs = c.references();
    ASSERT_EQ(refs.size(), 2u);
    EXPECT_EQ(refs[0].matchedText, a.references[0].matchedText);
}

TEST(SlideContext, SavedAndLoaded)
{
    test::TempDir dir;
    SlideContext c = threePlaylists();
    c.createdAt = 1'700'000'000;
    c.playlists[0].presentations[0].slides[0].text = "a/b";
    // The folder "neu" does not exist yet, so saving has to create it. The slash in the slide text
    // must reach the file unescaped.
    const auto file = dir.path() / "neu" / "propresenter-context.json";
    c.save(file);
    EXPECT_NE(test::readText(file).find("a/b"), std::string::npos);
    EXPECT_EQ(SlideContext::load(file), c);
}

TEST(SlideContext, PromptMarksTheActivePlaylistAndPutsItFirst)
{
    const auto c = threePlaylists();
    const auto plain = c.promptContext(std::nullopt, 3000);
    EXPECT_EQ(plain, "Bibelstellen auf den Folien: Johannes 3,16\n"
                     "Playlist „Morgen“:\n- Großer Gott\n- wir loben dich\n"
                     "Playlist „Abend“:\n- Johannes 3,16\n- (unsicher gelesen) unsicher");
    // The active name is matched after trimming and without regard to case. Its playlist then
    // moves ahead of "Morgen", but the line of Bible references stays on top.
    const auto active = c.promptContext("  ABEND ", 3000);
    EXPECT_EQ(active.substr(0, active.find("\n- Johannes")),
              "Bibelstellen auf den Folien: Johannes 3,16\nPlaylist „Abend“ (aktiv):");
    EXPECT_EQ(c.promptContext(std::nullopt, 0), "…");
}

TEST(SlideContext, PromptBudgetMarksEachCutOnce)
{
    SlideContext c;
    c.playlists = {{"A", "A", {{"P", "P", {slide(std::string(50, 'x')), slide(std::string(50, 'y')), slide("kurz")}}}}};
    // At 70 the line of x fits, but neither the line of y nor "- kurz" does; two dropped
    // neighbours share one ellipsis. At 78 the short line fits as well, so a slide that is too
    // long does not end the output: later ones are still tried, and the ellipsis marks the gap.
    const auto text = c.promptContext(std::nullopt, 70);
    EXPECT_EQ(text, "Playlist „A“:\n- " + std::string(50, 'x') + "\n…");
    const auto more = c.promptContext(std::nullopt, 78);
    EXPECT_EQ(more, "Playlist „A“:\n- " + std::string(50, 'x') + "\n…\n- kurz");
}

TEST(SlideContext, BibleLineBudget)
{
    SlideContext c;
    c.playlists = {{"A", "A", {{"P", "P", {slide("Johannes 3,16"), slide("Römer 8,28")}}}}};
    const auto text = c.promptContext(std::nullopt, 30);
    EXPECT_EQ(text.substr(0, text.find('\n')), "…");
    const auto wide = c.promptContext(std::nullopt, 300);
    EXPECT_EQ(wide.substr(0, wide.find('\n')), "Bibelstellen auf den Folien: Johannes 3,16; Römer 8,28");
    // The full reference line has only 54 characters, yet a budget of 150 cuts it after the first
    // passage: the line may use just a part of the budget, leaving room for slides. At 30 not even
    // one passage fits and the ellipsis replaces the line.
    const auto narrow = c.promptContext(std::nullopt, 150);
    EXPECT_EQ(narrow.substr(0, narrow.find('\n')), "Bibelstellen auf den Folien: Johannes 3,16; …");
}

TEST(SlideContext, PromptAroundTheActivePresentation)
{
    SlideContext c;
    c.playlists = {
        {"A",
         "A",
         {{"P1", "Eins", {slide("erste")}}, {"P2", "Zwei", {slide("zweite")}}, {"P3", "Drei", {slide("dritte")}}}}};
    // The id matches regardless of case. The active presentation comes first, then the one before
    // it and the one after it; the first presentation has none before it, so "(davor)" is missing
    // there.
    EXPECT_EQ(c.promptContextAround("p2", 100, 50),
              "Präsentation „Zwei“ (aktiv):\n- zweite\nPräsentation „Eins“ (davor):\n- erste\n"
              "Präsentation „Drei“ (danach):\n- dritte");
    EXPECT_EQ(c.promptContextAround("P1", 100, 50).find("(davor)"), std::string::npos);
    // An unknown id falls back to the playlist prompt; the 200 equals 100 for the active
    // presentation plus 50 for each of two neighbours.
    EXPECT_EQ(c.promptContextAround("nix", 100, 50), c.promptContext(std::nullopt, 200));
    // Finding the text with rfind at position 0 means "starts with". A budget of 5 is too small
    // for "- zweite", but the heading stays and the neighbours keep their own budget.
    EXPECT_EQ(c.promptContextAround("P2", 5, 50).rfind("Präsentation „Zwei“ (aktiv):\n…\nPräsentation „Eins“", 0), 0u);
}

TEST(SlideContext, RecognitionHints)
{
    SlideContext c;
    c.playlists = {{"A",
                    "A",
                    {{"P",
                      "P",
                      {slide(std::string(120, 'a') + "\n" + std::string(121, 'b')), slide(" Amen \namen\n\t"),
                       slide("Amen"), slide("nur geraten", SlideTextSource::ocr, 0.5)}}}}};
    // Hints are trimmed lines of at most 120 characters, so the line of 121 is dropped. Duplicates
    // go only when spelled alike, which is why "amen" stays beside "Amen", and the OCR slide at
    // 0.5 is too unreliable to count.
    EXPECT_EQ(c.recognitionHints(), (std::vector<std::string>{std::string(120, 'a'), "Amen", "amen"}));
}

TEST(SlideContext, ProperNamesAndSuggestions)
{
    const SlideContext::NameTagger tagger = [](const std::string& text) {
        std::vector<std::string> out;
        for (const char* name :
             {"Zachäus", "ZACHÄUS", "Heiliger Geist", "Jo", "jericho", "Jesus Jesus", "Jesus von Nazareth"})
            if (text.find(name) != std::string::npos) out.emplace_back(name);
        return out;
    };
    EXPECT_EQ(SlideContext::properNames("ZACHÄUS STEIG HERAB\nJesus von Nazareth und Jo", tagger),
              (std::vector<std::string>{"Jesus von Nazareth"}));
    EXPECT_EQ(SlideContext::properNames("Heiliger Geist, jericho, Jesus Jesus", tagger), std::vector<std::string>{});
    SlideContext c;
    c.playlists = {{"A",
                    "A",
                    {{"P",
                      "P",
                      {slide("Zac ZACHÄUS"), slide("Zachäus und Zachäus"), slide("Zachäus", SlideTextSource::ocr, 0.1),
                       slide("Jesus von Nazareth")}}}}};
    // Known terms are compared without regard to case, so the lower-case entry keeps "Jesus von
    // Nazareth" from being suggested again.
    const auto suggestions = c.glossarySuggestions({"jesus von nazareth"}, tagger);
    ASSERT_EQ(suggestions.size(), 1u);
    EXPECT_EQ(suggestions[0], (GlossarySuggestion{"Zachäus", "ProPresenter", 2}));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

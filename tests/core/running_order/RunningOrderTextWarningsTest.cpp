/*
 * Checks the warnings raised when a slide's text fits another Bible passage better than the one
 * its entry names. The helpers build an artificial Bible from generated words and slide texts from
 * the same words, so a case fixes how many words fall to each passage. The running order goes
 * through the JSON parser before textWarnings is asked, so parsing and checking are tested
 * together.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/bible/BibleStore.hpp"
#include "core/running_order/RunningOrder.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// Maps each decimal digit to a letter, 3 to d and 12 to bc, which keeps the generated words free
// of digits. A negative n does not fit, as its minus sign has no place in that mapping.
std::string letters(int n)
{
    std::string out;
    for (const char c : std::to_string(n)) out += static_cast<char>('a' + (c - '0'));
    return out;
}

// Eight words of its own for every verse, so that overlaps are counted exactly.
std::vector<std::string> verseWords(int chapter, int verse)
{
    std::vector<std::string> out;
    // Chapter 3, verse 5 gives wortdqfza to wortdqfzh. The q between the numbers keeps 1,12 and
    // 11,2 apart.
    for (int k = 0; k < 8; ++k)
        out.push_back("wort" + letters(chapter) + "q" + letters(verse) + "z" + static_cast<char>('a' + k));
    return out;
}

std::string join(const std::vector<std::string>& words)
{
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

std::shared_ptr<BibleStore> bibles()
{
    BibleText de;
    // The book key is John while the passages below say Johannes, so the cases also depend on the
    // German name being resolved.
    for (int c = 1; c <= 5; ++c)
        for (int v = 1; v <= 20; ++v) de["John"][std::to_string(c)][std::to_string(v)] = join(verseWords(c, v));
    return std::make_shared<BibleStore>(std::map<std::string, Bible>{{"de", Bible(de)}});
}

std::vector<std::string> warningsOf(const std::string& passage, const std::string& text)
{
    JSON order = JSON::array({{{"art", "vers"}, {"id", "l"}, {"stelle", passage}, {"text", text}}});
    auto store = bibles();
    return RunningOrder::parse(order.dump(), 1).runningOrder.textWarnings(*store, "de");
}

// fromNamed counts words of 3,5 and fromOther words of 4,5; both may be at most 8, the length of a
// verse. The filler words occur in no verse.
std::vector<std::string> mixed(int fromNamed, int fromOther, int filler)
{
    std::vector<std::string> out;
    const auto named = verseWords(3, 5);
    const auto other = verseWords(4, 5);
    for (int i = 0; i < fromNamed; ++i) out.push_back(named[static_cast<std::size_t>(i)]);
    for (int i = 0; i < fromOther; ++i) out.push_back(other[static_cast<std::size_t>(i)]);
    for (int i = 0; i < filler; ++i) out.push_back("fremdwort" + letters(i));
    return out;
}

TEST(RunningOrderTextWarningsTest, AWrongChapterOrShiftedVersesAreNamed)
{
    const std::string rather = "“ passt nicht zum Folientext – der Text ist eher ";
    // Text of 3,5 is accepted under its neighbours 3,4 and 3,6 but not under 3,7, and a bare
    // chapter draws no warning. Without filler, five words of 4,5 are too few and six are enough.
    // A tie of 4 to 4 stays silent; among ten words, 3 against 1 warns and 2 against 1 does not.
    const struct {
        std::string passage;
        std::string text;
        std::vector<std::string> warnings;
    } cases[] = {
        {"Johannes 3,5",
         "5 " + join(verseWords(4, 5)),
         {"Eintrag 1 (l): Stelle „Johannes 3,5" + rather + "Johannes 4,5"}},
        {"Johannes 3,5", join(verseWords(3, 5)), {}},
        {"Johannes 3,6", join(verseWords(3, 5)), {}},
        {"Johannes 3,4", join(verseWords(3, 5)), {}},
        {"Johannes 3,7", join(verseWords(3, 5)), {"Eintrag 1 (l): Stelle „Johannes 3,7" + rather + "Johannes 3,5"}},
        {"Johannes 3,5-6",
         join(verseWords(2, 5)) + " " + join(verseWords(2, 6)),
         {"Eintrag 1 (l): Stelle „Johannes 3,5-6" + rather + "Johannes 2,5–6"}},
        {"Johannes 3", join(verseWords(4, 5)), {}},
        {"Johannes 3,5", join(mixed(0, 5, 0)), {}},
        {"Johannes 3,5", join(mixed(0, 6, 0)), {"Eintrag 1 (l): Stelle „Johannes 3,5" + rather + "Johannes 4,5"}},
        {"Johannes 3,5", join(mixed(4, 4, 0)), {}},
        {"Johannes 3,5", join(mixed(1, 3, 6)), {"Eintrag 1 (l): Stelle „Johannes 3,5" + rather + "Johannes 4,5"}},
        {"Johannes 3,5", join(mixed(1, 2, 7)), {}},
        {"Johannes 3,5", join(mixed(0, 0, 8)), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(warningsOf(c.passage, c.text), c.warnings) << c.passage << ": " << c.text;
}

TEST(RunningOrderTextWarningsTest, PartsAreLabelledAndAMissingBibleWarnsNothing)
{
    // The entries before the verse show that the number in the warning is the position in the
    // whole order. Part t1 carries its own verse's words, so t2 alone is named.
    JSON order = JSON::array({
        {{"art", "ansage"}, {"id", "a"}},
        {{"art", "name"}, {"id", "p"}, {"name", "Anna"}},
        {{"art", "ansage"}, {"id", "b"}},
        {{"art", "vers"},
         {"id", "l"},
         {"stelle", "Johannes 3,5"},
         {"teile", JSON::array({{{"id", "t1"}, {"stelle", "Johannes 3,5"}, {"text", join(verseWords(3, 5))}},
                                {{"id", "t2"}, {"stelle", "Johannes 3,5"}, {"text", join(verseWords(4, 5))}}})}},
    });
    const auto runningOrder = RunningOrder::parse(order.dump(), 1).runningOrder;
    auto store = bibles();
    EXPECT_EQ(runningOrder.textWarnings(*store, "de"),
              std::vector<std::string>{"Eintrag 4, Teil t2: Stelle „Johannes 3,5“ passt nicht zum Folientext – der "
                                       "Text ist eher Johannes 4,5"});
    // The store holds only de, so asking for fr must give an empty list and not a failure.
    EXPECT_TRUE(runningOrder.textWarnings(*store, "fr").empty());
    EXPECT_TRUE(RunningOrder::parse(R"([{"art":"ansage","id":"a","text":"x"}])", 1)
                    .runningOrder.textWarnings(*store, "de")
                    .empty());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

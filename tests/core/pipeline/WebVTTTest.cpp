/*
 * Pins down the text that WebVTT::render makes of sentences for one language: time format, cue
 * order and numbers, cue length and escaping. The sentence helper builds the input with German as
 * the source language, so "de" prints the text itself and another code looks up a translation.
 * Expected documents are mostly compared whole, so blank lines and the final newline count too.
 * The last test has ffmpeg read the documents, as a check beside the fixed strings.
 */
#include "core/pipeline/WebVTT.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "fakes/RunCommand.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

Sentence sentence(std::int64_t seq, std::string text, std::optional<double> start, std::optional<double> end,
                  std::map<std::string, std::string> translations = {})
{
    Sentence s(seq, SourceLanguage::de(), std::move(text), start, end);
    s.translations = std::move(translations);
    return s;
}

TEST(WebVTTTest, Timestamps)
{
    // Rounding to milliseconds carries: 59.9996 becomes 60.000 and so a full minute. Hours have at
    // least two digits and may grow, as 360000 / 3600 = 100 shows. Negative and NaN input print as
    // zero.
    const std::pair<double, const char*> cases[] = {
        {0, "00:00:00.000"},    {3725.4567, "01:02:05.457"}, {12, "00:00:12.000"},           {59.9996, "00:01:00.000"},
        {-1.2, "00:00:00.000"}, {360000, "100:00:00.000"},   {std::nan(""), "00:00:00.000"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(WebVTT::timestamp(seconds), text) << seconds;
}

TEST(WebVTTTest, EmptyDocument)
{
    EXPECT_EQ(WebVTT::render({}, "de"), "WEBVTT\n");
    EXPECT_EQ(WebVTT::render({sentence(1, "ohne Zeit", std::nullopt, 2.0)}, "de"), "WEBVTT\n");
}

TEST(WebVTTTest, CuesInSeqOrderWithTheirNumbers)
{
    // Given as 3, 1, 2, 7 to show the sorting. The printed number is the sentence's seq, not its
    // place, hence 7 after 3.
    std::vector<Sentence> sentences = {
        sentence(3, "Drei.", 9.0, 10.0, {{"en", "Three."}}),
        sentence(1, "Eins.", -1.2, 1.0, {{"en", "One."}}),
        sentence(2, "Zwei.", 5.0, 5.04),
        sentence(7, "Sieben.", 12.0, std::nullopt, {{"en", "Seven."}}),
    };
    // Sentence 1 starts before zero and is moved to it. The 0.04 s of sentence 2 are stretched to
    // one second, and sentence 7, which has no end, gets half a second.
    EXPECT_EQ(WebVTT::render(sentences, "de"), "WEBVTT\n"
                                               "\n"
                                               "1\n00:00:00.000 --> 00:00:01.000\nEins.\n"
                                               "\n"
                                               "2\n00:00:05.000 --> 00:00:06.000\nZwei.\n"
                                               "\n"
                                               "3\n00:00:09.000 --> 00:00:10.000\nDrei.\n"
                                               "\n"
                                               "7\n00:00:12.000 --> 00:00:12.500\nSieben.\n");
    // In English, 2 has no translation: left out, and 3 keeps its number.
    EXPECT_EQ(WebVTT::render(sentences, "en"), "WEBVTT\n"
                                               "\n"
                                               "1\n00:00:00.000 --> 00:00:01.000\nOne.\n"
                                               "\n"
                                               "3\n00:00:09.000 --> 00:00:10.000\nThree.\n"
                                               "\n"
                                               "7\n00:00:12.000 --> 00:00:12.500\nSeven.\n");
}

// A recognizer that shows a sentence only at once gives it no length: its cue stays up while
// it is read, up to the next cue, never for a tenth of a second.
TEST(WebVTTTest, ASentenceOfNoLengthStaysUntilReadOrTheNextCue)
{
    const std::string long_text =
        "Heute hören wir auf das Evangelium nach Lukas, im zweiten Kapitel, die Verse eins bis zwanzig.";
    // Sentence 1 keeps its own end. Sentence 2 needs longer to read than the 4.3 s until 13.03 and
    // is cut there, sentence 3 is cut after 0.47 s, and sentence 4 has no successor and gets one
    // second.
    std::vector<Sentence> sentences = {
        sentence(1, "Liebe Gemeinde.", 1.2, 3.5),
        sentence(2, long_text, 8.73, 8.73),
        sentence(3, "Amen.", 13.03, 13.03),
        sentence(4, "Kurz.", 13.5, 13.5),
    };
    EXPECT_EQ(WebVTT::render(sentences, "de"), "WEBVTT\n"
                                               "\n"
                                               "1\n00:00:01.200 --> 00:00:03.500\nLiebe Gemeinde.\n"
                                               "\n"
                                               "2\n00:00:08.730 --> 00:00:13.030\n" +
                                                   long_text +
                                                   "\n"
                                                   "\n"
                                                   "3\n00:00:13.030 --> 00:00:13.500\nAmen.\n"
                                                   "\n"
                                                   "4\n00:00:13.500 --> 00:00:14.500\nKurz.\n");
    // A next cue at the same time leaves the tenth of a second.
    EXPECT_NE(WebVTT::render({sentence(1, "Eins.", 2.0, 2.0), sentence(2, "Zwei.", 2.0, 4.0)}, "de")
                  .find("00:00:02.000 --> 00:00:02.100"),
              std::string::npos);
}

TEST(WebVTTTest, NoTextCanBreakACue)
{
    struct Case {
        std::string text;
        std::string cue; // "" when the sentence is left out
    };
    // Line breaks become a single space, a carriage return with its newline counting as one, since
    // a blank line ends a cue in WebVTT. A run of dashes before > shrinks to one dash and the > is
    // escaped, so the text cannot pass for a timing line.
    const Case cases[] = {
        {"Zeile eins\nZeile zwei", "Zeile eins Zeile zwei"},
        {"a\r\nb\rc", "a b c"},
        {"a\u2028b\u2029c\u0085d", "a b c d"},
        {"\n\n  Amen \r\n", "Amen"},
        {"von --> nach", "von -&gt; nach"},
        {"a--->b ---->c", "a-&gt;b -&gt;c"},
        {"1\n00:00:01.000 --> 00:00:02.000\nfremd", "1 00:00:01.000 -&gt; 00:00:02.000 fremd"},
        {"<b>fett</b> & mehr", "&lt;b&gt;fett&lt;/b&gt; &amp; mehr"},
        {" \n\r\n ", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string doc = WebVTT::render({sentence(4, c.text, 1.0, 2.0)}, "de");
        EXPECT_EQ(doc, c.cue.empty() ? "WEBVTT\n" : "WEBVTT\n\n4\n00:00:01.000 --> 00:00:02.000\n" + c.cue + "\n");
    }
}

// What ffmpeg makes of a document: its SubRip rendering, or nullopt when it refused it.
std::optional<std::string> readBackWithFfmpeg(const std::filesystem::path& file)
{
    // -nostdin keeps ffmpeg from reading the terminal. 2>&1 puts messages into the same output,
    // but at level error a run without errors writes none, so on success out holds just the SubRip
    // text. The path sits in single quotes and may not contain one.
    std::string command = "ffmpeg -nostdin -v error -i '" + file.string() + "' -f srt - 2>&1";
    auto result = test::runCommand(command);
    if (result.status != 0) return std::nullopt;
    return result.out;
}

TEST(WebVTTTest, FfmpegReadsTheDocumentBack)
{
    // The shell is asked whether ffmpeg exists; GTEST_SKIP returns from the test, so a machine
    // without it reports a skip, not a failure.
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg fehlt";
    std::vector<Sentence> sentences = {
        sentence(1, "Grüß Gott, liebe Gemeinde.", 0.5, 2.25,
                 {{"ar", "\u0645\u0631\u062D\u0628\u0627 \u0628\u0643\u0645."}}),
        sentence(2, "Zeile\nmit --> Pfeil\r\nund\u2028<i>mehr</i> & so", 2.5, 4.0,
                 {{"ar", "\u0633\u0637\u0631\n\u062B\u0627\u0646"}}),
        sentence(3, "Halleluja \U0001F64F\U0001F3FD", 3725.25, std::nullopt,
                 {{"ar", "\u0647\u0644\u0644\u0648\u064A\u0627"}}),
    };
    test::TempDir dir;
    for (const char* language : {"de", "ar"}) {
        SCOPED_TRACE(language);
        std::string doc = WebVTT::render(sentences, language);
        auto file = dir / (std::string(language) + ".vtt");
        test::writeText(file, doc);
        auto srt = readBackWithFfmpeg(file);
        ASSERT_TRUE(srt) << doc;
        // Every cue comes back whole: three timings, each text on its one line.
        std::size_t timings = 0;
        // The arrow inside sentence 2 does not count: it was rendered with one dash, so it comes
        // back as -> and not as -->.
        for (auto at = srt->find(" --> "); at != std::string::npos; at = srt->find(" --> ", at + 1)) ++timings;
        EXPECT_EQ(timings, 3u) << *srt;
        // SubRip has a comma before the milliseconds; 3725.25 s plus the half second for a missing
        // end gives 05,750.
        EXPECT_NE(srt->find("01:02:05,250 --> 01:02:05,750"), std::string::npos) << *srt;
        for (const auto& s : sentences) {
            // Takes the expected text from the document itself: it finds the sentence's start
            // time, skips the rest of that timing line and keeps the line after it. This works
            // because no cue ends at the start time of a later one.
            std::string cue = doc.substr(doc.find(WebVTT::timestamp(*s.start)));
            cue = cue.substr(cue.find('\n') + 1);
            cue = cue.substr(0, cue.find('\n'));
            // ffmpeg turns the escapes back into the characters.
            for (auto [escaped, plain] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
                for (auto at = cue.find(escaped); at != std::string::npos; at = cue.find(escaped, at))
                    cue.replace(at, std::string_view(escaped).size(), plain);
            EXPECT_NE(srt->find("\n" + cue + "\n"), std::string::npos) << cue << "\n" << *srt;
        }
    }
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

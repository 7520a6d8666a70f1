#include "core/speech/SourceLanguageDetector.hpp"

#include <algorithm>
#include <initializer_list>

#include "core/text/Text.hpp"
#include "core/text/Words.hpp"

namespace kelvane {

namespace {

const WordSet& germanWords()
{
    static const WordSet set = [] {
        WordSet out;
        for (const char* w :
             {"der",      "das",    "und",      "ist",    "nicht",   "ich",    "du",       "wir",   "ihr",     "sie",
              "es",       "ein",    "eine",     "einen",  "einem",   "einer",  "eines",    "zu",    "mit",     "von",
              "auf",      "für",    "dass",     "auch",   "wenn",    "dann",   "aber",     "oder",  "noch",    "wie",
              "sich",     "haben",  "hat",      "habe",   "hast",    "sind",   "war",      "waren", "wird",    "werden",
              "kann",     "können", "mal",      "ja",     "nein",    "nur",    "schon",    "jetzt", "hier",    "heute",
              "immer",    "sehr",   "euch",     "uns",    "mein",    "meine",  "dein",     "deine", "sein",    "seine",
              "unser",    "unsere", "euer",     "eure",   "denn",    "weil",   "über",     "nach",  "vor",     "bei",
              "aus",      "dem",    "den",      "des",    "diese",   "dieser", "dieses",   "gibt",  "gehört",  "ihn",
              "ihm",      "ihnen",  "mich",     "dich",   "mir",     "dir",    "wo",       "wer",   "warum",   "wieso",
              "weshalb",  "etwas",  "nichts",   "alles",  "viel",    "viele",  "mehr",     "ganz",  "wieder",  "zum",
              "zur",      "vom",    "beim",     "im",     "ins",     "ans",    "um",       "durch", "gegen",   "ohne",
              "bis",      "seit",   "zwischen", "sagen",  "sagt",    "gesagt", "machen",   "macht", "gemacht", "geht",
              "gehen",    "kommt",  "kommen",   "wollen", "möchte",  "muss",   "müssen",   "soll",  "sollen",  "darf",
              "dürfen",   "würde",  "würden",   "könnte", "könnten", "glaube", "glauben",  "gott",  "herr",    "kirche",
              "gemeinde", "leben",  "liebe",    "herz",   "wort",    "bibel",  "halleluja"})
            out.insert(text::nfc(w));
        return out;
    }();
    return set;
}

const WordSet& englishWords()
{
    static const WordSet set = [] {
        WordSet out;
        for (const char* w :
             {"the",        "and",     "is",        "are",    "were",    "be",     "been",   "being",   "to",
              "of",         "that",    "this",      "these",  "those",   "it",     "you",    "he",      "she",
              "we",         "they",    "his",       "her",    "their",   "our",    "your",   "my",      "me",
              "him",        "them",    "us",        "with",   "for",     "from",   "have",   "has",     "had",
              "not",        "but",     "or",        "if",     "then",    "when",   "what",   "which",   "who",
              "how",        "why",     "there",     "here",   "can",     "would",  "should", "could",   "do",
              "does",       "did",     "just",      "like",   "because", "about",  "into",   "some",    "very",
              "thing",      "things",  "church",    "people", "say",     "said",   "says",   "know",    "think",
              "want",       "going",   "really",    "right",  "now",     "today",  "let",    "let's",   "a",
              "i",          "i'm",     "it's",      "don't",  "we're",   "you're", "that's", "there's", "can't",
              "didn't",     "doesn't", "isn't",     "wasn't", "won't",   "one",    "day",    "life",    "love",
              "heart",      "lord",    "bible",     "word",   "give",    "gave",   "come",   "came",    "go",
              "went",       "see",     "saw",       "make",   "made",    "get",    "got",    "take",    "took",
              "at",         "by",      "on",        "up",     "out",     "down",   "over",   "through", "every",
              "everything", "nothing", "something", "always", "never",   "yes",    "no",     "god"})
            out.insert(w);
        return out;
    }();
    return set;
}

// Word-form tests on whole graphemes, so that "ü" matches in either normalization form and a
// letter carrying a further mark is not taken for its bare form.
struct Word {
    std::vector<std::string_view> g;

    bool at(std::size_t i, std::initializer_list<std::string_view> seq) const
    {
        if (i + seq.size() > g.size()) return false;
        std::size_t k = i;
        for (auto s : seq)
            if (g[k++] != s) return false;
        return true;
    }
    bool contains(std::initializer_list<std::string_view> seq) const
    {
        for (std::size_t i = 0; i + seq.size() <= g.size(); ++i)
            if (at(i, seq)) return true;
        return false;
    }
    bool startsWith(std::initializer_list<std::string_view> seq) const { return at(0, seq); }
    bool endsWith(std::initializer_list<std::string_view> seq) const
    {
        return g.size() >= seq.size() && at(g.size() - seq.size(), seq);
    }
};

double germanFormPoints(const Word& w)
{
    double points = 0;
    if (w.contains({"ä"}) || w.contains({"ö"}) || w.contains({"ü"}) || w.contains({"ß"})) points += 1;
    if (w.g.size() >= 5 && w.contains({"s", "c", "h"})) points += 0.5;
    if (w.g.size() >= 6 &&
        (w.endsWith({"u", "n", "g"}) || w.endsWith({"k", "e", "i", "t"}) || w.endsWith({"h", "e", "i", "t"}) ||
         w.endsWith({"l", "i", "c", "h"}) || w.endsWith({"i", "s", "c", "h"}) || w.endsWith({"c", "h", "e", "n"})))
        points += 0.5;
    return points;
}

double englishFormPoints(const Word& w)
{
    double points = 0;
    if (w.g.size() >= 4 && (w.startsWith({"t", "h"}) || w.startsWith({"w", "h"}))) points += 0.5;
    if (w.g.size() >= 5 && w.endsWith({"i", "n", "g"})) points += 0.5;
    if (w.contains({"'"})) points += 0.5;
    return points;
}

} // namespace

SourceLanguageDetector::SourceLanguageDetector(SourceLanguage start, bool autoSwitch, double threshold, int switchAfter)
    : threshold(threshold), switchAfter(std::max(switchAfter, 1)), autoSwitch(autoSwitch), current(std::move(start))
{
}

std::optional<SourceLanguage> SourceLanguageDetector::observe(double score)
{
    lastScore = score;
    auto candidate = language(score, threshold);
    if (!candidate) return std::nullopt;
    if (*candidate == current) {
        streak = 0;
        return std::nullopt;
    }
    if (!autoSwitch || lock) return std::nullopt;
    streak += 1;
    if (streak < std::max(switchAfter, 1)) return std::nullopt;
    streak = 0;
    current = *candidate;
    return current;
}

std::optional<SourceLanguage> SourceLanguageDetector::setLock(std::optional<SourceLanguage> language)
{
    lock = language;
    streak = 0;
    if (language && *language != current) {
        current = *language;
        return current;
    }
    return std::nullopt;
}

std::optional<SourceLanguage> SourceLanguageDetector::set(const SourceLanguage& language)
{
    streak = 0;
    if (language == current) return std::nullopt;
    current = language;
    return current;
}

std::vector<std::string> SourceLanguageDetector::words(std::string_view text)
{
    std::vector<std::string> out;
    for (auto& run : letterWords(text::lower(text))) {
        std::string word;
        for (std::size_t i = 0; i < run.size();) {
            text::Decoded d = text::decodeAt(run, i);
            text::appendUTF8(word, d.codePoint == U'\u2019' ? U'\'' : d.codePoint);
            i += d.length;
        }
        if (!word.empty()) out.push_back(text::nfc(word));
    }
    return out;
}

double SourceLanguageDetector::score(std::string_view text)
{
    auto ws = words(text);
    if (ws.empty()) return 0;
    double german = 0, english = 0;
    for (const auto& w : ws) {
        if (germanWords().contains(w)) german += 1;
        if (englishWords().contains(w)) english += 1;
        Word word{text::graphemes(w)};
        german += germanFormPoints(word);
        english += englishFormPoints(word);
    }
    if (!(english + german > 0)) return 0;
    return std::clamp((english - german) / (english + german + 2), -1.0, 1.0);
}

std::optional<SourceLanguage> SourceLanguageDetector::language(double score, double threshold)
{
    if (score > threshold) return SourceLanguage::en();
    if (score < -threshold) return SourceLanguage::de();
    return std::nullopt;
}

std::optional<SourceLanguage> SourceLanguageDetector::classify(std::string_view text, double threshold)
{
    return language(score(text), threshold);
}

} // namespace kelvane

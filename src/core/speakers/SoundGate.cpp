/*
 * Judges recognised sentences as speech to translate or song to hold back. Classifier windows go
 * in one by one, in time order, and drive two run counters and a song flag; a sentence is then
 * weighed against the windows under its time span and, where music or a song makes that doubtful,
 * against its own words. Both paths share the stored window list, so a sentence can be judged only
 * by what has been fed in before. Judging a sentence also stores its words for later refrain
 * tests, so the order of sentences matters too.
 */
#include "core/speakers/SoundGate.hpp"

#include <algorithm>
#include <unordered_set>

#include "core/text/Text.hpp"

namespace kelvane {

namespace {

// Built once, at the first call. Entries must be lower-case with straight apostrophes, because
// they are compared unchanged with what `words` returns.
const std::unordered_set<std::string>& soundGateEnglishWords()
{
    // Words frequent in English worship lyrics and rare in German sermons.
    static const std::unordered_set<std::string> list = {
        "the",     "and",     "you",     "your",    "you're",     "i",        "i'm",       "i've",    "i'll",
        "me",      "my",      "mine",    "it",      "it's",       "is",       "of",        "to",      "on",
        "we",      "we're",   "our",     "are",     "be",         "can",      "can't",     "got",     "gotta",
        "ain't",   "that",    "that's",  "this",    "with",       "for",      "love",      "lord",    "praise",
        "holy",    "nothing", "there",   "there's", "they",       "he's",     "she",       "his",     "what",
        "when",    "where",   "who",     "how",     "why",        "yeah",     "go",        "let's",   "come",
        "down",    "up",      "over",    "never",   "ever",       "always",   "forever",   "king",    "glory",
        "god",     "worthy",  "grace",   "heaven",  "heavenly",   "blessing", "blessings", "favor",   "favour",
        "falling", "power",   "spirit",  "inside",  "alive",      "sing",     "song",      "have",    "has",
        "been",    "just",    "like",    "know",    "do",         "don't",    "at",        "from",    "by",
        "not",     "now",     "only",    "one",     "more",       "way",      "light",     "life",    "heart",
        "give",    "take",    "make",    "every",   "everything", "thing",    "things",    "changes", "reality",
        "against", "free",    "freedom", "him",     "he",         "us",       "rise",      "high",    "higher"};
    return list;
}

} // namespace

SoundGate::SoundGate(Strictness strictness) : strictness(strictness) {}

std::optional<SoundGate::Strictness> SoundGate::strictnessFromRaw(int raw)
{
    switch (raw) {
    case 0: return Strictness::lenient;
    case 1: return Strictness::normal;
    case 2: return Strictness::strict;
    default: return std::nullopt;
    }
}

SoundGate::Strictness SoundGate::strictnessOfSetting(int value)
{
    if (value == 0) return Strictness::lenient;
    if (value == 2) return Strictness::strict;
    return Strictness::normal;
}

// Takes the windows in time order: the runs below count neighbours, and `decide` treats the last
// one stored as the latest heard.
void SoundGate::add(const Window& window)
{
    windows.push_back(window);
    while (windows.size() > maxWindows) windows.pop_front();
    // An active window that is not clear speech ends the run; an inactive one, such as a pause
    // between sentences, leaves it as it is. Three clear windows with a silent one between them
    // still count as 3.
    if (isClearSpeech(window))
        ++clearRun;
    else if (window.isActive())
        clearRun = 0;
    // Quiet here means without singing or music, so plain speech lengthens this run as well.
    if (window.singing < 0.5 && window.music < 0.5)
        ++quietRun;
    else
        quietRun = 0;
    // While a song runs only its end is tested. The return keeps the window that ends a song from
    // starting the next one in the same call.
    if (inSong) {
        if (clearRun >= tuning.songExitSpeech || quietRun >= tuning.songExitQuiet) inSong = false;
        return;
    }
    // The inner max keeps a negative setting from turning into a huge unsigned number, the min
    // keeps the iterator below inside the deque while few windows are stored.
    const std::size_t look = std::min(windows.size(), static_cast<std::size_t>(std::max(tuning.songLook, 0)));
    const auto singing = std::count_if(windows.end() - static_cast<std::ptrdiff_t>(look), windows.end(),
                                       [](const Window& w) { return w.singing >= 0.5; });
    // Needs 4 singing windows among the last 20, not in a row. Those 4 are still in view just
    // after 3 clear speech windows have ended a song, so without the `clearRun` test the next
    // clear window would start it again.
    if (singing >= tuning.songEnter && clearRun < tuning.songExitSpeech) inSong = true;
}

void SoundGate::reset()
{
    windows.clear();
    recent.clear();
    inSong = false;
    clearRun = 0;
    quietRun = 0;
}

std::vector<SoundGate::Window> SoundGate::spanWindows(double start, double end) const
{
    std::vector<Window> span;
    for (const auto& w : windows)
        if (w.start + windowSeconds > start && w.start < end) span.push_back(w);
    if (span.size() < 3) {
        span.clear();
        for (const auto& w : windows)
            if (w.start + windowSeconds > start - context && w.start < end) span.push_back(w);
    }
    return span;
}

std::vector<SoundGate::Window> SoundGate::activeWindows(double start, double end) const
{
    auto span = spanWindows(start, end);
    std::erase_if(span, [](const Window& w) { return !w.isActive(); });
    return span;
}

std::optional<bool> SoundGate::heardSpeech(double start, double end) const
{
    auto span = spanWindows(start, end);
    if (span.size() < 3) {
        // The classifier hands a window over only once it has heard the whole of it, so it is
        // up to a window behind whoever asks: the span's end is often not heard yet, and three
        // seconds back from its start hold two windows, where one window heard wrong (a cut in
        // a song, a held vowel) is half. The three latest windows heard are judged instead,
        // reaching one window further back.
        span.clear();
        // Walks from the newest window back, so the span is in reverse order here; the counts
        // below do not depend on it.
        for (auto w = windows.rbegin(); w != windows.rend() && span.size() < 3; ++w)
            if (w->start < end && w->start + windowSeconds > start - context - windowSeconds) span.push_back(*w);
    }
    if (span.empty()) return std::nullopt;
    const auto active = std::count_if(span.begin(), span.end(), [](const Window& w) { return w.isActive(); });
    // Answered before the division, which would otherwise be by zero.
    if (active == 0) return false;
    const auto speech = std::count_if(span.begin(), span.end(), [](const Window& w) { return w.isSpeech(); });
    return static_cast<double>(speech) / static_cast<double>(active) >= minRatio;
}

std::optional<double> SoundGate::speechRatio(double start, double end) const
{
    const auto active = activeWindows(start, end);
    if (active.empty()) return std::nullopt;
    const auto speech = std::count_if(active.begin(), active.end(), [](const Window& w) { return w.isSpeech(); });
    return static_cast<double>(speech) / static_cast<double>(active.size());
}

// Without an active window there is no evidence against the sentence, so it passes; a ratio of
// exactly 0.5 passes too.
bool SoundGate::shouldTranslate(double start, double end) const
{
    const auto ratio = speechRatio(start, end);
    return !ratio || *ratio >= minRatio;
}

// The overlap is measured against the new sentence, not the earlier one, so a short line contained
// in a longer one counts as a repeat. With 5 distinct words, 4 shared give 0.8 and match, 3 give
// 0.6 and do not. One or two distinct words are too few to tell.
bool SoundGate::isRefrain(const std::set<std::string>& distinct, double end) const
{
    if (distinct.size() <= 2) return false;
    for (const auto& earlier : recent) {
        // Not yet forgotten when no sentence came for a while, but older than the memory.
        if (earlier.end < end - tuning.refrainSeconds) continue;
        std::size_t shared = 0;
        for (const auto& w : distinct) shared += earlier.words.count(w);
        if (static_cast<double>(shared) / static_cast<double>(distinct.size()) >= tuning.refrainOverlap) return true;
    }
    return false;
}

SoundGate::Decision SoundGate::decide(double start, double end, std::string_view text, bool englishSermon)
{
    const auto w = words(text);
    const std::set<std::string> distinct(w.begin(), w.end());
    // A lambda, so that each early return still reaches the bookkeeping after it. The sentence is
    // stored only once judged; stored before, it would match itself as a refrain.
    const auto decision = [&]() -> Decision {
        const auto active = activeWindows(start, end);
        if (active.empty()) {
            if (inSong && strictness != Strictness::lenient) return {false, "lied"};
            // Windows that hear neither speech nor singing nor music: applause, a cough, the
            // room. Whatever the recognizer made of it is no sentence.
            // Only once the classifier has heard the sentence to its end: its last window may
            // still be on the way when the recognizer commits.
            const bool heardToTheEnd = !windows.empty() && windows.back().start + windowSeconds >= end;
            if (strictness != Strictness::lenient && heardToTheEnd && !spanWindows(start, end).empty())
                return {false, "keine-rede"};
            return {true, "keine-fenster"};
        }
        const auto count = static_cast<double>(active.size());
        const auto share = [&](auto&& pred) {
            return static_cast<double>(std::count_if(active.begin(), active.end(), pred)) / count;
        };
        const double speech = share([](const Window& x) { return x.isSpeech(); });
        // Lenient looks at the speech share alone: neither the song flag nor the words can hold a
        // sentence back.
        if (strictness == Strictness::lenient) {
            if (speech >= minRatio) return {true, "rede"};
            return {false, "gesang"};
        }
        if (inSong) {
            if (strictness == Strictness::strict) return {false, "lied"};
            // During a song plain speech is not enough, a share of 0.7 clear speech among the
            // active windows is needed: 3 of 4 pass, 2 of 3 (0.67) do not.
            if (share([&](const Window& x) { return isClearSpeech(x); }) < tuning.songClearRatio)
                return {false, "lied"};
        } else {
            if (speech < minRatio) return {false, "gesang"};
            // Speech with music in less than half of the active windows passes here without a look
            // at its words. The two text tests below thus concern sentences during a song or over
            // music.
            if (share([](const Window& x) { return x.music >= 0.5; }) < tuning.textMusic) return {true, "rede"};
        }
        // Both conditions must hold: 2 listed words of 4 reach the share of 0.5, while a sentence
        // of 3 words is too short to be judged by it.
        if (!englishSermon && englishShare(w) >= tuning.englishShare &&
            static_cast<int>(w.size()) >= tuning.englishMinWords)
            return {false, "englisch"};
        if (inSong && isRefrain(distinct, end)) return {false, "refrain"};
        return {true, "rede"};
    }();
    // Sentences held back are stored as well, otherwise a refrain first heard as song would not be
    // known when it returns.
    recent.push_back({end, distinct});
    std::erase_if(recent, [&](const Sung& s) { return s.end < end - tuning.refrainSeconds; });
    return decision;
}

std::string SoundGate::current() const
{
    if (windows.empty()) return "";
    const std::size_t n = std::min<std::size_t>(3, windows.size());
    const auto first = windows.end() - static_cast<std::ptrdiff_t>(n);
    const auto speech = std::count_if(first, windows.end(), [](const Window& w) { return w.isSpeech(); });
    const bool music = std::any_of(first, windows.end(), [](const Window& w) { return w.music >= 0.5; });
    // At least half of up to three windows: 2 of 3 is speech (4 >= 3), 1 of 3 is not (2 < 3), 1 of
    // 2 is. Speech is tested first, then singing, so music alone is reported only when neither
    // applies.
    if (2 * static_cast<std::size_t>(speech) >= n) return music ? "speechmusic" : "speech";
    if (std::any_of(first, windows.end(), [](const Window& w) { return w.isSinging(); })) return "singing";
    if (music) return "music";
    return "quiet";
}

std::vector<std::string> SoundGate::words(std::string_view text)
{
    std::vector<std::string> out;
    std::string word;
    for (char32_t c : text::toCodePoints(text::lower(text))) {
        // The typographic apostrophe becomes the straight one, so that both spellings of "don't"
        // match the word list. Digits, hyphens and other signs separate words.
        if (c == U'\u2019') c = U'\'';
        if (c == U'\'' || text::isLetter(c)) {
            text::appendUTF8(word, c);
        } else if (!word.empty()) {
            out.push_back(std::move(word));
            // A moved-from string has an unspecified content; clearing it gives the next word an
            // empty start.
            word.clear();
        }
    }
    if (!word.empty()) out.push_back(std::move(word));
    return out;
}

// Repeated words count each time, and an empty list gives 0 instead of a division by zero.
double SoundGate::englishShare(const std::vector<std::string>& words)
{
    if (words.empty()) return 0;
    const auto& list = soundGateEnglishWords();
    const auto hits = std::count_if(words.begin(), words.end(), [&](const std::string& w) { return list.contains(w); });
    return static_cast<double>(hits) / static_cast<double>(words.size());
}

} // namespace kelvane

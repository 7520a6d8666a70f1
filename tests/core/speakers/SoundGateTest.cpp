#include "core/speakers/SoundGate.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using Strictness = SoundGate::Strictness;

// One window of each kind the classifier reports, by a letter: clear speech, speech that is not
// clear (some singing in it), singing, music, speech over music, and nothing active.
SoundGate::Window kind(char c, double start)
{
    switch (c) {
    case 'S': return {start, 0.9, 0.1, 0.0};
    case 'N': return {start, 0.7, 0.4, 0.0};
    case 'G': return {start, 0.1, 0.9, 0.3};
    case 'M': return {start, 0.1, 0.1, 0.9};
    case 'B': return {start, 0.8, 0.1, 0.7};
    default: return {start, 0.1, 0.1, 0.1};
    }
}

// Windows back to back from `start`, one per letter; returns the time after the last.
double feed(SoundGate& gate, const std::string& kinds, double start = 0)
{
    for (char c : kinds) {
        gate.add(kind(c, start));
        start += SoundGate::windowSeconds;
    }
    return start;
}

TEST(SoundGate, WindowClasses)
{
    const SoundGate gate;
    struct Case {
        SoundGate::Window window;
        bool singing, speech, clear, active;
    };
    const std::vector<Case> cases = {
        {{0, 0.9, 0.1, 0}, false, true, true, true},
        {{0, 0.6, 0.7, 0}, true, false, false, true},    // more singing than speech
        {{0, 0.7, 0.6, 0}, false, true, false, true},    // speech, but too much singing to be clear
        {{0, 0.6, 0.34, 0}, false, true, true, true},    // clear at the edges
        {{0, 0.59, 0.1, 0}, false, true, false, true},   // speech, not clear
        {{0, 0.5, 0.5, 0}, true, false, false, true},    // a tie sings
        {{0, 0.2, 0.2, 0.5}, false, false, false, true}, // music alone is active
        {{0, 0.49, 0.49, 0.49}, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.speech << " " << c.window.singing << " " << c.window.music);
        EXPECT_EQ(c.window.isSinging(), c.singing);
        EXPECT_EQ(c.window.isSpeech(), c.speech);
        EXPECT_EQ(gate.isClearSpeech(c.window), c.clear);
        EXPECT_EQ(c.window.isActive(), c.active);
    }
}

TEST(SoundGate, StrictnessFromItsRawValueAndFromTheSetting)
{
    EXPECT_EQ(SoundGate::strictnessFromRaw(0), Strictness::lenient);
    EXPECT_EQ(SoundGate::strictnessFromRaw(1), Strictness::normal);
    EXPECT_EQ(SoundGate::strictnessFromRaw(2), Strictness::strict);
    EXPECT_FALSE(SoundGate::strictnessFromRaw(3));
    EXPECT_FALSE(SoundGate::strictnessFromRaw(-1));
    EXPECT_EQ(SoundGate::strictnessOfSetting(0), Strictness::lenient);
    EXPECT_EQ(SoundGate::strictnessOfSetting(2), Strictness::strict);
    for (int other : {1, 3, -1, 99}) EXPECT_EQ(SoundGate::strictnessOfSetting(other), Strictness::normal);
    EXPECT_EQ(SoundGate().tuning, SoundGate::Tuning{});
    EXPECT_EQ(SoundGate().strictness, Strictness::normal);
}

TEST(SoundGate, SongStateFollowsTheWindows)
{
    struct Case {
        const char* name;
        std::string kinds;
        bool inSong;
    };
    const std::vector<Case> cases = {
        {"three singing windows are no song", "GGG", false},
        {"four are", "GGGG", true},
        {"four among twenty, the other sixteen speech", "SSSSGSSSSGSSSSGSSSSG", true},
        {"the fourth one too long ago", "GSSSSSSSSSSSSSSSSSSSSGGG", false},
        {"three clear-speech windows end it", "GGGGSSS", false},
        {"two do not", "GGGGSS", true},
        {"quiet windows do not break the clear-speech run", "GGGGSQSQS", false},
        {"speech that is not clear breaks it", "GGGGSSNSS", true},
        {"eight windows without singing or music end it", "GGGGQQQQQQQQ", false},
        {"seven do not", "GGGGQQQQQQQ", true},
        {"music keeps the song", "GGGGQQQQQQQMQ", true},
        {"once ended by speech, the old singing windows start no new song", "GGGGSSSS", false},
        {"nor while the clear-speech run lasts", "GGGGSSSSSSSSSS", false},
        {"new singing after the speech starts one again", "GGGGSSSG", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SoundGate gate;
        feed(gate, c.kinds);
        EXPECT_EQ(gate.inSong, c.inSong);
    }
}

TEST(SoundGate, RunsCountAsThePartSays)
{
    SoundGate gate;
    feed(gate, "SS");
    EXPECT_EQ(gate.clearRun, 2);
    EXPECT_EQ(gate.quietRun, 2) << "speech has neither singing nor music";
    feed(gate, "Q", 3);
    EXPECT_EQ(gate.clearRun, 2) << "an inactive window leaves the run";
    feed(gate, "M", 4.5);
    EXPECT_EQ(gate.clearRun, 0);
    EXPECT_EQ(gate.quietRun, 0);
}

TEST(SoundGate, DecisionsAndTheirReasons)
{
    struct Case {
        const char* name;
        Strictness strictness;
        std::string before; // windows before the sentence
        std::string under;  // windows under it
        std::string text;
        SoundGate::Decision decision;
    };
    const std::string german = "Wir lesen heute aus dem Brief an die Römer";
    const std::string english = "you are the king of glory";
    const std::vector<Case> cases = {
        {"speech", Strictness::normal, "", "SSS", german, {true, "rede"}},
        {"no window at all", Strictness::normal, "", "", german, {true, "keine-fenster"}},
        {"only inactive windows", Strictness::normal, "", "QQQ", german, {false, "keine-rede"}},
        {"only inactive windows, strict", Strictness::strict, "", "QQQ", german, {false, "keine-rede"}},
        {"only inactive windows, lenient", Strictness::lenient, "", "QQQ", german, {true, "keine-fenster"}},
        {"no window inside a song", Strictness::normal, "GGGG", "QQQ", german, {false, "lied"}},
        {"no window inside a song, strict", Strictness::strict, "GGGG", "QQQ", german, {false, "lied"}},
        {"no window inside a song, lenient", Strictness::lenient, "GGGG", "QQQ", german, {true, "keine-fenster"}},
        {"singing", Strictness::normal, "", "GGG", german, {false, "gesang"}},
        {"half speech is enough", Strictness::normal, "", "SGSG", german, {true, "rede"}},
        {"less than half is not", Strictness::normal, "", "SGG", german, {false, "gesang"}},
        {"English over plain speech", Strictness::normal, "", "SSS", english, {true, "rede"}},
        {"English over music", Strictness::normal, "", "BBB", english, {false, "englisch"}},
        {"German over music", Strictness::normal, "", "BBB", german, {true, "rede"}},
        {"three English words over music", Strictness::normal, "", "BBB", "you are holy", {true, "rede"}},
        {"four English words over music", Strictness::normal, "", "BBB", "you are holy lord", {false, "englisch"}},
        {"music under less than half the windows", Strictness::normal, "", "SSSB", english, {true, "rede"}},
        {"music under half of them", Strictness::normal, "", "SSBB", english, {false, "englisch"}},
        {"lenient over singing", Strictness::lenient, "", "GGS", german, {false, "gesang"}},
        {"lenient, English over music", Strictness::lenient, "", "BBB", english, {true, "rede"}},
        {"lenient inside a song", Strictness::lenient, "GGGG", "SSG", german, {true, "rede"}},
        {"strict inside a song", Strictness::strict, "GGGG", "SSNSS", german, {false, "lied"}},
        {"too little clear speech in a song", Strictness::normal, "GGGG", "NNS", german, {false, "lied"}},
        {"clear speech in a song", Strictness::normal, "GGGG", "SSNSS", german, {true, "rede"}},
        {"clear English speech in a song", Strictness::normal, "GGGG", "SSNSS", english, {false, "englisch"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SoundGate gate(c.strictness);
        const double start = feed(gate, c.before);
        const double end = feed(gate, c.under, start);
        EXPECT_EQ(gate.decide(start, std::max(end, start + 1), c.text), c.decision);
    }
}

// An English sermon is all English words: over any music under it (a read recording the
// classifier hears as speech over music, a piano under the prayer) the lyrics test would hold
// back every sentence. Only the sound and the song state decide then.
TEST(SoundGate, AnEnglishSermonIsNeverHeldBackAsEnglishLyrics)
{
    struct Case {
        const char* name;
        std::string before;
        std::string under;
        SoundGate::Decision german;  // heard in a German sermon
        SoundGate::Decision english; // heard as English
    };
    const std::string text = "For the kingdom of heaven is like unto a man that is an householder";
    const std::vector<Case> cases = {
        {"over music", "", "BBB", {false, "englisch"}, {true, "rede"}},
        {"over half music", "", "SSBB", {false, "englisch"}, {true, "rede"}},
        {"clear speech in a song", "GGGG", "SSNSS", {false, "englisch"}, {true, "rede"}},
        {"singing stays singing", "", "GGG", {false, "gesang"}, {false, "gesang"}},
        {"a song stays a song", "GGGG", "NNS", {false, "lied"}, {false, "lied"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool english : {false, true}) {
            SoundGate gate;
            const double start = feed(gate, c.before);
            const double end = feed(gate, c.under, start);
            EXPECT_EQ(gate.decide(start, end, text, english), english ? c.english : c.german) << english;
        }
    }
}

TEST(SoundGate, TooFewWindowsUnderASentenceLookThreeSecondsBack)
{
    SoundGate gate;
    feed(gate, "GGG", 0); // 0 … 4.5
    // 4.6 … 5.0 overlaps no window: the three before it within 3 s (1.5 and 3.0 start late enough).
    EXPECT_EQ(gate.speechRatio(4.6, 5.0), 0.0);
    EXPECT_EQ(gate.decide(4.6, 5.0, "Amen").reason, "gesang");
    // Far after the windows: none within 3 s either.
    EXPECT_FALSE(gate.speechRatio(20, 22));
    EXPECT_TRUE(gate.shouldTranslate(20, 22));
    EXPECT_FALSE(gate.shouldTranslate(4.6, 5.0));
    EXPECT_EQ(gate.decide(20, 22, "Amen").reason, "keine-fenster");
}

// What the session asks before it shows a partial line: speech under it, something else, or
// nothing classified there yet.
TEST(SoundGate, HeardSpeechSaysWhetherTheWindowsSpeak)
{
    SoundGate gate;
    const double quietEnd = feed(gate, "QQQ", 0);
    const double speechEnd = feed(gate, "SSS", quietEnd);
    const double musicEnd = feed(gate, "MMM", speechEnd);
    EXPECT_EQ(gate.heardSpeech(0, quietEnd), false) << "applause and noise are heard as no class";
    EXPECT_EQ(gate.heardSpeech(quietEnd, speechEnd), true);
    EXPECT_EQ(gate.heardSpeech(speechEnd, musicEnd), false);
    EXPECT_EQ(gate.heardSpeech(musicEnd + 20, musicEnd + 22), std::nullopt);
}

// The classifier is up to a window behind the recognizer's partial lines: a line judged on the
// two windows three seconds back from it was shown where one of them, over a cut in a song, was
// heard as speech. The three latest windows heard judge it.
TEST(SoundGate, HeardSpeechBeforeTheClassifierCaughtUpJudgesTheLatestThreeWindows)
{
    struct Case {
        const char* heard;
        std::optional<bool> shown;
    };
    const std::vector<Case> cases = {
        {"GGGS", false}, // one window in a song heard as speech
        {"MMMS", false}, // and in music
        {"GGSS", true},  // two of three
        {"QQQS", true},  // speech after a pause
        {"SSSS", true},  // speech
        {"SSGG", false}, // the singing has begun
        {"QQQQ", false}, // nothing active
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heard);
        SoundGate gate;
        const double heardUntil = feed(gate, c.heard);
        // A partial line a window and a half after the last window heard (its next is not there yet).
        const double at = heardUntil + SoundGate::windowSeconds;
        EXPECT_EQ(gate.heardSpeech(at - SoundGate::windowSeconds, at), c.shown);
    }
    SoundGate gate;
    const double heardUntil = feed(gate, "SSS");
    EXPECT_EQ(gate.heardSpeech(heardUntil + 6, heardUntil + 7.5), std::nullopt) << "too long ago to tell";
}

// The recognizer may commit before the classifier's window under the sentence's end arrives:
// until it does, quiet windows before the sentence hold nothing back.
TEST(SoundGate, QuietWindowsHoldBackOnlyASentenceHeardToItsEnd)
{
    SoundGate gate;
    const double end = feed(gate, "QQQ", 0);
    EXPECT_EQ(gate.decide(1, end, "Amen"), (SoundGate::Decision{false, "keine-rede"}));
    EXPECT_EQ(gate.decide(end - 1, end + 0.5, "Amen"), (SoundGate::Decision{true, "keine-fenster"}));
}

TEST(SoundGate, RefrainsInsideASong)
{
    SoundGate gate;
    double t = feed(gate, "GGGG");
    ASSERT_TRUE(gate.inSong);
    // Sung lines decided in the song are remembered, whatever the decision.
    EXPECT_EQ(gate.decide(t - 3, t, "Herr wir loben dich mit Herz und Mund").reason, "lied");
    // Clear speech (with a window between that keeps the song going).
    t = feed(gate, "SSNSS", t);
    ASSERT_TRUE(gate.inSong);
    // Clear speech repeating 70 % of an earlier line's distinct words is its refrain.
    EXPECT_EQ(gate.decide(t - 7.5, t, "Herr wir loben dich mit Herz").reason, "refrain");
    EXPECT_EQ(gate.decide(t - 7.5, t, "Herr wir loben dich und singen froh").reason, "refrain") << "5 of 7 words";
    EXPECT_EQ(gate.decide(t - 7.5, t, "Herr wir loben dich heute abend sehr").reason, "rede") << "4 of 7";
    EXPECT_EQ(gate.decide(t - 7.5, t, "Herr wir").reason, "rede") << "two distinct words are never a refrain";
    EXPECT_EQ(gate.decide(t - 7.5, t, "Herr Herr wir wir").reason, "rede");
}

TEST(SoundGate, SentencesAreRememberedForFourMinutes)
{
    SoundGate gate;
    gate.decide(0, 10, "Herr wir loben dich mit Herz und Mund");
    gate.decide(100, 110, "etwas ganz anderes");
    ASSERT_EQ(gate.recent.size(), 2u);
    double t = feed(gate, "GGGG", 245);
    t = feed(gate, "SSNSS", t);
    ASSERT_TRUE(gate.inSong);
    // 10 s is more than 240 s before this end, 110 s is not.
    EXPECT_EQ(gate.decide(t - 7.5, t, "Herr wir loben dich mit Herz").reason, "rede");
    ASSERT_EQ(gate.recent.size(), 2u);
    EXPECT_EQ(gate.recent.front().end, 110);
    EXPECT_EQ(gate.decide(t - 7.5, t, "etwas ganz anderes").reason, "refrain");
}

TEST(SoundGate, CurrentClassOfTheLastThreeWindows)
{
    struct Case {
        std::string kinds;
        std::string label;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"S", "speech"},
        {"SSM", "speechmusic"},
        {"MSS", "speechmusic"},
        {"QQS", "quiet"},
        {"QSS", "speech"},
        {"GGS", "singing"},
        {"MMS", "music"},
        {"SSSGQM", "singing"},
        {"QQQ", "quiet"},
        {"B", "speechmusic"},
        {"GM", "singing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kinds);
        SoundGate gate;
        feed(gate, c.kinds);
        EXPECT_EQ(gate.current(), c.label);
    }
}

TEST(SoundGate, WordsAndTheirEnglishShare)
{
    EXPECT_EQ(SoundGate::words("You’re my KING, oh Lord!"),
              (std::vector<std::string>{"you're", "my", "king", "oh", "lord"}));
    EXPECT_EQ(SoundGate::words("Größer als 1000 Sünden…"), (std::vector<std::string>{"größer", "als", "sünden"}));
    EXPECT_EQ(SoundGate::words("  -- "), std::vector<std::string>{});
    EXPECT_EQ(SoundGate::englishShare({}), 0);
    EXPECT_EQ(SoundGate::englishShare(SoundGate::words("Holy holy holy Gott")), 0.75) << "repetitions count";
    EXPECT_EQ(SoundGate::englishShare(SoundGate::words("You’re my king oh")), 0.75);
}

TEST(SoundGate, ResetKeepsStrictnessAndTuning)
{
    SoundGate gate(Strictness::strict);
    gate.tuning.songEnter = 2;
    const double t = feed(gate, "GGGQ");
    gate.decide(0, t, "la la la");
    gate.reset();
    EXPECT_TRUE(gate.windows.empty());
    EXPECT_TRUE(gate.recent.empty());
    EXPECT_FALSE(gate.inSong);
    EXPECT_EQ(gate.clearRun, 0);
    EXPECT_EQ(gate.quietRun, 0);
    EXPECT_EQ(gate.strictness, Strictness::strict);
    EXPECT_EQ(gate.tuning.songEnter, 2);
    EXPECT_EQ(gate.current(), "");
}

TEST(SoundGate, KeepsTheLast400Windows)
{
    SoundGate gate;
    for (int i = 0; i < 401; ++i) gate.add({i * 1.5, 0.9, 0.1, 0});
    ASSERT_EQ(gate.windows.size(), 400u);
    EXPECT_EQ(gate.windows.front().start, 1.5);
    EXPECT_EQ(gate.windows.back().start, 600);
}

TEST(SoundGate, StaysBoundedOverAThreeHourService)
{
    SoundGate gate;
    const std::string pattern = "SSSSSSSSSSSSSSSSSSSSBBBBGGGGGGGGGGMMMMQQ"; // a minute of service
    std::size_t mostRecent = 0;
    double t = 0;
    int sentence = 0;
    while (t < 3 * 3600) {
        for (char c : pattern) {
            gate.add(kind(c, t));
            t += SoundGate::windowSeconds;
            // A sentence about every 4.5 s, each with words of its own.
            if (++sentence % 3 == 0) {
                gate.decide(t - 4.5, t, "Satz " + std::to_string(sentence) + " über das Evangelium heute");
                mostRecent = std::max(mostRecent, gate.recent.size());
            }
            ASSERT_LE(gate.windows.size(), SoundGate::maxWindows);
        }
    }
    EXPECT_EQ(gate.windows.size(), SoundGate::maxWindows);
    // Only the sentences of the last 240 s are kept: 240 / 4.5 rounded up, and the new one.
    EXPECT_LE(mostRecent, 55u);
    for (const auto& s : gate.recent) EXPECT_GE(s.end, t - 240 - 4.5);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

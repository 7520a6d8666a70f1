/*
 * Checks the JSON that APIFormat builds from session data: sentence times, sentences, status,
 * cues, countdown, screen match and lookahead pause. Each test fills plain structs by hand, passes
 * them with a fixed clock or session start to one or more APIFormat functions, and compares keys
 * and values, so no server runs. Much of what is pinned down is how missing data shows: some
 * fields read as null, others are left out altogether, and clients can tell the two apart. The
 * status test changes one SessionInfo step by step, so the order of its blocks matters.
 */
#include "server/api/APIRender.hpp"

#include <gtest/gtest.h>

#include "core/util/JSON.hpp"
#include "server/format/APIFormat.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// Builds a sentence in which only the times vary. The audio times go through the constructor,
// while speechEnd is a wall-clock stamp set afterwards.
Sentence timed(std::optional<double> start, std::optional<double> end, std::optional<double> speechEnd)
{
    Sentence s(1, SourceLanguage::de(), "Gnade sei mit euch.", start, end);
    s.timestamps.speechEnd = speechEnd;
    return s;
}

TEST(APIRenderTest, TimingObjectFromAudioTimesStampsAndSessionStart)
{
    // Wall times come from speechEnd if there is one, otherwise from sessionStart plus the audio
    // time. With speechEnd 1000 and audio 10 to 12.5, wallStart is 1000 - 2.5 = 997.5. An end
    // before the start counts as zero length, so wallStart equals wallEnd. In the last case
    // speechEnd wins over the session start, and without an audio end there is no length to
    // subtract, so wallStart is left out.
    const struct {
        Sentence sentence;
        std::optional<double> sessionStart;
        JSON expected;
    } cases[] = {
        {timed(std::nullopt, std::nullopt, std::nullopt), std::nullopt, JSON::object()},
        {timed(10.0, 12.5, 1000.0), std::nullopt,
         JSON{{"start", 10}, {"end", 12.5}, {"wallEnd", 1000}, {"wallStart", 997.5}}},
        {timed(12.5, 10.0, 1000.0), std::nullopt,
         JSON{{"start", 12.5}, {"end", 10}, {"wallEnd", 1000}, {"wallStart", 1000}}},
        {timed(3.25, std::nullopt, std::nullopt), 2000.0, JSON{{"start", 3.25}, {"wallStart", 2003.25}}},
        {timed(1.0, 3.0, std::nullopt), 2000.0, JSON{{"start", 1}, {"end", 3}, {"wallEnd", 2003}, {"wallStart", 2001}}},
        {timed(1.23456, std::nullopt, 5.0), 2000.0, JSON{{"start", 1.235}, {"wallEnd", 5}}},
    };
    // The expected object is printed on failure because the cases have no names of their own.
    for (const auto& c : cases) EXPECT_EQ(APIFormat::times(c.sentence, c.sessionStart), c.expected) << c.expected;
}

TEST(APIRenderTest, SentenceObjectFiltersTranslationsAndMarksQuotes)
{
    Sentence s(4, SourceLanguage::de(), "Wie in Johannes 3,16 steht.");
    // The entry in the sentence's own source language is dropped even under LangFilter::all(), so
    // only "en" remains.
    s.translations = {{"de", "x"}, {"en", "As John 3:16 says."}};
    const auto all = APIFormat::sentence(s, LangFilter::all(), std::nullopt);
    EXPECT_EQ(all["translations"], (JSON{{"en", "As John 3:16 says."}}));
    EXPECT_EQ(all["seq"], 4);
    EXPECT_EQ(all["source"], "de");
    EXPECT_EQ(all["references"].size(), 1u);
    EXPECT_FALSE(all.contains("quote"));
    EXPECT_FALSE(all.contains("failed"));
    // LangFilter::none() removes the key, whereas a filter that matches nothing keeps it with an
    // empty object.
    EXPECT_FALSE(APIFormat::sentence(s, LangFilter::none(), std::nullopt).contains("translations"));
    EXPECT_EQ(APIFormat::sentence(s, LangFilter::some({"fr"}), std::nullopt)["translations"], JSON::object());

    Sentence quote(5, SourceLanguage::de(), "Denn also hat Gott die Welt geliebt.");
    quote.isQuote = true;
    quote.failed = true;
    const auto q = APIFormat::sentence(quote, LangFilter::none(), std::nullopt);
    // A quote is marked by the presence of the key, even when its value is empty. The key
    // "references" is missing here because the text names no passage.
    EXPECT_EQ(q["quote"], "");
    EXPECT_EQ(q["failed"], true);
    EXPECT_FALSE(q.contains("references"));
}

TEST(APIRenderTest, StatusObjectRoundsAndFillsNulls)
{
    SessionInfo info;
    info.uptime = 12.34;
    info.languages = {LanguageStatus("en", "English", false, true, true, 2, 1, 0.456, std::nullopt, "Anna")};
    // Precision differs by field: uptime keeps one decimal (12.34 to 12.3), the text latency two
    // (0.456 to 0.46), and 1000.0004 becomes 1000.
    auto status = APIFormat::status(info, 7, 1000.0004);
    EXPECT_EQ(status["uptime"], 12.3);
    // Reads as null as long as info.live is false, although uptime is already set.
    EXPECT_EQ(status["sessionStart"], nullptr);
    EXPECT_EQ(status["now"], 1000);
    EXPECT_EQ(status["speaker"], nullptr);
    EXPECT_EQ(status["sound"], nullptr);
    EXPECT_EQ(status["propresenter"], nullptr);
    EXPECT_EQ(status["seq"], 7);
    EXPECT_EQ(status["api"], 1);
    EXPECT_EQ(status["languages"][0]["textLatency"], 0.46);
    EXPECT_FALSE(status["languages"][0].contains("audioLatency"));
    EXPECT_FALSE(status.contains("voiceWarning"));
    EXPECT_FALSE(status.contains("interfaceOutput"));
    EXPECT_FALSE(status.contains("recognizer"));
    EXPECT_FALSE(status.contains("modelDownload"));
    EXPECT_FALSE(status.contains("speechModel"));

    EXPECT_EQ(status["gate"], nullptr);
    EXPECT_EQ(status["testTranslations"], 0);
    EXPECT_FALSE(status["languages"][0].contains("translated"));

    // What the sound gate held back and what the test translator gave stand beside the rows.
    info.voice = VoiceDirectorStatus{};
    // Only the voice status carries these counts, so "gate" goes from null to an object once
    // info.voice is set.
    info.voice->dropped = 2;
    info.voice->passed = 9;
    info.testTranslations = 4;
    // The key appears once a value is set, so an explicit false differs from the missing key
    // checked above.
    info.languages[0].translated = false;
    status = APIFormat::status(info, 7, 1000.0);
    EXPECT_EQ(status["gate"], (JSON{{"dropped", 2}, {"passed", 9}}));
    EXPECT_EQ(status["testTranslations"], 4);
    EXPECT_EQ(status["languages"][0]["translated"], false);
    EXPECT_FALSE(status["languages"][0].contains("translator"));
    EXPECT_FALSE(status.contains("onDeviceTranslation"));
    info.voice.reset();

    // Which translator serves a language and whether the on-device one could.
    info.languages[0].translator = "Apple (offline)";
    info.languages[0].onDevice = "downloadable";
    info.onDeviceTranslation = OnDeviceTranslatorStatus{"Apple (offline)", {}, "google/flan-t5-base", std::nullopt, {}};
    status = APIFormat::status(info, 7, 1000.0);
    EXPECT_EQ(status["languages"][0]["translator"], "Apple (offline)");
    EXPECT_EQ(status["languages"][0]["onDevice"], "downloadable");
    EXPECT_EQ(status["onDeviceTranslation"]["chosen"], "google/flan-t5-base");
    // An empty list of installed models is rendered as an empty array, not as null.
    EXPECT_EQ(status["onDeviceTranslation"]["installed"], JSON::array());
    EXPECT_EQ(status["onDeviceTranslation"]["download"]["running"], false);
    info.onDeviceTranslation.reset();

    // An empty name is still written out, so the problem can be reported without a named
    // recognizer.
    info.recognizer = RecognizerStatus{"", "Sprachmodell für de fehlt: ggml-base.bin in /daten/models ablegen"};
    EXPECT_EQ(APIFormat::status(info, 7, 1000.0)["recognizer"],
              (JSON{{"name", ""}, {"problem", "Sprachmodell für de fehlt: ggml-base.bin in /daten/models ablegen"}}));

    // The model asked for by name as far as its download has come, and the one the settings name.
    info.modelDownload =
        SpeechModelDownload{.name = "small", .fraction = 0.25, .running = true, .installed = false, .error = {}};
    info.speechModel = "base";
    status = APIFormat::status(info, 7, 1000.0);
    // The comparison covers the whole object, so it also shows that an empty error adds no key.
    EXPECT_EQ(status["modelDownload"],
              (JSON{{"name", "small"}, {"fraction", 0.25}, {"running", true}, {"installed", false}}));
    EXPECT_EQ(status["speechModel"], "base");
    info.modelDownload.reset();
    info.speechModel.reset();

    info.live = true;
    info.speaker = SpeakerStatus{};
    info.speaker->currentID = "p1";
    status = APIFormat::status(info, 7, 1000.0);
    // Now that the session is live, the start is the clock minus the unrounded uptime: 1000 -
    // 12.34 = 987.66. Using the rounded 12.3 would give 987.7.
    EXPECT_EQ(status["sessionStart"], 987.66);
    EXPECT_EQ(status["speaker"], (JSON{{"mode", "auto"},
                                       {"state", "speaker"},
                                       {"id", "p1"},
                                       {"name", nullptr},
                                       {"gender", nullptr},
                                       {"detected", ""}}));
}

TEST(APIRenderTest, CurrentCuesKeepTheNewestStateOfEachCueNotOver)
{
    const auto cue = [](std::int64_t id, Cue::Level level) {
        return Cue(id, Cue::Kind::verse, level, {}, "", 0, Cue::Source::passage, 0);
    };
    // A later entry replaces an earlier one with the same id. Cue 1 is first sure and then over,
    // so it vanishes, and cues 2 and 3 stay in their order.
    const auto current = APIFormat::currentCues(
        {cue(1, Cue::Level::sure), cue(2, Cue::Level::hunch), cue(1, Cue::Level::over), cue(3, Cue::Level::sure)});
    // Stops the test on a wrong size, before the elements are indexed.
    ASSERT_EQ(current.size(), 2u);
    EXPECT_EQ(current[0].id, 2);
    EXPECT_EQ(current[1].id, 3);

    Cue timedCue = cue(9, Cue::Level::sure);
    timedCue.t = 12.34567;
    timedCue.inS = 2.25;
    timedCue.candidates = {Cue::Candidate(std::string("e1"), std::nullopt, std::nullopt, std::nullopt, 0.5)};
    // Comparing the text fixes the key order and the number format as well as the values: t keeps
    // three decimals, inS one (2.25 to 2.3). The candidate's unset fields are left out.
    EXPECT_EQ(
        APIFormat::text(APIFormat::cue(timedCue)),
        R"({"art":"vers","grund":"","id":9,"inS":2.3,"kandidaten":[{"id":"e1","sicherheit":0.5}],"quelle":"stelle","seq":0,"stufe":"sicher","t":12.346})");
}

TEST(APIRenderTest, CountdownAndScreenWithoutState)
{
    // Without a countdown the object keeps all its keys and still carries the time, while a
    // missing screen state becomes null as a whole.
    EXPECT_EQ(APIFormat::countdown(std::nullopt, 5.0001),
              (JSON{{"name", nullptr}, {"rest", nullptr}, {"laeuft", false}, {"quelle", nullptr}, {"t", 5}}));
    EXPECT_EQ(APIFormat::screen(std::nullopt), nullptr);
    ScreenState state;
    state.matched = ScreenMatch::make("p", RunningOrderKind::name, std::nullopt, "Pastor", 0.9, "Name");
    const auto screen = APIFormat::screen(state);
    EXPECT_EQ(screen["eintrag"]["art"], "sprecher");
    // The match was made without a part, so the key is omitted instead of being null.
    EXPECT_FALSE(screen["eintrag"].contains("teil"));
    EXPECT_EQ(APIFormat::lookahead(LookaheadPause{}), (JSON{{"pausiert", false}, {"seit", nullptr}, {"von", nullptr}}));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

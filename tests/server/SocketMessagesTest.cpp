/*
 * Compares the exact JSON text that server events become for visitors and for the admin side, and
 * checks the backlog, hello, scene list and public status documents. A visitor test builds a
 * ServerEvent and hands it to visitorMessages with a VisitorState and a fixed clock; the strings
 * are compared whole, so key order and rounding count. The renderer changes the VisitorState it is
 * given, so the order of calls on one visitor is part of what several tests check. eventMessages
 * takes only the event and the clock, and shows which events go to one side and not to the other.
 */
#include "server/SocketMessages.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/records/LogLine.hpp"
#include "core/util/JSON.hpp"
#include "server/SceneList.hpp"
#include "server/VisitorState.hpp"
#include "server/format/ServerJSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// The fraction .5 has an exact binary form, so the expected strings can hold this time literally.
constexpr double now = 1700000000.5;

// The speech end is 1000 + seq, so the expected "t" tells which sentence it came from: seq 7 gives
// 1007. The source must be a code fromRawValue knows, because the optional is dereferenced
// directly.
Sentence sentence(std::int64_t seq, std::string source, std::string text)
{
    Sentence s(seq, *SourceLanguage::fromRawValue(source), std::move(text));
    s.timestamps.speechEnd = 1000.0 + static_cast<double>(seq);
    return s;
}

ServerEvent pipeline(PipelineEvent e) { return ServerEvent{std::move(e)}; }

// A reader of `lang` while `source` is spoken. Whether the two are equal decides if the reader
// gets sentences or translations.
VisitorState visitor(std::string lang, std::string source = "de")
{
    VisitorState s;
    s.language = std::move(lang);
    s.source = *SourceLanguage::fromRawValue(source);
    return s;
}

TEST(VisitorRenderer, SermonLanguageReadersGetTheSentenceOthersTheTranslation)
{
    auto de = visitor("de");
    auto en = visitor("en");
    const auto s = pipeline(PipelineEvent::Sentence{sentence(7, "de", "Gott ist gut.")});
    EXPECT_EQ(visitorMessages(s, de, now),
              std::vector<std::string>{R"({"seq":7,"t":1007,"text":"Gott ist gut.","type":"sentence"})"});
    // Nothing goes out, but the call is needed: it lets the English state learn that sentence 7
    // ended at 1007. Without it the translation below would carry the current time.
    EXPECT_TRUE(visitorMessages(s, en, now).empty());
    // The translation carries the time the sentence was spoken.
    const auto t = pipeline(PipelineEvent::Translation{7, "en", "God is good."});
    EXPECT_EQ(visitorMessages(t, en, now),
              std::vector<std::string>{R"({"seq":7,"t":1007,"text":"God is good.","type":"sentence"})"});
    EXPECT_TRUE(visitorMessages(t, de, now).empty());
}

TEST(VisitorRenderer, BacklogSentencesAreNotSentTwice)
{
    auto en = visitor("en");
    // Sentence 3 counts as already delivered, so neither its translation nor its failure may
    // follow.
    en.sent = {3};
    EXPECT_TRUE(visitorMessages(pipeline(PipelineEvent::Translation{3, "en", "x"}), en, now).empty());
    EXPECT_TRUE(visitorMessages(pipeline(PipelineEvent::TranslationFailed{3}), en, now).empty());
    // An unseen sentence takes the current time.
    EXPECT_EQ(visitorMessages(pipeline(PipelineEvent::Translation{4, "en", "y"}), en, now),
              std::vector<std::string>{R"({"seq":4,"t":1700000000.5,"text":"y","type":"sentence"})"});
}

TEST(VisitorRenderer, FailedTranslationReachesOnlyOtherLanguages)
{
    auto de = visitor("de");
    auto en = visitor("en");
    // The event names a sentence and no language, so the reader's language is compared with the
    // spoken one: German readers had the original and miss nothing.
    const auto f = pipeline(PipelineEvent::TranslationFailed{9});
    EXPECT_TRUE(visitorMessages(f, de, now).empty());
    // This state never saw sentence 9, so "t" falls back to the clock.
    EXPECT_EQ(visitorMessages(f, en, now),
              std::vector<std::string>{R"({"failed":true,"seq":9,"t":1700000000.5,"text":"","type":"sentence"})"});
}

TEST(VisitorRenderer, RuleTable)
{
    struct Case {
        const char* name;
        PipelineEvent event;
        std::vector<std::string> forEnglishReader;
    };
    // The reader is English while the state says German is spoken. The first row shows that a
    // partial is matched by its own language, not by the state's source. Playback times are
    // rounded to three decimals (12.34567 becomes 12.346), and a missing one drops the "at" key
    // instead of sending null. A pause also reports live as true.
    const std::vector<Case> cases{
        {"partial in own language",
         PipelineEvent::Partial{"hello", SourceLanguage::en()},
         {R"({"source":"en","text":"hello","type":"partial"})"}},
        {"partial in another language", PipelineEvent::Partial{"hallo", SourceLanguage::de()}, {}},
        {"provisional", PipelineEvent::Provisional{5, "en", "so"}, {R"({"seq":5,"text":"so","type":"provisional"})"}},
        {"provisional other language", PipelineEvent::Provisional{5, "fr", "si"}, {}},
        {"scene", PipelineEvent::Scene{Scene::song}, {R"({"scene":"lied","type":"scene"})"}},
        {"live", PipelineEvent::Live{true}, {R"({"live":true,"type":"status"})"}},
        {"paused", PipelineEvent::Paused{true}, {R"({"live":true,"paused":true,"type":"status"})"}},
        {"same source", PipelineEvent::Source{SourceLanguage::de()}, {}},
        {"audio", PipelineEvent::AudioAvailable{"en", true}, {R"({"available":true,"type":"audio"})"}},
        {"audio other language", PipelineEvent::AudioAvailable{"fr", true}, {}},
        {"spoken",
         PipelineEvent::Spoken{4, "en", 12.34567},
         {R"({"at":12.346,"now":1700000000.5,"seq":4,"type":"spoken"})"}},
        {"spoken without time",
         PipelineEvent::Spoken{4, "en", std::nullopt},
         {R"({"now":1700000000.5,"seq":4,"type":"spoken"})"}},
        {"log", PipelineEvent::Log{LogLevel::info, "x"}, {}},
        {"input level", PipelineEvent::InputLevel{0.5}, {}},
        {"hints", PipelineEvent::Hints{"x"}, {}},
    };
    for (const auto& c : cases) {
        // Each row needs a fresh visitor, since rendering may change the state and one row would
        // then influence the next.
        auto en = visitor("en");
        EXPECT_EQ(visitorMessages(pipeline(c.event), en, now), c.forEnglishReader) << c.name;
    }
}

TEST(VisitorRenderer, SourceChangeClearsTheOldLanguagesLine)
{
    auto de = visitor("de");
    // The state starts with German as source. The second message is an empty partial under the old
    // source "de", which blanks the unfinished line a reader may still see.
    auto msgs = visitorMessages(pipeline(PipelineEvent::Source{SourceLanguage::en()}), de, now);
    EXPECT_EQ(msgs, (std::vector<std::string>{R"({"source":"en","type":"status"})",
                                              R"({"source":"de","text":"","type":"partial"})"}));
    // The state has to follow the event: with the old source this reader would still count as one
    // who needs no translation, and the failure below would yield nothing.
    EXPECT_EQ(de.source, SourceLanguage::en());
    // Now English is spoken: a German reader gets failures of German translations.
    EXPECT_EQ(visitorMessages(pipeline(PipelineEvent::TranslationFailed{1}), de, now).size(), 1u);
}

TEST(VisitorRenderer, StatusWithoutTheLanguageSendsAudioFalseOnce)
{
    auto en = visitor("en");
    // The reader was last told that audio is available. The status has no row for "en", which
    // counts as not available; after that one message the state holds false and the same status
    // yields nothing more.
    en.audio = true;
    ServerEvent status{ServerEvent::Status{SessionInfo{}}};
    EXPECT_EQ(visitorMessages(status, en, now), std::vector<std::string>{R"({"available":false,"type":"audio"})"});
    EXPECT_TRUE(visitorMessages(status, en, now).empty());
    EXPECT_EQ(visitorMessages(ServerEvent{ServerEvent::Reload{}}, en, now),
              std::vector<std::string>{R"({"type":"reload"})"});
    // Ready-made lines are not for visitors; eventMessages passes them on.
    EXPECT_TRUE(visitorMessages(ServerEvent{ServerEvent::Line{"{}"}}, en, now).empty());
}

TEST(VisitorRenderer, AnUntranslatedLanguageIsToldOnceAndUntoldWhenTranslationsCome)
{
    auto uk = visitor("uk");
    // `translated` has three values: nullopt means not known, and the checks below walk one
    // visitor through nullopt, false, false, true. Only the change to false and the change back to
    // true produce a message.
    auto statusWith = [](std::optional<bool> translated) {
        SessionInfo info;
        LanguageStatus row("uk", "Українська", false, false, true, 1, 0, std::nullopt, std::nullopt, "nur Text");
        row.translated = translated;
        info.languages.push_back(row);
        return ServerEvent{ServerEvent::Status{info}};
    };
    const std::string told = R"({"type":"untranslated","value":true})";
    const std::string untold = R"({"type":"untranslated","value":false})";
    EXPECT_TRUE(visitorMessages(statusWith(std::nullopt), uk, now).empty());
    EXPECT_EQ(visitorMessages(statusWith(false), uk, now), std::vector<std::string>{told});
    EXPECT_TRUE(visitorMessages(statusWith(false), uk, now).empty());
    EXPECT_EQ(visitorMessages(statusWith(true), uk, now), std::vector<std::string>{untold});
    // A reader of another language hears nothing of it.
    auto en = visitor("en");
    EXPECT_TRUE(visitorMessages(statusWith(false), en, now).empty());

    // The hello message reads the row itself, without a VisitorState. For a language that is not
    // affected the key is left out, not sent as false.
    SessionInfo info;
    LanguageStatus row("uk", "Українська", false, false, true, 1, 0, std::nullopt, std::nullopt, "nur Text");
    row.translated = false;
    info.languages.push_back(row);
    EXPECT_NE(helloMessage(info, "uk", 0, "b").find(R"("untranslated":true)"), std::string::npos);
    EXPECT_EQ(helloMessage(info, "en", 0, "b").find("untranslated"), std::string::npos);
}

TEST(VisitorRenderer, TimesArePrunedToTheLast200)
{
    auto de = visitor("de");
    // One more than 300 sentences, each adding a time under its seq.
    for (std::int64_t seq = 1; seq <= 301; ++seq)
        visitorMessages(pipeline(PipelineEvent::Sentence{sentence(seq, "de", "x")}), de, now);
    EXPECT_EQ(de.times.size(), 200u);
    // Sentences 102 to 301 remain, which makes 200. The check looks only after the last sentence
    // and does not fix how often the pruning runs.
    EXPECT_EQ(de.times.begin()->first, 102);
}

TEST(VisitorRenderer, InvalidTextNeverBreaksTheEncoder)
{
    auto de = visitor("de");
    const auto msgs = visitorMessages(
        pipeline(PipelineEvent::Partial{std::string("bad \xff\xfe utf8"), SourceLanguage::de()}), de, now);
    // Bytes that are no UTF-8 go out as U+FFFD; a number that is not finite empties the message.
    EXPECT_EQ(msgs, std::vector<std::string>{R"({"source":"de","text":"bad )"
                                             "\uFFFD\uFFFD"
                                             R"( utf8","type":"partial"})"});
    auto s = sentence(1, "de", "x");
    // The speech end becomes "t", and JSON has no form for NaN. One message still goes out, as an
    // empty object.
    s.timestamps.speechEnd = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(visitorMessages(pipeline(PipelineEvent::Sentence{s}), de, now), std::vector<std::string>{"{}"});
}

// The three sentences cover a translation without audio, a failure, and a translation with audio
// in the reader's language.
TEST(Backlog, EntriesPerLanguage)
{
    auto a = sentence(1, "de", "Eins");
    a.translations["en"] = "One";
    // Audio exists only in French, so the English entry of this sentence has no "a" key.
    a.timestamps.audioAt = std::map<std::string, double>{{"fr", 5.0}};
    auto b = sentence(2, "de", "Zwei");
    // A failed sentence keeps its place in the backlog with empty text.
    b.failed = true;
    auto c = sentence(3, "de", "Drei");
    c.timestamps.audioAt = std::map<std::string, double>{{"en", 8.5}};
    c.translations["en"] = "Three";
    EXPECT_EQ(backlogMessage({a, b, c}, "en", now),
              R"({"sentences":[{"seq":1,"t":1001,"text":"One"},{"failed":true,"seq":2,"t":1002,"text":""},)"
              R"({"a":8.5,"seq":3,"t":1003,"text":"Three"}],"type":"backlog"})");
    // Without a translation and not failed: no entry.
    EXPECT_FALSE(visitorEntry(c, "fr", now));
    EXPECT_EQ(backlogMessage({}, "de", now), R"({"sentences":[],"type":"backlog"})");
}

TEST(AdminRenderer, Messages)
{
    // The peak is rounded to four decimals: 0.123456 becomes 0.1235.
    EXPECT_EQ(eventMessages(pipeline(PipelineEvent::InputLevel{0.123456}), now),
              std::vector<std::string>{R"({"peak":0.1235,"type":"level"})"});
    EXPECT_EQ(eventMessages(pipeline(PipelineEvent::InputLevel{std::nan("")}), now), std::vector<std::string>{"{}"});
    EXPECT_EQ(eventMessages(pipeline(PipelineEvent::Countdown{}), now),
              std::vector<std::string>{R"({"laeuft":false,"type":"countdown"})"});
    EXPECT_EQ(eventMessages(pipeline(PipelineEvent::Translation{3, "en", "x"}), 10.12345),
              std::vector<std::string>{R"({"at":10.123,"language":"en","seq":3,"text":"x","type":"translation"})"});
    // The line goes out as it came, without being encoded again.
    EXPECT_EQ(eventMessages(ServerEvent{ServerEvent::Line{"{\"a\":1}"}}, now), std::vector<std::string>{"{\"a\":1}"});
    // Reload and scene events give visitors a message but none here.
    EXPECT_TRUE(eventMessages(ServerEvent{ServerEvent::Reload{}}, now).empty());
    EXPECT_TRUE(eventMessages(pipeline(PipelineEvent::Scene{Scene::prayer}), now).empty());
    // Built without the helper so that no speech end is set; "t" then takes the clock.
    Sentence bare(4, SourceLanguage::de(), "Text");
    EXPECT_EQ(eventMessages(pipeline(PipelineEvent::Sentence{bare}), now),
              std::vector<std::string>{R"({"seq":4,"source":"de","t":1700000000.5,"text":"Text","type":"sentence"})"});
    // Fields left untouched go out as 0. The peak is rounded to four decimals, 0.33336 to 0.3334.
    LaneLevel lane;
    lane.code = "en";
    lane.peak = 0.33336;
    lane.backlog = 1.25;
    EXPECT_EQ(laneLevelsMessage({lane}),
              R"({"lanes":[{"a":0,"b":1.25,"c":"en","i":0,"l":0,"p":0.3334,"q":0}],"type":"laneLevels"})");
    const auto status = eventMessages(ServerEvent{ServerEvent::Status{SessionInfo{}}}, now);
    // Must stop the test on failure, since status[0] is read next.
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(JSON::parse(status[0])["type"], "status");
}

TEST(ServerJSON, ObjectWithExtraKeys)
{
    LogLine line{1.5, LogLevel::info, "a/b"};
    EXPECT_EQ(jsonObjectString(line, JSON{{"type", "log"}}),
              R"({"level":"info","message":"a/b","t":1.5,"type":"log"})");
    // An object that cannot be encoded loses its own fields, while the extra keys survive.
    LogLine broken{std::nan(""), LogLevel::info, "x"};
    EXPECT_EQ(jsonObjectString(broken, JSON{{"type", "log"}}), R"({"type":"log"})");
    EXPECT_EQ(appVersionFrom("2.1", "57"), "2.1-57");
    EXPECT_EQ(appVersionFrom(nullptr, nullptr), "dev-0");
}

TEST(SceneList, EntriesAndButtons)
{
    // Only the first button belongs to a scene: roles are compared with case, and a role that is a
    // number must be passed over without an error.
    const std::vector<JSON> buttons{JSON{{"role", "scene:lied"}, {"label", "L"}}, JSON{{"role", "scene:Lied"}},
                                    JSON{{"role", 5}}};
    const JSON list = JSON::parse(scenesJSON(buttons));
    // The checks below address scenes by position, so their order is fixed here too.
    ASSERT_EQ(list.size(), 7u);
    EXPECT_EQ(list[4]["id"], "lied");
    EXPECT_EQ(list[4]["vuvezivirButtons"].size(), 1u);
    EXPECT_EQ(list[0]["vuvezivirButtons"].size(), 0u);
    EXPECT_EQ(list[5]["title"], "Fürbitten");
    // The title keeps its umlaut, while the OSC address spells it "ue".
    EXPECT_EQ(list[5]["osc"][0], "/kelvanelive/scene/fuerbitten");
    EXPECT_EQ(list[6]["osc"][1], "/kelvanelive/cc/0");
    EXPECT_EQ(list[6]["rosstalk"][1], "CC 1:0");
    EXPECT_TRUE(list[6]["shortcut"].is_null());
    EXPECT_EQ(list[0]["rest"]["body"]["scene"], "predigt");
    EXPECT_EQ(list[3]["translates"], true);
    EXPECT_EQ(list[4]["translates"], false);
    EXPECT_EQ(list[5]["records"], false);
}

TEST(PublicStatus, KeepsTwelveKeys)
{
    SessionInfo status;
    // Hints and cpu are filled on purpose: their absence then shows that they are filtered out,
    // not merely unset.
    status.hints = "geheim";
    status.cpu = 12.0;
    const JSON doc = JSON::parse(publicStatusDocument(status));
    EXPECT_FALSE(doc.contains("hints"));
    EXPECT_FALSE(doc.contains("cpu"));
    // Uptime is a public key but appears only once it has a value, as the end of the test shows.
    EXPECT_FALSE(doc.contains("uptime"));
    EXPECT_TRUE(doc.contains("languages"));
    EXPECT_EQ(doc["audioTransport"], "hls");
    status.uptime = 3.0;
    EXPECT_EQ(JSON::parse(publicStatusDocument(status))["uptime"], 3.0);
}

// The phones' first message and the public status show what the visitors see: the song the
// sound gate hears, not the scene the operator chose.
TEST(PublicStatus, VisitorsSeeTheirScene)
{
    SessionInfo status;
    status.live = true;
    // With no visitorScene set, both documents fall back to the operator's scene.
    status.scene = Scene::announcement;
    EXPECT_EQ(JSON::parse(publicStatusDocument(status))["scene"], "ansage");
    EXPECT_EQ(JSON::parse(helloMessage(status, "en", 0, "boot"))["scene"], "ansage");
    status.visitorScene = Scene::song;
    EXPECT_EQ(JSON::parse(publicStatusDocument(status))["scene"], "lied");
    EXPECT_EQ(JSON::parse(helloMessage(status, "en", 0, "boot"))["scene"], "lied");
    // The value is published under "scene" only, never under its own name.
    EXPECT_FALSE(JSON::parse(publicStatusDocument(status)).contains("visitorScene"));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

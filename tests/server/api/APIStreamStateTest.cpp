/*
 * Feeds events straight into a stream state with a clock set by hand and checks the messages it
 * returns, with no server or socket involved. The state remembers things between calls: the
 * session start, the times and newest number of the sentences, and keys for the last status and
 * slide. What a call returns therefore depends on the calls before it, and the order of the lines
 * within a test matters. Texts are compared as they stand where the exact form counts, and parsed
 * where a few keys are enough.
 */
#include "server/api/APIStreamState.hpp"

#include <limits>

#include <gtest/gtest.h>

#include "core/util/JSON.hpp"
#include "server/api/APIRender.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// Parsing throws on bad input, so a message that isn't valid JSON fails the test here.
std::vector<JSON> parsed(const std::vector<std::string>& texts)
{
    std::vector<JSON> out;
    for (const auto& t : texts) out.push_back(JSON::parse(t));
    return out;
}

// Wraps any pipeline event in the two layers that messages() takes. The clock stands at 100 s
// unless a test moves it.
template <class C> std::vector<std::string> send(APIStreamState& state, C event, double now = 100.0)
{
    return state.messages(ServerEvent(PipelineEvent(std::move(event))), now);
}

// A status is a server event of its own and skips the pipeline layer. The info is taken by value,
// so a test can change its copy and send it again.
std::vector<std::string> sendStatus(APIStreamState& state, SessionInfo info, double now = 100.0)
{
    return state.messages(ServerEvent(ServerEvent::Status{std::move(info)}), now);
}

TEST(APIStreamStateTest, FiltersPartialsAndTranslations)
{
    using E = PipelineEvent;
    APIStreamState state;
    state.partials = false;
    state.langs = LangFilter::some({"en"});
    EXPECT_TRUE(send(state, E::Partial{"hallo", SourceLanguage::de()}).empty());
    EXPECT_TRUE(send(state, E::Translation{1, "fr", "bonjour"}).empty());
    // A failure without a language passes a filter that asks for at least one. Below, a state
    // without languages drops it.
    EXPECT_EQ(send(state, E::TranslationFailed{1}),
              std::vector<std::string>{R"({"seq":1,"type":"translation_failed"})"});
    // Never rendered: only the translation's own keys.
    EXPECT_EQ(send(state, E::Translation{1, "en", "hi"}, 100.00049),
              std::vector<std::string>{R"({"lang":"en","seq":1,"t":100,"text":"hi","type":"translation"})"});

    // A state left at its defaults lets partials through but no translations.
    APIStreamState none;
    EXPECT_TRUE(send(none, E::TranslationFailed{1}).empty());
    EXPECT_EQ(parsed(send(none, E::Partial{"hallo", SourceLanguage::de()}))[0]["type"], "partial");
    EXPECT_TRUE(send(none, E::Scene{}).empty());
    EXPECT_TRUE(send(none, E::Paused{}).empty());
    EXPECT_TRUE(send(none, E::Hints{}).empty());
    EXPECT_TRUE(send(none, E::Log{}).empty());
    EXPECT_TRUE(send(none, E::Recording{}).empty());
}

TEST(APIStreamStateTest, TranslationsCarryTheTimesOfTheirSentence)
{
    using E = PipelineEvent;
    APIStreamState state;
    state.langs = LangFilter::all();
    EXPECT_TRUE(send(state, E::Live{true}, 2000.0).empty());
    EXPECT_EQ(state.sessionStart, 2000.0);
    const auto sentence = parsed(send(state, E::Sentence{Sentence(5, SourceLanguage::de(), "Amen.", 1.0, 2.0)}));
    EXPECT_EQ(sentence[0]["lang"], "de");
    EXPECT_FALSE(sentence[0].contains("translations"));
    const auto translation = parsed(send(state, E::Translation{5, "en", "Amen."}))[0];
    // The sentence runs from 1 s to 2 s into a session begun at 2000, which gives 2001 and 2002.
    // The clock of the call, 100, plays no part in it.
    EXPECT_EQ(translation["wallStart"], 2001);
    EXPECT_EQ(translation["wallEnd"], 2002);
    EXPECT_EQ(state.latestSeq, 5);

    // The end of a session clears its start and the kept times, so they can't leak into the next
    // one.
    EXPECT_TRUE(send(state, E::Live{false}).empty());
    EXPECT_FALSE(state.sessionStart);
    EXPECT_TRUE(state.times.empty());
}

TEST(APIStreamStateTest, PrunesTheTimesOnceMoreThan400AreKept)
{
    APIStreamState state;
    for (std::int64_t n = 1; n <= 400; ++n)
        send(state, PipelineEvent::Sentence{Sentence(n, SourceLanguage::de(), "x")});
    EXPECT_EQ(state.times.size(), 400u);
    send(state, PipelineEvent::Sentence{Sentence(401, SourceLanguage::de(), "x")});
    // The 401st entry exceeds the limit, and the newest 300 stay: 401 - 300 + 1 = 102 is the
    // oldest. Cutting below the limit means the next cut is 101 sentences away.
    EXPECT_EQ(state.times.size(), 300u);
    EXPECT_EQ(state.times.begin()->first, 102);
    EXPECT_EQ(state.times.rbegin()->first, 401);
}

TEST(APIStreamStateTest, SendsStatusOnlyWhenWhatClientsSeeChanged)
{
    APIStreamState state;
    SessionInfo info;
    info.live = true;
    info.uptime = 10;
    info.languages = {LanguageStatus("en", "English", false, true, true, 0, 0, 1.0, std::nullopt, "")};
    auto first = parsed(sendStatus(state, info));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0]["type"], "status");
    // The session start is the clock less the uptime: 100 - 10 = 90.
    EXPECT_EQ(state.sessionStart, 90.0);

    info.uptime = 11;
    info.title = "Gottesdienst";
    info.languages[0].textLatency = 2.0;
    // Uptime, title and latency have changed, but none of them counts as a change worth a message.
    EXPECT_TRUE(sendStatus(state, info, 101.0).empty());
    // Within 2 s of drift the session start stays.
    EXPECT_EQ(state.sessionStart, 90.0);
    info.listeners = 3;
    EXPECT_EQ(sendStatus(state, info, 101.0).size(), 1u);

    // After a restart of the numbering the status says seq 0 until a sentence arrives.
    send(state, PipelineEvent::Sentence{Sentence(9, SourceLanguage::de(), "x")});
    // Going live resets the newest number, which was 9.
    send(state, PipelineEvent::Live{true});
    EXPECT_EQ(parsed(sendStatus(state, SessionInfo{}))[0]["seq"], 0);
}

TEST(APIStreamStateTest, SlideMessagesFollowTheSlideKey)
{
    APIStreamState state;
    SessionInfo info;
    info.propresenter = ProPresenterStatus{};
    info.propresenter->slideText = "Psalm 23";
    const auto first = parsed(sendStatus(state, info));
    // One call can give two messages: the status first, then the slide, since its text is new.
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0]["type"], "status");
    EXPECT_EQ(first[1]["type"], "slide");

    // Whether ProPresenter is connected is part of neither key, so nothing is sent.
    info.propresenter->connected = true;
    EXPECT_TRUE(sendStatus(state, info).empty());
    // The same slide by ProPresenter event shares the key.
    EXPECT_TRUE(send(state, PipelineEvent::Propresenter{*info.propresenter}).empty());

    auto gone = info;
    gone.propresenter.reset();
    // The status key leaves ProPresenter out, and a slide that is gone sends nothing.
    EXPECT_TRUE(sendStatus(state, gone).empty());
    // Clearing the key makes the same slide count as new when it returns, as the next line shows.
    EXPECT_EQ(state.lastSlideKey, "");
    EXPECT_EQ(parsed(send(state, PipelineEvent::Propresenter{*info.propresenter}))[0]["type"], "slide");
}

TEST(APIStreamStateTest, MarkSentAndUnwritableStatus)
{
    APIStreamState state;
    SessionInfo info;
    // Records a status that was sent by other means, so the same one isn't repeated.
    state.markSent(APIFormat::status(info, 0, 100.0));
    EXPECT_TRUE(sendStatus(state, info).empty());

    info.languages = {LanguageStatus("en", "English", false, true, true, 0, 0, std::nullopt, std::nullopt, "")};
    info.interfaceOutput = InterfaceOutputStatus{};
    info.interfaceOutput->gainDb = std::numeric_limits<double>::quiet_NaN();
    // A NaN makes the key collapse to "{}". The first such status differs from the recorded key
    // and is sent; the next has the same "{}", so even a new listener count goes unnoticed.
    EXPECT_EQ(APIStreamState::statusKey(APIFormat::status(info, 0, 1)), "{}");
    EXPECT_EQ(sendStatus(state, info).size(), 1u);
    info.listeners = 5;
    EXPECT_TRUE(sendStatus(state, info).empty());
}

TEST(APIStreamStateTest, OtherEventsPassOnOrGiveNothing)
{
    APIStreamState state;
    // A finished line passes through unchanged, while a reload gives stream clients nothing.
    EXPECT_EQ(state.messages(ServerEvent(ServerEvent::Line{R"({"type":"video"})"}), 1),
              std::vector<std::string>{R"({"type":"video"})"});
    EXPECT_TRUE(state.messages(ServerEvent(ServerEvent::Reload{}), 1).empty());
    EXPECT_EQ(parsed(send(state, PipelineEvent::Countdown{}, 7.0))[0]["laeuft"], false);
    EXPECT_EQ(parsed(send(state, PipelineEvent::Cue{Cue{}}))[0]["type"], "cue");
    EXPECT_EQ(parsed(send(state, PipelineEvent::Screen{ScreenState{}}))[0]["type"], "leinwand");
    EXPECT_EQ(parsed(send(state, PipelineEvent::Lookahead{LookaheadPause{}}))[0]["type"], "vorausschau");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

/*
 * Pins PipelineEvent as a tagged union: the number and text behind a kind, typed access to the
 * payload, and equality that needs both kind and payload to match. The remaining tests cover the
 * text values of LogLevel and the JSON form of LogLine, which stores such a level.
 */
#include "core/records/PipelineEvent.hpp"

#include <gtest/gtest.h>

#include "core/records/LogLine.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using E = PipelineEvent;

TEST(PipelineEventTest, CasesInDeclarationOrder)
{
    // The position in this list is the expected numeric value of kind(), so a new event must be
    // inserted at the same place as in the enum and the count below raised with it.
    const std::vector<PipelineEvent> events{
        E::Partial{"Gott", SourceLanguage::de()},
        E::Sentence{Sentence(1, SourceLanguage::de(), "Gott")},
        E::Translation{1, "en", "God"},
        E::TranslationFailed{1},
        E::Provisional{1, "en", "Go"},
        E::Scene{Scene::prayer},
        E::Live{true},
        E::Paused{true},
        E::Source{SourceLanguage::en()},
        E::InputLevel{0.5},
        E::LaneLevels{{LaneLevel{"en", 0.1, 0.5, 1, 2, 0, 0}}},
        E::InterfaceLevel{},
        E::InterfaceOutput{},
        E::ResourceLevel{ResourceLevel::red},
        E::LanguageActive{"en", true},
        E::AudioAvailable{"en", true},
        E::Spoken{1, "en", 3.0},
        E::Recording{true},
        E::Hints{"Psalm 23"},
        E::Propresenter{},
        E::SourceAuto{true},
        E::Cue{},
        E::Lookahead{LookaheadPause{true, 5.0, "Anna"}},
        E::Screen{},
        E::Countdown{},
        E::Log{LogLevel::warning, "Achtung"},
    };
    ASSERT_EQ(events.size(), 26u);
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(static_cast<std::size_t>(events[i].kind()), i);
        // Compares every pair, also each event with itself. Live, Paused, Recording and SourceAuto
        // all hold true here, so they would come out equal if the kind were not compared.
        for (std::size_t k = 0; k < events.size(); ++k) EXPECT_EQ(events[i] == events[k], i == k) << i << " " << k;
    }
    EXPECT_EQ(toString(events[3].kind()), "translationFailed");
    EXPECT_EQ(toString(events[25].kind()), "log");
    ASSERT_TRUE(events[2].is<E::Translation>());
    EXPECT_EQ(events[2].get<E::Translation>()->text, "God");
    // Asking for another case than the stored one gives a null pointer and does not throw, so the
    // result must be checked before use where the kind is not known.
    EXPECT_EQ(events[2].get<E::Log>(), nullptr);
}

TEST(PipelineEventTest, PayloadEquality)
{
    // The rows change one thing at a time. Live{true} against Recording{true} differs only in
    // kind, and Spoken with nullopt against 2.0 shows that a missing value is unequal to a present
    // one but equal to another missing one.
    struct Case {
        PipelineEvent a;
        PipelineEvent b;
        bool equal;
    };
    CountdownState state;
    state.name = "Beginn";
    state.rest = 60;
    for (const Case& c : std::vector<Case>{
             {E::Countdown{}, E::Countdown{}, true},
             {E::Countdown{}, E::Countdown{state}, false},
             {E::Countdown{state}, E::Countdown{state}, true},
             {E::Spoken{1, "en", std::nullopt}, E::Spoken{1, "en", 2.0}, false},
             {E::Spoken{1, "en", std::nullopt}, E::Spoken{1, "en", std::nullopt}, true},
             {E::Translation{1, "en", "God"}, E::Translation{1, "fr", "God"}, false},
             {E::Live{true}, E::Live{false}, false},
             {E::Live{true}, E::Recording{true}, false},
             {E::Log{LogLevel::info, "x"}, E::Log{LogLevel::error, "x"}, false},
         }) {
        EXPECT_EQ(c.a == c.b, c.equal);
    }
}

TEST(LogLevelTest, RawValues)
{
    for (auto [level, raw] : std::vector<std::pair<LogLevel, std::string>>{
             {LogLevel::info, "info"}, {LogLevel::warning, "warning"}, {LogLevel::error, "error"}}) {
        EXPECT_EQ(toString(level), raw);
        EXPECT_EQ(enumFromString<LogLevel>(raw), level);
        EXPECT_EQ(json::decode<LogLevel>(json::encode(level)), level);
    }
    // The text is matched with its case. The same wrong word gives nullopt from enumFromString but
    // an exception from decode.
    EXPECT_EQ(enumFromString<LogLevel>("Warning"), std::nullopt);
    EXPECT_THROW(json::decode<LogLevel>(JSON("Warning")), DecodeError);
}

TEST(LogLineTest, JSONCoding)
{
    LogLine line{1700000000.25, LogLevel::warning, "Übersetzung fehlgeschlagen"};
    JSON j = json::encode(line);
    // Keys come out in alphabetical order, not in the order of the initializer, and the umlaut
    // stays unescaped. The fraction .25 is exact in binary, so the number prints the same digits
    // it was given.
    EXPECT_EQ(json::dump(j), R"({"level":"warning","message":"Übersetzung fehlgeschlagen","t":1700000000.25})");
    EXPECT_EQ(json::decode<LogLine>(j), line);
    for (const char* key : {"t", "level", "message"}) {
        // A fresh copy for each key keeps the other two present, so the failure can only come from
        // the erased one.
        JSON missing = j;
        missing.erase(key);
        EXPECT_THROW(json::decode<LogLine>(missing), DecodeError) << key;
    }
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

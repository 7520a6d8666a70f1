#include "app/shell/HeadlessEventLine.hpp"

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

struct LineCase {
    PipelineEvent event;
    std::set<std::string> keys;
};

std::set<std::string> keysOf(const JSON& object)
{
    std::set<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.insert(key);
    return keys;
}

TEST(HeadlessEventLine, EveryCaseIsOneObjectWithItsTypeAndItsPayload)
{
    using E = PipelineEvent;
    const std::vector<LineCase> cases{
        {E::Partial{"Gnade sei", SourceLanguage::de()}, {"text", "source"}},
        {E::Sentence{Sentence(3, SourceLanguage::de(), "Gnade sei mit euch.")}, {"sentence"}},
        {E::Translation{3, "en", "Grace be with you."}, {"seq", "language", "text"}},
        {E::TranslationFailed{3}, {"seq"}},
        {E::Provisional{3, "en", "Grace"}, {"seq", "language", "text"}},
        {E::Scene{Scene::prayer}, {"scene"}},
        {E::Live{true}, {"value"}},
        {E::Paused{false}, {"value"}},
        {E::Source{SourceLanguage::en()}, {"source"}},
        {E::InputLevel{0.25}, {"level"}},
        {E::LaneLevels{{LaneLevel{"en", 0.5, 1.5, 2, 3, 1, 0}}}, {"lanes"}},
        {E::InterfaceLevel{}, {"level"}},
        {E::InterfaceOutput{}, {"status"}},
        {E::ResourceLevel{ResourceLevel::yellow}, {"level"}},
        {E::LanguageActive{"uk", true}, {"code", "active"}},
        {E::AudioAvailable{"uk", false}, {"code", "available"}},
        {E::Spoken{3, "en", 1'800'000'000.5}, {"seq", "language", "at"}},
        {E::Spoken{4, "en", std::nullopt}, {"seq", "language", "at"}},
        {E::Recording{true}, {"value"}},
        {E::Hints{"Thema: Advent"}, {"hints"}},
        {E::Propresenter{}, {"propresenter"}},
        {E::SourceAuto{true}, {"value"}},
        {E::Cue{}, {"cue"}},
        {E::Lookahead{}, {"vorausschau"}},
        {E::Screen{}, {"leinwand"}},
        {E::Countdown{CountdownState{"Beginn", 90, true, "timer", 1'800'000'000}}, {"countdown"}},
        {E::Countdown{std::nullopt}, {"countdown"}},
        {E::Log{LogLevel::warning, "Schlüsselbund fehlt"}, {"level", "message"}},
    };
    std::set<std::size_t> kinds;
    for (const auto& c : cases) {
        const std::string line = headlessEventLine(c.event);
        SCOPED_TRACE(line);
        EXPECT_EQ(line.find('\n'), std::string::npos);
        const JSON object = JSON::parse(line, nullptr, false);
        ASSERT_TRUE(object.is_object());
        EXPECT_EQ(object.value("type", ""), toString(c.event.kind()));
        auto expected = c.keys;
        expected.insert("type");
        EXPECT_EQ(keysOf(object), expected);
        kinds.insert(c.event.value.index());
    }
    EXPECT_EQ(kinds.size(), std::variant_size_v<PipelineEvent::Value>) << "a case without a row";

    const JSON spoken = JSON::parse(headlessEventLine(E::Spoken{3, "en", 1'800'000'000.5}));
    ASSERT_TRUE(spoken.contains("seq") && spoken.contains("language") && spoken.contains("at")) << spoken;
    EXPECT_EQ(spoken["seq"], 3);
    EXPECT_EQ(spoken["language"], "en");
    EXPECT_DOUBLE_EQ(spoken["at"].get<double>(), 1'800'000'000.5);
    EXPECT_TRUE(JSON::parse(headlessEventLine(E::Spoken{4, "en", std::nullopt})).value("at", JSON(1)).is_null());
    const JSON output = JSON::parse(headlessEventLine(E::InterfaceOutput{}));
    ASSERT_TRUE(output.contains("status")) << output;
    EXPECT_EQ(output["status"].value("enabled", true), false);
    const JSON lanes = JSON::parse(headlessEventLine(E::LaneLevels{{LaneLevel{"en", 0.5, 1.5, 2, 3, 1, 0}}}));
    ASSERT_TRUE(lanes.contains("lanes") && lanes["lanes"].size() == 1) << lanes;
    EXPECT_EQ(lanes["lanes"][0].value("code", ""), "en");
}

TEST(HeadlessEventLine, BrokenBytesAndNonFiniteNumbersKeepTheLine)
{
    const JSON text = JSON::parse(headlessEventLine(PipelineEvent::Partial{"Gna\xff"
                                                                           "de\nsei",
                                                                           SourceLanguage::de()}));
    EXPECT_EQ(text["type"], "partial");
    EXPECT_EQ(text["text"], "Gna\xEF\xBF\xBD"
                            "de\nsei");
    const JSON level =
        JSON::parse(headlessEventLine(PipelineEvent::InputLevel{std::numeric_limits<double>::quiet_NaN()}));
    EXPECT_EQ(level["type"], "inputLevel");
    EXPECT_TRUE(level["level"].is_null());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

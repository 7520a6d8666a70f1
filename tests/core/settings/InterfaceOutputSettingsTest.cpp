/*
 * Checks the output routing settings together with two neighbouring value types, LaneTempo and
 * ElevenVoiceSettings. Channel choices are parsed from short codes and resolved into device
 * channel indexes, and the output settings combine a main line with extra lines. Those settings
 * take input in two ways: apply changes an existing record key by key and reports rejected values
 * through its result, while decoding builds a record from stored JSON and falls back to defaults.
 * The remaining tests fix how numbers are limited and rounded.
 */
#include "core/settings/InterfaceOutputSettings.hpp"

#include <gtest/gtest.h>

#include "core/records/LaneTempo.hpp"
#include "core/settings/ElevenVoiceSettings.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using Targets = std::optional<std::vector<std::int64_t>>;

TEST(InterfaceChannels, CodesAndTitles)
{
    struct Case {
        InterfaceChannels c;
        const char* code;
        const char* title;
    };
    // A mono choice has a one-number code and a pair joins its first channel to the next one, so
    // make(3, false) gives "3/4". Only the 1/2 pair has "(Stereo)" in its title here.
    for (const Case& c : std::vector<Case>{{InterfaceChannels::make(0, true), "1", "Kanal 1 mono"},
                                           {InterfaceChannels::stereo, "1/2", "1/2 (Stereo)"},
                                           {InterfaceChannels::make(3, false), "3/4", "3/4"},
                                           {InterfaceChannels::allChannels, "all", "Alle Kanäle"}}) {
        EXPECT_EQ(c.c.code(), c.code);
        EXPECT_EQ(c.c.title(), c.title);
    }
}

TEST(InterfaceChannels, ParsingCodes)
{
    struct Case {
        const char* text;
        std::optional<InterfaceChannels> parsed;
    };
    const auto mono = [](std::int64_t n) { return InterfaceChannels::make(n, true); };
    const auto pair = [](std::int64_t n) { return InterfaceChannels::make(n, false); };
    // A pair must be two neighbouring channels in rising order, with "/", "-" or "+" between them.
    // Channels run from 1 to 256 and the limit covers the second one too, so "255/256" parses and
    // "256/257" does not. The mono title "Kanal 3 mono" is accepted as input, but the stereo title
    // "1/2 (Stereo)" is not.
    for (const Case& c : std::vector<Case>{{"3", mono(3)},
                                           {"Kanal 3 mono", mono(3)},
                                           {"3/4", pair(3)},
                                           {"3-4", pair(3)},
                                           {"3+4", pair(3)},
                                           {"2/3", pair(2)},
                                           {"  ALLE\t", InterfaceChannels::allChannels},
                                           {"all", InterfaceChannels::allChannels},
                                           {"256", mono(256)},
                                           {"255/256", pair(255)},
                                           {"/5", mono(5)},
                                           {"257", std::nullopt},
                                           {"0", std::nullopt},
                                           {"256/257", std::nullopt},
                                           {"4/3", std::nullopt},
                                           {"1/2/3", std::nullopt},
                                           {"1/2 (Stereo)", std::nullopt},
                                           {"", std::nullopt},
                                           {"x", std::nullopt}})
        EXPECT_EQ(InterfaceChannels::fromCode(c.text), c.parsed) << c.text;
}

TEST(InterfaceChannels, TargetsNeverNameMissingChannels)
{
    struct Case {
        InterfaceChannels c;
        std::int64_t n;
        Targets expected;
    };
    // Channel numbers start at 1 and targets at 0, so channel 3 becomes index 2 and needs a device
    // with at least three channels. A choice that doesn't fit yields nullopt as a whole: stereo on
    // one channel is not reduced to the left side. The same goes for all channels on a device with
    // none, and for a channel 0 built without make.
    for (const Case& c : std::vector<Case>{
             {InterfaceChannels::make(3, true), 2, std::nullopt},
             {InterfaceChannels::make(3, true), 3, std::vector<std::int64_t>{2}},
             {InterfaceChannels::stereo, 2, std::vector<std::int64_t>{0, 1}},
             {InterfaceChannels::stereo, 1, std::nullopt},
             {InterfaceChannels::allChannels, 0, std::nullopt},
             {InterfaceChannels::allChannels, 3, std::vector<std::int64_t>{0, 1, 2}},
             {InterfaceChannels{0, false, false}, 8, std::nullopt},
         })
        EXPECT_EQ(c.c.targets(c.n), c.expected) << c.c.code() << " on " << c.n;
}

TEST(InterfaceChannels, Options)
{
    auto codes = [](std::int64_t n) {
        std::vector<std::string> out;
        for (const auto& c : InterfaceChannels::options(n)) out.push_back(c.code());
        return out;
    };
    // The pair comes first, then the single channels, then "all". With one channel neither a pair
    // nor "all" is offered, and with none the list is empty.
    EXPECT_EQ(codes(3), (std::vector<std::string>{"1/2", "1", "2", "3", "all"}));
    EXPECT_EQ(codes(1), (std::vector<std::string>{"1"}));
    EXPECT_TRUE(codes(0).empty());
}

TEST(InterfaceOutputSettings, LinesDropRepeatedLanguages)
{
    InterfaceOutputSettings s;
    s.language = "original";
    s.gainDb = 40;
    s.extras = {InterfaceLine::make("en", InterfaceChannels::make(3, false), 0),
                InterfaceLine::make("original", InterfaceChannels::make(5, true), 0),
                InterfaceLine::make("en", InterfaceChannels::make(7, false), 0)};
    // The main line comes first and claims its language, so the extra "original" is dropped. Of
    // the two "en" lines the first wins, which leaves 3/4 and not 7/8. The main gain of 40 is
    // limited to 12 on the way out.
    auto lines = s.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], InterfaceLine::make("original", InterfaceChannels::stereo, 12));
    EXPECT_EQ(lines[1].channels.code(), "3/4");
    EXPECT_TRUE(s.hasOriginal());
}

TEST(InterfaceOutputSettings, ApplyValidatesEachKey)
{
    InterfaceOutputSettings s;
    // The main language is trimmed and lowercased, and the gain is rounded to one decimal, so
    // 3.14159 is stored as 3.1.
    EXPECT_TRUE(
        s.apply(JSON::parse(R"({"language": "  DE ", "gainDb": 3.14159, "channels": "3/4", "enabled": true})")));
    EXPECT_EQ(s.language, "de");
    EXPECT_EQ(s.gainDb, 3.1);
    EXPECT_EQ(s.channels, InterfaceChannels::make(3, false));
    EXPECT_TRUE(s.enabled);

    // A gain above the range is pulled down to 12 and still counts as accepted. The 600-character
    // device UID isn't stored, yet the result is true as well.
    EXPECT_TRUE(s.apply(JSON::parse(R"({"gainDb": 99, "deviceUID": ")" + std::string(600, 'u') + R"("})")));
    EXPECT_EQ(s.gainDb, 12);
    EXPECT_EQ(s.deviceUID, "");

    // Forty entries go in and 32 remain. Repeated languages survive here, because they are dropped
    // in lines() and not when stored.
    JSON extras = JSON::array();
    for (int i = 0; i < 40; ++i) extras.push_back({{"language", "en"}, {"channels", "1/2"}, {"gainDb", 99}});
    extras[0] = {{"language", "EN"}, {"channels", "3"}, {"gainDb", 3.14159}};
    EXPECT_TRUE(s.apply(JSON{{"extras", extras}}));
    EXPECT_EQ(s.extras.size(), 32u);
    EXPECT_EQ(s.extras[0], InterfaceLine::make("en", InterfaceChannels::make(3, true), 3.14159));
    EXPECT_EQ(s.extras[1].gainDb, 12);

    // False does not mean that nothing changed. The entry " en" is refused because extras are not
    // trimmed, and "fr" has no channels, but the valid "uk" entry still replaces the old list.
    EXPECT_FALSE(s.apply(JSON::parse(R"({"extras": [{"language": " en", "channels": "1/2"}, {"language": "fr"},
                                                    {"language": "uk", "channels": "5/6"}]})")));
    ASSERT_EQ(s.extras.size(), 1u);
    EXPECT_EQ(s.extras[0].language, "uk");

    // A value of the right type that can't be used gives false, while values of the wrong type are
    // skipped and give true. In both cases the record stays as it was, including the "uk" line.
    InterfaceOutputSettings before = s;
    EXPECT_FALSE(s.apply(JSON::parse(R"({"language": "Deutsch"})")));
    EXPECT_FALSE(s.apply(JSON::parse(R"({"channels": "9/11"})")));
    EXPECT_TRUE(s.apply(JSON::parse(R"({"language": 5, "enabled": "ja", "extras": [1]})")));
    EXPECT_EQ(s, before);
}

TEST(InterfaceOutputSettings, DecodingIsTolerant)
{
    InterfaceOutputSettings d;
    EXPECT_EQ(json::decode<InterfaceOutputSettings>(JSON::object()), d);
    // Wrong types fall back to the defaults instead of throwing, and -100 is raised to the lower
    // limit of -40. A list with a wrongly typed element is given up as a whole: "a" is not kept
    // from confirmedRoomDevices.
    auto s = json::decode<InterfaceOutputSettings>(JSON::parse(
        R"({"enabled": "ja", "language": 3, "channels": "Kanal 5", "gainDb": -100, "extras": [{"language": "fr"}, 2],
            "confirmedRoomDevices": ["a", 1]})"));
    EXPECT_FALSE(s.enabled);
    EXPECT_EQ(s.language, "en");
    EXPECT_EQ(s.channels, InterfaceChannels::make(5, true));
    EXPECT_EQ(s.gainDb, -40);
    EXPECT_TRUE(s.extras.empty());
    EXPECT_TRUE(s.confirmedRoomDevices.empty());

    // Channels given as a number rather than a code don't cost the line; it falls back to stereo
    // with a gain of 0.
    auto e = json::decode<InterfaceOutputSettings>(JSON::parse(R"({"extras": [{"language": "fr", "channels": 3}]})"));
    EXPECT_EQ(e.extras, (std::vector<InterfaceLine>{InterfaceLine::make("fr", InterfaceChannels::stereo, 0)}));
    // Tolerance ends at the outer shape: anything read as these settings has to be an object, so
    // an array throws.
    EXPECT_THROW(json::decode<InterfaceOutputSettings>(JSON::array()), DecodeError);

    s.extras = {InterfaceLine::make("original", InterfaceChannels::allChannels, -3)};
    EXPECT_EQ(json::decode<InterfaceOutputSettings>(json::encode(s)), s);
}

TEST(LaneTempo, RatesAndPauses)
{
    const LaneTempo& s = LaneTempo::standard;
    // The rate climbs in a straight line and then stays flat. A backlog of 2.25 lies midway
    // between 0.5 and 4.0, so its rate of 1.075 lies midway between 1.0 and 1.15.
    EXPECT_DOUBLE_EQ(s.rate(0.5), 1.0);
    EXPECT_DOUBLE_EQ(s.rate(2.25), 1.075);
    EXPECT_DOUBLE_EQ(s.rate(4.0), 1.15);
    EXPECT_DOUBLE_EQ(s.rate(9.0), 1.15);
    EXPECT_DOUBLE_EQ(LaneTempo::previous.rate(7.0), 1.075);
    EXPECT_FALSE(s.trimsPauses(1.49));
    EXPECT_TRUE(s.trimsPauses(1.5));
    EXPECT_FALSE(LaneTempo::previous.trimsPauses(100));

    // Here make corrects values that don't fit together. The full backlog ends up 0.1 above the
    // 2.0 passed first, maxRate doesn't go below 1.0, and smoothing is held between 0.05 and 1.0.
    LaneTempo t = LaneTempo::make(2.0, 1.0, 0.8, std::nullopt, 0.2, std::nullopt, 0, 3);
    EXPECT_DOUBLE_EQ(t.rateFullBacklog, 2.1);
    EXPECT_EQ(t.maxRate, 1.0);
    EXPECT_EQ(t.smoothing, 0.05);
    EXPECT_EQ(LaneTempo::make(0, 1, 1, std::nullopt, 0, std::nullopt, 3, 0).smoothing, 1.0);
}

TEST(ElevenVoiceSettings, RequestAndSignature)
{
    ElevenVoiceSettings none;
    EXPECT_EQ(none.requestJSON(), JSON::object());
    EXPECT_EQ(none.signature(), "-/-/-/-");

    ElevenVoiceSettings s{1.5, 0.755, -0.2, false, std::nullopt};
    // The request limits values to the range 0 to 1, so 1.5 is sent as 1 and -0.2 as 0. The
    // signature below keeps the unlimited values with two decimals, and a dash marks each unset
    // one.
    EXPECT_EQ(s.requestJSON(),
              JSON::parse(R"({"stability":1,"similarity_boost":0.755,"style":0,"use_speaker_boost":false})"));
    EXPECT_EQ(s.signature(), "1.50/0.76/-0.20/0");

    struct Case {
        double speed;
        std::optional<double> sent;
    };
    // A speed this close to 1 is left out of the request: 1.0005 is dropped, 1.002 is sent. Others
    // are limited to 0.7 to 1.2 and rounded to three decimals, as with 0.81234 becoming 0.812.
    for (const Case& c :
         std::vector<Case>{{1.0005, std::nullopt}, {1.002, 1.002}, {0.5, 0.7}, {1.3, 1.2}, {0.81234, 0.812}}) {
        JSON j = ElevenVoiceSettings{std::nullopt, std::nullopt, std::nullopt, std::nullopt, c.speed}.requestJSON();
        if (c.sent)
            EXPECT_DOUBLE_EQ(j.at("speed").get<double>(), *c.sent) << c.speed;
        else
            EXPECT_FALSE(j.contains("speed")) << c.speed;
    }
}

TEST(ElevenVoiceSettings, StoredForm)
{
    // Unknown keys are ignored and unset values are not written back, so "other" is gone after a
    // round trip. A known key of the wrong type still throws, as the last check shows.
    auto s = json::decode<ElevenVoiceSettings>(JSON::parse(R"({"speed": 1.1, "other": true})"));
    EXPECT_EQ(s, (ElevenVoiceSettings{std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1.1}));
    EXPECT_EQ(json::dump(json::encode(s)), R"({"speed":1.1})");
    ElevenVoiceSettings all{0.1, 0.2, 0.3, true, 0.9};
    EXPECT_EQ(json::decode<ElevenVoiceSettings>(json::encode(all)), all);
    EXPECT_TRUE(json::encode(all).contains("similarity_boost"));
    EXPECT_THROW(json::decode<ElevenVoiceSettings>(JSON::parse(R"({"use_speaker_boost": 1})")), DecodeError);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

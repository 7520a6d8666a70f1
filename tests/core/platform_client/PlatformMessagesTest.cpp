/*
 * Compares the messages PlatformMessages builds with literal JSON, byte for byte, and checks the
 * helpers for source codes and the sender address. Keys come out in alphabetical order and a slash
 * is written as "\/", so a change in serialising shows even where the JSON means the same. Each
 * case stands alone.
 */
#include "core/platform_client/PlatformMessages.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using P = PlatformMessages;
using Texts = std::vector<std::string>;

ScheduleEvent service()
{
    ScheduleEvent t;
    t.id = "z/1";
    t.name = "Gottesdienst";
    // Sent unchanged as "termin", with milliseconds and offset; the name is not sent.
    t.startText = "2026-12-20T10:00:00.000+01:00";
    return t;
}

TEST(PlatformMessages, StartGoldenBytes)
{
    EXPECT_EQ(P::start({}, {}, {}, {}, {}), R"({"type":"start"})");
    EXPECT_EQ(P::start("de", Texts{"en", "fr"}, "sp_1", service(), Texts{"en"}),
              R"({"audio":["en"],"quelle":"de","sprecher":"sp_1","type":"start",)"
              R"("zeitplan":{"id":"z\/1","termin":"2026-12-20T10:00:00.000+01:00"},"ziele":["en","fr"]})");
    // "auto" and an empty id leave the speaker out. The match is exact, so "Auto" goes out as an
    // id.
    EXPECT_EQ(P::start({}, {}, "auto", {}, {}), R"({"type":"start"})");
    EXPECT_EQ(P::start({}, {}, "", {}, {}), R"({"type":"start"})");
    EXPECT_EQ(P::start({}, {}, "Auto", {}, {}), R"({"sprecher":"Auto","type":"start"})");
    // Empty lists leave their keys out, but an empty source is still sent.
    EXPECT_EQ(P::start("", Texts{}, {}, {}, Texts{}), R"({"quelle":"","type":"start"})");
}

TEST(PlatformMessages, ControlGoldenBytes)
{
    EXPECT_EQ(P::stop(), R"({"type":"stopp"})");
    EXPECT_EQ(P::ping(), R"({"type":"ping"})");
    // Equal addresses show that each call returns the same stored string, not a new one.
    EXPECT_EQ(&P::ping(), &P::ping());
    EXPECT_EQ(&P::stop(), &P::stop());
    EXPECT_EQ(P::tempo({TempoSetting::Mode::manual, TempoSetting::BaseTempo::brisk, true}),
              R"({"beschleunigen":true,"grund":"zuegig","modus":"manuell","type":"tempo"})");
    EXPECT_EQ(P::tempo({}), R"({"beschleunigen":false,"grund":"normal","modus":"auto","type":"tempo"})");
    EXPECT_EQ(P::tor(GateMode::always), R"({"modus":"immer","type":"tor"})");
    EXPECT_EQ(P::tor(GateMode::pause), R"({"modus":"pause","type":"tor"})");
    EXPECT_EQ(P::tor(GateMode::auto_), R"({"modus":"auto","type":"tor"})");
    EXPECT_EQ(P::extend(30), R"({"minuten":30,"type":"verlaengern"})");
    // 30 passes through; the other values tried here, zero and negative ones included, become 15.
    for (int m : {15, 45, 0, -30}) EXPECT_EQ(P::extend(m), R"({"minuten":15,"type":"verlaengern"})");
}

TEST(PlatformMessages, LevelRounding)
{
    // Values are held between 0 and 1 and rounded to four decimals, so 0.00005 becomes 0.0001 and
    // 0.00004 becomes 0. Infinity gives 0, not 1.
    const std::vector<std::pair<double, std::string>> table = {
        {1.7, "1"},          {1.0, "1"},           {-0.2, "0"},         {std::numeric_limits<double>::infinity(), "0"},
        {std::nan(""), "0"}, {0.123456, "0.1235"}, {0.00005, "0.0001"}, {0.00004, "0"},
        {0.5, "0.5"},
    };
    for (const auto& [value, text] : table)
        EXPECT_EQ(P::level(value), R"({"spitze":)" + text + R"(,"type":"pegel"})") << value;
}

TEST(PlatformMessages, SpeakerCutAt64Graphemes)
{
    const std::string seventy(70, 'a');
    EXPECT_EQ(P::speaker(seventy), R"({"id":")" + std::string(64, 'a') + R"(","type":"sprecher"})");
    EXPECT_EQ(P::speaker(std::string(64, 'b')), R"({"id":")" + std::string(64, 'b') + R"(","type":"sprecher"})");
    EXPECT_EQ(P::speaker(""), R"({"id":"","type":"sprecher"})");
    // A grapheme of several bytes counts once and is never split.
    std::string umlauts;
    // "a" with a combining diaeresis is two code points and three bytes but one grapheme, so 64 of
    // them keep 192 bytes.
    for (int i = 0; i < 65; ++i) umlauts += "a\u0308";
    std::string cut;
    for (int i = 0; i < 64; ++i) cut += "a\u0308";
    EXPECT_EQ(P::speaker(umlauts), R"({"id":")" + cut + R"(","type":"sprecher"})");
    EXPECT_EQ(P::speaker("a/b"), R"({"id":"a\/b","type":"sprecher"})");
}

TEST(PlatformMessages, SourceCode)
{
    for (std::string_view ok : {"de", "pt-BR", "zh-Hans", "yue", "sr-latn"})
        EXPECT_EQ(P::quellCode(ok), std::string(ok));
    for (std::string_view no : {"auto", "DE", "de_DE", "de-", "", "d", "de-B", "de-Latin", "de-BR-x"})
        EXPECT_FALSE(P::quellCode(no)) << no;
}

TEST(PlatformMessages, SenderAddress)
{
    // The scheme turns into ws or wss and the port stays, while path and query are replaced.
    // Without a scheme the result is wss.
    auto ws = P::address(boost::urls::url("http://127.0.0.1:8080/konto/x?a=1"));
    ASSERT_TRUE(ws);
    EXPECT_EQ(ws->buffer(), "ws://127.0.0.1:8080/ws/mac-sender");
    EXPECT_EQ(P::address(boost::urls::url("https://konto.example/basis/"))->buffer(),
              "wss://konto.example/ws/mac-sender");
    EXPECT_EQ(P::address(boost::urls::url("//konto.example:444"))->buffer(), "wss://konto.example:444/ws/mac-sender");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

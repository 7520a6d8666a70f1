#include "server/coupling/PresenterNotice.hpp"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "core/util/JSON.hpp"
#include "server/coupling/CouplingHub.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace P = PresenterNotice;
constexpr double now = 1000;

std::string error(std::string_view art, const JSON& report)
{
    try {
        P::normalise(art, report, now);
    } catch (const P::Error& e) {
        return e.what();
    }
    return {};
}

TEST(PresenterNotice, RefusalsOfTheValidators)
{
    struct Case {
        const char* art;
        JSON report;
        std::string text;
    };
    const std::vector<Case> cases{
        {"video", JSON::object(), "laeuft (true/false) fehlt"},
        {"video", {{"laeuft", 1}}, "laeuft muss true oder false sein"},
        {"video", {{"laeuft", true}, {"titel", 5}}, "titel fehlt"},
        {"video", {{"laeuft", false}, {"flaeche", "dach"}}, "flaeche muss leinwand, led oder beide sein"},
        {"liedtext", JSON::object(), "an (true/false) fehlt"},
        {"liedtext", {{"an", true}}, "zeilen fehlen (Liedfolie an)"},
        {"liedtext", {{"an", false}, {"zeilen", "x"}}, "zeilen muss eine Liste von Texten sein"},
        {"liedtext",
         {{"an", false}, {"zeilen", JSON(std::vector<std::string>(21, "l"))}},
         "zeilen: höchstens 20 Zeilen"},
        {"countdown", {{"laeuft", true}, {"name", "Start"}}, "name und rest (s) fehlen"},
        {"countdown", {{"laeuft", false}, {"quelle", "uhr"}}, "quelle muss timer oder video sein"},
        {"beamer", JSON::object(), "unbekannte Art beamer"},
    };
    for (const auto& c : cases) EXPECT_EQ(error(c.art, c.report), c.text) << c.report.dump();
}

TEST(PresenterNotice, VideoTitleRestAndEnd)
{
    auto v = P::video({{"laeuft", true}, {"name", "Intro"}, {"rest", 90.04}}, now);
    EXPECT_EQ(v.object["titel"], "Intro");
    EXPECT_EQ(v.object["name"], "Intro");
    EXPECT_EQ(v.object["rest"], 90.0);
    EXPECT_EQ(v.object["endeUm"], 1090.0);
    EXPECT_TRUE(v.active);
    v = P::video({{"laeuft", true}, {"titel", "X"}, {"rest", -3}, {"pausiert", true}}, now);
    EXPECT_EQ(v.object["rest"], 0.0);
    EXPECT_FALSE(v.object.contains("endeUm"));
    EXPECT_TRUE(P::video({{"laeuft", false}}, now).object.contains("countdown"));
}

TEST(PresenterNotice, SongTextLines)
{
    auto l = P::liedtext({{"an", false}, {"zeilen", {"a", "b", "c"}}, {"englisch", {"x"}}}, now);
    EXPECT_EQ(l.object["zeilen"], JSON::array());
    EXPECT_FALSE(l.object.contains("englisch"));
    l = P::liedtext({{"an", true}, {"zeilen", {std::string(350, 'z'), JSON(3)}}, {"englisch", {"", ""}}}, now);
    EXPECT_EQ(l.object["zeilen"][0].get<std::string>().size(), 300u);
    EXPECT_EQ(l.object["zeilen"][1], "");
    EXPECT_FALSE(l.object.contains("englisch"));
}

TEST(PresenterNotice, CountdownRestEndAndSource)
{
    auto c = P::countdown({{"laeuft", true}, {"name", "Start"}, {"rest", 299.6}, {"quelle", "VIDEO"}}, now);
    EXPECT_EQ(c.object["rest"], 300);
    EXPECT_EQ(c.object["endeUm"], 1300.0);
    EXPECT_EQ(c.object["quelle"], "video");
    EXPECT_EQ(P::leer("countdown"), (JSON{{"laeuft", false},
                                          {"name", nullptr},
                                          {"rest", nullptr},
                                          {"quelle", nullptr},
                                          {"von", "presenter"},
                                          {"vorhanden", false}}));
}

TEST(PresenterNotice, ViewsShowTheLiveRest)
{
    PresenterStore store;
    store.set({{{"laeuft", true}, {"endeUm", now + 12.34}}, now, true}, "video");
    EXPECT_EQ(store.object("video", now)["rest"], 12.3);
    EXPECT_EQ(store.object("video", now + 20)["rest"], 0.0);
    store.set({{{"laeuft", true}, {"endeUm", now}}, now, true}, "countdown");
    EXPECT_EQ(store.object("countdown", now + 7.6)["rest"], -8);
    EXPECT_EQ(store.object("liedtext", now)["vorhanden"], false);
}

TEST(PresenterNotice, SignificantChanges)
{
    const JSON a{{"laeuft", true}, {"titel", "A"}, {"t", 1}, {"endeUm", 100.0}};
    JSON b = a;
    b["t"] = 2;
    b["endeUm"] = 101.4;
    EXPECT_FALSE(P::essentialDifferent(a, b));
    b["endeUm"] = 101.6;
    EXPECT_TRUE(P::essentialDifferent(a, b));
    b = a;
    b["titel"] = "B";
    EXPECT_TRUE(P::essentialDifferent(a, b));
}

TEST(PresenterNotice, SilentKindsEndOnceAfterFortyFiveSeconds)
{
    PresenterStore store;
    store.set({{{"an", true}, {"zeilen", {"x"}}}, now, true}, "liedtext");
    store.set({{{"laeuft", false}}, now, false}, "video");
    EXPECT_TRUE(store.expire(now + 45).empty());
    EXPECT_EQ(store.expire(now + 45.5), std::vector<std::string>{"liedtext"});
    const auto view = store.object("liedtext", now + 46);
    EXPECT_EQ(view["veraltet"], true);
    EXPECT_EQ(view["an"], false);
    EXPECT_EQ(view["zeilen"], JSON::array());
    EXPECT_TRUE(store.expire(now + 100).empty());
}

TEST(CouplingHub, RefusalHints)
{
    EXPECT_EQ(CouplingHub::ablehnungsHint(std::string("Zeitstempel außerhalb ±60 s (Uhr prüfen)")),
              "Oder die Uhrzeit der Computer weicht ab (mehr als 1 Minute).");
    EXPECT_EQ(CouplingHub::ablehnungsHint(std::string("kein Kopplungs-Passwort eingetragen")),
              "Dort ist noch keins eingetragen.");
    EXPECT_EQ(CouplingHub::ablehnungsHint(std::nullopt),
              "Dort ist ein anderes eingetragen – in allen Apps gleich eintragen.");
}

TEST(CouplingHub, DeviceNameIsCutToSixtyThreeCharacters)
{
    CouplingHub::Config config;
    config.rechnername = [] { return std::string(70, 'r'); };
    boost::asio::io_context io;
    auto z = CouplingHub::create(io.get_executor(), std::move(config));
    EXPECT_EQ(z->geraetename().size(), 63u);
    auto other = CouplingHub::create(io.get_executor(), CouplingHub::Config{});
    EXPECT_NE(z->internalSecret(), other->internalSecret());
}

TEST(CouplingHub, SettingsAndTheirFile)
{
    test::TempDir dir;
    CouplingHub::Config config;
    config.file = dir.path() / "zentrale.json";
    boost::asio::io_context io;
    auto z = CouplingHub::create(io.get_executor(), config);
    JSON twenty = JSON::array();
    for (int i = 0; i < 20; ++i) twenty.push_back(JSON{{"adresse", "10.0.0." + std::to_string(i + 1)}});
    z->settingsSet(JSON{{"manuell", twenty}, {"bonjour", "ja"}});
    EXPECT_EQ(z->manualCount(), 20u);
    EXPECT_EQ(z->manualList().front(), (std::pair<std::string, std::string>{"presenter", "10.0.0.1"}));
    // A 21st entry is one too many.
    EXPECT_THROW(z->addressSet("show", "10.0.0.9:9000"), CouplingHubInputError);
    z->settingsSet(JSON{{"manuell", JSON::array()}});
    z->addressSet("show", "10.0.0.9:9000");
    EXPECT_EQ(z->manualCount(), 1u);
    EXPECT_THROW(z->addressSet("beamer", "10.0.0.9"), CouplingHubInputError);
    EXPECT_THROW(z->addressSet("show", "10.0.0.5:8765"), CouplingHubInputError);
    z->settingsSet(
        JSON{{"manuell", JSON::array({JSON{{"adresse", "[fe80::1%en0]:9000"}, {"art", "show"}}})}, {"bonjour", false}});
    // Another hub reads the file back.
    auto again = CouplingHub::create(io.get_executor(), config);
    EXPECT_EQ(again->manualList(), (std::vector<std::pair<std::string, std::string>>{{"show", "[fe80::1%en0]:9000"}}));
    EXPECT_EQ(again->settings().bonjour, false);
    // The hand entries are in the list; one that leaves the settings leaves the list.
    again->addressSet("show", "");
    EXPECT_TRUE(again->apps()->list().empty());
}

TEST(CouplingHub, AnUnreadableSettingsFileIsKeptAside)
{
    test::TempDir dir;
    test::writeText(dir.path() / "zentrale.json", R"({"bonjour":true})");
    CouplingHub::Config config;
    config.file = dir.path() / "zentrale.json";
    boost::asio::io_context io;
    auto z = CouplingHub::create(io.get_executor(), config);
    EXPECT_TRUE(z->settings().manual.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "zentrale.json"));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

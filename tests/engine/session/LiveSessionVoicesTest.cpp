#include <cstdlib>
#include <exception>

#include <gtest/gtest.h>

#include "core/control/ControllerError.hpp"
#include "core/translation/PronunciationAdvisor.hpp"
#include "core/translation/TokenUsageStore.hpp"
#include "core/translation/TranslationMinuteMeter.hpp"
#include "core/util/JSON.hpp"
#include "engine/SessionRig.hpp"
#include "engine/pronunciation/SessionPronunciation.hpp"
#include "fakes/FakeMessagesServer.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::SessionRig;

constexpr const char* apiKey = "sk-ant-test-0003";

std::string answerBody(const JSON& answer)
{
    return JSON{{"type", "message"},
                {"stop_reason", "end_turn"},
                {"content", JSON::array({{{"type", "text"}, {"text", answer.dump()}}})},
                {"usage", {{"input_tokens", 120}, {"output_tokens", 30}}}}
        .dump();
}

struct AdvisedSession : SessionRig {
    test::FakeMessagesServer server;
    std::optional<std::string> key = apiKey;

    explicit AdvisedSession(const std::string& settings = "")
    {
        build(settings, [this](LiveSessionConfig& c) {
            auto advisor = std::make_shared<PronunciationAdvisor>(
                "claude-haiku-5-5", server.baseURL(), [this] { return key; }, HTTPClient{});
            c.pronunciationAdvisor = advisor;
        });
    }
    std::string suggest(const std::string& body)
    {
        std::string reply;
        await([&]() -> boost::asio::awaitable<void> {
            reply = co_await session->roles().get<PronunciationController>()->pronunciationSuggest(body);
        });
        return reply;
    }
    ControllerError suggestFailure(const std::string& body)
    {
        try {
            suggest(body);
        } catch (const ControllerError& e) {
            return e;
        }
        return ControllerError::badRequest("<kein Fehler>");
    }
    JSON call(PronunciationController::Task<std::string> (PronunciationController::*op)())
    {
        std::string reply;
        await([&]() -> boost::asio::awaitable<void> {
            reply = co_await ((*session->roles().get<PronunciationController>()).*op)();
        });
        return JSON::parse(reply);
    }
};

// Sets an environment variable for one test.
struct ScopedEnv {
    std::string name;
    ScopedEnv(std::string n, const char* value) : name(std::move(n)) { ::setenv(name.c_str(), value, 1); }
    ~ScopedEnv() { ::unsetenv(name.c_str()); }
};

TEST(LiveSessionPronunciation, SuggestionsComeFromTheAdvisorAndAreLogged)
{
    AdvisedSession s;
    s.server.enqueueAnswer(
        200,
        answerBody(JSON{{"ipa", "kɛlˈvaːnə"},
                        {"suggestions", JSON::array({JSON{{"spoken", "Kell-waane"}, {"ipa", "kɛl"}, {"note", "gut"}},
                                                     JSON{{"spoken", "k3l"}, {"ipa", "x"}, {"note", "unlesbar"}}})}}));
    // A language neither configured nor in the default table counts as English.
    const auto reply = JSON::parse(s.suggest(R"({"word":" Kelvane ","hint":"wie Kelvin","language":"xx"})"));
    EXPECT_EQ(reply, JSON::parse(R"({"ipa":"kɛlˈvaːnə","language":"en",)"
                                 R"("suggestions":[{"ipa":"kɛl","note":"gut","spoken":"Kell-waane"}]})"));
    ASSERT_EQ(s.server.requests().size(), 1u);
    const auto sent = s.server.requests()[0].body;
    EXPECT_NE(sent.find("Kelvane"), std::string::npos);
    EXPECT_NE(sent.find("wie Kelvin"), std::string::npos);
    EXPECT_TRUE(s.logged("Aussprache-Vorschläge für ein Wort (en) geholt"));

    s.server.enqueueAnswer(
        200, answerBody(JSON{{"ipa", "kɪjiw"},
                             {"suggestions", JSON::array({JSON{{"spoken", "Kyjiw"}, {"ipa", "k"}, {"note", "n"}}})}}));
    EXPECT_EQ(JSON::parse(s.suggest(R"({"word":"Kyiv","language":"uk"})"))["language"], "uk");
}

TEST(LiveSessionPronunciation, AdvisorFailuresBecomeTheOperatorsTexts)
{
    AdvisedSession s;
    struct Case {
        int status;
        std::string body;
        ControllerError expected;
    };
    const std::vector<Case> cases{
        {401, "{}", ControllerError::unavailable("Claude lehnt den Schlüssel ab (ungültig oder gesperrt).")},
        {402, "{}", ControllerError::unavailable("Claude-Guthaben aufgebraucht – in der Claude-Konsole aufladen.")},
        {529, "{}", ControllerError::unavailable("Claude ist gerade ausgelastet – bitte gleich nochmal versuchen.")},
        {200, answerBody(JSON{{"suggestions", "keine"}}),
         ControllerError::unavailable("Claude hat keine brauchbaren Vorschläge geliefert – bitte nochmal versuchen.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        s.server.enqueueAnswer(c.status, c.body);
        EXPECT_EQ(s.suggestFailure(R"({"word":"Kim"})"), c.expected);
    }
    bool warned = false;
    for (const auto& m : s.logMessages()) warned = warned || m.starts_with("Aussprache-Vorschläge unbrauchbar: ");
    EXPECT_TRUE(warned);

    const auto asked = s.server.requests().size();
    EXPECT_EQ(s.suggestFailure(R"({"word":"zwei Wörter"})"),
              ControllerError::badRequest("Bitte ein einzelnes Wort eingeben (Buchstaben, ohne Leerzeichen)."));
    EXPECT_EQ(s.suggestFailure("kein JSON"),
              ControllerError::badRequest("Bitte ein einzelnes Wort eingeben (Buchstaben, ohne Leerzeichen)."));
    s.key.reset();
    EXPECT_EQ(s.suggestFailure(R"({"word":"Kim"})"),
              ControllerError::unavailable("Kein Claude-Schlüssel auf diesem Computer – Vorschläge brauchen ihn."));
    // Neither a bad word nor a missing key reaches the service.
    EXPECT_EQ(s.server.requests().size(), asked);
    s.key = apiKey;
    s.server.http().enqueue({.disconnectWithoutAnswer = true});
    EXPECT_EQ(s.suggestFailure(R"({"word":"Kim"})"),
              ControllerError::unavailable("Keine Verbindung zu Claude (Internet?)."));
}

TEST(LiveSessionPronunciation, StateInSuggestionsWithoutTheService)
{
    ScopedEnv fake("KELVANELIVE_FAKE_PRONUNCIATION", "1");
    AdvisedSession s;
    s.key.reset();
    const auto reply = JSON::parse(s.suggest(R"({"word":"Hannah","language":"de"})"));
    EXPECT_EQ(reply["language"], "de");
    ASSERT_EQ(reply["suggestions"].size(), 3u);
    EXPECT_EQ(reply["suggestions"][0]["spoken"], "Anna");
    EXPECT_EQ(reply["suggestions"][0]["note"], "Attrappe: h fällt weg");
    EXPECT_EQ(reply["suggestions"][1]["spoken"], "Ha-nn-ah");
    EXPECT_EQ(reply["suggestions"][1]["note"], "Attrappe: Silben getrennt");
    EXPECT_EQ(reply["suggestions"][2]["note"], "Attrappe");
    EXPECT_TRUE(s.server.requests().empty());
    EXPECT_EQ(s.suggestFailure(R"({"word":""})"),
              ControllerError::badRequest("Bitte ein einzelnes Wort eingeben (Buchstaben, ohne Leerzeichen)."));
    // The stand-in counts as a key.
    EXPECT_EQ(s.call(&PronunciationController::pronunciationInfoJSON)["claudeKey"], true);
}

TEST(LiveSessionPronunciation, TheRoleIsTheAreaAndEntersTheStrandFromAnyExecutor)
{
    AdvisedSession s;
    const auto role = s.session->roles().get<PronunciationController>();
    EXPECT_NE(dynamic_cast<SessionPronunciation*>(role.get()), nullptr);
    EXPECT_FALSE(role.owner_before(s.session) || s.session.owner_before(role))
        << "the role shares the session's ownership";
    // From the context itself, off the session's strand, as a server connection calls it.
    std::string info;
    std::optional<std::string> audio = "unset";
    bool done = false;
    std::exception_ptr error;
    boost::asio::co_spawn(
        s.io.get_executor(),
        [&]() -> boost::asio::awaitable<void> {
            info = co_await role->pronunciationInfoJSON();
            audio = co_await role->pronunciationPreviewAudio("missing");
        },
        [&](std::exception_ptr e) {
            error = e;
            done = true;
        });
    while (!done) s.step();
    if (error) std::rethrow_exception(error);
    EXPECT_EQ(JSON::parse(info)["model"], "claude-haiku-5-5");
    EXPECT_FALSE(audio);
}

TEST(LiveSessionPronunciation, InfoNamesTheSentencesTheKeyAndTheModel)
{
    AdvisedSession s;
    auto info = s.call(&PronunciationController::pronunciationInfoJSON);
    EXPECT_EQ(info["claudeKey"], true);
    EXPECT_EQ(info["model"], "claude-haiku-5-5");
    EXPECT_EQ(info["elevenUsable"], false);
    EXPECT_EQ(info["creditsPerCharacter"], 1.0);
    ASSERT_EQ(info["sentences"].size(), 11u);
    EXPECT_EQ(info["sentences"]["de"], "Heute predigt Pastor {word}.");
    EXPECT_EQ(info["sentences"]["en"], "Pastor {word} is speaking today.");
    EXPECT_NE(info["sentences"]["fa"].get<std::string>().find("\u200C"), std::string::npos);
    s.key.reset();
    EXPECT_EQ(s.call(&PronunciationController::pronunciationInfoJSON)["claudeKey"], false);
}

TEST(LiveSessionCosts, ClaudeShowsSpendingRateAndTheEnteredBalance)
{
    SessionRig rig;
    rig.build(R"({"claudeModel":"claude-sonnet-5-5","claudeBalanceUSD":20,"claudeBalanceSetAt":1700000000,)"
              R"("claudeBalanceSpentBase":5})");
    JSON costs;
    auto read = [&] {
        rig.await([&]() -> boost::asio::awaitable<void> {
            costs = JSON::parse(co_await rig.session->roles().get<CostsController>()->costsJSON());
        });
    };
    rig.onSession([&] {
        rig.probe().minuteMeter()->sessionStarted(0, rig.clock->now());
        rig.probe().tokenStore()->record(TokenUsage{}, rig.clock->now(), 8.0);
    });
    rig.clock->advance(16 * 60);
    read();
    const JSON& claude = costs["claude"];
    EXPECT_EQ(claude["model"], "claude-sonnet-5-5");
    EXPECT_EQ(claude["engine"], rig.session->settings().translatorEngine);
    EXPECT_DOUBLE_EQ(claude["totalUSD"].get<double>(), 8.0);
    EXPECT_DOUBLE_EQ(claude["dayUSD"].get<double>(), 8.0);
    EXPECT_DOUBLE_EQ(claude["usdPerMinute"].get<double>(), 0.5);
    EXPECT_DOUBLE_EQ(claude["measuredMinutes"].get<double>(), 16.0);
    EXPECT_DOUBLE_EQ(claude["spentSinceUSD"].get<double>(), 3.0);
    EXPECT_DOUBLE_EQ(claude["leftUSD"].get<double>(), 17.0);
    EXPECT_EQ(claude["minutesLeft"], 34);
    EXPECT_EQ(claude["balanceUSD"], 20.0);
    EXPECT_EQ(claude["balanceSetAt"], 1700000000.0);
    // The cloud voices before any account figures: their time, price and calibration only.
    const JSON& eleven = costs["eleven"];
    EXPECT_EQ(eleven["fetchedAt"], rig.clock->now());
    for (const char* absent :
         {"used", "limit", "left", "resetUnix", "tier", "paidLanguages", "paidCodes", "rateSource"})
        EXPECT_FALSE(eleven.contains(absent)) << absent;
    for (const char* present : {"perLanguageCreditsPerMinute", "creditsPerCharacter", "calibrated",
                                "calibrationCharacters", "usdPerCredit", "priceAsOf", "priceSource"})
        EXPECT_TRUE(eleven.contains(present)) << present;
}

TEST(LiveSessionCosts, WithoutABalanceOrRateThoseKeysAreLeftOut)
{
    SessionRig rig;
    rig.build("");
    JSON costs;
    rig.await([&]() -> boost::asio::awaitable<void> {
        costs = JSON::parse(co_await rig.session->roles().get<CostsController>()->costsJSON());
    });
    for (const char* absent :
         {"balanceUSD", "balanceSetAt", "spentSinceUSD", "leftUSD", "minutesLeft", "usdPerMinute", "measuredMinutes"})
        EXPECT_FALSE(costs["claude"].contains(absent)) << absent;
    EXPECT_EQ(costs["claude"]["totalUSD"], 0.0);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

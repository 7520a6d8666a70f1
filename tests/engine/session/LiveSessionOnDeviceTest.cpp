// The on-device translator in its three roles (the on-device engine, the offline fallback behind
// the LLM translator, the provisional text), as the status shows it, and its model's download.

#include <atomic>
#include <optional>
#include <utility>

#include <gtest/gtest.h>

#include "core/control/AudienceController.hpp"
#include "core/control/ControllerError.hpp"
#include "core/control/TranslationModelController.hpp"
#include "engine/AreaRole.hpp"
#include "engine/SessionRig.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/speech_model/SessionTranslationModel.hpp"
#include "engine/translation/SharedOnDeviceTranslator.hpp"
#include "fakes/FakeOnDeviceModel.hpp"
#include "platform/system/ThreadBudget.hpp"
#include "platform/translation/OnDeviceTranslator.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;

// A service whose translators come from makers, so the engine named in the settings decides who
// translates. Its on-device translator works on a fake catalogue of models.
struct OnDeviceService : test::IdleService {
    std::shared_ptr<test::FakeOnDeviceModelCatalog> catalog = std::make_shared<test::FakeOnDeviceModelCatalog>();
    // Shares the catalogue with the fixture, so a model added or downloaded there is visible to
    // the translator. Member order matters: the catalogue has to exist first.
    std::shared_ptr<OnDeviceTranslator> apple = std::make_shared<OnDeviceTranslator>(catalog);

    // Chooses a model without installing it. Tests that leave out install() therefore begin with a
    // model that is known but missing.
    OnDeviceService() { catalog->setChosen("hub/de-fr", {"de", "en", "fr"}); }

    // Adds the chosen model with an answer that names the target language, so a text shows by
    // itself that it came from this model. The model is returned so that a test can replace the
    // answer, hold it or look at its calls.
    std::shared_ptr<test::FakeOnDeviceModel> install()
    {
        auto model = catalog->add("hub/de-fr", {"de", "en", "fr"});
        model->setAnswer([](const std::string& text, const std::string& target) -> std::optional<std::string> {
            return "Traduit (" + target + ") " + text;
        });
        return model;
    }
    void begin(const std::string& settings)
    {
        start(settings, 0, [&](LiveSessionConfig& c) {
            // The ready-made translators are cleared, and the makers below take their place.
            c.translators.reset();
            c.translatorMakers = TranslatorMakers{};
            // Stands for the LLM engine without a key: it can be chosen, but it delivers no
            // translation, which is what the fallback tests need.
            c.translatorMakers.claude = [](const AppSettings&, asio::any_io_executor) -> TranslatorPtr {
                return std::make_shared<MissingTranslator>("Claude");
            };
            // Hands out the fixture's own translator at each call, so its counters can be read
            // through apple.
            c.translatorMakers.apple = [a = apple]() -> TranslatorPtr { return a; };
        });
        // French gets a reader as soon as the service runs. A test that wants Ukrainian translated
        // has to connect a reader for it itself.
        await([&] { return session->roles().get<AudienceController>()->clientConnected("fr", false); });
    }
    // Gives the first translation of the language and goes on giving that one after later
    // sentences. Tests with several sentences therefore wait for the number of events instead.
    std::optional<std::string> translation(const std::string& language)
    {
        for (const auto& t : all<PipelineEvent::Translation>())
            if (t.language == language) return t.text;
        return std::nullopt;
    }
    SessionInfo status()
    {
        SessionInfo info;
        await([&]() -> asio::awaitable<void> { info = co_await session->status(); });
        return info;
    }
    // The pointer leads into info and is valid only as long as info lives. Using it within one
    // expression on a temporary status is fine; keeping it is not. It is null for a language
    // without a row.
    static const LanguageStatus* row(const SessionInfo& info, const std::string& code)
    {
        for (const auto& r : info.languages)
            if (r.code == code) return &r;
        return nullptr;
    }
};

TEST(LiveSessionOnDevice, TheOnDeviceEngineTranslatesAndTheStatusNamesIt)
{
    OnDeviceService s;
    s.install();
    s.begin(R"({"translatorEngine": "apple"})");
    s.commitText("Gott ist treu.", 1, 2);
    ASSERT_TRUE(s.runUntil([&] { return s.translation("fr").has_value(); }));
    EXPECT_EQ(s.translation("fr"), "Traduit (fr) Gott ist treu.");

    const auto info = s.status();
    const auto* fr = OnDeviceService::row(info, "fr");
    ASSERT_NE(fr, nullptr);
    EXPECT_EQ(fr->translator, "Apple (offline)");
    EXPECT_EQ(fr->onDevice, "installed");
    EXPECT_EQ(fr->translated, true);
    // Ukrainian is not among the de, en and fr of the chosen model, so its row says "unsupported"
    // and not "downloadable": fetching the model would not help.
    ASSERT_NE(OnDeviceService::row(info, "uk"), nullptr);
    EXPECT_EQ(OnDeviceService::row(info, "uk")->onDevice, "unsupported");
    // The sermon language has no pair.
    EXPECT_FALSE(OnDeviceService::row(info, "de")->onDevice);
    ASSERT_TRUE(info.onDeviceTranslation);
    EXPECT_EQ(info.onDeviceTranslation->name, "Apple (offline)");
    EXPECT_EQ(info.onDeviceTranslation->installed, std::vector<std::string>{"hub/de-fr"});
    EXPECT_EQ(info.onDeviceTranslation->chosen, "hub/de-fr");
    EXPECT_FALSE(info.onDeviceTranslation->problem);
}

// A line the model itself does not trust reaches the readers as the marked source text, and the
// operator is told once why, until the model's lines come through again.
TEST(LiveSessionOnDevice, AnUntrustedTranslationStaysOffThePhones)
{
    OnDeviceService s;
    auto model = s.install();
    // Atomic, so that switching it is sound whichever thread the model answers on.
    std::atomic<bool> lost = true;
    model->setAnswer([&](const std::string& text, const std::string& target) -> std::optional<std::string> {
        // A lone ";" contains no words, which is the reason for holding back that the log line
        // names.
        return lost ? std::string(";") : "Traduit (" + target + ") " + text;
    });
    s.begin(R"({"translatorEngine": "apple"})");
    auto warnings = [&] {
        int n = 0;
        // Matches the beginning and the French part of the line but leaves out the sentence number
        // between them, so warnings for any sentence are counted.
        for (const auto& line : s.all<PipelineEvent::Log>())
            n += line.message.starts_with("Übersetzung auf diesem Computer zurückgehalten (keine Wörter), Satz ") &&
                         line.message.find(" fr zeigt den markierten Ausgangstext") != std::string::npos
                     ? 1
                     : 0;
        return n;
    };
    s.commitText("Gott ist treu.", 1, 2);
    ASSERT_TRUE(s.runUntil([&] { return s.translation("fr").has_value(); }));
    EXPECT_EQ(s.translation("fr"), "[fr] Gott ist treu.");
    EXPECT_EQ(OnDeviceService::row(s.status(), "fr")->translated, false);
    EXPECT_EQ(OnDeviceService::row(s.status(), "fr")->untranslatedCause, "heldBack") << "no matter of key or network";
    s.commitText("Er hält, was er verspricht.", 3, 4);
    // Each sentence gives two events, one for English and one for French, so the second sentence
    // is complete at 4, the third at 6 and the fourth at 8.
    ASSERT_TRUE(s.runUntil([&] { return s.all<PipelineEvent::Translation>().size() >= 4; }));
    EXPECT_EQ(warnings(), 1) << "once a language, not a line per sentence";
    EXPECT_EQ(s.apple->heldBackCount(), 4u) << "English and French of both sentences";

    // A single line that comes through clears the cause in the status and also arms the warning
    // again, which the fourth sentence then shows.
    lost = false;
    s.commitText("Amen.", 5, 6);
    ASSERT_TRUE(s.runUntil([&] { return s.all<PipelineEvent::Translation>().size() >= 6; }));
    EXPECT_EQ(OnDeviceService::row(s.status(), "fr")->translated, true);
    EXPECT_EQ(OnDeviceService::row(s.status(), "fr")->untranslatedCause, std::nullopt);
    lost = true;
    s.commitText("Noch einmal.", 7, 8);
    ASSERT_TRUE(s.runUntil([&] { return s.all<PipelineEvent::Translation>().size() >= 8; }));
    EXPECT_EQ(warnings(), 2) << "told again after lines came through";
}

// A language the installed model does not write is no matter of key or network.
TEST(LiveSessionOnDevice, TheOperatorReadsThatNoModelHereWritesTheLanguage)
{
    // The on-device model alone, and behind a Claude without a key: in neither is the key or the
    // network what stands between the language and a translation here.
    for (const char* settings :
         {R"({"translatorEngine": "apple"})", R"({"translatorEngine": "claude", "offlineFallback": true})"}) {
        // A fresh service for each setting, since translation() and the log would otherwise still
        // show the case before.
        OnDeviceService s;
        s.install();
        s.begin(settings);
        // Without a reader for Ukrainian no translation would be asked for, and the wait below
        // would run out.
        s.await([&] { return s.session->roles().get<AudienceController>()->clientConnected("uk", false); });
        s.commitText("Gott ist treu.", 1, 2);
        ASSERT_TRUE(s.runUntil([&] { return s.translation("uk").has_value(); })) << settings;
        EXPECT_EQ(s.translation("uk"), "[uk] Gott ist treu.") << settings;
        EXPECT_TRUE(s.logged("Keine Übersetzung: kein Modell auf diesem Computer schreibt uk, Satz 1 uk zeigt nur den "
                             "markierten Ausgangstext der Attrappe"))
            << settings;
        EXPECT_EQ(OnDeviceService::row(s.status(), "uk")->untranslatedCause, "noModel") << settings;
    }
}

TEST(LiveSessionOnDevice, TheOfflineFallbackTakesOverFromTheLLMOnlyWhenSwitchedOn)
{
    // The model is installed in both runs, so the switch alone decides: with it the model's text
    // arrives, without it the marked source text.
    for (bool fallback : {true, false}) {
        OnDeviceService s;
        s.install();
        s.begin(std::string(R"({"translatorEngine": "claude", "offlineFallback": )") + (fallback ? "true" : "false") +
                "}");
        s.commitText("Gott ist treu.", 1, 2);
        ASSERT_TRUE(s.runUntil([&] { return s.translation("fr").has_value(); })) << fallback;
        EXPECT_EQ(s.translation("fr"), fallback ? "Traduit (fr) Gott ist treu." : "[fr] Gott ist treu.") << fallback;
        EXPECT_EQ(OnDeviceService::row(s.status(), "fr")->translator, fallback ? "Apple (offline)" : "Attrappe");
    }
}

TEST(LiveSessionOnDevice, WhisperLeavesTheTranslatorItsCoresOnlyWhereItServes)
{
    // The flag says whether the settings give the on-device translator any work: as the engine, as
    // the fallback or for provisional text. The fourth case has the fallback off and still counts,
    // because of the provisional text alone.
    const std::pair<const char*, bool> cases[] = {
        {R"({"translatorEngine": "apple"})", true},
        {R"({"translatorEngine": "claude", "offlineFallback": true})", true},
        {R"({"translatorEngine": "claude", "offlineFallback": false})", false},
        {R"({"translatorEngine": "claude", "offlineFallback": false, "speed": {"provisionalText": true}})", true},
        {R"({"translatorEngine": "fake"})", false},
    };
    // Takes the variable out of the environment for the length of this test, so that a thread
    // count set on the machine cannot enter the result.
    const test::ScopedEnvironmentVariable outright("KELVANELIVE_WHISPER_THREADS", std::nullopt);
    for (const auto& [settings, wanted] : cases) {
        OnDeviceService s;
        s.install();
        s.begin(settings);
        // The budget is asked through static functions and so outlives a single service. The true
        // and false cases follow each other, which also shows that a new service takes back the
        // wish of the one before.
        EXPECT_EQ(ThreadBudget::translatorWanted(), wanted) << settings;
        // The expected number is worked out from the cores of the machine at hand, since a fixed
        // figure would hold on some machines only.
        EXPECT_EQ(ThreadBudget::whisperThreads(),
                  ThreadBudget::share(ThreadBudget::usableCores(), true, wanted).whisper)
            << settings;
    }
}

TEST(LiveSessionOnDevice, TheProvisionalTextIsTranslatedOnTheDevice)
{
    OnDeviceService s;
    s.install();
    s.begin(R"({"translatorEngine": "apple", "speed": {"provisionalText": true}})");
    s.await([&] {
        // Feeds the partial result straight into the session with the pipeline's current
        // generation. No sentence is committed, so whatever is translated is provisional text.
        return s.probe().handleRecognition(RecognitionEvent::partial("und jetzt", 9), s.probe().pipeline().generation);
    });
    ASSERT_TRUE(s.runUntil([&] {
        // Events with empty text are passed over, here and in the check below; only those that
        // carry words have to come from the model.
        for (const auto& p : s.all<PipelineEvent::Provisional>())
            if (p.language == "fr" && !p.text.empty()) return true;
        return false;
    }));
    for (const auto& p : s.all<PipelineEvent::Provisional>())
        if (p.language == "fr" && !p.text.empty()) EXPECT_EQ(p.text, "Traduit (fr) und jetzt");
}

TEST(LiveSessionOnDevice, TheProvisionalTextGivesWayToAFinalSentence)
{
    OnDeviceService s;
    auto model = s.install();
    s.begin(R"({"translatorEngine": "apple", "speed": {"provisionalText": true}})");
    // From here on the model keeps its requests open until release(). It has to be held before the
    // partial text comes in, or that request could finish before the sentence interrupts it.
    model->hold();
    s.await([&] {
        return s.probe().handleRecognition(RecognitionEvent::partial("und jetzt", 9), s.probe().pipeline().generation);
    });
    ASSERT_TRUE(s.runUntil([&] { return model->calls().size() == 1; }));
    EXPECT_EQ(model->calls()[0].text, "und jetzt");

    // The sentence is done while the model still works on the provisional text: that request
    // stops and the sentence gets the model.
    s.commitText("Gott ist treu.", 1, 2);
    // The model is still held at this point, so the provisional request can only have ended by
    // being stopped, not by being answered.
    ASSERT_TRUE(s.runUntil([&] { return model->stopped() == 1 && model->calls().size() >= 2; }));
    // The sentence is the very next call after the stopped one, so no further provisional request
    // came in between.
    EXPECT_EQ(model->calls()[1].text, "Gott ist treu.");
    // Released only after the sentence has reached the model; the answer that now arrives is the
    // one for the sentence.
    model->release();
    ASSERT_TRUE(s.runUntil([&] { return s.translation("fr").has_value(); }));
    EXPECT_EQ(s.translation("fr"), "Traduit (fr) Gott ist treu.");
    EXPECT_GE(s.apple->provisionalYielded(), 1u);
}

TEST(LiveSessionOnDevice, TheStatusReadsTheModelsFolderOnce)
{
    OnDeviceService s;
    s.install();
    s.begin(R"({"translatorEngine": "apple"})");
    // Starting the service may read the folder too, so only the difference made by the status call
    // counts. One reading has to serve the rows of all languages and the list of installed models.
    const int before = s.catalog->listings();
    const auto info = s.status();
    EXPECT_EQ(s.catalog->listings() - before, 1);
    EXPECT_EQ(OnDeviceService::row(info, "fr")->onDevice, "installed");
    EXPECT_EQ(info.onDeviceTranslation->installed, std::vector<std::string>{"hub/de-fr"});
}

TEST(LiveSessionOnDevice, TheModelIsDownloadedOnTheOperatorsGoOnly)
{
    OnDeviceService s;
    s.begin(R"({"translatorEngine": "apple"})");
    auto info = s.status();
    EXPECT_EQ(OnDeviceService::row(info, "fr")->onDevice, "downloadable");
    EXPECT_TRUE(info.onDeviceTranslation->installed.empty());
    // Neither starting the service nor asking for the status has set off a download.
    EXPECT_TRUE(s.catalog->installs().empty());

    // Stays null unless a ControllerError is thrown, so an accepted foreign name fails the check
    // below.
    std::exception_ptr refused;
    s.await([&]() -> asio::awaitable<void> {
        try {
            co_await s.session->roles().get<TranslationModelController>()->installTranslationModel("other/model");
        } catch (const ControllerError&) {
            refused = std::current_exception();
        }
    });
    EXPECT_TRUE(refused);

    SpeechModelDownload begun;
    s.await([&]() -> asio::awaitable<void> {
        // The call returns while the download is still running; its reply names the chosen model
        // and reports it as running.
        begun = co_await s.session->roles().get<TranslationModelController>()->installTranslationModel("");
    });
    EXPECT_EQ(begun.name, "hub/de-fr");
    EXPECT_TRUE(begun.running);
    SpeechModelDownload state;
    // The end of the download is found by asking again and again. Each pass awaits a fresh state
    // on the session and stops once running is false.
    ASSERT_TRUE(s.runUntil([&] {
        s.await([&]() -> asio::awaitable<void> {
            state = co_await s.session->roles().get<TranslationModelController>()->translationModelDownload();
        });
        return !state.running;
    }));
    EXPECT_TRUE(state.installed);
    EXPECT_FALSE(state.error);
    // Exactly one entry: the refused name has left no trace in the catalogue.
    EXPECT_EQ(s.catalog->installs(), std::vector<std::string>{"hub/de-fr"});
    info = s.status();
    EXPECT_EQ(OnDeviceService::row(info, "fr")->onDevice, "installed");
    EXPECT_EQ(info.onDeviceTranslation->download.name, "hub/de-fr");
    // Waited for rather than checked at once, since the log line may arrive after the state
    // already says installed.
    EXPECT_TRUE(s.runUntil([&] { return s.logged("Übersetzungsmodell hub/de-fr installiert"); }));
}

TEST(LiveSessionOnDevice, TheModelRoleIsTheAreaAndAnswersACallerOffTheStrand)
{
    OnDeviceService s;
    s.begin(R"({"translatorEngine": "apple"})");
    const auto role = s.session->roles().get<TranslationModelController>();
    EXPECT_TRUE(test::isTheArea<SessionTranslationModel>(role, s.session));
    SpeechModelDownload state;
    // Starts with a value that differs from the default. The comparison with an empty download
    // below can then only succeed if an answer was really assigned.
    state.name = "not asked yet";
    test::runOffStrand(
        s.io.get_executor(), [&]() -> asio::awaitable<void> { state = co_await role->translationModelDownload(); },
        [&](const auto& done) {
            while (!done()) s.step();
        });
    EXPECT_EQ(state, SpeechModelDownload{});
}

TEST(LiveSessionOnDevice, TheStandardMakersGiveOneOnDeviceTranslatorPerFolder)
{
    auto makers = TranslatorMakers::standard();
    auto first = makers.apple();
    EXPECT_EQ(first->name(), "Apple (offline)");
    EXPECT_TRUE(std::dynamic_pointer_cast<OnDeviceTranslator>(first));
    // Compares the pointers, not the contents: a second call to the maker and the free function
    // must both give the very same translator, so that its users share one state.
    EXPECT_EQ(makers.apple(), first);
    EXPECT_EQ(standardOnDeviceTranslator(), first);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

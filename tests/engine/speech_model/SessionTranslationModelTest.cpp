// The on-device translator's model download against a fake session: what the session is told at
// the end of a download, the refusal without a translator, and nothing once the session is gone.
#include "engine/speech_model/SessionTranslationModel.hpp"

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <gtest/gtest.h>

#include "core/control/ControllerError.hpp"
#include "engine/speech_model/ModelDownloadRun.hpp"
#include "fakes/FakeOnDeviceModel.hpp"
#include "platform/translation/OnDeviceTranslator.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

struct Downloads : test::ModelDownloadRun<SessionTranslationModel> {
    // Shared with the translator, so what a test sets here later reaches the install, and
    // installs() lists the models that were asked for.
    std::shared_ptr<test::FakeOnDeviceModelCatalog> catalog = std::make_shared<test::FakeOnDeviceModelCatalog>();
    std::shared_ptr<OnDeviceTranslator> translator = std::make_shared<OnDeviceTranslator>(catalog);
    SessionTranslationModel area{host, io.get_executor(), config()};

    Downloads() { catalog->setChosen("hub/de-fr", {"de", "en", "fr"}); }
    SessionTranslationModel::Config config()
    {
        SessionTranslationModel::Config c;
        // Gives the translator of the moment and not the one at construction, so a test can take
        // it away after the area was built.
        c.translator = [this] { return translator; };
        c.owner = owner;
        return c;
    }
    void ask(const std::string& name)
    {
        boost::asio::co_spawn(io, area.installTranslationModel(name), boost::asio::detached);
    }
    void untilEnded() { ModelDownloadRun::untilEnded(area); }
};

TEST(SessionTranslationModel, TheEndOfADownloadReachesTheSessionAsHintAndLog)
{
    struct Case {
        std::optional<std::string> failure;
        std::optional<std::string> hint;
        std::string line;
    };
    for (const auto& c : {Case{std::nullopt, std::nullopt, "Übersetzungsmodell hub/de-fr installiert"},
                          Case{"kein Netz", "Übersetzungsmodell hub/de-fr nicht geladen: kein Netz", "wird geladen"}}) {
        Downloads d;
        if (c.failure) d.catalog->setInstallError(c.failure);
        // An empty name stands for the chosen model, here hub/de-fr, as the log line and the
        // catalog's list show.
        d.ask("");
        d.untilEnded();
        EXPECT_EQ(d.hint("uebersetzungsmodell-download"), c.hint) << c.line;
        EXPECT_TRUE(d.host.logged(c.line)) << c.line;
        // Holds in both cases: the failure comes out of one install that was tried, not out of a
        // refusal before it.
        EXPECT_EQ(d.catalog->installs(), std::vector<std::string>{"hub/de-fr"});
    }
}

TEST(SessionTranslationModel, WithoutATranslatorTheGoIsRefusedAndNothingStarts)
{
    Downloads d;
    // Empties the pointer that the function in config() returns, so the area gets null when the
    // request runs.
    d.translator.reset();
    std::exception_ptr refused;
    // A handler in place of detached, which would drop the exception; kept here, it can be thrown
    // again to check its type.
    boost::asio::co_spawn(d.io, d.area.installTranslationModel(""),
                          [&](std::exception_ptr e, const SpeechModelDownload&) { refused = e; });
    // No download starts, so untilEnded() would wait in vain for an end; a short fixed time gives
    // the refusal its turn.
    d.io.run_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(refused);
    EXPECT_THROW(std::rethrow_exception(refused), ControllerError);
    EXPECT_FALSE(d.area.download());
}

TEST(SessionTranslationModel, ADownloadThatEndsAfterTheSessionTellsNobody)
{
    Downloads d;
    d.ask("");
    // Gone before the request runs. The download's own state still ends as installed, while the
    // log and the hints say nothing of it.
    d.owner.reset();
    d.untilEnded();
    EXPECT_FALSE(d.host.logged("installiert"));
    EXPECT_TRUE(d.host.hints.empty());
    ASSERT_TRUE(d.area.download());
    EXPECT_TRUE(d.area.download()->installed);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

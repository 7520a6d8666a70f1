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
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "core/control/ControllerError.hpp"
#include "fakes/FakeOnDeviceModel.hpp"
#include "fakes/FakeSessionHost.hpp"
#include "platform/translation/OnDeviceTranslator.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

struct Downloads {
    boost::asio::io_context io;
    // The download ends on a thread of its own: the context waits for its word.
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work = boost::asio::make_work_guard(io);
    test::FakeSessionHost<SessionTranslationModel::Host> host;
    std::shared_ptr<test::FakeOnDeviceModelCatalog> catalog = std::make_shared<test::FakeOnDeviceModelCatalog>();
    std::shared_ptr<OnDeviceTranslator> translator = std::make_shared<OnDeviceTranslator>(catalog);
    std::shared_ptr<int> owner = std::make_shared<int>(0);
    SessionTranslationModel area{host, io.get_executor(), config()};

    Downloads() { catalog->setChosen("hub/de-fr", {"de", "en", "fr"}); }
    SessionTranslationModel::Config config()
    {
        SessionTranslationModel::Config c;
        c.translator = [this] { return translator; };
        c.owner = owner;
        return c;
    }
    void ask(const std::string& name)
    {
        boost::asio::co_spawn(io, area.installTranslationModel(name), boost::asio::detached);
    }
    // Runs the context until the download has ended and its end had its turn on the executor.
    void untilEnded()
    {
        for (int i = 0; i < 500; ++i) {
            io.run_for(std::chrono::milliseconds(10));
            const auto state = area.download();
            if (state && !state->running) break;
        }
        io.run_for(std::chrono::milliseconds(50));
    }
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
        d.ask("");
        d.untilEnded();
        const auto hint = d.host.hints.find("uebersetzungsmodell-download");
        EXPECT_EQ(hint == d.host.hints.end() ? std::nullopt : std::optional(hint->second), c.hint) << c.line;
        EXPECT_TRUE(d.host.logged(c.line)) << c.line;
        EXPECT_EQ(d.catalog->installs(), std::vector<std::string>{"hub/de-fr"});
    }
}

TEST(SessionTranslationModel, WithoutATranslatorTheGoIsRefusedAndNothingStarts)
{
    Downloads d;
    d.translator.reset();
    std::exception_ptr refused;
    boost::asio::co_spawn(d.io, d.area.installTranslationModel(""),
                          [&](std::exception_ptr e, const SpeechModelDownload&) { refused = e; });
    d.io.run_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(refused);
    EXPECT_THROW(std::rethrow_exception(refused), ControllerError);
    EXPECT_FALSE(d.area.download());
}

TEST(SessionTranslationModel, ADownloadThatEndsAfterTheSessionTellsNobody)
{
    Downloads d;
    d.ask("");
    d.owner.reset();
    d.untilEnded();
    EXPECT_FALSE(d.host.logged("installiert"));
    EXPECT_TRUE(d.host.hints.empty());
    ASSERT_TRUE(d.area.download());
    EXPECT_TRUE(d.area.download()->installed);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

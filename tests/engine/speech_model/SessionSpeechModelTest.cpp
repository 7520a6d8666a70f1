// The recognizer model's downloads against a fake session: what the session is told at the
// end of a download, and nothing once the session is gone.
#include "engine/speech_model/SessionSpeechModel.hpp"

#include <optional>
#include <stdexcept>
#include <string>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <gtest/gtest.h>

#include "engine/speech_model/ModelDownloadRun.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// Runs the area with an install that fetches nothing: it either throws the text in `failure` or
// reports 1.0 and returns.
struct Downloads : test::ModelDownloadRun<SessionSpeechModel> {
    // Read only when the install runs, so a test sets it after the construction and before the
    // context is run.
    std::string failure;
    SessionSpeechModel area{host, io.get_executor(), config()};

    SessionSpeechModel::Config config()
    {
        SessionSpeechModel::Config c;
        c.install = [this](const std::string&, const SpeechModelInstaller::Progress& progress) {
            if (!failure.empty()) throw std::runtime_error(failure);
            progress(1.0);
        };
        c.owner = owner;
        return c;
    }
    void ask(const std::string& name)
    {
        // Only queues the request: it starts when the context is run, which untilEnded() does.
        boost::asio::co_spawn(io, area.installSpeechModel(name), boost::asio::detached);
    }
    // Hides the function of the same name in the base, so the call has to name the base.
    void untilEnded() { ModelDownloadRun::untilEnded(area); }
};

TEST(SessionSpeechModel, TheEndOfADownloadReachesTheSessionAsSettingHintAndLog)
{
    struct Case {
        std::string failure;
        std::string whisperModel;
        std::optional<std::string> hint;
        std::string line;
    };
    // A success puts the model's name into the setting and leaves no hint. A failure leaves the
    // setting empty and ends the hint with the thrown text.
    for (const auto& c : {Case{"", "tiny", std::nullopt, "Sprachmodell tiny installiert"},
                          Case{"kein Netz", "", "Sprachmodell tiny nicht geladen: kein Netz", "wird geladen"}}) {
        Downloads d;
        d.failure = c.failure;
        d.ask("tiny");
        d.untilEnded();
        EXPECT_EQ(d.host.current.whisperModel, c.whisperModel) << c.failure;
        EXPECT_EQ(d.hint("modell-download"), c.hint) << c.failure;
        EXPECT_TRUE(d.host.logged(c.line)) << c.failure;
        EXPECT_FALSE(d.area.unfinished());
    }
}

TEST(SessionSpeechModel, ADownloadThatEndsAfterTheSessionTellsNobody)
{
    Downloads d;
    d.ask("tiny");
    // The owner goes before the context has run the request, so the whole download passes without
    // one. The model is still installed; only the session hears nothing of it.
    d.owner.reset();
    d.untilEnded();
    EXPECT_EQ(d.host.saves, 0);
    EXPECT_TRUE(d.host.hints.empty());
    ASSERT_TRUE(d.area.download());
    EXPECT_TRUE(d.area.download()->installed);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

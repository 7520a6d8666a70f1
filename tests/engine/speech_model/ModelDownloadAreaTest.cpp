// What every model download shares, against a fake session: the operator's stop while a
// download runs, in the texts of the model's offer.
#include "engine/speech_model/ModelDownloadArea.hpp"

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <gtest/gtest.h>

#include "engine/speech_model/ModelDownloadRun.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// An area whose install is held open by two promises: `begun` tells the test that the download
// runs, `release` lets it go on. Between the two a stop can be placed at a known point.
struct Stoppable : test::ModelDownloadRun<ModelDownloadArea> {
    int installed = 0;
    ModelDownloadArea area{host, io.get_executor(), config()};
    std::promise<void> begun;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();

    ModelDownloadArea::Config config()
    {
        ModelDownloadArea::Config c;
        c.hint = "modell-download";
        c.owner = owner;
        c.installed = [this](const SpeechModelDownload&) { ++installed; };
        return c;
    }
    // A download that waits for the test between its first piece and its next one.
    ModelDownloadArea::Source source(const std::string& noun)
    {
        auto install = [this, released = released](const std::string&, const SpeechModelInstaller::Progress& progress) {
            progress(0.1);
            // A promise can be set only once, so one Stoppable serves one download; the test makes
            // a new one for each noun.
            begun.set_value();
            // Holds the download's own thread, which leaves the context free to run the stop
            // meanwhile.
            released.wait();
            // The first progress call after the wait, and so the point at which a stop shows.
            progress(0.2);
        };
        auto names = [] { return std::vector<std::string>{"base"}; };
        return {install, SpeechModelInstaller::Offer{names, noun}};
    }
};

TEST(ModelDownloadArea, AStopEndsTheDownloadAsNoFailureAndTheLogNamesTheModel)
{
    for (const std::string noun : {"Sprachmodell", "Übersetzungsmodell"}) {
        Stoppable s;
        s.area.start("base", [&] { return s.source(noun); });
        s.begun.get_future().wait();
        boost::asio::co_spawn(s.io, s.area.cancel(), boost::asio::detached);
        // Gives the stop its turn before the download is let go. Released first, the download
        // could run to its end and count as installed.
        s.io.run_for(std::chrono::milliseconds(10));
        s.release.set_value();
        s.untilEnded(s.area);
        EXPECT_TRUE(s.host.logged(noun + " base: Download abgebrochen")) << noun;
        EXPECT_FALSE(s.hint("modell-download")) << noun;
        EXPECT_EQ(s.installed, 0) << noun;
        ASSERT_TRUE(s.area.download()) << noun;
        EXPECT_TRUE(s.area.download()->cancelled) << noun;
    }
}

TEST(ModelDownloadArea, AStopWhileNoneRunsDoesNothing)
{
    Stoppable s;
    boost::asio::co_spawn(s.io, s.area.cancel(), boost::asio::detached);
    s.io.run_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(s.host.log.empty());
    EXPECT_FALSE(s.area.download());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

/*
 * Runs the whole DualRecognizer, from audio chunks in to merged events out. Most tests put two
 * scripted recognizers on a one-thread pool, so the words and times are known while the order in
 * which the two sides' events meet is not; the checks leave room for that. Since the work happens
 * on another thread, tests wait for an event or a log line before they rely on its effect. The
 * last tests use on-device recognizers with a model for just one of the languages.
 */
#include "platform/speech/DualRecognizer.hpp"

#include <future>

#include <boost/asio/thread_pool.hpp>
#include <gtest/gtest.h>

#include "core/pipeline/ScriptedRecognizer.hpp"
#include "platform/speech/OnDeviceRecognizer.hpp"
#include "platform/speech/SpeechTestSupport.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;
using Entry = ScriptedTranscript::Entry;

// Silent chunks covering `seconds` from 0.
std::vector<AudioChunk> silence(double seconds)
{
    std::vector<AudioChunk> out;
    // The time comes from the index, so rounding errors do not add up: silence(4) gives 40 chunks,
    // the last one at 3.9.
    for (int i = 0; i * 0.1 < seconds; ++i) out.push_back(test::chunkAt(0.1 * i, 0));
    return out;
}

class DualRun : public ::testing::Test {
protected:
    // The position decides the role: the first recognizer is the German side, the second the
    // English one. The callback holds this fixture, so the returned recognizer must not outlive
    // the test.
    DualRecognizer dual(std::vector<Entry> german, std::vector<Entry> english)
    {
        auto de =
            std::make_shared<ScriptedRecognizer>(pool_.get_executor(), ScriptedTranscript{std::move(german)}, 0, true);
        auto en =
            std::make_shared<ScriptedRecognizer>(pool_.get_executor(), ScriptedTranscript{std::move(english)}, 0, true);
        return DualRecognizer(
            de, en, true,
            [this](const SourceLanguage& l) {
                std::lock_guard lock(mutex_);
                announced_.push_back(l.rawValue);
            },
            log_.sink());
    }
    // Picks lines by how they begin, because other messages may stand between them and some carry
    // values that depend on the order of events.
    std::vector<std::string> linesStartingWith(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const auto& l : log_.lines())
            if (l.starts_with(prefix)) out.push_back(l);
        return out;
    }

    // A single worker runs the handlers one at a time, but does not fix whose event comes next.
    boost::asio::thread_pool pool_{1};
    test::LogLines log_;
    // Guards announced_, which the run's callback fills while the test's thread may be reading it.
    std::mutex mutex_;
    std::vector<std::string> announced_;
};

// The script spreads its words evenly over an entry: four words from 0.5 to 1.5 give a partial
// each 0.25 s, three words from 2.0 to 3.0 one each third of a second. The empty English side adds
// no events, yet the run still ends.
TEST_F(DualRun, WithoutEvidenceForEnglishTheGermanEventsPassUnchanged)
{
    auto recognizer = dual({Entry{"Wir glauben an Gott.", 0.5, 1.5, {}}, Entry{"Und wir beten.", 2.0, 3.0, {}}}, {});
    auto events = recognizer.recognize(test::audioOf(silence(4)), SourceLanguage::de(), {});
    auto out = test::collect(events);
    test::Events expected{
        RecognitionEvent::partial("Wir", 0.75),
        RecognitionEvent::partial("Wir glauben", 1.0),
        RecognitionEvent::partial("Wir glauben an", 1.25),
        RecognitionEvent::partial("Wir glauben an Gott.", 1.5),
        RecognitionEvent::final("Wir glauben an Gott.", 0.5, 1.5),
        RecognitionEvent::partial("Und", 2.0 + 1.0 / 3),
        RecognitionEvent::partial("Und wir", 2.0 + 2.0 / 3),
        RecognitionEvent::partial("Und wir beten.", 3.0),
        RecognitionEvent::final("Und wir beten.", 2.0, 3.0),
        RecognitionEvent::ended(),
    };
    EXPECT_EQ(out, expected);
    EXPECT_EQ(recognizer.control()->current(), SourceLanguage::de());
    EXPECT_TRUE(recognizer.control()->takeChanges().empty());
    EXPECT_EQ(linesStartingWith("Spracherkennung de+en: 2/0 Finals, 7/0 Zwischenstände").size(), 1u);
}

TEST_F(DualRun, AMixedSermonSwitchesOnceToEnglish)
{
    // The German side hears only short neutral phrases, never evidence for German; the
    // English side speaks whole English sentences. However the two sides' events interleave,
    // the lead moves to English exactly once.
    std::vector<Entry> german{Entry{"Amen", 0.5, 1.0, {}}, Entry{"Halleluja", 1.5, 2.0, {}}};
    std::vector<Entry> english{
        Entry{"We are here to pray. We thank the Lord for this day.", 3.0, 6.0, {}},
        Entry{"This is the day that the Lord has made. We will rejoice and be glad in it.", 6.5, 10.0, {}},
        Entry{"And now we read from the Bible.", 10.5, 12.0, {}},
    };
    auto recognizer = dual(german, english);
    auto events = recognizer.recognize(test::audioOf(silence(13)), SourceLanguage::de(), {});
    auto out = test::collect(events);

    EXPECT_EQ(test::endedCount(out), 1);
    EXPECT_TRUE(out.back().isEnded());
    auto changes = recognizer.control()->takeChanges();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].language, SourceLanguage::en());
    EXPECT_EQ(recognizer.control()->current(), SourceLanguage::en());
    {
        std::lock_guard lock(mutex_);
        EXPECT_EQ(announced_, std::vector<std::string>{"en"});
    }
    auto switches = linesStartingWith("Quellsprache: de → en (Score +");
    EXPECT_EQ(switches.size(), 1u);
    // 1 + 1 German and 12 + 17 + 7 English word-by-word partials, every one handled.
    auto summary = linesStartingWith("Spracherkennung de+en: 2/3 Finals, 2/36 Zwischenstände, ");
    ASSERT_EQ(summary.size(), 1u);
    // The number of evaluations before this part depends on the interleaving and is not checked.
    // Dropped chunks would add another part to the line and fail the check.
    EXPECT_TRUE(summary[0].ends_with(", 1 Wechsel")) << summary[0];
    auto finals = test::finalsOf(out);
    ASSERT_FALSE(finals.empty());
    // The switch may fall into an utterance whose first words are then skipped, so the last final
    // need only be the end of the sentence.
    EXPECT_TRUE(std::string("And now we read from the Bible.").ends_with(finals.back().text)) << finals.back().text;
}

TEST_F(DualRun, OperatorCommandsReachTheRunInCallOrder)
{
    // An explicit empty list means no partials, so the final is the very first event. The {} used
    // in the other scripts gives partials word by word.
    auto recognizer = dual({Entry{"Amen", 0.0, 0.1, std::vector<ScriptedTranscript::Partial>{}}}, {});
    // Fed by hand, the audio stays open, and so does the run, until the commands have been carried
    // out.
    auto [audio, feed] = AsyncStream<AudioChunk>::makeStream();
    auto events = recognizer.recognize(std::move(audio), SourceLanguage::de(), {});
    feed.yield(test::chunkAt(0, 0));
    // Its first event shows the run has attached to the control.
    EXPECT_EQ(test::collect(events, 1, false), test::Events{RecognitionEvent::final("Amen", 0.0, 0.1)});
    recognizer.control()->setLock(SourceLanguage::en());
    recognizer.control()->setLock(std::nullopt);
    // The commands take effect on the pool's thread. Without this wait the audio could end, and
    // the run with it, before they are handled.
    ASSERT_TRUE(log_.waitFor([](const std::string& l) { return l == "Spracherkennung: Sperre aus"; }));
    feed.finish();
    EXPECT_EQ(test::collect(events), test::Events{RecognitionEvent::ended()});
    EXPECT_EQ(recognizer.control()->locked(), std::nullopt);
    EXPECT_EQ(recognizer.control()->current(), SourceLanguage::en());
    auto lines = log_.lines();
    ASSERT_GE(lines.size(), 3u);
    // Compares just the first three lines, as the run's summary may already follow them.
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3),
              (std::vector<std::string>{"Quellsprache: de → en (Sperre)", "Spracherkennung: Sperre en",
                                        "Spracherkennung: Sperre aus"}));
}

TEST_F(DualRun, AConsumerThatStopsReadingEndsTheRunOnce)
{
    auto recognizer = dual({Entry{"Wir glauben an Gott.", 0.0, 0.1, {}}}, {});
    auto [audio, feed] = AsyncStream<AudioChunk>::makeStream();
    std::promise<void> released;
    // The audio is never finished here, so its release can come only from the run giving it up. A
    // second call would throw, because a promise takes its value once.
    feed.onTermination([&](auto) { released.set_value(); });
    feed.yield(test::chunkAt(0, 0));
    auto events = recognizer.recognize(std::move(audio), SourceLanguage::de(), {});
    auto out = test::collect(events, 1);
    ASSERT_EQ(out.size(), 1u);
    // The limit turns a run that never lets go into a failed test instead of a hanging one.
    EXPECT_EQ(released.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    ASSERT_TRUE(log_.waitFor([](const std::string& l) { return l.starts_with("Spracherkennung de+en: "); }));
    EXPECT_EQ(linesStartingWith("Spracherkennung de+en: ").size(), 1u);
}

// On-device sides whose models are looked up in a folder holding only an English model.
class DualWithModels : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto folder = dir_ / "en-us";
        fs::create_directories(folder / "am");
        // Finding the files is enough for the status "installed"; a single letter in each would
        // not do as a model.
        for (const char* f : {"am/mdef", "am/means", "words.dict", "words.lm.bin"}) test::writeText(folder / f, "x");
        auto models = std::make_shared<SpeechModels>(std::vector<fs::path>{dir_.path()});
        // Both sides are built alike and share one model lookup. Which language each one serves
        // follows from its place in the constructor call below.
        auto side = [&] { return std::make_shared<OnDeviceRecognizer>(true, log_.sink(), models); };
        recognizer_ = std::make_unique<DualRecognizer>(side(), side(), true, nullptr, log_.sink());
    }
    test::TempDir dir_;
    test::LogLines log_;
    // Made in SetUp, once the folder exists, and declared last so that it goes before the log and
    // the folder it uses.
    std::unique_ptr<DualRecognizer> recognizer_;
};

TEST_F(DualWithModels, PrepareReportsBothSidesAndSaysWhichModelIsMissing)
{
    auto reports = recognizer_->prepare();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].locale, "de_DE");
    EXPECT_EQ(reports[0].statusAfter, "unsupported");
    EXPECT_EQ(reports[1].locale, "en_US");
    EXPECT_EQ(reports[1].statusAfter, "installed");
    EXPECT_EQ(log_.lines(), std::vector<std::string>{"Spracherkennung de+en: kein Sprachmodell für de_DE, "
                                                     "automatische Spracherkennung nicht möglich"});
}

// The English model is there, but one side alone has nothing to be compared with. The consumer
// gets just the ended event, and the log the same line as from prepare(), with no summary after
// it.
TEST_F(DualWithModels, AMissingModelEndsTheRunAtOnceInsteadOfArbitratingHalfBlind)
{
    auto events = recognizer_->recognize(test::audioOf(silence(1)), SourceLanguage::de(), {});
    EXPECT_EQ(test::collect(events), test::Events{RecognitionEvent::ended()});
    EXPECT_EQ(log_.lines(), std::vector<std::string>{"Spracherkennung de+en: kein Sprachmodell für de_DE, "
                                                     "automatische Spracherkennung nicht möglich"});
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

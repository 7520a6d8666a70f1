/*
 * Checks OnDeviceRecognizer from the choice of a locale to the events and log lines of a whole
 * recognition. The fixture gives it a model folder of dummy files and a loader that returns a fake
 * decoder, so chunks pass through filtering, decoding and reporting with predictable words. A
 * Whisper engine that repeats one sentence and a run with the installed PocketSphinx model cover
 * the other ways of decoding. Tests that compare the log or the loaded models do so after reading
 * the events, because the recognition fills both while it runs.
 */
#include "platform/speech/OnDeviceRecognizer.hpp"

#include <filesystem>
#include <future>

#include <gtest/gtest.h>

#include "fakes/FakeSpeechDecoder.hpp"
#include "fakes/ManualClock.hpp"
#include "fakes/WhisperModelWriter.hpp"
#include "platform/speech/SpeechTestSupport.hpp"
#include "platform/speech/WhisperEngine.hpp"
#include "platform/speech/WhisperModels.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;
using test::chunkAt;

// The result is dereferenced unchecked, so pass only codes that fromRawValue accepts.
SourceLanguage lang(const char* code) { return *SourceLanguage::fromRawValue(code); }

TEST(OnDeviceRecognizerLocales, LocaleOfASourceLanguage)
{
    // A bare code gets a default region (pt gives pt_BR), a code with a region keeps its own
    // (pt-PT gives pt_PT), and sq shows a language that stays without one.
    std::vector<std::pair<const char*, const char*>> cases{
        {"de", "de_DE"},    {"en", "en_US"},   {"fr", "fr_FR"}, {"pt", "pt_BR"},
        {"pt-PT", "pt_PT"}, {"yue", "yue_CN"}, {"sq", "sq"},
    };
    for (auto [code, locale] : cases) EXPECT_EQ(OnDeviceRecognizer::locale(lang(code)), locale) << code;
}

TEST(OnDeviceRecognizerLocales, AudibleLanguagesFromSupportedLocales)
{
    // The default region collapses into the bare code, so fr_FR and fr together give one "fr",
    // while fr_CA stays apart as fr-CA. Underscore and hyphen are both accepted, "_XX" has no
    // language and is dropped, and the result comes out sorted although the input is not.
    auto languages = OnDeviceRecognizer::audibleLanguages(
        std::vector<std::string>{"fr_CA", "de_DE", "en_GB", "de-AT", "en_US", "fr_FR", "fr", "_XX"});
    std::vector<std::string> raw;
    for (const auto& l : languages) raw.push_back(l.rawValue);
    EXPECT_EQ(raw, (std::vector<std::string>{"de", "de-AT", "en", "en-GB", "fr", "fr-CA"}));
}

TEST(OnDeviceRecognizerLocales, DescriptionOfAnAssetReport)
{
    AssetReport report{"de_DE", "installed", "installed", false, 0.04};
    // Seconds are printed with one decimal: 0.04 shows as 0.0, and 12.34 further down as 12.3.
    EXPECT_EQ(report.description(),
              "Apple-Speech-Assets de_DE: vorher installed, nachher installed, Download nein (0.0 s)");
    report.downloaded = true;
    report.seconds = 12.34;
    EXPECT_EQ(report.description(),
              "Apple-Speech-Assets de_DE: vorher installed, nachher installed, Download ja (12.3 s)");
}

// A model folder the fake decoder "loads": only the layout counts.
class FakeModelRecognizer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder's name serves as the locale, so this model answers for en_US. Nothing is
        // installed for German, which the tests of a missing model rely on.
        auto folder = dir_ / "en-us";
        fs::create_directories(folder / "am");
        test::writeText(folder / "am" / "mdef", "x");
        test::writeText(folder / "am" / "means", "x");
        test::writeText(folder / "words.dict", "x");
        test::writeText(folder / "words.lm.bin", "x");
        models_ = std::make_shared<SpeechModels>(std::vector<fs::path>{dir_.path()});
    }

    OnDeviceRecognizer recognizer()
    {
        // The loader captures the fixture and notes each load in `loaded_`, with " fast" added
        // when the flag is set. `loaded_` has no lock, so read it after the events have been
        // collected.
        return OnDeviceRecognizer(
            true, log_.sink(), models_,
            [this](const SpeechModel& model, bool fast) {
                loaded_.push_back(model.locale + (fast ? " fast" : ""));
                return std::make_unique<test::FakeSpeechDecoder>();
            },
            clock_);
    }

    test::TempDir dir_;
    std::shared_ptr<SpeechModels> models_;
    std::shared_ptr<test::ManualClock> clock_ = std::make_shared<test::ManualClock>();
    test::LogLines log_;
    std::vector<std::string> loaded_;
};

TEST_F(FakeModelRecognizer, PrepareReportsAnInstalledAndAMissingModel)
{
    auto en = recognizer().prepare(SourceLanguage::en());
    // Whole reports are compared, seconds included; they stay at 0 because no test step advances
    // the manual clock.
    EXPECT_EQ(en, (AssetReport{"en_US", "installed", "installed", false, 0}));
    auto de = recognizer().prepare(SourceLanguage::de());
    // A missing model is an ordinary report here, not an exception.
    EXPECT_EQ(de, (AssetReport{"de_DE", "unsupported", "unsupported", false, 0}));
}

TEST_F(FakeModelRecognizer, WithoutAModelTheRecognitionYieldsOnlyEnded)
{
    auto audio = test::audioOf({chunkAt(0, 8000)});
    // The recognizer is a temporary that is gone after this statement, so the returned stream must
    // keep working without it.
    auto events = recognizer().recognize(std::move(audio), SourceLanguage::de(), {});
    auto out = test::collect(events);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].isEnded());
    EXPECT_EQ(log_.lines(),
              (std::vector<std::string>{"Spracherkennung abgebrochen: Spracherkennung für de_DE nicht verfügbar (kein "
                                        "Sprachmodell im Ordner models installiert?)"}));
    // The missing model is noticed before any decoder is asked for.
    EXPECT_TRUE(loaded_.empty());
}

TEST_F(FakeModelRecognizer, WrongRatesAndEmptyChunksAreSkippedAndCountedOnce)
{
    // Two of the six chunks must be dropped: the one at 48000 Hz and the one without samples. Both
    // carry the time 0.2 of the good chunk after them, so dropping them leaves no gap on the time
    // axis and the words stay in one utterance.
    auto audio = test::audioOf({chunkAt(0, 0), chunkAt(0.1, 8000), chunkAt(0.2, 8000, 4800, 48000),
                                chunkAt(0.2, 8000, 0), chunkAt(0.2, 8000), chunkAt(0.3, 0)});
    auto events = recognizer().recognize(std::move(audio), SourceLanguage::en(), {"Gott"});
    auto out = test::collect(events);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(test::endedCount(out), 1);
    EXPECT_TRUE(out.back().isEnded());
    auto finals = test::finalsOf(out);
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0].text, "w1 w2");
    EXPECT_NEAR(finals[0].start, 0.1, 1e-9);
    // The second word's chunk starts at 0.2 and lasts 0.1 s; the quiet chunk after it closes the
    // utterance without adding to it.
    EXPECT_NEAR(finals[0].end, 0.3, 1e-9);
    // The log is compared without waiting, so the closing line has to be written before the ended
    // event reaches the reader.
    EXPECT_EQ(log_.lines(), (std::vector<std::string>{"Spracherkennung: 2 Chunks übersprungen (falsche Abtastrate)",
                                                      "Spracherkennung: 1 Finals, 2 Zwischenstände"}));
    EXPECT_EQ(loaded_, std::vector<std::string>{"en_US fast"});
}

TEST_F(FakeModelRecognizer, EveryHeardChunkEndsInAPartialOrAProgressReport)
{
    auto audio = test::audioOf({chunkAt(0, 0), chunkAt(0.1, 8000), chunkAt(0.2, 8000, 4800, 48000), chunkAt(0.2, 8000),
                                chunkAt(0.3, 0), chunkAt(0.4, 0)});
    auto events = recognizer().recognize(std::move(audio), SourceLanguage::en(), {});
    std::vector<double> heard;
    std::size_t partials = 0;
    for (const auto& e : test::collect(events, std::nullopt, true, true)) {
        if (const auto* p = std::get_if<RecognitionEvent::Partial>(&e.value)) {
            // Partials and progress reports go into the same list because together they must cover
            // the audio without a hole or a duplicate.
            heard.push_back(p->at);
            ++partials;
        }
        if (const auto* g = std::get_if<RecognitionEvent::Progress>(&e.value)) heard.push_back(g->at);
    }
    // The skipped chunk (wrong rate) is not heard; a partial stands for its chunk's progress.
    ASSERT_EQ(heard.size(), 5u);
    // Each report carries the end of its chunk: the chunk at 0 is heard at 0.1, the last one, at
    // 0.4, is heard at 0.5.
    for (std::size_t i = 0; i < heard.size(); ++i) EXPECT_NEAR(heard[i], 0.1 * static_cast<double>(i + 1), 1e-9);
    EXPECT_GT(partials, 0u);
}

// Every decode says the same sentence, at once.
class SameSentence final : public WhisperEngine {
public:
    Result transcribe(const Request&) override { return Result{"Wir danken dir.", 0.01f, "de"}; }
};

TEST_F(FakeModelRecognizer, WhisperReportsNoProgressWhileItHearsSpeech)
{
    // Its partials come seconds apart: the time between them, with the speech going on, is no
    // pause for the sentence source. Half a second of quiet, three of speech, two of quiet.
    OnDeviceRecognizer whisper(true, log_.sink(), models_, {}, clock_,
                               std::make_shared<WhisperModels>(test::sharedTinyWhisperModel().parent_path()),
                               [](const WhisperModelFile&) { return std::make_unique<SameSentence>(); });
    std::vector<AudioChunk> chunks;
    // Chunks 5 to 34 are loud, which puts the speech from 0.5 to 3.5 s and the end of the audio at
    // 5.5 s.
    for (int i = 0; i < 55; ++i) chunks.push_back(chunkAt(0.1 * i, i >= 5 && i < 35 ? 8000 : 0));
    auto events = whisper.recognize(test::audioOf(std::move(chunks)), SourceLanguage::de(), {});
    std::vector<double> progress;
    std::size_t finals = 0;
    for (const auto& e : test::collect(events, std::nullopt, true, true)) {
        if (const auto* g = std::get_if<RecognitionEvent::Progress>(&e.value)) progress.push_back(g->at);
        if (std::holds_alternative<RecognitionEvent::Final>(e.value)) ++finals;
    }
    EXPECT_EQ(finals, 1u);
    ASSERT_FALSE(progress.empty());
    // Reports carry chunk ends, which are multiples of 0.1, so limits halfway between two of them
    // are immune to rounding. The last report allowed before the gap is at 0.6, the end of the
    // first loud chunk, and the first one after it is at 4.0.
    for (double at : progress) EXPECT_TRUE(at < 0.65 || at > 3.95) << at << " s, in the speech";
    EXPECT_NEAR(progress.front(), 0.1, 1e-9);
    EXPECT_NEAR(progress.back(), 5.5, 1e-9) << "the quiet after the speech is heard again";
}

TEST_F(FakeModelRecognizer, NothingSkippedLogsOnlyTheCounts)
{
    auto audio = test::audioOf({chunkAt(0, 0)});
    auto events = recognizer().recognize(std::move(audio), SourceLanguage::en(), {});
    // The quiet chunk does cause a progress report, but collect leaves it out by default, so the
    // ended event remains alone.
    EXPECT_EQ(test::collect(events).size(), 1u);
    EXPECT_EQ(log_.lines(), std::vector<std::string>{"Spracherkennung: 0 Finals, 0 Zwischenstände"});
}

TEST_F(FakeModelRecognizer, AConsumerThatStopsReadingCancelsTheRecognitionAndItsAudio)
{
    auto [audio, feed] = AsyncStream<AudioChunk>::makeStream();
    std::promise<void> released;
    // Registered before the audio is handed over, so the termination cannot be missed. The lambda
    // refers to `released`, and a promise can be set only once: a second termination callback
    // would throw.
    feed.onTermination([&](auto) { released.set_value(); });
    feed.yield(chunkAt(0, 8000));
    auto events = recognizer().recognize(std::move(audio), SourceLanguage::en(), {});
    // Stopping after one event also cancels the stream, since letGo keeps its default; that
    // cancellation is what the rest of the test observes.
    auto out = test::collect(events, 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], RecognitionEvent::partial("w1", 0.1));
    // The live source never ends by itself; only the cancellation can release it.
    EXPECT_EQ(released.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(feed.yield(chunkAt(0.1, 0)), AsyncStream<AudioChunk>::YieldResult::terminated);
    // The utterance in progress is dropped, not finalized.
    EXPECT_TRUE(log_.waitFor([](const std::string& l) { return l == "Spracherkennung: 0 Finals, 1 Zwischenstände"; }));
}

// Real speech through the real decoder: a LibriVox clip placed at 30 s on the chunk axis.
TEST(OnDeviceRecognizerPocketSphinx, RecognizesEnglishSpeechWithTimesOnTheChunkAxis)
{
    const std::string clip = "/usr/share/pocketsphinx/test/data/librivox/sense_and_sensibility_01_austen_64kb-0880.wav";
    if (!fs::exists(clip) || !SpeechModels::standard().find("en_US"))
        GTEST_SKIP() << "pocketsphinx-testdata or pocketsphinx-en-us is not installed";
    // One second of silence at 16000 Hz before the clip and another after it. With the axis
    // starting at 30 s, the clip itself starts at 31 s.
    auto samples = std::vector<std::int16_t>(16000, 0);
    auto speech = test::readWAV(clip);
    samples.insert(samples.end(), speech.begin(), speech.end());
    samples.resize(samples.size() + 16000, 0);
    test::LogLines log;
    OnDeviceRecognizer recognizer(false, log.sink());
    auto events = recognizer.recognize(test::audioOf(test::chunksOf(samples, 30.0)), SourceLanguage::en(), {});
    auto out = test::collect(events);

    EXPECT_EQ(test::endedCount(out), 1);
    EXPECT_TRUE(out.back().isEnded());
    auto partials = test::partialsOf(out);
    EXPECT_GE(partials.size(), 3u);
    for (const auto& p : partials) {
        // A partial may lie anywhere on the axis of the padded audio, from 30 s to 30 s plus its
        // full length.
        EXPECT_GE(p.at, 30.0);
        EXPECT_LE(p.at, 30.0 + double(samples.size()) / 16000);
    }
    auto finals = test::finalsOf(out);
    ASSERT_EQ(finals.size(), 1u);
    // "he was not an ill disposed young man"; the small model mishears the middle.
    EXPECT_EQ(finals[0].text.rfind("he was not", 0), 0u) << finals[0].text;
    EXPECT_NE(finals[0].text.find("young man"), std::string::npos) << finals[0].text;
    // The speech starts about 0.2 s into the clip, which starts 1 s after 30 s.
    EXPECT_NEAR(finals[0].start, 31.2, 0.3);
    // Measured from the clip's own length without the padding, so the trailing second of silence
    // must not be counted as speech.
    EXPECT_NEAR(finals[0].end, 31.0 + double(speech.size()) / 16000, 0.4);
    EXPECT_EQ(log.lines().back(), "Spracherkennung: 1 Finals, " + std::to_string(partials.size()) + " Zwischenstände");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

// The decoder's partials with real weights: whisper-tiny as the WhisperTinyFromHub fixture
// installs it into the hub's cache folder, a LibriVox sentence with a pause inside it.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/text/Text.hpp"
#include "platform/speech/SpeechTestSupport.hpp"
#include "platform/speech/StreamTranscriber.hpp"
#include "platform/speech/WhisperDecoder.hpp"
#include "platform/speech/WhisperModel.hpp"
#include "support/SpokenWords.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;

fs::path hubTinyModel()
{
    const char* home = std::getenv("HF_HOME");
    if (home && *home) return fs::path(home) / "kelvane-whisper" / "ggml-tiny.bin";
    const char* user = std::getenv("HOME");
    return fs::path(user ? user : "/tmp") / ".cache" / "huggingface" / "kelvane-whisper" / "ggml-tiny.bin";
}

// Whether some run of two words or more comes again right after itself ("he was not he was not").
bool saysAPhraseTwice(std::string_view text)
{
    auto w = test::spokenWords(text);
    for (std::size_t n = 2; 2 * n <= w.size(); ++n)
        for (std::size_t i = 0; i + 2 * n <= w.size(); ++i)
            if (std::equal(w.begin() + long(i), w.begin() + long(i + n), w.begin() + long(i + n))) return true;
    return false;
}

// The phones get every sentence a partial completes, so a partial that says its first words
// over and over puts each repetition on them as a sentence of its own.
TEST(WhisperDecoderHub, APartialOfTheFirstSecondSaysItsWordsOnce)
{
    // Run by the ctest entry with the fixture that installs the model.
    if (!std::getenv("KELVANELIVE_WHISPER_HUB_TEST")) GTEST_SKIP() << "only with the WhisperTinyFromHub fixture";
    const std::string clip = "/usr/share/pocketsphinx/test/data/librivox/sense_and_sensibility_01_austen_64kb-0880.wav";
    if (!fs::exists(clip)) GTEST_SKIP() << "pocketsphinx-testdata is not installed";
    ASSERT_TRUE(fs::exists(hubTinyModel())) << hubTinyModel();

    std::vector<std::int16_t> audio(8000, 0);
    auto spoken = test::readWAV(clip);
    audio.insert(audio.end(), spoken.begin(), spoken.end());
    audio.insert(audio.end(), 32000, 0);

    // The prompt a service gets from the standard glossary.
    const std::vector<std::string> hints{"Hauskreis",
                                         "Kindergottesdienst",
                                         "Kollekte",
                                         "Jünger",
                                         "Bergpredigt",
                                         "Gleichnis",
                                         "Gottesdienst",
                                         "Predigt",
                                         "Abendmahl",
                                         "Taufe",
                                         "Segen",
                                         "Lobpreis",
                                         "Gebet",
                                         "Gemeinde",
                                         "Heiliger Geist",
                                         "Gnade",
                                         "Sünde",
                                         "Vergebung",
                                         "Auferstehung",
                                         "Evangelium",
                                         "Buße",
                                         "Halleluja",
                                         "Amen"};
    // Decodes inline on a clock that stands still: every partial that falls due is decoded,
    // however slow the machine.
    WhisperDecoder decoder(
        WhisperModel::shared(hubTinyModel())->makeEngine(), {"en", hints, 2}, {}, [] { return 0.0; },
        WhisperDecodeRunner::inlined());
    test::Events events;
    StreamTranscriber transcriber(decoder, [&](RecognitionEvent e) { events.push_back(std::move(e)); });
    for (const auto& chunk : test::chunksOf(audio)) transcriber.feed(chunk);
    transcriber.finish();

    ASSERT_GE(decoder.counts().partialDecodes, 1);
    auto partials = test::partialsOf(events);
    ASSERT_FALSE(partials.empty());
    for (const auto& partial : partials) EXPECT_FALSE(saysAPhraseTwice(partial.text)) << partial.text;
    std::string heard;
    for (const auto& final : test::finalsOf(events)) heard += final.text + " ";
    EXPECT_FALSE(saysAPhraseTwice(heard)) << heard;
    auto got = test::spokenWords(heard);
    const std::vector<std::string> reference{"he", "was", "not", "an", "ill", "disposed", "young", "man"};
    // The reader pauses after "not", so the sentence may come as two finals.
    EXPECT_EQ(got, reference) << heard;
}

// What the first decode through a WatchedEngine met: it says when it has begun computing (its
// first look at its stop, after the first operation of its graphs) and holds there until the
// decoder gives it up, so the final falls due while it is inside its encode however fast or
// slow the machine.
struct Watch {
    std::mutex mutex;
    std::condition_variable changed;
    bool computing = false;
    bool stopped = false;

    bool waitUntilComputing()
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::minutes(5), [this] { return computing; });
    }
};

class WatchedEngine final : public WhisperEngine {
public:
    WatchedEngine(WhisperEngine& real, Watch* watch) : real_(real), watch_(watch) {}
    Result transcribe(const Request& request) override
    {
        if (!watch_ || calls_++ > 0) return real_.transcribe(request);
        Request held = request;
        held.stop = [this, stop = request.stop, first = true]() mutable {
            if (!std::exchange(first, false)) return stop && stop();
            {
                std::lock_guard lock(watch_->mutex);
                watch_->computing = true;
            }
            watch_->changed.notify_all();
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(5);
            while (!(stop && stop()) && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
            return stop && stop();
        };
        auto result = real_.transcribe(held);
        std::lock_guard lock(watch_->mutex);
        watch_->stopped = result.stopped;
        return result;
    }

private:
    WhisperEngine& real_;
    Watch* watch_;
    int calls_ = 0;
};

// The final is due 0.2 s into the pause while the first partial still encodes: the partial is
// given up inside its encode and the final decoded then, with the words the same audio gives
// when nothing was stopped before it, so a stopped encode leaves nothing behind that the next
// decode reads.
TEST(WhisperDecoderHub, AFinalDueWhileAPartialEncodesStopsItAndGetsItsWords)
{
    if (!std::getenv("KELVANELIVE_WHISPER_HUB_TEST")) GTEST_SKIP() << "only with the WhisperTinyFromHub fixture";
    const std::string clip = "/usr/share/pocketsphinx/test/data/librivox/sense_and_sensibility_01_austen_64kb-0890.wav";
    if (!fs::exists(clip)) GTEST_SKIP() << "pocketsphinx-testdata is not installed";
    ASSERT_TRUE(fs::exists(hubTinyModel())) << hubTinyModel();
    auto model = WhisperModel::shared(hubTinyModel());

    std::vector<std::int16_t> audio(8000, 0);
    auto spoken = test::readWAV(clip);
    ASSERT_GT(spoken.size(), 48000u);
    audio.insert(audio.end(), spoken.begin(), spoken.end());

    struct Heard {
        std::string text;
        WhisperDecoder::Counts counts;
    };
    // The speech up to the chunk at which the first partial begins, then a second of quiet; on
    // a clock that stands still every partial that falls due is decoded.
    auto hear = [&](WhisperEngine& engine, WhisperDecodeRunnerPtr runner, Watch* watch) {
        WhisperDecoder decoder(
            std::make_unique<WatchedEngine>(engine, watch), {"en", {}, 2}, {}, [] { return 0.0; }, std::move(runner));
        test::Events events;
        StreamTranscriber transcriber(decoder, [&](RecognitionEvent e) { events.push_back(std::move(e)); });
        double at = 0;
        for (const auto& chunk : test::chunksOf(audio)) {
            transcriber.feed(chunk);
            at = chunk.time + 0.1;
            if (decoder.counts().partialDecodes > 0) break;
        }
        if (watch) EXPECT_TRUE(watch->waitUntilComputing());
        for (const auto& chunk : test::chunksOf(std::vector<std::int16_t>(16000, 0), at)) transcriber.feed(chunk);
        transcriber.finish();
        Heard heard{{}, decoder.counts()};
        for (const auto& final : test::finalsOf(events)) heard.text += final.text;
        return heard;
    };

    // Inlined, the partial runs to its end before the quiet is fed.
    auto fresh = model->makeEngine();
    auto whole = hear(*fresh, WhisperDecodeRunner::inlined(), nullptr);
    ASSERT_EQ(whole.counts.partialDecodes, 1);
    EXPECT_EQ(whole.counts.stoppedPartials, 0);
    auto words = test::spokenWords(whole.text);
    ASSERT_FALSE(words.empty()) << whole.text;
    EXPECT_EQ(words.front(), "unless") << whole.text;

    Watch watch;
    auto real = model->makeEngine();
    auto stopped = hear(*real, WhisperDecodeRunner::thread(), &watch);
    EXPECT_EQ(stopped.counts.partialDecodes, 1);
    EXPECT_EQ(stopped.counts.stoppedPartials, 1);
    EXPECT_TRUE(watch.stopped);
    EXPECT_EQ(stopped.text, whole.text);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

#include "speakers/SpeakerEmbedder.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "fakes/WAVFile.hpp"
#include "speakers/LogMelSpeakerModel.hpp"
#include "speakers/SpeakerMath.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// Records the stretches it embeds.
struct CountingModel : SpeakerModelEngine {
    // Not owned: the vector belongs to the test and has to outlive the model, which appends to it
    // on each embedding call.
    std::vector<std::size_t>* lengths;
    bool fail = false;
    explicit CountingModel(std::vector<std::size_t>* l, bool f = false) : lengths(l), fail(f) {}
    void load() override
    {
        if (fail) throw std::runtime_error("kein Speicher");
    }
    std::vector<float> embedding(std::span<const float> s) override
    {
        lengths->push_back(s.size());
        // Deliberately not of unit length, so the tests can tell that the embedder normalizes. A
        // window of 160 000 samples gives {1, 1}, as 160 000 % 7 is 1.
        return {1.0f, static_cast<float>(s.size() % 7)};
    }
    // {3, 4} has length 5, so a normalized copy starts with 0.6, which LoadStates checks.
    std::vector<Segment> diarize(std::span<const float>) override { return {{0, 1, "S1", {3, 4}}}; }
};

// The factory captures this, so a Counted must stay where it was built. lengths comes before
// embedder so that it is constructed first and destroyed last.
struct Counted {
    std::vector<std::size_t> lengths;
    SpeakerEmbedder embedder{[this] { return std::make_unique<CountingModel>(&lengths); }};
};

std::vector<float> loud(std::size_t n, double hz = 220)
{
    std::vector<float> s(n);
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<float>(0.3 * std::sin(2 * M_PI * hz * i / 16000.0));
    return s;
}

// Turns the outcome into text to compare. Only SpeakerError is caught; another exception leaves
// the helper and fails the test.
std::string enrolFailure(SpeakerEmbedder& e, const std::vector<float>& s)
{
    try {
        e.enroll(s);
    } catch (const SpeakerError& err) {
        return err.what();
    }
    return "ok";
}

const char* const tooLittle = "Zu wenig Sprache: bitte 30–120 s, in denen nur dieser Sprecher spricht.";

TEST(SpeakerEmbedder, EnrolmentWindowsOfTenSecondsOverlappingByHalf)
{
    struct Case {
        std::size_t samples;
        std::size_t windows;
        double seconds;
    };
    // Windows are 160 000 samples and start every 80 000. With 250 000 samples a third window
    // would need 320 000, so there are two, yet the seconds count the whole input: 250 000 / 16
    // 000 = 15.625. Ten minutes are cut to 300 s, or 4 800 000 samples: (4 800 000 - 160 000) / 80
    // 000 + 1 = 59 windows.
    for (const Case c : {Case{160'000, 1, 10.0}, Case{250'000, 2, 15.625}, Case{16000 * 600, 59, 300.0}}) {
        Counted counted;
        const auto [embedding, seconds] = counted.embedder.enroll(loud(c.samples));
        EXPECT_EQ(counted.lengths, std::vector<std::size_t>(c.windows, 160'000)) << c.samples;
        EXPECT_EQ(seconds, c.seconds);
        EXPECT_NEAR(embedding[0] * embedding[0] + embedding[1] * embedding[1], 1.0, 1e-5);
    }
}

TEST(SpeakerEmbedder, TooLittleSpeechFails)
{
    Counted counted;
    // 9.9 s, just short of one window.
    EXPECT_EQ(enrolFailure(counted.embedder, loud(158'400)), tooLittle);
    // 20 s is long enough, so here the low level alone causes the refusal.
    std::vector<float> quiet(320'000, 0.001f);
    EXPECT_EQ(enrolFailure(counted.embedder, quiet), tooLittle);
    EXPECT_TRUE(counted.lengths.empty());
}

TEST(SpeakerEmbedder, QuietWindowsButAudibleWholeFallBackToOneEmbedding)
{
    Counted counted;
    std::vector<float> s(250'000, 0.0f);
    // The two windows end at 160 000 and 240 000, so both hold pure silence and the sound lies
    // behind them. Over the whole input the level is 0.05 * sqrt(10 000 / 250 000) = 0.01, above
    // the 0.005 asserted next.
    for (std::size_t i = 240'000; i < 250'000; ++i) s[i] = (i % 2) ? 0.05f : -0.05f;
    ASSERT_GE(SpeakerMath::rms(s), 0.005f);
    counted.embedder.enroll(s);
    EXPECT_EQ(counted.lengths, std::vector<std::size_t>{250'000});
}

TEST(SpeakerEmbedder, LoadStates)
{
    std::vector<std::size_t> lengths;
    SpeakerEmbedder failing([&] { return std::make_unique<CountingModel>(&lengths, true); });
    EXPECT_EQ(failing.state(), SpeakerEmbedder::State::idle);
    // Before loading, embedding answers with nothing while diarize throws; the state is still idle
    // after the first call.
    EXPECT_FALSE(failing.embedding(loud(16000)));
    EXPECT_EQ(failing.state(), SpeakerEmbedder::State::idle);
    EXPECT_THROW(failing.diarize(loud(16000)), SpeakerError);
    try {
        failing.ensureReady();
        ADD_FAILURE();
    } catch (const SpeakerError& e) {
        EXPECT_EQ(e.kind(), SpeakerError::Kind::model);
        // The message joins a fixed prefix with the text of the exception thrown by load.
        EXPECT_STREQ(e.what(), "Erkennungsmodell nicht geladen: kein Speicher");
    }
    EXPECT_EQ(failing.state(), SpeakerEmbedder::State::failed);

    Counted counted;
    counted.embedder.startLoading();
    // Read without waiting, so the test relies on loading being finished when startLoading
    // returns.
    EXPECT_EQ(counted.embedder.state(), SpeakerEmbedder::State::ready);
    const auto segments = counted.embedder.diarize(loud(16000));
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_NEAR(segments[0].embedding[0], 0.6f, 1e-6);
    EXPECT_EQ(segments[0].duration, 1.0f);
}

TEST(LogMelSpeakerModel, TellsTwoClearlyDifferentVoicesApart)
{
    // Two "voices": a low buzz and a high one, each with its harmonics, at two levels.
    auto voice = [](double f0, double level, std::size_t n) {
        std::vector<float> s(n);
        for (std::size_t i = 0; i < n; ++i) {
            double v = 0;
            // The highest harmonic, 12 * 260 = 3120 Hz, stays below half the sample rate, so
            // nothing folds back into the spectrum.
            for (int h = 1; h <= 12; ++h) v += std::sin(2 * M_PI * f0 * h * i / 16000.0) / h;
            s[i] = static_cast<float>(level * v);
        }
        return s;
    };
    LogMelSpeakerModel model;
    const auto low = SpeakerMath::normalized(model.embedding(voice(110, 0.1, 48000)));
    const auto lowLouder = SpeakerMath::normalized(model.embedding(voice(112, 0.3, 48000)));
    const auto high = SpeakerMath::normalized(model.embedding(voice(260, 0.1, 48000)));
    EXPECT_EQ(low.size(), LogMelSpeakerModel::dimension);
    // Compares the two similarities with each other instead of a fixed threshold. The second low
    // voice is three times as loud, so level must not outweigh timbre.
    EXPECT_GT(SpeakerMath::cosine(low, lowLouder), SpeakerMath::cosine(low, high));

    auto both = voice(110, 0.1, 16000 * 6);
    const auto other = voice(260, 0.1, 16000 * 6);
    both.insert(both.end(), other.begin(), other.end());
    const auto segments = model.diarize(both);
    ASSERT_GE(segments.size(), 2u);
    // Only the ends are compared, so additional segments around the change of voice do no harm.
    EXPECT_NE(segments.front().speaker, segments.back().speaker);
}

TEST(SpeakerEmbedder, DecodesFilesToMonoAtTheAskedRate)
{
    test::TempDir dir;
    std::vector<std::int16_t> stereo;
    for (int i = 0; i < 44100 * 4; ++i) {
        stereo.push_back(static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * i / 44100.0)));
        // Both channels carry the same value, so averaging them to mono keeps the amplitude and
        // the expected level below holds.
        stereo.push_back(stereo.back());
    }
    test::writeWAV((dir / "a.wav").string(), 44100, 2, stereo);
    const auto all = SpeakerEmbedder::decodeAudioFile(dir / "a.wav", 900, 16000);
    EXPECT_NEAR(static_cast<double>(all.size()), 64000, 200);
    const auto part = SpeakerEmbedder::decodeAudioFile(dir / "a.wav", 1, 32000);
    EXPECT_GE(part.size(), 32000u - 200);
    EXPECT_LT(part.size(), 32000u + 32000u);
    EXPECT_NEAR(SpeakerMath::rms(all), 8000.0 / 32768 / std::sqrt(2.0), 0.01);

    // The name ends in .wav, so the refusal has to come from the content.
    test::writeText(dir / "text.wav", "kein Ton, nur Text, der wie eine Datei aussieht");
    try {
        SpeakerEmbedder::decodeAudioFile(dir / "text.wav", 300, 16000);
        ADD_FAILURE();
    } catch (const SpeakerError& e) {
        EXPECT_STREQ(e.what(), "Datei nicht lesbar (WAV, M4A oder MP3 nehmen)");
    }
    EXPECT_NEAR(static_cast<double>(SpeakerResampler::to16k(std::vector<float>(48000, 0.1f), 48000).size()), 16000, 50);
}

std::string decodeFailure(const std::filesystem::path& file, double seconds, double rate)
{
    try {
        SpeakerEmbedder::decodeAudioFile(file, seconds, rate);
    } catch (const SpeakerError& e) {
        return e.what();
    }
    return "ok";
}

// 7999 and 192001 lie directly outside the accepted range, and 8000 and 192000 are its ends. Both
// output rates are tried because the refusal must not depend on them.
TEST(SpeakerEmbedder, RatesNoRecordingHasAreRefusedBeforeDecoding)
{
    test::TempDir dir;
    // 80 kB declaring 1 Hz: 40 000 s, which at 32 kHz would be more than a billion samples.
    for (const int rate : {1, 100, 7999, 192001, 1'000'000}) {
        const auto file = dir / ("r" + std::to_string(rate) + ".wav");
        test::writeWAV(file.string(), rate, 1, std::vector<std::int16_t>(40'000, 1000));
        EXPECT_EQ(decodeFailure(file, 900, 32000), "Format nicht unterstützt") << rate;
        EXPECT_EQ(decodeFailure(file, 300, 16000), "Format nicht unterstützt") << rate;
    }
    for (const int rate : {8000, 192000}) {
        const auto file = dir / ("ok" + std::to_string(rate) + ".wav");
        test::writeWAV(file.string(), rate, 1, test::sineFrames(rate, 1, 440, 0.5, 0.5));
        // Half a second at 32 kHz is 16 000 samples, whatever rate the file has.
        EXPECT_NEAR(static_cast<double>(SpeakerEmbedder::decodeAudioFile(file, 900, 32000).size()), 16000, 64) << rate;
    }
}

TEST(SpeakerEmbedder, WhatIsConvertedStaysWithinTheSecondsAsked)
{
    test::TempDir dir;
    // Upsampled fourfold, one decoded block of the file would already pass the budget.
    test::writeWAV((dir / "long.wav").string(), 8000, 2, test::sineFrames(8000, 2, 440, 0.5, 20));
    const auto part = SpeakerEmbedder::decodeAudioFile(dir / "long.wav", 1, 32000);
    EXPECT_GE(part.size(), 32000u - 64);
    EXPECT_LE(part.size(), 32000u + 64);
    // A budget of zero seconds is no error; at most a small remainder may come out.
    const auto none = SpeakerEmbedder::decodeAudioFile(dir / "long.wav", 0, 32000);
    EXPECT_LE(none.size(), 64u);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

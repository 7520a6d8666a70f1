#include "platform/system/EspeakSynthesizer.hpp"

#include <gtest/gtest.h>

#include "core/util/JSON.hpp"
#include "support/RunAwaitable.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(EspeakSynthesizer, SpeaksWithTheSystemVoices)
{
    EspeakSynthesizer synthesizer;
    const auto german = EspeakSynthesizer::installedVoices({"de"});
    if (german.empty()) GTEST_SKIP() << "espeak-ng has no German voice here";
    EXPECT_EQ(german.front().language, "de");
    EXPECT_EQ(german.front().quality, "default");

    auto chunk = test::runAwaitable(synthesizer.synthesize("Guten Morgen, liebe Gemeinde.", "de"));
    EXPECT_GT(chunk.sampleRate, 0);
    EXPECT_GT(chunk.duration(), 0.8);
    EXPECT_GT(chunk.peak(), 0.05);
    auto fast = test::runAwaitable(synthesizer.synthesize("Guten Morgen, liebe Gemeinde.", "de", 2.0));
    EXPECT_LT(fast.duration(), chunk.duration() * 0.8);

    EXPECT_TRUE(test::runAwaitable(synthesizer.voiceDescription("de")));
    EXPECT_FALSE(test::runAwaitable(synthesizer.voiceDescription("xx-nicht")));
    EXPECT_THROW(test::runAwaitable(synthesizer.synthesize("Hallo", "xx-nicht")), std::runtime_error);

    const JSON list = json::parse(toJSON(german));
    ASSERT_TRUE(list.is_array());
    for (const char* key : {"id", "name", "locale", "language", "quality", "gender"})
        EXPECT_TRUE(list[0].contains(key)) << key;
}

TEST(EspeakSynthesizer, TheErrorCasesTheTimeOutAndTheFirstAudio)
{
    const auto german = EspeakSynthesizer::installedVoices({"de"});
    if (german.empty()) GTEST_SKIP() << "espeak-ng has no German voice here";
    using Error = EspeakSynthesizer::SynthesisError;
    try {
        EspeakSynthesizer::speakWith("Hallo", "xx-nicht", 1.0, std::nullopt, std::nullopt);
        ADD_FAILURE() << "spoken without a voice";
    } catch (const Error& e) {
        EXPECT_EQ(e, Error::noVoice("xx-nicht"));
        EXPECT_STREQ(e.what(), "keine Stimme für xx-nicht");
    }
    // No time at all: espeak-ng is stopped at its first piece of audio.
    try {
        EspeakSynthesizer::speakWith("Guten Morgen, liebe Gemeinde.", "de", 1.0, std::nullopt, std::nullopt, 1e-9);
        ADD_FAILURE() << "no time-out";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), Error::Kind::timeout);
    }
    const auto m = EspeakSynthesizer::speakWith("Guten Morgen.", "de", 1.0, "female", std::nullopt);
    EXPECT_GT(m.chunk.duration(), 0.3);
    EXPECT_GE(m.firstBuffer, 0);
    EXPECT_LE(m.firstBuffer, m.total);
    // The next text after a stopped one is spoken whole.
    EspeakSynthesizer synthesizer;
    const auto measured =
        test::runAwaitable(synthesizer.synthesizeMeasured("Guten Morgen.", "de", 1.0, std::nullopt, std::nullopt));
    EXPECT_NEAR(measured.chunk.duration(), m.chunk.duration(), 0.3);
    for (const auto& voice : EspeakSynthesizer::installedVoices({}))
        EXPECT_TRUE(voice.gender == "male" || voice.gender == "female" || voice.gender.empty()) << voice.id;
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

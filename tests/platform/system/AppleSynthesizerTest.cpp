#include "platform/system/AppleSynthesizer.hpp"

#include <gtest/gtest.h>

#include "core/util/JSON.hpp"
#include "support/RunAwaitable.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(AppleSynthesizer, SpeaksWithTheSystemVoices)
{
    AppleSynthesizer synthesizer;
    const auto german = AppleSynthesizer::installedVoices({"de"});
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

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

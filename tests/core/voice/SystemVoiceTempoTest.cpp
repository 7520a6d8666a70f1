#include "core/voice/SystemVoiceTempo.hpp"

#include <cmath>
#include <limits>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include "core/voice/SilentSynthesizer.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(SystemVoiceTempo, UtteranceFactorFollowsTheCurve)
{
    struct Case {
        double tempo;
        double factor;
    };
    for (const auto c : {Case{0.5, 0.8}, Case{0.9, 0.9}, Case{1.0, 1.0}, Case{1.005, 1.01}, Case{1.12, 1.0502},
                         Case{1.2, 1.0660}, Case{1.3, 1.1016}, Case{1.48, 1.16}, Case{1.6, 1.16},
                         Case{std::numeric_limits<double>::infinity(), 1.0}, Case{std::nan(""), 1.0}})
        EXPECT_NEAR(SystemVoiceTempo::utteranceFactor(c.tempo), c.factor, 5e-4) << c.tempo;
}

TEST(SilentSynthesizer, AnswersEveryTextWithAnEmptyChunk)
{
    boost::asio::io_context io;
    SilentSynthesizer still;
    EXPECT_EQ(still.name(), "still");
    auto chunk = boost::asio::co_spawn(io, still.synthesize("Hallo", "de", 1.3, 7), boost::asio::use_future);
    auto languages = boost::asio::co_spawn(io, still.availableLanguages(), boost::asio::use_future);
    io.run();
    EXPECT_EQ(chunk.get(), (AudioChunk{{}, 24000, 0}));
    EXPECT_TRUE(languages.get().empty());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

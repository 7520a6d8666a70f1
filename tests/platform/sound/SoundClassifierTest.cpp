#include "platform/sound/SoundClassifier.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(SoundClassifier, LabelsBecomeWindowConfidences)
{
    const auto window = SoundClassifier::windowFrom(
        101.5, {{"speech", 0.2}, {"narration_monologue", 0.7}, {"singing", 0.1}, {"choir_singing", 0.4}, {"dog", 0.9}});
    EXPECT_EQ(window, (SoundGateWindow{101.5, 0.7, 0.4, 0}));
    EXPECT_EQ(SoundClassifier::windowFrom(0, {{"conversation", 0.3}, {"music", 0.6}}),
              (SoundGateWindow{0, 0.3, 0, 0.6}));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

#include "core/speakers/SpeakerRing.hpp"

#include <numeric>

#include <gtest/gtest.h>

#include "core/speakers/VoiceTimeline.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

std::vector<float> counting(float from, std::size_t n)
{
    std::vector<float> out(n);
    std::iota(out.begin(), out.end(), from);
    return out;
}

TEST(SpeakerRing, KeepsTheNewestSamplesInOrderWhateverTheChunks)
{
    for (std::size_t chunk : {1u, 3u, 7u, 10u, 11u, 25u}) {
        SpeakerRing ring(10);
        float next = 0;
        for (int i = 0; i < 6; ++i) {
            ring.append(counting(next, chunk));
            next += static_cast<float>(chunk);
        }
        const auto total = static_cast<std::size_t>(next);
        ASSERT_EQ(ring.size(), std::min<std::size_t>(10, total)) << chunk;
        EXPECT_EQ(ring.full(), total >= 10);
        EXPECT_EQ(ring.window(), counting(next - static_cast<float>(ring.size()), ring.size())) << chunk;
    }
    SpeakerRing ring(4);
    ring.append(std::vector<float>{3, 4});
    EXPECT_FLOAT_EQ(ring.rms(), 3.5355339f);
    ring.clear();
    EXPECT_EQ(ring.size(), 0u);
    EXPECT_EQ(ring.rms(), 0);
}

TEST(VoiceTimeline, EntriesStayInTimeOrderAndTheEarliestGoBeyondTheCap)
{
    VoiceTimeline<int> timeline;
    timeline.insert(10, 1);
    timeline.insert(20, 2);
    timeline.insert(15, 3);
    timeline.insert(20, 4);
    std::vector<std::pair<double, int>> seen;
    for (const auto& e : timeline.entries()) seen.emplace_back(e.at, e.stamp);
    EXPECT_EQ(seen, (std::vector<std::pair<double, int>>{{10, 1}, {15, 3}, {20, 2}, {20, 4}}));

    for (int i = 0; i < 300; ++i) timeline.insert(100 + i, 100 + i);
    EXPECT_EQ(timeline.size(), VoiceTimeline<int>::limit);
    EXPECT_EQ(timeline.entries().front().at, 200);
    // An entry stamped back in time still removes the earliest one, not itself.
    timeline.insert(250.5, -1);
    EXPECT_EQ(timeline.size(), 200u);
    EXPECT_EQ(timeline.entries().front().at, 201);
    EXPECT_EQ(timeline.stampFor(249.0), -1);
}

TEST(VoiceTimeline, ASentenceTakesAChangeUpToOneAndAHalfSecondsAfterItsStart)
{
    VoiceTimeline<std::string> timeline;
    EXPECT_EQ(timeline.stampFor(5), std::nullopt);
    timeline.insert(-std::numeric_limits<double>::infinity(), "Pastor");
    timeline.insert(100.0, "Gast");
    EXPECT_EQ(timeline.stampFor(99.0), "Gast");
    EXPECT_EQ(timeline.stampFor(98.5), "Gast");
    EXPECT_EQ(timeline.stampFor(98.0), "Pastor");
    EXPECT_EQ(timeline.stampFor(-1e9), "Pastor");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

#include "server/http/Slab.hpp"

#include <cstdint>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

std::uintptr_t address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

TEST(Slab, BlocksOfOneSizeFollowEachOtherOnLinesOfTheirOwn)
{
    struct Case {
        std::size_t bytes;
        std::size_t block;
    };
    for (const Case c : {Case{1, 64}, Case{64, 64}, Case{65, 128}, Case{200, 256}, Case{2048, 2048}}) {
        Slab slab;
        std::vector<void*> blocks;
        for (int i = 0; i < 100; ++i) blocks.push_back(slab.take(c.bytes));
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_EQ(address(blocks[i]) % Slab::blockAlign, 0u) << c.bytes;
            // A run of 64 KiB holds 32 blocks of 2 KiB: the next run starts elsewhere.
            if (i > 0 && i % (Slab::firstRun / c.block) != 0)
                EXPECT_EQ(address(blocks[i]) - address(blocks[i - 1]), c.block) << c.bytes << " #" << i;
        }
        for (void* b : blocks) slab.give(b, c.bytes);
    }
}

TEST(Slab, BlocksTakenInTurnLieSideBySideAndWhatIsGivenBackIsReusedBySize)
{
    Slab slab;
    void* a1 = slab.take(100);
    void* b1 = slab.take(300);
    void* a2 = slab.take(100);
    EXPECT_EQ(address(b1) - address(a1), 128u);
    EXPECT_EQ(address(a2) - address(b1), 320u);
    slab.give(a1, 100);
    slab.give(b1, 300);
    EXPECT_EQ(slab.take(300), b1);
    EXPECT_EQ(slab.take(100), a1);
    EXPECT_EQ(address(slab.take(100)) - address(a2), 128u);
    EXPECT_EQ(slab.runBytes(), Slab::firstRun);
    // Beyond the largest block: the general allocator, no run.
    void* big = slab.take(Slab::largestBlock + 1);
    EXPECT_EQ(slab.runBytes(), Slab::firstRun);
    slab.give(big, Slab::largestBlock + 1);
}

TEST(Slab, AfterTheFirstRunHugePages)
{
    Slab slab;
    // Blocks of 2 KiB: a run of 64 KiB, then runs of 2 MiB.
    for (std::size_t i = 0; i < Slab::firstRun / 2048; ++i) slab.take(2048);
    EXPECT_EQ(slab.runBytes(), Slab::firstRun);
    slab.take(2048);
    EXPECT_EQ(slab.runBytes(), Slab::firstRun + Slab::largestRun);
    for (std::size_t i = 1; i < Slab::largestRun / 2048; ++i) slab.take(2048);
    EXPECT_EQ(slab.runBytes(), Slab::firstRun + Slab::largestRun);
    slab.take(2048);
    EXPECT_EQ(slab.runBytes(), Slab::firstRun + 2 * Slab::largestRun);
}

TEST(Slab, ObjectsOutliveTheirThreadAndEachThreadHasItsOwn)
{
    std::shared_ptr<std::string> made;
    std::shared_ptr<Slab> slabThere;
    std::thread([&] {
        made = makeInSlab<std::string>(100, 'x');
        slabThere = Slab::ofThisThread();
    }).join();
    EXPECT_NE(slabThere, Slab::ofThisThread());
    EXPECT_GE(slabThere.use_count(), 2);
    std::weak_ptr<Slab> watch = slabThere;
    slabThere.reset();
    EXPECT_EQ(*made, std::string(100, 'x'));
    // Given back from this thread, to the ended thread's slab, which goes with its last block.
    made.reset();
    EXPECT_TRUE(watch.expired());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

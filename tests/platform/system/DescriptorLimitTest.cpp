#include "platform/system/DescriptorLimit.hpp"

#include <sys/resource.h>

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(DescriptorLimit, RaisesALowSoftLimitToTheHardOne)
{
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    if (before.rlim_max < 64) GTEST_SKIP() << "hard limit too low to lower the soft one";
    rlimit low = before;
    low.rlim_cur = 32;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    ASSERT_EQ(descriptorLimit()->soft, 32u);

    const auto raised = raiseDescriptorLimit();
    ASSERT_TRUE(raised);
    EXPECT_EQ(raised->soft, static_cast<std::uint64_t>(before.rlim_max));
    EXPECT_EQ(raised->hard, static_cast<std::uint64_t>(before.rlim_max));
    EXPECT_EQ(descriptorLimit()->soft, raised->soft);
    // Once at the hard limit, a second call changes nothing.
    EXPECT_EQ(raiseDescriptorLimit()->soft, raised->soft);
    setrlimit(RLIMIT_NOFILE, &before);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

/*
 * Holds the guest network status to its twelve JSON keys, using the shared coding check and a
 * sample session.
 */
#include "core/records/GuestNetStatus.hpp"

#include <gtest/gtest.h>

#include "core/pipeline/StatusSamples.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(GuestNetStatus, AllTwelveKeysAlwaysWrittenAndRequired)
{
    test::expectCoding(*test::sampleSessionInfo().guestNet,
                       {"enabled", "mode", "active", "interface", "address", "url", "networks", "note",
                        "defaultRouteWarning", "phonesGuest", "phonesLocal", "phonesOnline"},
                       {});
    // A default-built status has the same number of keys, so unset values are not left out.
    JSON initial = json::encode(GuestNetStatus{});
    EXPECT_EQ(initial.size(), 12u);
    EXPECT_EQ(initial["mode"], "interface");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

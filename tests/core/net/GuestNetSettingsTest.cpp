#include "core/net/GuestNetSettings.hpp"

#include <gtest/gtest.h>

#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(GuestNetSettings, LenientForMissingStrictForWrongTypes)
{
    EXPECT_EQ(json::decode<GuestNetSettings>(JSON::object()), GuestNetSettings{});
    EXPECT_EQ(json::decode<GuestNetSettings>(JSON::parse(R"({"mode": null, "ranges": null})")), GuestNetSettings{});
    for (const char* bad :
         {R"({"enabled": "ja"})", R"({"mode": 1})", R"({"ranges": "10.0.0.0/8"})", R"({"ranges": [1]})", "[]"})
        EXPECT_THROW(json::decode<GuestNetSettings>(JSON::parse(bad)), DecodeError) << bad;

    // Reading validates nothing: odd entries written by hand stay.
    GuestNetSettings s{true, "range", "en1", "", {"10.20.0.0/24", "kaputt"}};
    JSON j = json::encode(s);
    EXPECT_EQ(j.size(), 5u);
    EXPECT_EQ(json::decode<GuestNetSettings>(j), s);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

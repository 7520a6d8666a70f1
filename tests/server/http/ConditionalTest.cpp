#include "server/http/Conditional.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(Conditional, HTTPDatesRoundTripInTheFixedForm)
{
    EXPECT_EQ(httpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(parseHTTPDate("Sun, 06 Nov 1994 08:49:37 GMT"), std::optional<std::time_t>(784111777));
    EXPECT_EQ(parseHTTPDate(" Thu, 01 Jan 1970 00:00:00 GMT "), std::optional<std::time_t>(0));
    EXPECT_EQ(parseHTTPDate("Sat, 29 Feb 2028 23:59:59 GMT"), std::optional<std::time_t>(1835481599));
    for (std::time_t t : {std::time_t{0}, std::time_t{951782400}, std::time_t{1798675200}, std::time_t{4102444799}})
        EXPECT_EQ(parseHTTPDate(httpDate(t)), std::optional<std::time_t>(t)) << t;
    for (const char* bad :
         {"", "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994", "Sun, 06 Nov 1994 08:49:37 UTC",
          "Sun, 06 Xyz 1994 08:49:37 GMT", "Sun, 6 Nov 1994 08:49:37 GMT ", "Sun, 06 Nov 1994 25:49:37 GMT", "gestern"})
        EXPECT_FALSE(parseHTTPDate(bad)) << bad;
}

TEST(Conditional, TheEntityTagDecidesBeforeTheDate)
{
    const std::string_view tag = "\"5f.1a-5000-2b\"";
    const std::string_view date = "Sat, 19 Dec 2026 10:00:00 GMT";
    const struct {
        std::optional<std::string_view> ifNoneMatch;
        std::optional<std::string_view> ifModifiedSince;
        bool notModified;
    } cases[] = {
        {std::nullopt, std::nullopt, false},
        {"\"5f.1a-5000-2b\"", std::nullopt, true},
        {"W/\"5f.1a-5000-2b\"", std::nullopt, true},
        {"\"a\", \"5f.1a-5000-2b\"", std::nullopt, true},
        {"\"a\",W/\"5f.1a-5000-2b\" ", std::nullopt, true},
        {"*", std::nullopt, true},
        {"\"5f.1a-5000-2c\"", std::nullopt, false},
        {"5f.1a-5000-2b", std::nullopt, false},
        {"", std::nullopt, false},
        {"\"a\"", "Sat, 19 Dec 2026 10:00:00 GMT", false},
        {std::nullopt, "Sat, 19 Dec 2026 10:00:00 GMT", true},
        {std::nullopt, "Sat, 19 Dec 2026 10:00:01 GMT", true},
        {std::nullopt, "Sat, 19 Dec 2026 09:59:59 GMT", false},
        {std::nullopt, "Saturday, 19-Dec-26 10:00:00 GMT", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(notModified(c.ifNoneMatch, c.ifModifiedSince, tag, date), c.notModified)
            << c.ifNoneMatch.value_or("-") << " / " << c.ifModifiedSince.value_or("-");
    // A reply without validators is always sent whole.
    EXPECT_FALSE(notModified("*", date, "", ""));
    EXPECT_FALSE(notModified(std::nullopt, date, tag, ""));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

#include "server/format/APIFormat.hpp"

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "core/util/JSON.hpp"
#include "server/format/ServerJSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

std::string written(const JSON& value) { return APIFormat::text(value); }

TEST(APIFormatTest, WritesNumbersByTheNumberRule)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        JSON value;
        const char* text;
    } cases[] = {
        {3.0, "3"},
        {-7.0, "-7"},
        {-0.0, "0"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1e+15"},
        {0.1, "0.1"},
        {0.25, "0.25"},
        {-2.5, "-2.5"},
        {12.5, "12.5"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {inf, "null"},
        {-inf, "null"},
        {42, "42"},
        {std::uint64_t{18446744073709551615u}, "18446744073709551615"},
        {std::int64_t{-9223372036854775807 - 1}, "-9223372036854775808"},
        {true, "true"},
        {false, "false"},
        {nullptr, "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(written(c.value), c.text) << c.text;
    // Whatever the shortest form, it reads back as the same double.
    for (double x : {0.1 + 0.2, 1.0 / 3.0, 123456.789e300, 5e-324}) EXPECT_EQ(JSON::parse(written(x)).get<double>(), x);
}

TEST(APIFormatTest, WritesStringsWithTheSmallEscapingTable)
{
    const struct {
        std::string text;
        const char* json;
    } cases[] = {
        {"a/b\"c\\d", R"("a/b\"c\\d")"},
        {std::string("\t\n\x01", 3), R"("\t\n\u0001")"},
        {"\r", R"("\r")"},
        {"\b\f\x1b\x1f", R"("\u0008\u000c\u001b\u001f")"},
        {std::string("\0", 1), R"("\u0000")"},
        {"\x7f", "\"\x7f\""},
        {"é\u2028\u2029", "\"é\u2028\u2029\""},
        // Bytes that are no UTF-8 (a lone continuation byte, a cut sequence, a surrogate).
        {"a\x80z", "\"a\xEF\xBF\xBDz\""},
        {"\xC3", "\"\xEF\xBF\xBD\""},
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const auto& c : cases) EXPECT_EQ(written(c.text), c.json) << c.json;
}

TEST(APIFormatTest, WritesObjectsCompactWithKeysInByteOrder)
{
    EXPECT_EQ(written(JSON::object()), "{}");
    EXPECT_EQ(written(JSON::array()), "[]");
    EXPECT_EQ(written(JSON{{"b", 1}, {"a", JSON::array({true, nullptr})}}), R"({"a":[true,null],"b":1})");
    EXPECT_EQ(written(JSON{{"a", 1}, {"Z", 2}, {"é", 3}, {"z", 4}}), R"({"Z":2,"a":1,"z":4,"é":3})");
    EXPECT_EQ(written(JSON{{"x", JSON::array({JSON{{"k", 2.0}, {"j", "v"}}})}}), R"({"x":[{"j":"v","k":2}]})");
}

TEST(APIFormatTest, MessageSetsTheTypeInItsSortedPlace)
{
    EXPECT_EQ(APIFormat::message("cue", JSON{{"type", "x"}, {"id", 3}}), R"({"id":3,"type":"cue"})");
    EXPECT_EQ(APIFormat::message("translation_failed", JSON{{"seq", 12}}), R"({"seq":12,"type":"translation_failed"})");
    EXPECT_EQ(APIFormat::message("ping", JSON::object()), R"({"type":"ping"})");
}

TEST(APIFormatTest, ServerTextsGoThroughTheSameWriter)
{
    // One writer: the server's texts have the API's number and escape forms, and a value
    // that cannot be written still becomes "{}".
    EXPECT_EQ(jsonText(JSON{{"t", 3.0}, {"s", "\b"}}), R"({"s":"\u0008","t":3})");
    EXPECT_EQ(jsonText(JSON{{"t", std::numeric_limits<double>::quiet_NaN()}}), "{}");
}

TEST(APIFormatTest, ParsesLanguageFilters)
{
    using K = LangFilter::Kind;
    const struct {
        std::optional<std::string> text;
        LangFilter expected;
    } cases[] = {
        {std::nullopt, LangFilter::none()},
        {"", LangFilter::none()},
        {"   ", LangFilter::none()},
        {" all ", LangFilter::all()},
        {"\u00a0*\t", LangFilter::all()},
        {"ALL", LangFilter::some({"all"})},
        {"de,,EN ", LangFilter::some({"de", "en"})},
        {"*,de", LangFilter::some({"de"})},
        {"../x,de", LangFilter::some({"de"})},
        {"abcdefghijklm", LangFilter::none()},
        {"abcdefghijkl", LangFilter::some({"abcdefghijkl"})},
        {"de;en", LangFilter::none()},
        {"de,de , de", LangFilter::some({"de"})},
    };
    for (const auto& c : cases) {
        const auto parsed = LangFilter::parse(c.text);
        EXPECT_EQ(parsed, c.expected) << c.text.value_or("<none>");
    }
    EXPECT_EQ(LangFilter::parse("de").kind, K::some);
    EXPECT_NE(LangFilter::some({"de"}), LangFilter::some({"en"}));
}

TEST(APIFormatTest, RefusesBodiesNestedTooDeepOrWithNumbersOutOfRange)
{
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(APIFormat::parse(nested(APIFormat::maxDepth)));
    EXPECT_FALSE(APIFormat::parse(nested(APIFormat::maxDepth + 1)));
    // A hundred thousand brackets: refused before any parsing, without recursion.
    EXPECT_FALSE(APIFormat::parse(std::string(100000, '{')));
    // Brackets inside strings do not count.
    EXPECT_TRUE(APIFormat::parse("\"" + std::string(1000, '[') + "\""));
    EXPECT_FALSE(APIFormat::parse(R"({"limit":1e999})"));
    EXPECT_FALSE(APIFormat::parse("{"));
    EXPECT_EQ(APIFormat::parseObject("[1]"), JSON::object());
    EXPECT_EQ(APIFormat::parseObject(R"({"a":1})"), (JSON{{"a", 1}}));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

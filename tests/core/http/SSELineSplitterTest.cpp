#include "core/http/SSELineSplitter.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

std::vector<std::string> splitInTwo(std::string_view input, std::size_t at)
{
    SSELineSplitter splitter;
    auto lines = splitter.feed(input.substr(0, at));
    for (auto& l : splitter.feed(input.substr(at))) lines.push_back(l);
    for (auto& l : splitter.finish()) lines.push_back(l);
    return lines;
}

TEST(SSELineSplitter, EveryLineEndAtEverySplitPosition)
{
    const std::string input = "event: a\r\ndata: 1\n\r\ndata: 2\r\rdata: 3\r\n\r\nrest";
    const std::vector<std::string> expected{"event: a", "data: 1", "", "data: 2", "", "data: 3", "", "rest"};
    for (std::size_t at = 0; at <= input.size(); ++at) EXPECT_EQ(splitInTwo(input, at), expected) << "split at " << at;
}

TEST(SSELineSplitter, OneByteAtATime)
{
    const std::string input = "a\r\n\r\nb\rc\n";
    SSELineSplitter splitter;
    std::vector<std::string> lines;
    for (char c : input)
        for (auto& l : splitter.feed(std::string_view(&c, 1))) lines.push_back(l);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "", "b", "c"}));
    EXPECT_TRUE(splitter.finish().empty());
}

TEST(SSEEventParser, AssemblesEventsAtEverySplitPosition)
{
    const std::string input = ": comment\r\n"
                              "event: content_block_delta\r\n"
                              "data: {\"a\":1}\r\n"
                              "\r\n"
                              "data:first\n"
                              "data: second\n"
                              "id: 7\n"
                              "\n"
                              "event: ping\n"
                              "\n"
                              "event: message_stop\n"
                              "data: {}\n"
                              "\n"
                              "data: unterminated";
    const std::vector<SSEEvent> expected{
        {"content_block_delta", "{\"a\":1}", ""},
        {"message", "first\nsecond", "7"},
        {"message_stop", "{}", "7"},
    };
    for (std::size_t at = 0; at <= input.size(); ++at) {
        SSEEventParser parser;
        auto events = parser.feed(std::string_view(input).substr(0, at));
        for (auto& e : parser.feed(std::string_view(input).substr(at))) events.push_back(e);
        parser.finish();
        EXPECT_EQ(events, expected) << "split at " << at;
    }
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

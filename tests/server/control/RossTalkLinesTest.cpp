/*
 * Feeds the line splitter streams cut at different places and checks that the cut does not change
 * the lines. It also pins down what happens to an unfinished line that grows too long.
 */
#include "server/control/RossTalkLines.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

std::vector<std::string> rossTalkLinesOf(std::string_view stream, std::size_t split)
{
    RossTalkLines splitter;
    // Both parts go through the same splitter, which has to carry the unfinished end of the first
    // over to the second.
    auto first = splitter.feed(stream.substr(0, split));
    auto second = splitter.feed(stream.substr(split));
    first.lines.insert(first.lines.end(), second.lines.begin(), second.lines.end());
    return first.lines;
}

TEST(RossTalkLines, SplitsAtLineFeedsWhereverTheBytesBreak)
{
    // Blanks and the CR at the ends are trimmed, empty lines are kept, a CR inside a line stays,
    // and the final "sta" is held back for lack of a line feed.
    const std::string stream = "start\r\n \tPing \r\n\r\n\r\na\rb\nsta";
    const std::vector<std::string> expected{"start", "Ping", "", "", "a\rb"};
    for (std::size_t split = 0; split <= stream.size(); ++split)
        EXPECT_EQ(rossTalkLinesOf(stream, split), expected) << split;
    RossTalkLines splitter;
    EXPECT_TRUE(splitter.feed("sta").lines.empty());
    EXPECT_EQ(splitter.feed("rt\n").lines, std::vector<std::string>{"start"});
    EXPECT_EQ(splitter.feed("\xff\n").lines, std::vector<std::string>{"\xef\xbf\xbd"});
}

TEST(RossTalkLines, DiscardsAnOverlongUnfinishedLine)
{
    RossTalkLines splitter;
    // 4096 unfinished bytes are still held; 904 more make 5000, and everything held is discarded.
    auto first = splitter.feed(std::string(4096, 'x'));
    EXPECT_FALSE(first.overlong);
    auto second = splitter.feed(std::string(904, 'x'));
    EXPECT_TRUE(second.overlong);
    EXPECT_TRUE(splitter.pending().empty());
    // What follows the discard up to the next line feed is a line of its own.
    EXPECT_EQ(splitter.feed("yy\nstop\n").lines, (std::vector<std::string>{"yy", "stop"}));

    RossTalkLines whole;
    EXPECT_FALSE(whole.feed(std::string(4096, 'x')).overlong);
    // The same 5000 bytes, but the line feed comes with the second part: the line is finished and
    // is delivered whole, so the limit concerns unfinished lines.
    const auto ended = whole.feed(std::string(904, 'x') + "\n");
    EXPECT_FALSE(ended.overlong);
    ASSERT_EQ(ended.lines.size(), 1u);
    EXPECT_EQ(ended.lines[0].size(), 5000u);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

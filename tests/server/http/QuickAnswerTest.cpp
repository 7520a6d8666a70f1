#include "server/http/QuickAnswer.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using namespace std::string_literals;

std::size_t quickLength(const std::string& text, bool* keepAlive = nullptr, std::size_t limit = 81'920)
{
    QuickHead head;
    bool alive = false;
    const std::size_t n = readQuickHead(text, limit, head, alive);
    if (keepAlive) *keepAlive = alive;
    return n;
}

TEST(QuickHead, PlainGetAndHeadAreRead)
{
    const std::string text = "GET /audio/de/seg1.m4s?x=1 HTTP/1.1\r\nHost: kirche.local\r\n"
                             "If-None-Match:  \"abc\" \t\r\nUser-Agent: Telefon\r\n\r\nGET / HTTP/1.1\r\n";
    QuickHead head;
    bool keepAlive = false;
    const std::size_t n = readQuickHead(text, 81'920, head, keepAlive);
    EXPECT_EQ(n, text.find("\r\n\r\n") + 4);
    EXPECT_EQ(head.method, HTTPMethod::get);
    EXPECT_EQ(head.target, "/audio/de/seg1.m4s?x=1");
    EXPECT_EQ(head.path(), "/audio/de/seg1.m4s");
    EXPECT_EQ(head.host(), "kirche.local");
    EXPECT_EQ(head.header("if-none-match"), std::optional<std::string_view>("\"abc\""));
    EXPECT_EQ(head.header("USER-AGENT"), std::optional<std::string_view>("Telefon"));
    EXPECT_FALSE(head.header("range"));
    EXPECT_TRUE(keepAlive);

    head.clear();
    EXPECT_GT(readQuickHead("HEAD / HTTP/1.1\r\nHost: a\r\n\r\n", 81'920, head, keepAlive), 0u);
    EXPECT_EQ(head.method, HTTPMethod::head);
    EXPECT_FALSE(head.header("host-x"));
}

TEST(QuickHead, TheConnectionsFateFollowsVersionAndField)
{
    const struct {
        const char* text;
        bool keepAlive;
    } cases[] = {
        {"GET / HTTP/1.1\r\nHost: a\r\n\r\n", true},
        {"GET / HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", false},
        {"GET / HTTP/1.1\r\nHost: a\r\nconnection: Keep-Alive\r\n\r\n", true},
        {"GET / HTTP/1.0\r\nHost: a\r\n\r\n", false},
        {"GET / HTTP/1.0\r\nHost: a\r\nConnection: keep-alive\r\n\r\n", true},
        {"GET / HTTP/1.0\r\nHost: a\r\nConnection: close\r\n\r\n", false},
    };
    for (const auto& c : cases) {
        bool keepAlive = !c.keepAlive;
        EXPECT_GT(quickLength(c.text, &keepAlive), 0u) << c.text;
        EXPECT_EQ(keepAlive, c.keepAlive) << c.text;
    }
}

// Everything the ordinary parser reads differently, refuses, or needs more for, is left to it.
TEST(QuickHead, EverythingButAPlainHeadIsLeftToTheParser)
{
    std::string manyFields = "GET / HTTP/1.1\r\nHost: a\r\n";
    for (std::size_t i = 0; i < QuickHead::maxFields; ++i) manyFields += "X-" + std::to_string(i) + ": 1\r\n";
    manyFields += "\r\n";
    const std::string longField = "GET / HTTP/1.1\r\nHost: a\r\nCookie: " + std::string(9000, 'c') + "\r\n\r\n";
    const std::vector<std::string> heads{
        "POST / HTTP/1.1\r\nHost: a\r\n\r\n",
        "get / HTTP/1.1\r\nHost: a\r\n\r\n",
        "OPTIONS * HTTP/1.1\r\nHost: a\r\n\r\n",
        "GET http://a/ HTTP/1.1\r\nHost: a\r\n\r\n",
        "GET / HTTP/2.0\r\nHost: a\r\n\r\n",
        "GET / HTTP/1.1\r\n\r\n",
        "GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n",
        "GET / HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\n\r\n",
        "GET / HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n",
        "GET /ws HTTP/1.1\r\nHost: a\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n\r\n",
        "GET / HTTP/1.1\r\nHost: a\r\nExpect: 100-continue\r\n\r\n",
        "GET / HTTP/1.1\r\nHost: a\r\nConnection: keep-alive, close\r\n\r\n",
        "GET / HTTP/1.1\r\nHost: a\r\nConnection: close\r\nConnection: close\r\n\r\n",
        "GET / HTTP/1.1\r\nHost: a\r\nX-A: 1\r\n folded\r\n\r\n",
        "GET / HTTP/1.1\nHost: a\n\n",
        "GET / HTTP/1.1\r\nHost: a\r\nX-A : 1\r\n\r\n",
        "GET / HTTP/1.1\r\nHost: a\r\n: 1\r\n\r\n",
        "GET / HTTP/1.1\r\nHost: a\r\nX-A: caf\xc3\xa9\r\n\r\n",
        "GET / HTTP/1.1\r\nHost: a\r\nX-A: 1\0\r\n\r\n"s,
        "GET /a\xc3\xa9 HTTP/1.1\r\nHost: a\r\n\r\n",
        "GET  / HTTP/1.1\r\nHost: a\r\n\r\n",
        "GET / HTTP/1.1 \r\nHost: a\r\n\r\n",
        manyFields,
        longField,
    };
    for (const auto& text : heads) EXPECT_EQ(quickLength(text), 0u) << text;
    // Beyond the head's limit, wherever its end lies.
    EXPECT_EQ(quickLength("GET / HTTP/1.1\r\nHost: a\r\n\r\n", nullptr, 20), 0u);
}

TEST(QuickHead, AHeadSplitAnywhereIsReadOnlyWhole)
{
    const std::string text = "GET /index.html HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nAccept: */*\r\n\r\n";
    for (std::size_t cut = 0; cut < text.size(); ++cut) EXPECT_EQ(quickLength(text.substr(0, cut)), 0u) << cut;
    EXPECT_EQ(quickLength(text), text.size());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

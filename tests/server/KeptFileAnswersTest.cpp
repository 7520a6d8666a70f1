/*
 * Checks that files answered directly on the connection look to a client just like the router's
 * answers. Most tests run two servers on the same folders, send both the same request and compare
 * the replies without their date. The counter keptFileAnswers() shows which way a reply took,
 * since the bytes alone cannot. Further tests cover changed and removed files, peers from the
 * guest network, and several requests sent at once on one connection. Files have to be requested
 * once, or polled until kept, before a test can rely on exact counts.
 */
#include "server/KeptFileAnswers.hpp"

#include <fstream>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <gtest/gtest.h>

#include "ServerHarness.hpp"
#include "fakes/FakeLiveSessionController.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using namespace std::chrono_literals;
using test::HTTPReply;
using test::RunningServer;

// Replaces an existing file. The temporary stream is destroyed at the end of its statement, so the
// text is flushed and closed before the caller sends a request; binary mode keeps the size equal
// to text.size().
void writeFile(const std::filesystem::path& file, const std::string& text)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

std::string pattern(std::size_t size, char first)
{
    // Every 97th byte becomes a running letter, the rest stay at first: index 0 is 'a', 97 is 'b',
    // and 26 * 97 = 2522 is 'a' again. Shifted or cut content therefore shows up, and another
    // value of first gives different bytes at the same size.
    std::string out(size, first);
    for (std::size_t i = 0; i < size; i += 97) out[i] = static_cast<char>('a' + (i / 97) % 26);
    return out;
}

// The folders of both servers: every kind of file the file routes serve.
void fillFolders(const std::filesystem::path& web, const std::filesystem::path& hls, const std::filesystem::path& dir)
{
    writeFile(web / "index.html", "<html>Gottesdienst</html>");
    writeFile(web / "app.js", "console.log(1)");
    writeFile(web / "logo.svg", "<svg/>");
    writeFile(web / "icon.svg", "<svg>i</svg>");
    writeFile(web / "manifest.webmanifest", "{}");
    writeFile(web / "fonts" / "a.WOFF2", "font");
    writeFile(web / "sub" / "page.html", "<p>Seite</p>");
    writeFile(web / "modules" / "player.js", "export {}");
    writeFile(web / "big.bin", pattern(300'000, 'b'));
    writeFile(web / "admin" / "index.html", "<html>admin</html>");
    writeFile(hls / "de" / "seg1.m4s", pattern(20'480, 's'));
    writeFile(hls / "de" / "init.mp4", "init");
    writeFile(hls / "de" / "stream.m3u8", "#EXTM3U\n#EXT-X-VERSION:7\n");
    writeFile(hls / "de" / "notizen.txt", "privat");
    // The requests with %2e%2e and ..%2f in their path aim for this file.
    writeFile(dir / "secret.txt", "geheim");
}

// Two servers on the same folders: one answers kept files on the connection, the other
// sends every request through the router.
struct TwoServers {
    // Has to stay declared before routed: members are initialised in this order, and the setup
    // function of routed reads the folders of quick.
    RunningServer quick;
    RunningServer routed{RunningServer::Setup{[this](LiveServerConfig& c) {
        c.webRoot = quick.webRoot;
        c.hlsRoot = quick.hlsRoot;
        c.keptFilesOnConnection = false;
    }, {}}};

    TwoServers()
    {
        fillFolders(quick.webRoot, quick.hlsRoot, quick.dir.path());
        // A file is kept once it is older than a tenth of a second.
        EXPECT_TRUE(test::eventually([this] {
            // Each poll is itself a request: an early one can go through the router, and a later
            // one is answered from the kept file and moves the counter. Only seg1.m4s is known to
            // be kept afterwards, so tests that need other files request them first.
            test::get(quick.port, "/audio/de/seg1.m4s");
            return quick.server->keptFileAnswers() > 0;
        }));
    }
};

HTTPReply sendTo(int port, const std::string& raw, bool headOnly) { return test::sendRaw(port, raw, headOnly); }

// Everything of a reply that a client sees, but the date.
std::string shown(HTTPReply reply)
{
    // Two replies may be made in different seconds, so their dates can differ. The reply is taken
    // by value, which leaves the caller's headers intact.
    reply.headers.erase("date");
    std::string out = std::to_string(reply.status) + " " + reply.reason + "\n";
    for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\n";
    return out + "\n" + reply.body;
}

struct Case {
    std::string raw;
    // Answered on the connection from the second time on.
    bool kept;
};

Case request(const std::string& method, const std::string& target, const std::vector<std::string>& fields = {},
             bool kept = false)
{
    // The host and version are fixed here, so cases that need others spell out the raw text.
    // "Connection: close" ends the connection after the one reply.
    std::string raw = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (const auto& f : fields) raw += f + "\r\n";
    raw += "Connection: close\r\n\r\n";
    return {raw, kept};
}

TEST(KeptFileAnswers, AnswerEveryRequestAsTheRouterDoes)
{
    TwoServers s;
    const std::vector<Case> cases{
        request("GET", "/audio/de/seg1.m4s", {}, true),
        request("HEAD", "/audio/de/seg1.m4s", {}, true),
        request("GET", "/audio/de/seg1.m4s?_HLS_msn=3", {}, true),
        request("GET", "/audio/de/seg1.m4s", {"Range: bytes=0-10"}, true),
        request("GET", "/audio/de/seg1.m4s", {"If-None-Match: \"x\"", "If-Modified-Since: Sat, 19 Dec 2026 10:00:00 GMT"},
                true),
        request("GET", "/audio/de/init.mp4", {}, true),
        request("HEAD", "/audio/de/stream.m3u8", {}, true),
        request("GET", "/audio/de/stream.m3u8"),
        request("GET", "/", {}, true),
        request("HEAD", "/", {}, true),
        request("GET", "/index.html", {}, true),
        request("GET", "/app.js", {}, true),
        request("GET", "/logo.svg", {}, true),
        request("GET", "/manifest.webmanifest", {}, true),
        request("GET", "/fonts/a.WOFF2", {}, true),
        request("GET", "/sub/page.html", {}, true),
        request("GET", "/modules/player.js", {}, true),
        request("GET", "/favicon.ico", {}, true),
        request("GET", "/big.bin", {}, true),
        request("HEAD", "/big.bin", {}, true),
        // Missing, refused and odd paths.
        request("GET", "/fehlt.html"),
        request("GET", "/audio/de/fehlt.m4s"),
        request("GET", "/audio/fr/seg1.m4s"),
        request("GET", "/audio/de/notizen.txt"),
        request("GET", "/audio/de/seg1.M4S"),
        request("GET", "/audio/de/.seg1.m4s"),
        request("GET", "/audio/de/../de/seg1.m4s"),
        request("GET", "/audio/de/..%2fde%2fseg1.m4s"),
        request("GET", "/audio/de%2fseg1.m4s"),
        request("GET", "/audio/de/seg1.m4s/x"),
        request("GET", "/audio/de"),
        request("GET", "/audio//seg1.m4s"),
        request("GET", "/sub/../index.html"),
        request("GET", "/%2e%2e/secret.txt"),
        request("GET", "/sub/..%2f..%2fsecret.txt"),
        request("GET", "/sub%2fpage.html"),
        request("GET", "/%69ndex.html"),
        request("GET", "/sub"),
        request("GET", "/sub/"),
        request("GET", "/sub//page.html"),
        request("GET", "/.hidden"),
        request("GET", "/admin"),
        request("GET", "/admin/"),
        request("GET", "/admin/index.html"),
        request("GET", "/api/session"),
        request("POST", "/index.html"),
        // Through the tunnel and from the guest network only the visitor's files.
        request("GET", "/index.html", {"Cf-Connecting-IP: 203.0.113.9"}, true),
        request("GET", "/audio/de/seg1.m4s", {"Cf-Ray: 1"}, true),
        request("GET", "/modules/player.js", {"Cf-Ray: 1"}, true),
        request("GET", "/logo.svg", {"Cf-Connecting-IP: 203.0.113.9"}, true),
        Case{"GET /app.js HTTP/1.1\r\nHost: online.kirche.de\r\nConnection: close\r\n\r\n", true},
        Case{"GET /sub/page.html HTTP/1.1\r\nHost: Online.kirche.de\r\nConnection: close\r\n\r\n", false},
        // Heads the connection leaves to the ordinary parser.
        Case{"GET /index.html HTTP/1.0\r\n\r\n", false},
        Case{"GET /index.html HTTP/1.1\r\nHost: a\r\nHost: b\r\nConnection: close\r\n\r\n", false},
        request("GET", "/sub/page.html", {"Cf-Ray: 1"}),
        request("GET", "/big.bin", {"X-Forwarded-For: 1.2.3.4", "Cf-Ray: 2"}),
        // Signed for the coupling hub: its check comes first.
        request("GET", "/index.html", {"X-Kelvane-Signatur: abc"}),
    };
    for (const auto& c : cases) {
        // A HEAD reply can state a length without sending a body, so the reader must be told not
        // to wait for one.
        const bool headOnly = c.raw.starts_with("HEAD");
        // The counter runs on over all cases, so only its growth during this case counts.
        const auto before = s.quick.server->keptFileAnswers();
        // The first round may still go through the router and get the file kept, so two of the
        // three answers are enough for a kept case. For the others the growth must be exactly 0,
        // even where an earlier case has already had the same file kept, as with /sub/page.html
        // before its Cf-Ray request.
        for (int i = 0; i < 3; ++i) {
            const auto expected = sendTo(s.routed.port, c.raw, headOnly);
            const auto got = sendTo(s.quick.port, c.raw, headOnly);
            EXPECT_EQ(shown(got), shown(expected)) << c.raw;
        }
        const auto answered = s.quick.server->keptFileAnswers() - before;
        if (c.kept)
            EXPECT_GE(answered, 2u) << c.raw;
        else
            EXPECT_EQ(answered, 0u) << c.raw;
    }
    // Shows that routed really sent everything through the router; otherwise the comparison above
    // could set the quick way against itself.
    EXPECT_EQ(s.routed.server->keptFileAnswers(), 0u);
}

TEST(KeptFileAnswers, AFileChangedBetweenTwoRequestsIsServedAnew)
{
    TwoServers s;
    for (const char* target : {"/audio/de/seg1.m4s", "/index.html", "/big.bin"}) {
        // "/audio/" has 7 characters, so "/audio/de/seg1.m4s" becomes "de/seg1.m4s" below the HLS
        // folder. For web files only the leading slash goes; left in place, it would make the
        // right side an absolute path that replaces the folder.
        const auto file = std::string(target).starts_with("/audio/")
                              ? s.quick.hlsRoot / std::string(target).substr(7)
                              : s.quick.webRoot / std::string(target).substr(1);
        const auto size = std::filesystem::file_size(file);
        // Gets the file kept, so that the next request must raise the counter by exactly one.
        test::get(s.quick.port, target);
        const auto before = s.quick.server->keptFileAnswers();
        EXPECT_EQ(test::get(s.quick.port, target).body.size(), size) << target;
        EXPECT_EQ(s.quick.server->keptFileAnswers(), before + 1) << target;
        // Same size, new bytes.
        const std::string changed = pattern(size, 'z');
        // A check of the size alone would miss this change: index.html has 25 bytes before and
        // after, now one 'a' and 24 'z'.
        writeFile(file, changed);
        auto got = test::get(s.quick.port, target);
        EXPECT_EQ(got.status, 200) << target;
        EXPECT_TRUE(got.body == changed) << target;
        EXPECT_EQ(shown(got), shown(test::get(s.routed.port, target))) << target;
        // With the file gone, the very next request must give 404, although its content was served
        // a moment ago.
        std::filesystem::remove(file);
        EXPECT_EQ(test::get(s.quick.port, target).status, 404) << target;
    }
}

TEST(KeptFileAnswers, GuestNetworkPeersGetOnlyTheVisitorsFiles)
{
    // Lends its folders to the guarded server and, having no guest network set here, serves as the
    // comparison at the end.
    RunningServer quick;
    fillFolders(quick.webRoot, quick.hlsRoot, quick.dir.path());
    // The loopback network counts as the guests'.
    auto restricted = std::make_shared<GuestNetwork>([] { return AddressSnapshot{}; }, 3.0);
    GuestNetSettings guests;
    guests.enabled = true;
    guests.mode = "range";
    guests.ranges = {"127.0.0.0/8"};
    restricted->apply(guests);
    RunningServer guarded{RunningServer::Setup{[&](LiveServerConfig& c) {
        c.webRoot = quick.webRoot;
        c.hlsRoot = quick.hlsRoot;
        c.guestNetwork = restricted;
    }, {}}};
    // Stops the test if nothing is ever kept, because the checks below would then say nothing
    // about kept files.
    ASSERT_TRUE(test::eventually([&] {
        test::get(guarded.port, "/index.html");
        return guarded.server->keptFileAnswers() > 0;
    }));
    // The second round repeats the requests after the first had a chance to get the files kept;
    // the refusals must hold both times.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(test::get(guarded.port, "/audio/de/seg1.m4s").status, 200);
        EXPECT_EQ(test::get(guarded.port, "/logo.svg").status, 200);
        EXPECT_EQ(test::get(guarded.port, "/big.bin").status, 404);
        EXPECT_EQ(test::get(guarded.port, "/sub/page.html").status, 404);
        // The same path gives 200 here, so the 404 above comes from the guest rule and not from a
        // missing file.
        EXPECT_EQ(test::get(quick.port, "/sub/page.html").status, 200);
    }
}

// Replies to requests sent at once on one kept-alive connection, read in turn.
std::vector<HTTPReply> pipelined(int port, const std::string& raw, std::size_t count,
                                 const std::vector<bool>& headOnly)
{
    namespace asio = boost::asio;
    namespace http = boost::beast::http;
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
    asio::write(socket, asio::buffer(raw));
    // Lives outside the loop because one read may take in the start of the next reply; those bytes
    // wait here for the next parser.
    boost::beast::flat_buffer buffer;
    std::vector<HTTPReply> replies;
    for (std::size_t i = 0; i < count; ++i) {
        // A parser handles a single message, so each reply needs a new one.
        http::response_parser<http::string_body> parser;
        parser.body_limit(1 << 24);
        // Without this the parser would take the following reply for the body announced by the
        // HEAD reply. The vector needs an entry for each of the count requests.
        if (headOnly[i]) parser.skip(true);
        // Stays empty until the handler runs, which tells a timeout apart from a finished read.
        std::optional<boost::system::error_code> result;
        http::async_read(socket, buffer, parser, [&result](boost::system::error_code ec, std::size_t) { result = ec; });
        // The context counts as stopped once it runs out of work, and without a restart the next
        // run_for would return at once.
        io.restart();
        io.run_for(std::chrono::seconds(10));
        // A timeout after 10 seconds or a read error, such as the closed connection, ends the
        // loop; the replies read so far are returned.
        if (!result || *result) break;
        HTTPReply reply;
        reply.status = static_cast<int>(parser.get().result_int());
        for (const auto& f : parser.get()) {
            std::string name(f.name_string());
            // Lower case lets shown() find "date" and the test find "connection". The cast to
            // unsigned char is needed because tolower is undefined for other negative values.
            for (auto& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            reply.headers[name] = std::string(f.value());
        }
        reply.body = parser.get().body();
        replies.push_back(std::move(reply));
    }
    return replies;
}

TEST(KeptFileAnswers, PipelinedRequestsMixedWithTheRoutersAreAnsweredInOrder)
{
    TwoServers s;
    // The constructor only waited for seg1.m4s; these two requests get the other files kept, so
    // that the exact count at the end holds.
    test::get(s.quick.port, "/index.html");
    test::get(s.quick.port, "/big.bin");
    const std::string raw = "GET /audio/de/seg1.m4s HTTP/1.1\r\nHost: a\r\n\r\n"
                            "HEAD /index.html HTTP/1.1\r\nHost: a\r\n\r\n"
                            "GET /fehlt.html HTTP/1.1\r\nHost: a\r\n\r\n"
                            "GET /big.bin HTTP/1.1\r\nHost: a\r\n\r\n"
                            "GET /api/session HTTP/1.1\r\nHost: a\r\n\r\n"
                            "GET /index.html HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n"
                            "GET /index.html HTTP/1.1\r\nHost: a\r\n\r\n";
    const std::vector<bool> headOnly{false, true, false, false, false, false, false};
    const auto before = s.quick.server->keptFileAnswers();
    // Seven replies are asked for but six can come: the sixth request closes the connection, so
    // the seventh read fails and ends the loop.
    const auto got = pipelined(s.quick.port, raw, 7, headOnly);
    const auto expected = pipelined(s.routed.port, raw, 7, headOnly);
    // The connection ends after the reply that asked for it.
    ASSERT_EQ(got.size(), 6u);
    ASSERT_EQ(expected.size(), 6u);
    // The sizes were asserted first, so expected[i] is in range for every i.
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(shown(got[i]), shown(expected[i])) << i;
    EXPECT_EQ(got[0].body.size(), 20'480u);
    EXPECT_EQ(got[3].body.size(), 300'000u);
    EXPECT_EQ(got[5].header("connection"), "close");
    // Requests 1, 2, 4 and 6 are answered from kept files. The missing page and /api/session go
    // through the router, and the seventh request gets no answer.
    EXPECT_EQ(s.quick.server->keptFileAnswers(), before + 4);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

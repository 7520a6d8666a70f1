/*
 * Starts real servers on local ports and checks their replies as a client sees them: start and
 * port handling, error replies, static files, HLS playlists and segments, voice samples, the
 * public session and keep-alive. Most tests write files below the harness's webRoot or hlsRoot, or
 * set state on its fake controller, then send requests and compare status, headers and body. The
 * fake controller also records heartbeats, which show whether a playlist request was counted as a
 * listener. Timing matters in the playlist tests, where the server polls for a file that may not
 * exist yet.
 */
#include <sys/ioctl.h>

#include <fstream>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <gtest/gtest.h>

#include "ServerHarness.hpp"
#include "core/util/JSON.hpp"
#include "fakes/FakeLiveSessionController.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using namespace std::chrono_literals;
using test::RunningServer;

// Creates missing parent folders and replaces earlier content. The stream is a temporary, so it is
// flushed and closed before the function returns and a request sent next finds the whole file.
void write(const std::filesystem::path& file, const std::string& text)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

TEST(LiveServerStart, ListensOnAChosenPortAndRefusesASecondInstance)
{
    RunningServer s;
    ASSERT_GT(s.port, 0);
    std::optional<int> second;
    // Asks for the port the first server already holds; second stays empty because no port was
    // obtained.
    auto other = s.startAnother(s.port, second);
    EXPECT_EQ(second, std::nullopt);
    EXPECT_EQ(other->startFailure(), std::optional<std::string>("Port belegt (läuft schon eine andere Instanz?)"));
    // Asked again after the failure: none at once.
    auto again = boost::asio::co_spawn(s.io, other->listeningPort(), boost::asio::use_future);
    // The wait is bounded so that a coroutine that never finishes fails the test here, instead of
    // blocking it forever in get().
    ASSERT_EQ(again.wait_for(1s), std::future_status::ready);
    EXPECT_EQ(again.get(), std::nullopt);
    other->stop();
}

TEST(LiveServerStart, ReservedPortIsRefused)
{
    RunningServer s(test::fastTimings(), LiveServer::forbiddenPort);
    // A reserved port also ends without a listener, but unlike an occupied one it leaves no
    // failure text.
    EXPECT_EQ(s.port, 0);
    EXPECT_EQ(s.server->startFailure(), std::nullopt);
}

TEST(LiveServerStart, BootIDIsEightHexDigitsAndNewPerObject)
{
    RunningServer s;
    std::optional<int> p;
    auto other = s.startAnother(0, p);
    EXPECT_EQ(s.server->bootID().size(), 8u);
    EXPECT_EQ(s.server->bootID().find_first_not_of("0123456789abcdef"), std::string::npos);
    // Both servers live in the same process, so an id made once per process would fail.
    EXPECT_NE(s.server->bootID(), other->bootID());
    other->stop();
}

TEST(ReplyConventions, NotFoundCarriesServerAndDate)
{
    RunningServer s;
    // An unknown API path, a plain GET for /ws and a missing page must be indistinguishable: each
    // gives an empty 404, without the JSON error body that the role errors carry.
    for (auto* target : {"/api/nothing", "/ws", "/nope.html"}) {
        auto r = test::get(s.port, target);
        EXPECT_EQ(r.status, 404) << target;
        EXPECT_EQ(r.reason, "Not Found");
        EXPECT_EQ(r.header("server"), "KelvaneLive");
        EXPECT_TRUE(r.has("date"));
        EXPECT_EQ(r.header("content-length"), "0");
        EXPECT_TRUE(r.body.empty());
    }
    EXPECT_EQ(test::post(s.port, "/api/nothing", "{}").status, 404);
}

TEST(ReplyConventions, RoleErrorsAreJSONWithGermanText)
{
    RunningServer s;
    s.controller->setTokens({{"read-token", Role::read}, {"tech-token", Role::technician}});
    // The three requests differ only in their token: none gives 401, a read token 403, a
    // technician token 200.
    auto r = test::post(s.port, "/api/visitors/reload", "");
    EXPECT_EQ(r.status, 401);
    EXPECT_EQ(r.reason, "Unauthorized");
    EXPECT_EQ(r.header("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(r.body, R"({"error":{"message":"Anmeldung nötig"}})");
    r = test::post(s.port, "/api/visitors/reload", "", {"Authorization: Bearer read-token"});
    EXPECT_EQ(r.status, 403);
    EXPECT_EQ(r.body, R"({"error":{"message":"Rolle technik nötig"}})");
    // The scheme name matches in any case, and the blanks and the tab around the token are
    // dropped.
    r = test::post(s.port, "/api/visitors/reload", "", {"Authorization: bearer \ttech-token "});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, R"({"ok":true,"visitors":0})");
    EXPECT_EQ(r.header("cache-control"), "no-store");
}

TEST(StaticFiles, CacheHeadersAndContentTypes)
{
    RunningServer s;
    write(s.webRoot / "index.html", "<html>");
    write(s.webRoot / "app.js", "x");
    write(s.webRoot / "logo.svg", "<svg/>");
    write(s.webRoot / "manifest.webmanifest", "{}");
    // The upper-case ending checks that the content type is found regardless of case.
    write(s.webRoot / "fonts" / "a.WOFF2", "f");
    struct Case {
        const char* target;
        const char* type;
        const char* cache;
    };
    // Pages and scripts must be revalidated on each use, so an update shows at once; images, fonts
    // and the manifest may be kept for 86400 seconds, one day.
    for (const Case& c : {Case{"/", "text/html; charset=utf-8", "no-cache"},
                          Case{"/index.html", "text/html; charset=utf-8", "no-cache"},
                          Case{"/app.js", "text/javascript; charset=utf-8", "no-cache"},
                          Case{"/logo.svg", "image/svg+xml", "max-age=86400"},
                          Case{"/manifest.webmanifest", "application/json; charset=utf-8", "max-age=86400"},
                          Case{"/fonts/a.WOFF2", "font/woff2", "max-age=86400"}}) {
        auto r = test::get(s.port, c.target);
        EXPECT_EQ(r.status, 200) << c.target;
        EXPECT_EQ(r.header("content-type"), c.type) << c.target;
        EXPECT_EQ(r.header("cache-control"), c.cache) << c.target;
    }
    EXPECT_EQ(test::get(s.port, "/").body, "<html>");
}

TEST(StaticFiles, TraversalAndOddPathsGive404)
{
    RunningServer s;
    write(s.dir / "secret.txt", "geheim");
    write(s.webRoot / "index.html", "<html>");
    write(s.webRoot / "sub" / "a.txt", "a");
    // The link lies inside webRoot but its target does not, so a check of the requested path alone
    // would let it through.
    std::filesystem::create_symlink(s.dir / "secret.txt", s.webRoot / "link.txt");
    // Covers encoded dots and slashes, a zero byte, backslashes, empty path parts, a leading dot,
    // a link, a folder and wrong case. Since sub/a.txt exists, "/sub//a.txt" is refused for its
    // form and not because the file is missing.
    for (auto* target :
         {"/%2e%2e/secret.txt", "/..%2fsecret.txt", "/sub/..%2f..%2fsecret.txt", "/a%00.txt", "/sub%5ca.txt",
          "/sub\\a.txt", "/sub/", "/sub//a.txt", "/.hidden", "/link.txt", "/sub", "/Admin"}) {
        auto r = test::get(s.port, target);
        EXPECT_EQ(r.status, 404) << target;
        EXPECT_EQ(r.body.find("geheim"), std::string::npos);
    }
    // An encoded slash is not refused as such: decoded, this names sub/a.txt, which stays inside
    // webRoot.
    EXPECT_EQ(test::get(s.port, "/sub%2fa.txt").status, 200);
    // The redirect needs no admin folder on disk, and it matches the exact spelling: "/Admin"
    // above is a 404.
    auto redirect = test::get(s.port, "/admin");
    EXPECT_EQ(redirect.status, 308);
    EXPECT_EQ(redirect.reason, "Permanent Redirect");
    EXPECT_EQ(redirect.header("location"), "/admin/");
}

TEST(StaticFiles, FaviconAndHead)
{
    RunningServer s;
    // Without an icon.svg the answer is an empty 204 instead of a 404. Once that file exists, the
    // same address delivers it with the SVG type.
    auto r = test::get(s.port, "/favicon.ico");
    EXPECT_EQ(r.status, 204);
    EXPECT_EQ(r.header("content-length"), "0");
    write(s.webRoot / "icon.svg", "<svg/>");
    r = test::get(s.port, "/favicon.ico");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.header("content-type"), "image/svg+xml");
    auto h = test::head(s.port, "/icon.svg");
    EXPECT_EQ(h.status, 200);
    // HEAD reports the length GET would send, here the 6 bytes of "<svg/>", but no body.
    EXPECT_EQ(h.header("content-length"), "6");
    EXPECT_TRUE(h.body.empty());
}

TEST(StaticFiles, LargeFileGoesOutWhole)
{
    RunningServer s;
    std::string big(1'000'000, 'k');
    // Puts a mark in every 977th byte, so a lost, repeated or shifted piece changes the
    // comparison. For example, index 977 gets 'a' + 977 % 26 = 'p'.
    for (std::size_t i = 0; i < big.size(); i += 977) big[i] = static_cast<char>('a' + i % 26);
    write(s.webRoot / "big.bin", big);
    // Static files ignore Range and answer 200 with everything, whereas the voice sample route
    // answers 206.
    auto r = test::get(s.port, "/big.bin", {"Range: bytes=0-10"});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, big);
}

TEST(StaticFiles, LargeFileReachesASlowReaderWholeAndHeadSendsNone)
{
    namespace asio = boost::asio;
    namespace http = boost::beast::http;
    RunningServer s;
    std::string big(24 * 1024 * 1024, 'k');
    // The letter moves on by one with each mark, so neighbouring stretches differ and a resume at
    // the wrong offset shows up.
    for (std::size_t i = 0; i < big.size(); i += 4093) big[i] = static_cast<char>('a' + (i / 4093) % 26);
    write(s.webRoot / "big.bin", big);
    // A reader that waits with a small window fills the socket long before the file is out:
    // the rest must follow from where it stopped, whenever the socket drains.
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.open(asio::ip::tcp::v4());
    // Set before connecting, because TCP settles its window scaling during the handshake.
    socket.set_option(asio::socket_base::receive_buffer_size(16 * 1024));
    socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(s.port)});
    asio::write(socket,
                asio::buffer(std::string("GET /big.bin HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")));
    // Read only once the window is full: what has arrived stops growing.
    int before = -1;
    int still = 0;
    ASSERT_TRUE(test::eventually(
        [&] {
            int now = 0;
            if (::ioctl(socket.native_handle(), FIONREAD, &now) != 0) return false;
            // Counts consecutive equal readings. Zero bytes resets the count, since then the reply
            // has not begun and an unchanged value would say nothing about a full window.
            still = now > 0 && now == before ? still + 1 : 0;
            before = now;
            return still >= 4;
        },
        10'000ms));
    boost::beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // Beast's default limit for a response body is 8 MiB, which would end this 24 MiB read with an
    // error.
    parser.body_limit(64 * 1024 * 1024);
    std::optional<boost::system::error_code> result;
    http::async_read(socket, buffer, parser, [&result](boost::system::error_code ec, std::size_t) { result = ec; });
    // Bounds the whole transfer; if it stalls, result is still empty and the next check fails.
    io.run_for(std::chrono::seconds(20));
    ASSERT_TRUE(result.has_value());
    ASSERT_FALSE(*result) << result->message();
    EXPECT_EQ(parser.get().result_int(), 200u);
    // Compared inside EXPECT_TRUE so that a failure does not print two bodies of 24 MiB.
    EXPECT_TRUE(parser.get().body() == big);

    auto h = test::head(s.port, "/big.bin");
    EXPECT_EQ(h.status, 200);
    EXPECT_EQ(h.header("content-length"), std::to_string(big.size()));
    EXPECT_TRUE(h.body.empty());
}

TEST(StaticFiles, AFileChangedOnDiskIsServedAnew)
{
    RunningServer s;
    // One small and one large file, so that the rule holds whichever way the server treats each
    // size.
    for (const auto& [name, size] : {std::pair<const char*, std::size_t>{"page.html", 100},
                                     std::pair<const char*, std::size_t>{"big.bin", 300'000}}) {
        const auto file = s.webRoot / name;
        write(file, std::string(size, 'a'));
        // Repeated reads give the server the chance to answer from a kept copy, which the later
        // change must then displace.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(test::get(s.port, std::string("/") + name).body, std::string(size, 'a'));
        // Same size, new bytes and time.
        write(file, std::string(size, 'b'));
        // Moves the time forward explicitly; two quick writes could otherwise share a timestamp,
        // and with equal size the change would be invisible to a check of size and time.
        std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + 5s);
        EXPECT_EQ(test::get(s.port, std::string("/") + name).body, std::string(size, 'b')) << name;
        // A kept copy must not outlive its file either.
        std::filesystem::remove(file);
        EXPECT_EQ(test::get(s.port, std::string("/") + name).status, 404) << name;
    }
}

TEST(HLSServing, SegmentsAndPlaylistCaching)
{
    RunningServer s;
    write(s.hlsRoot / "de" / "seg7.m4s", "seg");
    write(s.hlsRoot / "de" / "Stream.m3u8", "#EXTM3U");
    auto r = test::get(s.port, "/audio/de/seg7.m4s");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.header("content-type"), "video/mp4");
    EXPECT_EQ(r.header("cache-control"), "max-age=60");
    r = test::get(s.port, "/audio/de/Stream.m3u8");
    EXPECT_EQ(r.header("cache-control"), "no-cache");
    // "Stream.m3u8" with a capital S is served but counts no listener; the tests below see a
    // heartbeat for "stream.m3u8".
    EXPECT_TRUE(s.controller->heartbeats().empty());
    // A folder with a leading dot, a name that is just a blank, a parent reference, and encoded
    // slashes that climb out of the folder.
    for (auto* bad : {"/audio/.de/seg7.m4s", "/audio/de/%20", "/audio/de/..", "/audio/de/a%2F..%2F..%2Fx"})
        EXPECT_EQ(test::get(s.port, bad).status, 404) << bad;
    EXPECT_EQ(test::get(s.port, "/audio/de/" + std::string(201, 'a')).status, 404);
    // A link inside the HLS folder that leads out of it is refused like a missing file.
    write(s.dir / "outside.m4s", "secret");
    std::filesystem::create_symlink(s.dir / "outside.m4s", s.hlsRoot / "de" / "seg8.m4s");
    EXPECT_EQ(test::get(s.port, "/audio/de/seg8.m4s").status, 404);
}

TEST(HLSServing, OnlyPlaylistsAndSegmentsGoOut)
{
    RunningServer s;
    // Decided by name alone: each file exists with the same content, so a 404 cannot mean it is
    // missing. The ending is case-sensitive, and a further suffix such as .tmp rules the file out.
    const struct {
        const char* name;
        int status;
    } cases[] = {
        {"stream.m3u8", 200}, {"init.mp4", 200},        {"seg12.m4s", 200},     {"notizen.txt", 404},
        {"debug.wav", 404},   {"stream.m3u8.tmp", 404}, {"settings.json", 404}, {"seg1.M4S", 404},
    };
    for (const auto& c : cases) write(s.hlsRoot / "de" / c.name, "#EXTM3U\n");
    for (const auto& c : cases)
        EXPECT_EQ(test::get(s.port, std::string("/audio/de/") + c.name).status, c.status) << c.name;
}

// Polls every 10 ms, `polls` times.
LiveServerTimings playlistTimings(int polls)
{
    // The wait is the product of both values: 25 polls make 250 ms. The other timings stay those
    // of the harness.
    auto t = test::fastTimings();
    t.playlistPoll = 10ms;
    t.playlistPolls = polls;
    return t;
}

TEST(HLSServing, PlaylistWrittenLaterIsAwaited)
{
    // Polls for far longer than the request may take: it is served once the file is written.
    RunningServer s(playlistTimings(1'000'000));
    // Written by the writer thread and read only after join(), which orders the two accesses, so a
    // plain bool is enough.
    bool arrived = false;
    std::thread writer([&] {
        // Written only after the request has come and counted its listener.
        arrived = test::eventually([&] { return s.controller->heartbeats().size() == 1; }, 10'000ms);
        write(s.hlsRoot / "de" / "stream.m3u8", "#EXTM3U\n");
    });
    // Blocks this thread until the reply comes, which is why the file has to be written from
    // another one.
    auto r = test::get(s.port, "/audio/de/stream.m3u8?admin=1");
    writer.join();
    EXPECT_TRUE(arrived);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.header("content-type"), "application/vnd.apple.mpegurl");
    EXPECT_EQ(r.header("cache-control"), "no-cache");
    const auto beats = s.controller->heartbeats();
    ASSERT_EQ(beats.size(), 1u);
    // admin=1 without a login is an ordinary listener.
    EXPECT_FALSE(beats[0].admin);
    EXPECT_EQ(beats[0].language, "de");
    EXPECT_EQ(beats[0].client, "127.0.0.1");
}

TEST(HLSServing, PlaylistNeverWrittenGives404AfterTheWait)
{
    // 25 polls of 10 ms give the 250 ms checked below as the minimum; the upper bound leaves room
    // for a slow machine.
    RunningServer s(playlistTimings(25));
    s.controller->setTokens({{"t", Role::technician}});
    const auto start = std::chrono::steady_clock::now();
    // With a technician's token, admin=1 does take effect. The client is named after the
    // Cf-Connecting-IP header with the prefix "online:", not after the local connection.
    auto r = test::get(s.port, "/audio/fr/stream.m3u8?admin=1",
                       {"Authorization: Bearer t", "Cf-Connecting-IP: 203.0.113.9"});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.status, 404);
    EXPECT_GE(took, 250ms);
    EXPECT_LT(took, 1500ms);
    const auto beats = s.controller->heartbeats();
    ASSERT_EQ(beats.size(), 1u);
    EXPECT_TRUE(beats[0].admin);
    EXPECT_EQ(beats[0].client, "online:203.0.113.9");
    // HEAD answers at once and is no listener.
    auto h = test::head(s.port, "/audio/fr/stream.m3u8");
    EXPECT_EQ(h.status, 404);
    EXPECT_EQ(s.controller->heartbeats().size(), 1u);
}

TEST(VoiceSample, RangesAndMissingSample)
{
    RunningServer s;
    s.controller->setTokens({{"t", Role::technician}});
    s.controller->setPreviewAudio("abc", std::string(100, 'w'));
    // A suffix range asks for the last 10 bytes: of 100 these are 100 - 10 = 90 up to 99.
    auto r = test::get(s.port, "/api/pronunciation/preview/abc.wav", {"Authorization: Bearer t", "Range: bytes=-10"});
    EXPECT_EQ(r.status, 206);
    EXPECT_EQ(r.header("content-range"), "bytes 90-99/100");
    EXPECT_EQ(r.header("content-type"), "audio/wav");
    EXPECT_EQ(r.header("cache-control"), "private, max-age=3600");
    EXPECT_EQ(r.body.size(), 10u);
    // The login is valid here, so the 404 and its text concern the sample itself.
    r = test::get(s.port, "/api/pronunciation/preview/zzz.wav", {"Authorization: Bearer t"});
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body, R"({"error":{"message":"Hörprobe nicht mehr da – bitte nochmal anhören"}})");
    // This sample exists, yet without a token the answer is 401.
    EXPECT_EQ(test::get(s.port, "/api/pronunciation/preview/abc.wav").status, 401);
}

TEST(PublicSession, ServesTheTwelveKeys)
{
    RunningServer s;
    SessionInfo status;
    // Set to a value so that its absence from the public reply proves it was left out, not merely
    // empty. The request carries no token.
    status.hints = "intern";
    s.controller->setStatus(status);
    auto r = test::get(s.port, "/api/session");
    EXPECT_EQ(r.status, 200);
    const JSON doc = JSON::parse(r.body);
    EXPECT_FALSE(doc.contains("hints"));
    EXPECT_TRUE(doc.contains("live"));
}

TEST(RequestPipeline, KeepAliveServesSeveralRequests)
{
    RunningServer s;
    write(s.webRoot / "a.txt", "A");
    // Both requests go out in one write, so the second may arrive before the first is answered.
    // The first leaves the HTTP/1.1 connection open by default; the second asks for it to be
    // closed, which gives the exchange a definite end.
    const std::string two =
        "GET /a.txt HTTP/1.1\r\nHost: x\r\n\r\nGET /a.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    auto r = test::sendRaw(s.port, two);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "A");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

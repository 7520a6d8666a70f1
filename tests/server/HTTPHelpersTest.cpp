/*
 * Table tests for the small helpers behind the server's replies: byte ranges, content types, path
 * checks, start failure texts, JSON members, routes and request parts. They call the helpers
 * directly, without a socket or a running server. The range parser is tested alone first and then
 * through the response built on it. The routing tests judge a match by the returned pointer and by
 * the pattern and parameters that `match` leaves in the context.
 */
#include <gtest/gtest.h>

#include "core/util/JSON.hpp"
#include "server/StartFailure.hpp"
#include "server/StaticFiles.hpp"
#include "server/format/RequestHelpers.hpp"
#include "server/http/Router.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// Both bounds of a partial result are inclusive, so the last byte of 100 is 99. A header the
// parser does not accept gives the whole content instead of an error.
TEST(ByteRange, Table)
{
    using R = ByteRangeResult;
    struct Case {
        std::optional<std::string> header;
        R expected;
    };
    // "-10" means the last ten bytes, 100 - 10 = 90 to 99, and a suffix longer than the content
    // starts at 0. An end past the content is cut to 99, but a start at 100 is unsatisfiable.
    // Reversed, multiple and zero-suffix ranges fall back to the whole, as does a unit in other
    // case; blanks around the numbers are tolerated.
    const std::vector<Case> cases{
        {std::nullopt, R::whole()},          {"bytes=0-", R::partial(0, 99)},   {"bytes=10-19", R::partial(10, 19)},
        {"bytes=100-", R::unsatisfiable()},  {"bytes=-10", R::partial(90, 99)}, {"bytes=-500", R::partial(0, 99)},
        {"bytes=5-1000", R::partial(5, 99)}, {"bytes=50-20", R::whole()},       {"bytes=0-1,5-6", R::whole()},
        {"Bytes=0-1", R::whole()},           {"bytes=-0", R::whole()},          {"bytes=x-5", R::whole()},
        {"bytes= 3 - 4 ", R::partial(3, 4)}, {"bytes=7", R::whole()},           {"bytes=-", R::whole()},
    };
    for (const auto& c : cases) {
        std::optional<std::string_view> h;
        // The view points into the string of the table, which outlives the call. Without a header
        // it stays empty, which differs from a header with no text.
        if (c.header) h = *c.header;
        EXPECT_EQ(byteRange(h, 100), c.expected) << c.header.value_or("(none)");
    }
    // Start 0 is already at the end of empty content, yet this counts as whole and not as
    // unsatisfiable.
    EXPECT_EQ(byteRange("bytes=0-", 0), R::whole());
}

TEST(DataResponse, StatusAndHeadersPerRange)
{
    const std::string bytes(100, 'x');
    Request request;
    // An open end runs to the last byte: 90 to 99 makes ten bytes and status 206.
    request.headers.push_back({"Range", "bytes=90-"});
    auto r = dataResponse(bytes, request, "audio/wav", "private, max-age=3600");
    EXPECT_EQ(r.status, 206);
    EXPECT_EQ(r.header("Content-Range"), std::optional<std::string_view>("bytes 90-99/100"));
    EXPECT_EQ(r.body.size(), 10u);
    EXPECT_EQ(r.header("Accept-Ranges"), std::optional<std::string_view>("bytes"));
    // The start equals the size, so there is no byte to send. The 416 names the size after a star
    // so the client can ask again.
    request.headers = {{"Range", "bytes=100-"}};
    r = dataResponse(bytes, request, "audio/wav", "x");
    EXPECT_EQ(r.status, 416);
    EXPECT_EQ(r.header("Content-Range"), std::optional<std::string_view>("bytes */100"));
    EXPECT_TRUE(r.body.empty());
    // The request still carries "bytes=100-", but empty content ignores the range and answers 200.
    r = dataResponse("", request, "audio/wav", "x");
    EXPECT_EQ(r.status, 200);
}

TEST(ContentType, Table)
{
    EXPECT_EQ(contentType("html"), "text/html; charset=utf-8");
    EXPECT_EQ(contentType("webmanifest"), "application/json; charset=utf-8");
    EXPECT_EQ(contentType("m3u8"), "application/vnd.apple.mpegurl");
    EXPECT_EQ(contentType("m4s"), "video/mp4");
    EXPECT_EQ(contentType("woff2"), "font/woff2");
    // Extensions are compared with case, so this one falls through to the generic type, as an
    // empty one does.
    EXPECT_EQ(contentType("WOFF2"), "application/octet-stream");
    EXPECT_EQ(contentType(""), "application/octet-stream");
}

TEST(SafePathComponent, Table)
{
    // Dots within a name are accepted; only a leading one is refused below, which also covers "."
    // and "..".
    for (const char* ok : {"de", "stream.m3u8", "seg_7-a.m4s", "a..b"}) EXPECT_TRUE(isSafePathComponent(ok)) << ok;
    for (const char* bad : {"", ".", "..", ".de", "a/b", "a b", "a\\b", "ä"})
        EXPECT_FALSE(isSafePathComponent(bad)) << bad;
    // The limit of 200 characters is inclusive.
    EXPECT_TRUE(isSafePathComponent(std::string(200, 'a')));
    EXPECT_FALSE(isSafePathComponent(std::string(201, 'a')));
    // The explicit length keeps the NUL byte in the string. Without it the literal would end after
    // "a", which is an accepted name.
    EXPECT_FALSE(isSafePathComponent(std::string("a\0b", 3)));
    EXPECT_FALSE(containsUnsafeCharacter("Video_1.mp4-x"));
    // This check looks at the characters alone; \x7f is the DEL control character, and "ä" lies
    // outside ASCII.
    for (const char* bad : {"a b", "ä", "a/b", "\x7f"}) EXPECT_TRUE(containsUnsafeCharacter(bad)) << bad;
}

TEST(StartFailureText, Table)
{
    EXPECT_EQ(startFailureText("bind: Address already in use [system:98]"),
              "Port belegt (läuft schon eine andere Instanz?)");
    // The number alone is enough: 98 is "address in use" on Linux, 48 on macOS.
    EXPECT_EQ(startFailureText("errno: 48"), "Port belegt (läuft schon eine andere Instanz?)");
    EXPECT_EQ(startFailureText("bind: Permission denied"), "keine Berechtigung für diesen Port");
    // Unrecognised text is passed on, with the line break turned into a space so the message stays
    // on one line.
    EXPECT_EQ(startFailureText("first\nsecond"), "first second");
}

TEST(JSONReaders, Members)
{
    EXPECT_EQ(jsonString(R"({"a":"x"})", "a"), std::optional<std::string>("x"));
    // A member of the wrong type, a body that is no object and a body that is no JSON all give an
    // empty optional, so a caller cannot tell them apart.
    EXPECT_EQ(jsonString(R"({"a":1})", "a"), std::nullopt);
    EXPECT_EQ(jsonString("[1]", "a"), std::nullopt);
    EXPECT_EQ(jsonString("nope", "a"), std::nullopt);
    EXPECT_EQ(jsonBool(R"({"on":true})", "on"), std::optional<bool>(true));
    EXPECT_EQ(jsonNumber(R"({"n":3})", "n"), std::optional<double>(3.0));
    // 0 and 1 count as a switch; any other number and a text do not.
    struct Case {
        const char* body;
        std::optional<bool> on;
    };
    // The value decides, not the notation: 1.0 is a switch just as 1 is, while 0.5 is not rounded
    // to either side.
    for (const auto& c : {Case{R"({"on":0})", false}, Case{R"({"on":1})", true}, Case{R"({"on":1.0})", true},
                          Case{R"({"on":2})", std::nullopt}, Case{R"({"on":0.5})", std::nullopt},
                          Case{R"({"on":"true"})", std::nullopt}, Case{R"([true])", std::nullopt}})
        EXPECT_EQ(jsonBool(c.body, "on"), c.on) << c.body;
    // A body nested deeper than the API's limit is no JSON, also for a harmless member.
    const std::string deep = R"({"a":"x","b":)" + std::string(200, '[') + std::string(200, ']') + "}";
    EXPECT_EQ(jsonString(deep, "a"), std::nullopt);
    // With the outer object this nests 101 levels against 201 above, so the limit lies between the
    // two.
    const std::string shallow = R"({"a":"x","b":)" + std::string(100, '[') + std::string(100, ']') + "}";
    EXPECT_EQ(jsonString(shallow, "a"), std::optional<std::string>("x"));
    // A number beyond the double range is no number, never an infinity or a wrapped integer.
    EXPECT_EQ(jsonNumber(R"({"n":1e999})", "n"), std::nullopt);
    // 1e300 is a valid double but far too large for an integer, so it is refused here although it
    // is a number.
    EXPECT_EQ(jsonInteger(R"({"n":1e300})", "n"), std::nullopt);
    EXPECT_EQ(jsonSeconds(R"({"seconds":-1e999})", "seconds"), std::nullopt);
}

TEST(Routing, RawPathAndDecodedParameters)
{
    Router router;
    int hit = 0;
    auto handler = [&hit](int n) {
        return [&hit, n](Request&, LiveRequestContext&) -> boost::asio::awaitable<Response> {
            hit = n;
            co_return Response(200);
        };
    };
    router.post("/api/speakers/mode", handler(1));
    router.del("/api/speakers/{id}", handler(2));
    router.get("/audio/{lang}/{file}", handler(3));
    router.get("/**", handler(4));
    LiveRequestContext c;
    EXPECT_NE(router.match(HTTPMethod::post, "/api/speakers/mode", c), nullptr);
    // The pattern with {id} would fit this path but is registered for DELETE, and the catch-all
    // for GET.
    EXPECT_EQ(router.match(HTTPMethod::post, "/api/speakers/x", c), nullptr);
    ASSERT_NE(router.match(HTTPMethod::get, "/audio/de/a%2Fb", c), nullptr);
    // The path is split while still encoded, so %2F does not separate segments; decoding happens
    // afterwards, in the parameter. A handler can therefore receive a slash in a single parameter.
    EXPECT_EQ(c.parameters["file"], "a/b");
    EXPECT_EQ(c.endpointPath, "/audio/{lang}/{file}");
    // No dot-segment normalisation: this is not /audio/de/x.
    ASSERT_NE(router.match(HTTPMethod::get, "/audio/de/../x", c), nullptr);
    // Taken as it stands the path has four segments, one too many for the audio route, so the
    // catch-all gets it.
    EXPECT_EQ(c.endpointPath, "/**");
    EXPECT_NE(router.match(HTTPMethod::get, "/", c), nullptr);
}

// The routes are looked up by their first segment, yet the first registered that matches
// still wins, whether it begins with a literal, a parameter or "**".
TEST(Routing, TheFirstRegisteredMatchWinsAcrossLiteralAndOpenRoutes)
{
    // The order of the registrations below is what this test is about; moving a line changes the
    // expected winners.
    Router router;
    auto handler = [](Request&, LiveRequestContext&) -> boost::asio::awaitable<Response> { co_return Response(200); };
    router.get("/audio/{lang}/stream.m3u8", handler);
    router.get("/{area}/x", handler);
    router.get("/audio/x", handler);
    router.get("/**", handler);
    router.get("/audio/{lang}/{file}", handler);
    router.get("/", handler);
    LiveRequestContext c;
    // Returns the pattern of the winning route, or "-" when none matches. The context is shared by
    // the calls, so the pattern is read only after a successful match.
    const auto matched = [&](std::string_view path) {
        return router.match(HTTPMethod::get, path, c) ? c.endpointPath : std::string("-");
    };
    EXPECT_EQ(matched("/audio/de/stream.m3u8"), "/audio/{lang}/stream.m3u8");
    // The parameter route came before the literal one of the same shape.
    EXPECT_EQ(matched("/audio/x"), "/{area}/x");
    EXPECT_EQ(matched("/other/x"), "/{area}/x");
    // The catch-all came before the segments' route and before "/".
    EXPECT_EQ(matched("/audio/de/seg1.m4s"), "/**");
    EXPECT_EQ(matched("/"), "/**");
    EXPECT_EQ(matched("/nothing/else/here"), "/**");
    EXPECT_EQ(router.match(HTTPMethod::post, "/audio/x", c), nullptr);
}

TEST(RequestParts, QueryAndCookies)
{
    Request r;
    // Both %20 and "+" stand for a space in a query value.
    r.target = "/ws?lang=de&since=12&x=a%20b&y=c+d";
    // The blank before the second semicolon must not end up in the cookie's value.
    r.headers = {{"Cookie", "a=1; dirazodevoz_avivavi=abc ; b=2"}};
    EXPECT_EQ(r.path(), "/ws");
    EXPECT_EQ(r.queryParameter("lang"), std::optional<std::string>("de"));
    EXPECT_EQ(r.queryParameter("x"), std::optional<std::string>("a b"));
    EXPECT_EQ(r.queryParameter("y"), std::optional<std::string>("c d"));
    EXPECT_EQ(r.queryParameter("none"), std::nullopt);
    EXPECT_EQ(r.cookie("dirazodevoz_avivavi"), std::optional<std::string>("abc"));
    // Field names are found regardless of case.
    EXPECT_EQ(r.header("COOKIE").has_value(), true);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

// The /api/v1 routes and the event stream on a real server on a loopback port.

#include "server/api/APIRoutes.hpp"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include "core/util/BundledResources.hpp"
#include "core/util/JSON.hpp"
#include "fakes/FakeControlAdapters.hpp"
#include "fakes/FakeLiveSessionController.hpp"
#include "scripted/MockSessionController.hpp"
#include "server/ServerHarness.hpp"
#include "server/api/APIOperations.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

// Runs a server over the fake controller with one token for each role: r reads, t is the
// technician, a the admin. Pings every 100 ms and status polls every 50 ms let the stream tests
// see both well within the 5 s a wait lasts by default.
struct APIServer {
    test::RunningServer rs{test::RunningServer::Setup{nullptr, [](LiveServer& server) {
                                                          server.apiShared().pingEvery = 100ms;
                                                          server.apiShared().statusEvery = 50ms;
                                                      }}};
    // The tokens go in through the running server's controller, so rs must be built first. As a
    // member it is, before this body runs.
    APIServer() { rs.controller->setTokens({{"r", Role::read}, {"t", Role::technician}, {"a", Role::admin}}); }
    int port() const { return rs.port; }
};

std::string bearer(const std::string& token) { return "Authorization: Bearer " + token; }

// Writes the request by hand. Each header is passed without its line end, which is added here, and
// the last empty line closes the head. "Connection: close" asks the server to end the connection
// after the reply.
test::HTTPReply del(int port, const std::string& target, const std::vector<std::string>& headers)
{
    std::string raw = "DELETE " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    for (const auto& h : headers) raw += h + "\r\n";
    return test::sendRaw(port, raw + "\r\n");
}

std::string errorMessage(const test::HTTPReply& reply)
{
    // With exceptions turned off, text that is no JSON parses to a discarded value. That is no
    // object either, so the check below covers both cases.
    const JSON body = JSON::parse(reply.body, nullptr, false);
    // A reply without an error object comes back whole in angle brackets, so a failed comparison
    // shows what the server really sent: an empty body reads "<>".
    if (!body.is_object() || !body.contains("error")) return "<" + reply.body + ">";
    return body["error"]["message"].get<std::string>();
}

// A client that reads a streamed reply as it comes.
class StreamClient {
public:
    // Connects and sends the request but reads nothing. Bytes are taken from the socket only
    // inside waitFor, so a client on which it isn't called leaves the server's data unread. io_ is
    // declared before socket_ because the socket is built on it.
    StreamClient(int port, const std::string& target, const std::vector<std::string>& headers = {}) : socket_(io_)
    {
        socket_.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)));
        std::string raw = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n";
        for (const auto& h : headers) raw += h + "\r\n";
        asio::write(socket_, asio::buffer(raw + "\r\n"));
    }
    // Reads until the received text holds `needle` (after what was consumed) or `wait` passes.
    bool waitFor(const std::string& needle, std::chrono::milliseconds wait = 5000ms)
    {
        const auto end = std::chrono::steady_clock::now() + wait;
        // The search comes before the checks for time and end, so a needle that arrived together
        // with the end of the stream is still found. On failure consumed_ stays put, and a later
        // wait searches the same text again.
        while (text_.find(needle, consumed_) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end || closed_) return false;
            char buffer[4096];
            bool done = false;
            // The handler writes to buffer and done, which live for one pass of the loop. It must
            // therefore have run before the pass ends, whether data came or not.
            socket_.async_read_some(asio::buffer(buffer), [&](boost::system::error_code ec, std::size_t n) {
                // An aborted read is our own cancel from below and says nothing about the
                // connection. Other errors, the end of the stream among them, mean no more text
                // will come.
                if (ec && ec != asio::error::operation_aborted) closed_ = true;
                text_.append(buffer, n);
                done = true;
            });
            // An io_context that has run out of work stays stopped until it is restarted. Without
            // this the second pass would return at once and read nothing.
            io_.restart();
            io_.run_for(100ms);
            if (!done) {
                // Nothing came within 100 ms. The read is cancelled and the context run once more
                // so that the handler fires now. Left pending, it would write to a buffer that no
                // longer exists when the next pass runs the context.
                socket_.cancel();
                io_.restart();
                io_.run();
            }
        }
        // Moves just behind the match, so waits in a row also prove the order of what they find. A
        // needle of 8 characters found at 100 makes the next search begin at 108.
        consumed_ = text_.find(needle, consumed_) + needle.size();
        return true;
    }
    // Everything received since the connect, the HTTP head included, no matter how much waitFor
    // has consumed. Absence checks look through this whole text.
    const std::string& text() const { return text_; }
    void close()
    {
        // The error codes are taken and ignored: shutting down a socket whose peer has already
        // gone would otherwise throw and fail the test.
        boost::system::error_code ec;
        socket_.shutdown(tcp::socket::shutdown_both, ec);
        socket_.close(ec);
    }

private:
    asio::io_context io_;
    tcp::socket socket_;
    std::string text_;
    std::size_t consumed_ = 0;
    bool closed_ = false;
};

TEST(APIRoutesTest, RolesDecideWhoMayCallWhat)
{
    APIServer api;
    const int port = api.port();
    const auto anonymous = test::get(port, "/api/v1/status");
    EXPECT_EQ(anonymous.status, 401);
    EXPECT_EQ(errorMessage(anonymous), "Anmeldung nötig");
    // A token in the query counts only on the stream.
    EXPECT_EQ(test::get(port, "/api/v1/status?token=a").status, 401);

    // The documentation answers without any token, unlike the status route above.
    const auto docs = test::get(port, "/api/v1/docs");
    EXPECT_EQ(docs.status, 200);
    EXPECT_EQ(docs.header("content-type"), "text/markdown; charset=utf-8");
    EXPECT_NE(docs.body.find("# Kelvane Live JSON API"), std::string::npos);

    // The reader's token is known but its role is too low, hence 403 and not the 401 of a caller
    // without a token. The message names the role that is needed.
    const auto readOnly = test::put(port, "/api/v1/ablauf", "{}", {bearer("r")});
    EXPECT_EQ(readOnly.status, 403);
    EXPECT_EQ(errorMessage(readOnly), "Rolle technik nötig");
    EXPECT_EQ(errorMessage(test::post(port, "/api/v1/glossary", "{}", {bearer("t")})), "Rolle admin nötig");

    // The scheme is matched without regard to case, and blanks around the token are dropped.
    const auto status = test::get(port, "/api/v1/status", {"Authorization: BEARER   r  "});
    EXPECT_EQ(status.status, 200);
    EXPECT_EQ(status.header("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(status.header("cache-control"), "no-store");
    const JSON body = JSON::parse(status.body);
    EXPECT_EQ(body["api"], 1);
    EXPECT_TRUE(body.contains("schluessel"));

    for (const std::string target : {"/api/v1/languages", "/api/v1/transcript", "/api/v1/sessions", "/api/v1/briefing",
                                     "/api/v1/propresenter", "/api/v1/ablauf", "/api/v1/vorausschau", "/api/v1/cues"})
        EXPECT_EQ(test::get(port, target, {bearer("r")}).status, 200) << target;
    EXPECT_EQ(test::get(port, "/api/v1/glossary", {bearer("t")}).status, 200);
    // The admin passes the role check, so this 404 is about the term, which the glossary doesn't
    // hold. With no term parameter at all the same message comes back, quoting an empty name.
    EXPECT_EQ(del(port, "/api/v1/glossary?term=x", {bearer("a")}).status, 404);
    EXPECT_EQ(errorMessage(del(port, "/api/v1/glossary", {bearer("a")})), "„“ steht nicht im Glossar");
}

TEST(APIRoutesTest, BodiesParametersAndIdentifiers)
{
    APIServer api;
    const int port = api.port();
    // The limit of 4 KiB is inclusive. 4097 blanks are refused for their size with 413, while 4096
    // pass that check and fail later, with 400, because they hold no id.
    const auto over = test::post(port, "/api/v1/ablauf/gezeigt", std::string(4097, ' '), {bearer("t")});
    EXPECT_EQ(over.status, 413);
    EXPECT_EQ(errorMessage(over), "Anfrage zu groß (höchstens 4 KiB)");
    const auto at = test::post(port, "/api/v1/ablauf/gezeigt", std::string(4096, ' '), {bearer("t")});
    EXPECT_EQ(at.status, 400);
    EXPECT_EQ(errorMessage(at), "id fehlt");

    // Refused as names: a leading dot, two dots, 201 characters, an encoded blank and an encoded
    // slash. The last two show that the check sees the decoded text. These replies have an empty
    // body, not the JSON error of the other refusals.
    for (const std::string& id : std::vector<std::string>{".hidden", "..", std::string(201, 'a'), "a%20b", "a%2Fb"}) {
        const auto refused = test::get(port, "/api/v1/sessions/" + id + "/transcript", {bearer("r")});
        EXPECT_EQ(refused.status, 400) << id;
        EXPECT_TRUE(refused.body.empty());
    }
    EXPECT_EQ(test::get(port, "/api/v1/sessions/aktuell/transcript", {bearer("r")}).status, 200);
    // 200 characters is the longest name accepted, so this one passes the check and fails only in
    // the lookup, with a message that repeats it.
    EXPECT_EQ(errorMessage(test::get(port, "/api/v1/sessions/" + std::string(200, 'a') + "/transcript", {bearer("r")})),
              "Sitzung " + std::string(200, 'a') + " nicht gefunden");
    EXPECT_EQ(errorMessage(test::get(port, "/api/v1/sessions/x/vtt/de", {bearer("r")})), "keine WebVTT-Datei");

    // Within one route the role needed depends on the key: the technician may set hints, but a
    // topic takes the admin, who succeeds with the same body further down.
    const auto topic = test::put(port, "/api/v1/briefing", R"({"topic":"Ostern"})", {bearer("t")});
    EXPECT_EQ(topic.status, 403);
    EXPECT_EQ(errorMessage(topic), "Thema ändern braucht das Token „Alles“");
    EXPECT_EQ(test::put(port, "/api/v1/briefing", R"({"hints":"Taufe"})", {bearer("t")}).status, 200);
    // No JSON, nothing at all, an array and an object cut off before its brace get the same
    // answer.
    for (const std::string body : {"kein JSON", "", R"(["hints","Ostern"])", R"({"hints":"Ostern")"}) {
        const auto refused = test::put(port, "/api/v1/briefing", body, {bearer("t")});
        EXPECT_EQ(refused.status, 400) << body;
        EXPECT_EQ(errorMessage(refused), "JSON-Objekt erwartet") << body;
    }
    // The hints set before the four refused bodies are still there, so a refusal changes nothing.
    EXPECT_EQ(JSON::parse(test::get(port, "/api/v1/briefing", {bearer("t")}).body)["hints"], "Taufe");
    EXPECT_EQ(test::put(port, "/api/v1/briefing", R"({"topic":"Ostern"})", {bearer("a")}).status, 200);
    // A mode of the wrong type counts as missing.
    EXPECT_EQ(errorMessage(test::post(port, "/api/v1/speaker", R"({"mode":5})", {bearer("t")})), "mode fehlt");
    // The action in the path is case-sensitive: "Start" is unknown, "start" below begins the
    // session.
    EXPECT_EQ(errorMessage(test::post(port, "/api/v1/session/Start", "", {bearer("t")})),
              "Aktion muss start, stop, pause oder resume sein");
    EXPECT_EQ(JSON::parse(test::post(port, "/api/v1/session/start", "", {bearer("t")}).body)["live"], true);

    // A hostile body nested deep (within the body limit) is simply no object.
    const std::string deep = std::string(30000, '[') + std::string(30000, ']');
    EXPECT_EQ(errorMessage(test::post(port, "/api/v1/glossary", deep, {bearer("a")})), "term fehlt oder ist zu lang");
}

TEST(APIRoutesTest, QueryIntegersFallBackToTheDefault)
{
    APIServer api;
    // 30 sentences are few enough for the default limit to return them all, so a count of 30 shows
    // that the value was ignored.
    api.rs.controller->setSentences(test::numberedSentences(1, 30));
    const auto count = [&](const std::string& limit) {
        return JSON::parse(test::get(api.port(), "/api/v1/transcript?limit=" + limit, {bearer("r")}).body)["sentences"]
            .size();
    };
    // None of these is a whole number that fits: the long one exceeds 64 bits, and "%207" decodes
    // to a blank before the 7, which isn't skipped.
    for (const std::string fallback : {"abc", "", "1.5", "99999999999999999999", "+", "%207"})
        EXPECT_EQ(count(fallback), 30u) << fallback;
    // "%2B7" decodes to "+7", and a leading plus is accepted.
    EXPECT_EQ(count("%2B7"), 7u);
    // A negative number is a valid integer, so it doesn't fall back to the default but is raised
    // to the smallest limit, 1.
    EXPECT_EQ(count("-3"), 1u);
}

// The routes against the mock session, which keeps a running order.
struct MockAPIServer {
    // The order of the members matters: the mock takes its executor from the pool, and the server
    // takes its roles from the mock. They are destroyed in reverse, so the server goes first and
    // the pool last.
    boost::asio::thread_pool pool{1};
    MockSessionControllerPtr mock = [this] {
        MockSessionController::Config config;
        // An hour is far longer than the test runs, so the interval doesn't elapse during it.
        config.sentenceInterval = 3600s;
        config.tokenRead = "r";
        config.tokenTechnician = "t";
        config.tokenAdmin = "a";
        return MockSessionController::create(pool.get_executor(), config);
    }();
    // The first hook replaces the roles in the configuration by the mock's. The second is null, so
    // the ping and status intervals keep their defaults here.
    test::RunningServer rs{
        test::RunningServer::Setup{[m = mock](LiveServerConfig& c) { c.roles = ControllerRoles::of(m); }, nullptr}};
};

TEST(APIRoutesTest, RunningOrderRoundTripsThroughTheMockSession)
{
    MockAPIServer api;
    const int port = api.rs.port;
    // One entry with a part, one whose place can't be recognised, and one name, so a single order
    // covers the part, the warning and the plain round trip.
    const std::string order = R"({"titel":"Sonntag","eintraege":[
        {"art":"vers","id":"l","stelle":"Psalm 23","teile":[{"id":"l1","stelle":"Psalm 23,1-3"}]},
        {"art":"vers","id":"v","stelle":"Lied 5"},
        {"art":"name","id":"p","name":"Anna Meier","rolle":"Lektorin"}]})";
    const auto set = test::put(port, "/api/v1/ablauf", order, {bearer("t")});
    ASSERT_EQ(set.status, 200) << set.body;
    const JSON view = JSON::parse(set.body);
    EXPECT_EQ(view["eintraege"].size(), 3u);
    // An unknown place is a warning and not a refusal: the order is kept with all three entries.
    // Entries are counted from 1 in the text. JSON braces around one string make an array of one.
    EXPECT_EQ(view["warnungen"], (JSON{"Eintrag 2: Stelle „Lied 5“ nicht erkannt"}));
    EXPECT_EQ(view["stellen"].size(), 2u);

    // A bare list without the surrounding object is read as the entries, since the complaint is
    // about entry 1 and not about the form of the body.
    const auto refused = test::put(port, "/api/v1/ablauf", R"([{"art":"lied","id":"x"}])", {bearer("t")});
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(errorMessage(refused), "Eintrag 1: art muss vers, name oder ansage sein");
    EXPECT_EQ(errorMessage(test::post(port, "/api/v1/ablauf/gezeigt", R"({"id":"z"})", {bearer("t")})),
              "Kennung nicht im Ablauf");
    // Showing part l1 of entry l marks the part alone; the entry's own id does not appear in the
    // list.
    const auto shown = test::post(port, "/api/v1/ablauf/gezeigt", R"({"id":"l","teil":"l1"})", {bearer("t")});
    EXPECT_EQ(JSON::parse(shown.body), (JSON{{"ok", true}, {"gezeigt", {"l1"}}}));

    const JSON read = JSON::parse(test::get(port, "/api/v1/ablauf", {bearer("r")}).body);
    EXPECT_EQ(read["titel"], "Sonntag");
    EXPECT_EQ(read["eintraege"][2],
              (JSON{{"art", "name"}, {"id", "p"}, {"name", "Anna Meier"}, {"rolle", "Lektorin"}}));
    EXPECT_EQ(read["gezeigt"], (JSON{"l1"}));
    // The warnings come with a later read as well, not just in the answer to the PUT.
    EXPECT_EQ(read["warnungen"], view["warnungen"]);

    // A title alone is no running order: it is refused and the order stays.
    const auto titleOnly = test::put(port, "/api/v1/ablauf", R"({"titel":"Abendgottesdienst"})", {bearer("t")});
    EXPECT_EQ(titleOnly.status, 400);
    EXPECT_EQ(errorMessage(titleOnly), "eintraege muss eine Liste sein");
    // A pasted text of 2 MB is refused with the limit named, and the order stays.
    const std::string pasted =
        R"({"eintraege":[{"art":"ansage","id":"a","text":")" + std::string(2 << 20, 'x') + "\"}]}";
    const auto tooLarge = test::put(port, "/api/v1/ablauf", pasted, {bearer("t")});
    // 2 << 20 is 2097152 characters, eight times the 262144 bytes of 256 KiB.
    EXPECT_EQ(tooLarge.status, 413);
    EXPECT_EQ(errorMessage(tooLarge), "Ablauf zu groß: höchstens 256 KiB");
    const auto after = test::get(port, "/api/v1/ablauf", {bearer("r")});
    EXPECT_EQ(JSON::parse(after.body)["eintraege"].size(), 3u);
    // The time of the change is written with at most three decimals, as every time of the API.
    const auto at = after.body.find("\"geaendert\":");
    // Looked up in the raw text because parsing would turn the number into a double and lose how
    // many digits were written.
    ASSERT_NE(at, std::string::npos) << after.body;
    // The key with its quotes and colon is 12 characters long, so the number starts at at + 12 and
    // ends before the next comma or brace.
    const std::string number = after.body.substr(at + 12, after.body.find_first_of(",}", at) - at - 12);
    const auto point = number.find('.');
    // For "12.345" the point is at 2 and the size is 6, which leaves 6 - 2 - 1 = 3 decimals. A
    // number without a point passes too.
    EXPECT_TRUE(point == std::string::npos || number.size() - point - 1 <= 3) << number;
}

TEST(APIRoutesTest, ANumberThatIsNotFiniteIsWrittenAsNull)
{
    APIServer api;
    SessionInfo info;
    info.live = true;
    info.title = "Sonntag";
    // The session start is worked out from the uptime, so one NaN reaches two fields of the
    // answer.
    info.uptime = std::numeric_limits<double>::quiet_NaN();
    api.rs.controller->setStatus(info);
    const auto status = test::get(api.port(), "/api/v1/status", {bearer("r")});
    EXPECT_EQ(status.status, 200);
    const JSON body = JSON::parse(status.body);
    // Only the one value is null; the rest of the answer is there.
    EXPECT_EQ(body.value("title", ""), "Sonntag") << status.body;
    EXPECT_EQ(body.value("live", false), true) << status.body;
    // Asserted, because at() throws on a key that is missing. The keys must be present with null
    // and not be left out.
    ASSERT_TRUE(body.contains("uptime") && body.contains("sessionStart")) << status.body;
    EXPECT_TRUE(body.at("uptime").is_null()) << status.body;
    EXPECT_TRUE(body.at("sessionStart").is_null()) << status.body;
}

TEST(APIRoutesTest, HeadAnswersEveryGetRouteWithoutItsBody)
{
    APIServer api;
    for (const std::string path : {"/api/v1/status", "/api/v1/ablauf", "/api/v1/briefing"}) {
        SCOPED_TRACE(path);
        // The GET reply is the yardstick: HEAD must give the same status and content type with an
        // empty body.
        const auto got = test::get(api.port(), path, {bearer("r")});
        ASSERT_EQ(got.status, 200);
        const auto head = test::sendRaw(
            api.port(),
            "HEAD " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + bearer("r") + "\r\n\r\n", true);
        EXPECT_EQ(head.status, 200);
        EXPECT_EQ(head.body, "");
        EXPECT_EQ(head.header("content-type"), got.header("content-type"));
    }
    // The login is asked as for GET.
    EXPECT_EQ(test::head(api.port(), "/api/v1/ablauf").status, 401);
}

TEST(APIRoutesTest, ARunningOrderTheSessionCannotKeepIsOurFailureNotTheCallers)
{
    APIServer api;
    // Bad input stays the caller's fault.
    EXPECT_EQ(test::put(api.port(), "/api/v1/ablauf", "kein JSON", {bearer("t")}).status, 400);
    // The fake session has no running order: the refusal is the server's, with its text.
    const auto reply =
        test::put(api.port(), "/api/v1/ablauf", R"({"eintraege":[{"art":"ansage","id":"a"}]})", {bearer("t")});
    EXPECT_EQ(reply.status, 500);
    // The whole body is compared, which pins the shape of an error as well as its text.
    EXPECT_EQ(reply.body, R"({"error":{"message":"Ablauf nicht verfügbar"}})");
}

// The routes the document names, each as "METHOD /whole/path": in a heading ("### GET /status,
// PUT /status", below /api/v1 unless the path begins with /api/) and in the first cell of a table
// row ("| `GET /api/x`, `POST /api/x` | …", whole paths). "WS" names a socket.
std::set<std::string> documentedRoutes(std::istream& in)
{
    // std::less<> lets contains() look up a string_view without building a string first.
    static const std::set<std::string, std::less<>> methods{"GET", "HEAD", "POST", "PUT", "DELETE", "WS"};
    std::set<std::string> out;
    // Turns one item into a route, or drops it when it doesn't begin with a known method and a
    // path. Whatever follows the path is cut off: "GET /status (short)" in a heading gives "GET
    // /api/v1/status".
    const auto take = [&](std::string_view item, bool belowV1) {
        while (item.starts_with(' ')) item.remove_prefix(1);
        const auto space = item.find(' ');
        if (space == std::string_view::npos || !methods.contains(item.substr(0, space))) return;
        std::string path(item.substr(space + 1));
        if (const auto end = path.find(' '); end != std::string::npos) path.resize(end);
        if (!path.starts_with('/')) return;
        // A heading that already spells out a path below /api/ keeps it; a prefix would double it.
        if (belowV1 && !path.starts_with("/api/")) path = "/api/v1" + path;
        out.insert(std::string(item.substr(0, space)) + " " + path);
    };
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("### ")) {
            std::string_view rest = std::string_view(line).substr(4);
            for (auto comma = rest.find(','); comma != std::string_view::npos; comma = rest.find(',')) {
                take(rest.substr(0, comma), true);
                rest.remove_prefix(comma + 1);
            }
            // The last item has no comma after it, and neither has a single one, so the loop above
            // leaves it for this call.
            take(rest, true);
        } else if (line.starts_with("| `")) {
            // The first cell, from its opening backtick at index 2 up to the next " |". In a row
            // without a second bar the count is huge, and substr then takes the rest of the line.
            const std::string_view cell = std::string_view(line).substr(2, line.find(" |", 2) - 2);
            for (auto open = cell.find('`'); open != std::string_view::npos;) {
                // Backticks are taken in pairs, so the comma between two routes in a cell is
                // skipped. One left without a partner ends the row.
                const auto close = cell.find('`', open + 1);
                if (close == std::string_view::npos) break;
                take(cell.substr(open + 1, close - open - 1), false);
                open = cell.find('`', close + 1);
            }
        }
    }
    return out;
}

TEST(APIRoutesTest, TheDocumentNamesEveryRoute)
{
    // With control desks, so that their routes are registered too.
    test::RunningServer rs{test::RunningServer::Setup{
        [](LiveServerConfig& c) { c.controlAdapters = std::make_shared<FakeControlAdapters>(); }, {}}};
    const auto file = BundledResources::url("docs/API.md");
    ASSERT_TRUE(file);
    std::ifstream in(*file);
    const std::set<std::string> named = documentedRoutes(in);

    // Every route the server registers has its line; a HEAD counts as documented with its GET.
    std::set<std::string> registered;
    for (const auto& [method, pattern] : rs.server->buildRouter()->routeList()) {
        const std::string route = std::string(toString(method)) + " " + pattern;
        registered.insert(route);
        // "HEAD /x" passes when the document names "GET /x".
        const bool documented =
            named.contains(route) || (method == HTTPMethod::head && named.contains("GET " + pattern));
        EXPECT_TRUE(documented) << route << " is in no line of docs/API.md";
    }
    // A lower bound, so that an empty or badly shortened route list can't pass the loop above
    // unnoticed.
    EXPECT_GE(registered.size(), 170u);
    // Shows that the control desk routes really were registered and so were compared as well.
    EXPECT_TRUE(registered.contains("POST /api/control-adapters/test/{kind}"));
    // And the document names no route that is not there (any more).
    std::vector<std::string> sockets;
    for (const auto& route : named) {
        if (route.starts_with("WS ")) {
            // Drops the "WS " and keeps the path. Sockets aren't in the HTTP route list, so they
            // are set aside for the match below.
            sockets.push_back(route.substr(3));
            continue;
        }
        EXPECT_TRUE(registered.contains(route)) << route << " is documented but not registered";
    }
    // The socket routes cannot be listed: each documented one must be there, and the document
    // must name these.
    const auto socketRouter = rs.server->buildWebSocketRouter();
    for (const auto& path : sockets) {
        LiveRequestContext context;
        EXPECT_NE(socketRouter->match(path, context), nullptr) << path;
    }
    std::sort(sockets.begin(), sockets.end());
    EXPECT_EQ(sockets, (std::vector<std::string>{"/api/events", "/api/regie/live", "/api/v1/ws", "/ws", "/ws-audio"}));
}

TEST(APIRoutesTest, StreamSendsHelloBacklogAndLiveMessages)
{
    APIServer api;
    auto& controller = *api.rs.controller;
    SessionInfo info;
    info.live = true;
    info.uptime = 5;
    controller.setStatus(info);
    // Sentences 1 to 41 with since=39 leave exactly 40 and 41 for the backlog.
    controller.setSentences(test::numberedSentences(1, 41));

    EXPECT_EQ(test::get(api.port(), "/api/v1/stream").status, 401);

    StreamClient client(api.port(), "/api/v1/stream?token=r&lang=de,en&since=39");
    // The empty line ends the HTTP head, so both headers are in the text before they are looked
    // for.
    ASSERT_TRUE(client.waitFor("\r\n\r\n"));
    EXPECT_NE(client.text().find("Content-Type: text/event-stream; charset=utf-8"), std::string::npos);
    EXPECT_NE(client.text().find("X-Accel-Buffering: no"), std::string::npos);
    ASSERT_TRUE(client.waitFor("retry: 2000\n\n"));
    ASSERT_TRUE(client.waitFor("event: hello\ndata: {"));
    ASSERT_TRUE(client.waitFor("\n\nevent: backlog\ndata: {\"sentences\":[{"));
    EXPECT_TRUE(client.waitFor("\"seq\":40"));
    EXPECT_TRUE(client.waitFor("\"seq\":41"));
    // The source language is not counted: one reader of en.
    EXPECT_TRUE(test::eventually([&] { return controller.readers()["en"] == 1; }));
    EXPECT_EQ(controller.readers()["de"], 0);
    EXPECT_TRUE(test::eventually([&] { return api.rs.server->apiShared().monitor.connectionCount() == 1; }));
    {
        // The server changes this map from its own side, so it is read under the monitor's mutex.
        // The block releases the lock before the test goes on.
        std::lock_guard lock(api.rs.server->apiShared().monitor.mutex);
        EXPECT_TRUE(api.rs.server->apiShared().monitor.connections.begin()->second.token);
        EXPECT_EQ(api.rs.server->apiShared().monitor.connections.begin()->second.art, "sse");
    }

    // Live messages once the server's pump runs.
    ASSERT_TRUE(test::eventually([&] { return controller.eventStreams() > 0; }));
    Sentence next(42, SourceLanguage::de(), "Amen.");
    controller.emit(PipelineEvent{PipelineEvent::Sentence{next}});
    ASSERT_TRUE(client.waitFor("event: sentence\nid: 42\ndata: {"));
    controller.emit(PipelineEvent{PipelineEvent::Translation{42, "en", "Amen."}});
    ASSERT_TRUE(client.waitFor("event: translation\ndata: {"));
    // French is outside the filter. The partial sent after it serves as a marker: once that has
    // arrived, a French text would have come before it, so its absence can be checked without
    // waiting.
    controller.emit(PipelineEvent{PipelineEvent::Translation{42, "fr", "Ainsi soit-il."}});
    controller.emit(PipelineEvent{PipelineEvent::Partial{"und", SourceLanguage::de()}});
    ASSERT_TRUE(client.waitFor("event: partial\n"));
    EXPECT_EQ(client.text().find("Ainsi"), std::string::npos);
    EXPECT_TRUE(client.waitFor("event: ping\ndata: {\"type\":\"ping\"}\n\n"));

    // A changed status comes by the poll.
    info.listeners = 4;
    controller.setStatus(info);
    EXPECT_TRUE(client.waitFor("event: status\n"));

    // A client that goes away must be taken out of both counts, the readers for each language and
    // the monitor's connections.
    client.close();
    EXPECT_TRUE(test::eventually([&] { return controller.readers()["en"] == 0; }));
    EXPECT_TRUE(test::eventually([&] { return api.rs.server->apiShared().monitor.connectionCount() == 0; }));
}

TEST(APIRoutesTest, StreamResumesAfterTheLastEventIDAndHonoursPartialOff)
{
    APIServer api;
    api.rs.controller->setSentences(test::numberedSentences(1, 50));
    // The header works like since: after 41 the backlog begins with 42. The partial=0 comes back
    // in the hello as "partials":false.
    StreamClient resumed(api.port(), "/api/v1/stream?partial=0", {bearer("r"), "Last-Event-ID: 41"});
    ASSERT_TRUE(resumed.waitFor("event: backlog\n"));
    // Waits for the empty line that ends the backlog frame. Before that the text could be cut
    // short, and the absence checks below would prove nothing.
    ASSERT_TRUE(resumed.waitFor("\n\n"));
    const auto backlogAt = resumed.text().find("event: backlog");
    const std::string backlog = resumed.text().substr(backlogAt);
    EXPECT_EQ(backlog.find("\"seq\":41,"), std::string::npos);
    EXPECT_NE(backlog.find("\"seq\":42,"), std::string::npos);
    // No translations without a filter.
    EXPECT_EQ(backlog.find("translations"), std::string::npos);
    EXPECT_NE(resumed.text().find("\"partials\":false"), std::string::npos);
    EXPECT_NE(resumed.text().find("\"langs\":[]"), std::string::npos);

    // A since beyond the newest number (the numbering started again) reads from the start.
    StreamClient restarted(api.port(), "/api/v1/stream?since=900", {bearer("r")});
    ASSERT_TRUE(restarted.waitFor("event: backlog\n"));
    EXPECT_TRUE(restarted.waitFor("\"seq\":1,"));

    StreamClient noBacklog(api.port(), "/api/v1/stream", {bearer("r")});
    ASSERT_TRUE(noBacklog.waitFor("event: hello\n"));
    // Without since or Last-Event-ID there is no backlog. That can only be shown by waiting, so
    // the time is kept short.
    EXPECT_FALSE(noBacklog.waitFor("event: backlog", 300ms));
}

TEST(APIRoutesTest, AClientThatDoesNotReadHoldsUpNoOther)
{
    APIServer api;
    auto& controller = *api.rs.controller;
    // waitFor is not called on this client, so its data piles up unread.
    StreamClient stuck(api.port(), "/api/v1/stream", {bearer("r")});
    StreamClient reader(api.port(), "/api/v1/stream", {bearer("r")});
    ASSERT_TRUE(reader.waitFor("event: hello\n"));
    ASSERT_TRUE(test::eventually([&] { return controller.eventStreams() > 0; }));
    // 20 MB of sentences: far more than the stuck client's socket holds.
    const std::string text(20000, 'x');
    std::int64_t seq = 0;
    // Ten rounds of 100 sentences with 20000 characters each make the 20 MB. The reader must reach
    // the last number of a round before the next begins, so it is at most 100 sentences behind.
    for (int round = 0; round < 10; ++round) {
        for (int i = 0; i < 100; ++i)
            controller.emit(PipelineEvent{PipelineEvent::Sentence{Sentence(++seq, SourceLanguage::de(), text)}});
        ASSERT_TRUE(reader.waitFor("id: " + std::to_string(seq) + "\n", 10000ms)) << seq;
    }
    // Every sentence reached the reading client, in order.
    std::size_t count = 0;
    for (std::size_t at = reader.text().find("event: sentence\n"); at != std::string::npos;
         at = reader.text().find("event: sentence\n", at + 1))
        ++count;
    EXPECT_EQ(count, 1000u);
    stuck.close();
}

TEST(APIRoutesTest, EventSocketSendsTheSameMessages)
{
    APIServer api;
    // Without a token the upgrade is refused.
    EXPECT_NE(test::upgrade(api.port(), "/api/v1/ws").status, 101);
    test::TestWebSocket socket(api.port(), "/api/v1/ws?token=r&lang=*");
    const auto hello = socket.read();
    ASSERT_TRUE(hello);
    const JSON message = JSON::parse(*hello);
    EXPECT_EQ(message["type"], "hello");
    EXPECT_EQ(message["langs"], "*");
    ASSERT_TRUE(test::eventually([&] { return api.rs.controller->eventStreams() > 0; }));
    api.rs.controller->emit(PipelineEvent{PipelineEvent::Sentence{Sentence(3, SourceLanguage::de(), "Amen.")}});
    std::optional<std::string> text;
    // Status and ping messages may come first and are skipped. An empty read ends the loop, and
    // the assertion after it then fails.
    while ((text = socket.read()) && JSON::parse(*text)["type"] != "sentence") {}
    ASSERT_TRUE(text);
    EXPECT_EQ(JSON::parse(*text)["seq"], 3);
    EXPECT_TRUE(test::eventually([&] { return api.rs.server->apiShared().monitor.connectionCount() == 1; }));
    socket.close();
    EXPECT_TRUE(test::eventually([&] { return api.rs.server->apiShared().monitor.connectionCount() == 0; }));
}

TEST(APIRoutesTest, SSEFramesAndLanguageValues)
{
    // A sentence alone gets an id line, although a translation carries a seq too. An event stream
    // client sends the last id back when it reconnects, so an id on a late translation would move
    // its resume point backwards.
    EXPECT_EQ(sseFrame(R"({"seq":4,"type":"sentence"})"),
              "event: sentence\nid: 4\ndata: {\"seq\":4,\"type\":\"sentence\"}\n\n");
    EXPECT_EQ(sseFrame(R"({"seq":4,"type":"translation"})"),
              "event: translation\ndata: {\"seq\":4,\"type\":\"translation\"}\n\n");
    // Text that can't be parsed has no type to name the event, so it goes out unchanged under
    // "message".
    EXPECT_EQ(sseFrame("kaputt"), "event: message\ndata: kaputt\n\n");
    // The languages come out sorted, whatever order the filter was given in.
    EXPECT_EQ(langsValue(LangFilter::some({"fr", "en"})), JSON::array({"en", "fr"}));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

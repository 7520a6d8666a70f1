/*
 * Runs a server on the loopback address and checks logging in, session cookies, bearer tokens,
 * logging out, the slowing of guesses and the origin check on cookies. Apart from one table test
 * that calls cookieMayAct directly, the tests start a server, send it HTTP requests and compare
 * status, headers and body text. Passwords and tokens sit in the fake controller behind the
 * server, so a test changes them there and looks for the effect in the next reply. The session
 * file can lag behind a reply, so waitUntilWritten has to come before a look at the file. Two
 * fixtures replace the login pause: one passes at once on a manual clock, the other never ends.
 */
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include "ServerHarness.hpp"
#include "core/settings/AppSettings.hpp"
#include "core/util/JSON.hpp"
#include "fakes/FakeLiveSessionController.hpp"
#include "fakes/ManualClock.hpp"
#include "server/AccessControl.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::RunningServer;

// Takes what stands between the first '=' and the first ';', so "name=ab12; Path=/" gives "ab12".
// Without an '=' the npos + 1 wraps to 0 and the text is taken from its start, so a refused login
// does not throw here but shows up in a later check.
std::string cookieOf(const test::HTTPReply& r)
{
    const auto header = r.header("set-cookie");
    const auto start = header.find('=') + 1;
    return header.substr(start, header.find(';') - start);
}

// Returns the whole header line, name included, because the request helpers take extra headers as
// finished lines.
std::string cookieHeader(const std::string& id) { return "Cookie: dirazodevoz_avivavi=" + id; }

test::HTTPReply login(int port, const std::string& body) { return test::post(port, "/api/login", body); }

// The order of the members matters: the setup callbacks of s use data, clock and pauses while s is
// being constructed, so those three must be declared before it. Destruction runs the other way
// round, so the server is gone before its folder is.
struct LoginServer {
    test::TempDir data;
    // The seconds of each slowed login, in order. A login that passes without a wait adds nothing,
    // so an unchanged size shows that nobody was held up.
    std::shared_ptr<std::vector<double>> pauses = std::make_shared<std::vector<double>>();
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    RunningServer s{RunningServer::Setup{[this](LiveServerConfig& c) {
                                             c.sessionsFile = data / "admin-sessions.json";
                                             // This level still lets the line about failed logins
                                             // through, which the test of repeated failures reads
                                             // back from stderr.
                                             c.logLevel = ServerLogLevel::warning;
                                             // The server gets the same clock that the pause
                                             // advances, so a pause of 2 seconds also moves the
                                             // server's time on by 2 seconds without any real
                                             // waiting.
                                             c.clock = clock;
                                         },
                                         [this](LiveServer& server) {
                                             // Local copies let the inner callback own the two
                                             // shared pointers instead of holding this.
                                             auto p = pauses;
                                             auto manual = clock;
                                             // The waits pass on the manual clock at once.
                                             server.setLoginPause(
                                                 [p, manual](double seconds) -> boost::asio::awaitable<void> {
                                                     p->push_back(seconds);
                                                     manual->advance(seconds);
                                                     // With no co_await in the body, this co_return is
                                                     // what makes the lambda a coroutine.
                                                     co_return;
                                                 });
                                         }}};
    // Setting the passwords after the start is enough while no session file exists. A server that
    // loads old sessions needs them earlier, as SessionsSurviveARestartOfTheServer shows.
    LoginServer() { s.controller->setPasswords("admin-pw", "technik-pw"); }
};

TEST(Login, WrongMissingOrNonTextPasswordsAreRefusedAlike)
{
    LoginServer l;
    // In turn: a wrong text, an empty text, a number, a missing key, an array, no JSON at all and
    // an empty body. The same reply for all of them means that a client cannot tell a malformed
    // request from a wrong password.
    for (const char* body :
         {R"({"password":"falsch"})", R"({"password":""})", R"({"password":12})", R"({})", "[]", "kein json", ""}) {
        auto r = login(l.s.port, body);
        EXPECT_EQ(r.status, 401) << body;
        EXPECT_EQ(r.reason, "Unauthorized");
        EXPECT_EQ(r.body, R"({"error":{"message":"Passwort falsch"}})") << body;
        EXPECT_FALSE(r.has("set-cookie"));
    }
    // An empty password setting matches nothing, not even an empty password.
    l.s.controller->setPasswords("admin-pw", "");
    EXPECT_EQ(login(l.s.port, R"({"password":""})").status, 401);
}

TEST(Login, TheRightPasswordGivesTheRoleAndTheCookie)
{
    LoginServer l;
    auto r = login(l.s.port, R"({"password":"technik-pw"})");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body, R"({"role":"technik"})");
    EXPECT_EQ(r.header("cache-control"), "no-store");
    EXPECT_EQ(r.header("content-type"), "application/json; charset=utf-8");
    const auto cookie = r.header("set-cookie");
    EXPECT_TRUE(cookie.starts_with("dirazodevoz_avivavi=")) << cookie;
    // 31536000 seconds are 365 days of 86400 seconds, so the cookie outlives a restart of the
    // browser.
    for (const char* attribute : {"; Max-Age=31536000", "; Path=/", "; HttpOnly", "; SameSite=Lax"})
        EXPECT_NE(cookie.find(attribute), std::string::npos) << attribute;
    // Without Domain a browser returns the cookie to this host only, and without Secure it also
    // sends it over plain HTTP, which this server speaks. The search covers the whole header, id
    // included, but a hex id cannot spell any of these words.
    for (const char* absent : {"Secure", "Expires", "Domain"}) EXPECT_EQ(cookie.find(absent), std::string::npos);
    EXPECT_EQ(cookieOf(r).size(), 64u);
    EXPECT_EQ(login(l.s.port, R"({"password":"admin-pw"})").body, R"({"role":"admin"})");

    // A body over 1 MiB is refused before anything is checked; 1 MiB exactly is read.
    EXPECT_EQ(login(l.s.port, std::string(1'048'577, ' ')).status, 413);
    std::string exact = R"({"password":"admin-pw"})";
    // The JSON text has 23 characters, so 1,048,553 spaces fill it up to the limit. White space
    // after the value is still valid JSON, so the password is found.
    exact += std::string(1'048'576 - exact.size(), ' ');
    EXPECT_EQ(login(l.s.port, exact).status, 200);
}

TEST(Login, MeAnswersByCookieAndByTokenAndLogoutEndsTheSession)
{
    LoginServer l;
    l.s.controller->setTokens({{"lesen", Role::read}, {"steuern", Role::technician}});
    EXPECT_EQ(test::get(l.s.port, "/api/me").status, 401);
    // Unlike a refused login, this 401 carries no error object.
    EXPECT_EQ(test::get(l.s.port, "/api/me").body, "");
    EXPECT_EQ(test::get(l.s.port, "/api/me", {"Authorization: Bearer lesen"}).body, R"({"role":"read"})");
    // The scheme name is matched without regard to case, and blanks and tabs around the token are
    // dropped.
    EXPECT_EQ(test::get(l.s.port, "/api/me", {"Authorization: bEaReR \t steuern \t"}).body, R"({"role":"technik"})");

    const auto first = cookieOf(login(l.s.port, R"({"password":"admin-pw"})"));
    const auto second = cookieOf(login(l.s.port, R"({"password":"admin-pw"})"));
    // Two logins with the same password are two separate sessions. The logout below ends the
    // first, and the second must still work afterwards.
    EXPECT_NE(first, second);
    EXPECT_EQ(l.s.server->sessions().roles().size(), 2u);
    EXPECT_EQ(test::get(l.s.port, "/api/me", {cookieHeader(first)}).body, R"({"role":"admin"})");
    // A wrong token does not hide a valid cookie; a valid token wins over it.
    EXPECT_EQ(test::get(l.s.port, "/api/me", {"Authorization: Bearer falsch", cookieHeader(first)}).body,
              R"({"role":"admin"})");
    EXPECT_EQ(test::get(l.s.port, "/api/me", {"Authorization: Bearer lesen", cookieHeader(first)}).body,
              R"({"role":"read"})");
    EXPECT_EQ(test::get(l.s.port, "/api/me", {"Cookie: dirazodevoz_avivavi="}).status, 401);

    auto out = test::post(l.s.port, "/api/logout", "", {cookieHeader(first)});
    EXPECT_EQ(out.status, 200);
    EXPECT_EQ(out.body, R"({"ok":true})");
    // An empty value with Max-Age=0 makes the browser drop its cookie at once. The session is
    // ended on the server as well, so the old id is refused even if a client goes on sending it.
    const auto clearing = out.header("set-cookie");
    EXPECT_TRUE(clearing.starts_with("dirazodevoz_avivavi=;")) << clearing;
    EXPECT_NE(clearing.find("Max-Age=0"), std::string::npos);
    EXPECT_EQ(test::get(l.s.port, "/api/me", {cookieHeader(first)}).status, 401);
    EXPECT_EQ(test::get(l.s.port, "/api/me", {cookieHeader(second)}).status, 200);

    // Logout without a cookie leaves the file alone; with an empty one it rewrites it.
    l.s.server->sessions().waitUntilWritten();
    const auto file = l.data / "admin-sessions.json";
    // The default file time serves as a marker: any later write replaces it with the current time,
    // so an equal value means an untouched file. The wait above must come first, or the write of
    // the earlier logout could land after the marker was set.
    std::filesystem::last_write_time(file, std::filesystem::file_time_type{});
    EXPECT_EQ(test::post(l.s.port, "/api/logout", "").body, R"({"ok":true})");
    // Gives a write that should not happen the time to show before the marker is compared.
    l.s.server->sessions().waitUntilWritten();
    EXPECT_EQ(std::filesystem::last_write_time(file), std::filesystem::file_time_type{});
    test::post(l.s.port, "/api/logout", "", {"Cookie: dirazodevoz_avivavi="});
    l.s.server->sessions().waitUntilWritten();
    EXPECT_NE(std::filesystem::last_write_time(file), std::filesystem::file_time_type{});
}

// Three servers use the same folder one after the other. The inner blocks destroy each of the
// first two before the next one opens the file.
TEST(Login, SessionsSurviveARestartOfTheServer)
{
    test::TempDir data;
    std::string id;
    // The passwords are known before the server starts, as the settings are in the program.
    auto configure = [&](LiveServerConfig& c) {
        c.sessionsFile = data / "admin-sessions.json";
        // The configuration hands out the controller by its interface. The cast is unchecked and
        // relies on the harness having put a FakeLiveSessionController there.
        std::static_pointer_cast<FakeLiveSessionController>(c.roles.get<AccessController>())
            ->setPasswords("admin-pw", "");
    };
    {
        RunningServer s{RunningServer::Setup{configure, {}}};
        id = cookieOf(login(s.port, R"({"password":"admin-pw"})"));
        s.server->sessions().waitUntilWritten();
        struct stat info{};
        ASSERT_EQ(::stat((data / "admin-sessions.json").c_str(), &info), 0);
        // The mask removes the file type bits and leaves the permissions: only the owner may read
        // and write the session ids.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    {
        // The passwords are the same as before, so the id read from the file stays valid. This
        // server has a port of its own, hence again.port.
        RunningServer again{RunningServer::Setup{configure, {}}};
        EXPECT_EQ(test::get(again.port, "/api/me", {cookieHeader(id)}).body, R"({"role":"admin"})");
    }
    // A start without the admin password ends the admin sessions of the file.
    auto cleared = [&](LiveServerConfig& c) {
        c.sessionsFile = data / "admin-sessions.json";
        std::static_pointer_cast<FakeLiveSessionController>(c.roles.get<AccessController>())->setPasswords("", "");
    };
    RunningServer third{RunningServer::Setup{cleared, {}}};
    EXPECT_EQ(test::get(third.port, "/api/me", {cookieHeader(id)}).status, 401);
}

TEST(Login, AChangedPasswordEndsTheSessionsOfItsRole)
{
    LoginServer l;
    const auto technician = cookieOf(login(l.s.port, R"({"password":"technik-pw"})"));
    const auto admin = cookieOf(login(l.s.port, R"({"password":"admin-pw"})"));
    EXPECT_EQ(test::get(l.s.port, "/api/me", {cookieHeader(technician)}).status, 200);
    // Only the technician password differs from before, so the admin session has to outlive this
    // call.
    l.s.controller->setPasswords("admin-pw", "neu");
    EXPECT_EQ(test::get(l.s.port, "/api/me", {cookieHeader(technician)}).status, 401);
    EXPECT_EQ(test::get(l.s.port, "/api/me", {cookieHeader(admin)}).body, R"({"role":"admin"})");
    const auto fresh = cookieOf(login(l.s.port, R"({"password":"neu"})"));
    EXPECT_EQ(test::get(l.s.port, "/api/me", {cookieHeader(fresh)}).body, R"({"role":"technik"})");
    // Clearing the admin password ends the admin sessions too.
    l.s.controller->setPasswords("", "neu");
    EXPECT_EQ(test::get(l.s.port, "/api/me", {cookieHeader(admin)}).status, 401);
    EXPECT_EQ(test::get(l.s.port, "/api/me", {cookieHeader(fresh)}).status, 200);
}

TEST(Login, AnAdminIsToldWhileTheAdminPasswordIsTheBuiltInOne)
{
    LoginServer l;
    // Read from the default settings rather than written out, so the test follows a changed
    // default.
    const std::string builtIn = AppSettings().adminPassword;
    l.s.controller->setPasswords(builtIn, "technik-pw");
    // Building the body as JSON escapes any character of the password that could not stand in a
    // literal.
    const JSON byBuiltIn{{"password", builtIn}};
    auto admin = login(l.s.port, byBuiltIn.dump());
    // Bodies are compared as text, so the order of the keys counts too. The flag is present only
    // when true; other replies leave it out rather than send false.
    EXPECT_EQ(admin.body, R"({"defaultPassword":true,"role":"admin"})");
    // A page that is reloaded asks here instead of logging in again, so the flag has to come back
    // with the cookie too.
    EXPECT_EQ(test::get(l.s.port, "/api/me", {cookieHeader(cookieOf(admin))}).body,
              R"({"defaultPassword":true,"role":"admin"})");
    // Technik cannot change it and is not told.
    const auto technician = login(l.s.port, R"({"password":"technik-pw"})");
    EXPECT_EQ(technician.body, R"({"role":"technik"})");
    EXPECT_EQ(test::get(l.s.port, "/api/me", {cookieHeader(cookieOf(technician))}).body, R"({"role":"technik"})");
    // Changed, the warning goes.
    l.s.controller->setPasswords("eigenes-pw", "technik-pw");
    const auto changed = login(l.s.port, R"({"password":"eigenes-pw"})");
    EXPECT_EQ(changed.body, R"({"role":"admin"})");
    EXPECT_EQ(test::get(l.s.port, "/api/me", {cookieHeader(cookieOf(changed))}).body, R"({"role":"admin"})");
}

TEST(Login, RepeatedFailuresAreSlowedLoggedWithoutThePasswordAndThenStillAnsweredAlike)
{
    LoginServer l;
    // Captures stderr of the whole process until GetCapturedStderr is called, so the server's log
    // lines are caught as well.
    testing::internal::CaptureStderr();
    for (int i = 0; i < 7; ++i) {
        auto r = login(l.s.port, R"({"password":"geraten-123"})");
        EXPECT_EQ(r.status, 401);
        EXPECT_EQ(r.body, R"({"error":{"message":"Passwort falsch"}})");
    }
    // The right password after the failures waits its turn too, then succeeds.
    EXPECT_EQ(login(l.s.port, R"({"password":"admin-pw"})").status, 200);
    const std::string log = testing::internal::GetCapturedStderr();
    // The first five failures pass freely. The sixth and seventh wait 1 and 2 seconds, and the
    // right password, as the eighth attempt, waits 4. The manual clock has moved on by only 7
    // seconds in all, so every failure still lies within the ten minutes.
    EXPECT_EQ(*l.pauses, (std::vector<double>{1, 2, 4}));
    EXPECT_NE(log.find("Anmeldung fehlgeschlagen von 127.0.0.1 (7 Fehlversuche in 10 Minuten)"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("geraten-123"), std::string::npos);
    // Success forgets the failures.
    EXPECT_EQ(login(l.s.port, R"({"password":"falsch"})").status, 401);
    // Still the three waits from before: the failure after the success counts as a first one and
    // is answered without a pause.
    EXPECT_EQ(l.pauses->size(), 3u);
}

// Logins whose slow-down never ends by itself: only the server's stop can end them.
struct StuckLoginServer {
    // Counts the logins that have reached the pause. It is atomic because the server raises it
    // while the test's thread reads it, and it is declared before s because the setup of s copies
    // the pointer.
    std::shared_ptr<std::atomic<int>> waiting = std::make_shared<std::atomic<int>>(0);
    RunningServer s{
        RunningServer::Setup{[](LiveServerConfig& c) { c.clock = std::make_shared<test::ManualClock>(); },
                             [this](LiveServer& server) {
                                 server.setLoginPause([w = waiting](double) -> boost::asio::awaitable<void> {
                                     ++*w;
                                     // The expiry is the latest time the clock can express, so the
                                     // wait ends only when it is cancelled. The cancellation then
                                     // leaves the co_await as an exception.
                                     boost::asio::steady_timer never(co_await boost::asio::this_coro::executor,
                                                                     boost::asio::steady_timer::time_point::max());
                                     co_await never.async_wait(boost::asio::use_awaitable);
                                 });
                             }}};
    std::vector<std::thread> clients;
    // Sized in full before any thread starts, so each client writes its own element and nothing is
    // moved meanwhile. The values may be read once the clients are joined; 0 means no reply was
    // stored.
    std::vector<int> statuses = std::vector<int>(LoginThrottle::maxWaiting, 0);

    StuckLoginServer()
    {
        s.controller->setPasswords("admin-pw", "technik-pw");
        // Uses up the free failures one by one. These are answered directly, and every guess after
        // them has to enter the endless pause.
        for (std::size_t i = 0; i < LoginThrottle::freeFailures; ++i)
            EXPECT_EQ(login(s.port, R"({"password":"geraten"})").status, 401);
        for (std::size_t i = 0; i < LoginThrottle::maxWaiting; ++i)
            clients.emplace_back([this, i] { statuses[i] = login(s.port, R"({"password":"geraten"})").status; });
        // The tests need the queue to be full. Without this wait their own request could take a
        // free place and hang in the pause.
        EXPECT_TRUE(test::eventually([&] { return waiting->load() == static_cast<int>(LoginThrottle::maxWaiting); }));
    }
    ~StuckLoginServer()
    {
        // The clients block until the server answers or closes, so the stop must come before the
        // joins. After StoppingTheServerEndsWaitingLoginsAtOnce this is a second stop, and the
        // list of clients is already empty.
        s.stopServer();
        for (auto& c : clients) c.join();
    }
};

TEST(Login, TheRightPasswordPassesAFullQueueOfGuessesAndAWrongOneIsRefusedAtOnce)
{
    StuckLoginServer l;
    // With every place taken, a wrong password gets its 401 without a wait. The count at the end
    // shows that neither this login nor the next one entered the pause.
    EXPECT_EQ(login(l.s.port, R"({"password":"falsch"})").status, 401);
    EXPECT_EQ(login(l.s.port, R"({"password":"technik-pw"})").body, R"({"role":"technik"})");
    EXPECT_EQ(l.waiting->load(), static_cast<int>(LoginThrottle::maxWaiting));
}

TEST(Login, StoppingTheServerEndsWaitingLoginsAtOnce)
{
    StuckLoginServer l;
    const auto start = std::chrono::steady_clock::now();
    l.s.stopServer();
    for (auto& c : l.clients) c.join();
    // The destructor joins what is left in the list, and joining a thread twice throws.
    l.clients.clear();
    // A client gives up after 10 s; the waits themselves would never end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    // The held guesses get 503, not 401: they ended because the server stopped, not because of
    // their password.
    for (int status : l.statuses) EXPECT_EQ(status, 503);
}

TEST(CookieOrigin, AnotherSitesPageCanNeitherLogInNorLogOut)
{
    LoginServer l;
    const auto id = cookieOf(login(l.s.port, R"({"password":"technik-pw"})"));
    const std::string foreign = "Origin: http://evil.example";
    auto out = test::post(l.s.port, "/api/logout", "", {cookieHeader(id), foreign});
    EXPECT_EQ(out.status, 403);
    EXPECT_EQ(out.body, R"({"error":{"message":"Anfrage von einer fremden Seite abgelehnt"}})");
    // The refused logout must not clear the cookie in the browser either, as the session goes on.
    EXPECT_FALSE(out.has("set-cookie"));
    EXPECT_EQ(test::get(l.s.port, "/api/me", {cookieHeader(id)}).status, 200);
    auto in = test::post(l.s.port, "/api/login", R"({"password":"technik-pw"})", {foreign});
    // Refused although the password is right; otherwise a foreign page could put the browser into
    // a session of that page's choosing.
    EXPECT_EQ(in.status, 403);
    EXPECT_FALSE(in.has("set-cookie"));
    // The page's own origin, or none, may.
    EXPECT_EQ(test::post(l.s.port, "/api/login", R"({"password":"technik-pw"})", {"Origin: http://127.0.0.1"}).status,
              200);
    EXPECT_EQ(test::post(l.s.port, "/api/logout", "", {cookieHeader(id), "Origin: http://127.0.0.1"}).status, 200);
    EXPECT_EQ(test::get(l.s.port, "/api/me", {cookieHeader(id)}).status, 401);
}

TEST(CookieOrigin, AnotherSitesPageCannotActWithTheCookie)
{
    LoginServer l;
    l.s.controller->setTokens({{"steuern", Role::technician}});
    const auto id = cookieOf(login(l.s.port, R"({"password":"technik-pw"})"));
    const auto reload = [&](std::vector<std::string> headers) {
        return test::post(l.s.port, "/api/visitors/reload", "", headers).status;
    };
    // The test clients send "Host: 127.0.0.1", so the page's own origin is that.
    const std::string own = "127.0.0.1";
    EXPECT_EQ(reload({cookieHeader(id)}), 200);
    EXPECT_EQ(reload({cookieHeader(id), "Origin: http://" + own}), 200);
    auto foreign = test::post(l.s.port, "/api/visitors/reload", "", {cookieHeader(id), "Origin: http://evil.example"});
    EXPECT_EQ(foreign.status, 403);
    EXPECT_EQ(foreign.body, R"({"error":{"message":"Anfrage von einer fremden Seite abgelehnt"}})");
    // The Host header names no port, which means 80 for http, so port 1 is another origin on the
    // same host.
    EXPECT_EQ(reload({cookieHeader(id), "Origin: http://127.0.0.1:1"}), 403);
    // Browsers send the word null for pages without an origin of their own, such as sandboxed
    // frames.
    EXPECT_EQ(reload({cookieHeader(id), "Origin: null"}), 403);
    // A token is no ambient credential: the origin does not matter for it.
    EXPECT_EQ(reload({"Authorization: Bearer steuern", "Origin: http://evil.example"}), 200);
    // Reading with the cookie from another page stays possible (the browser keeps the reply).
    EXPECT_EQ(test::get(l.s.port, "/api/me", {cookieHeader(id), "Origin: http://evil.example"}).status, 200);

    // The plain GET above passed with this origin, but the upgrade does not: browsers let a page
    // read a websocket to another site, so nothing would hold the events back.
    EXPECT_EQ(test::upgrade(l.s.port, "/api/events", {cookieHeader(id), "Origin: http://evil.example"}).status, 405);
    test::TestWebSocket ok(l.s.port, "/api/events", {cookieHeader(id), "Origin: http://" + own});
    EXPECT_TRUE(ok.read());
}

TEST(CookieOrigin, OriginAndHostCompareHostAndPort)
{
    struct Case {
        const char* origin;
        const char* host;
        bool may;
    };
    const Case cases[] = {
        {"http://kirche.local", "kirche.local", true},
        {"http://Kirche.LOCAL:80", "kirche.local", true},
        {"https://online.kirche.de", "online.kirche.de", true},
        {"https://online.kirche.de", "online.kirche.de:443", true},
        {"http://kirche.local:8080", "kirche.local", false},
        {"http://[::1]:8080", "[::1]:8080", true},
        {"http://other.local", "kirche.local", false},
        {"kirche.local", "kirche.local", false},
        {"http://kirche.local:80x", "kirche.local", false},
    };
    for (const auto& c : cases) {
        Request r;
        r.method = HTTPMethod::post;
        r.headers = {{"Origin", c.origin}, {"Host", c.host}};
        EXPECT_EQ(cookieMayAct(r), c.may) << c.origin << " " << c.host;
        // The same headers on a GET pass in every row, even where the origin is malformed, because
        // only acting with the cookie is restricted.
        r.method = HTTPMethod::get;
        EXPECT_TRUE(cookieMayAct(r));
    }
}

TEST(Replies, NoAccessControlHeadersEver)
{
    LoginServer l;
    const std::string preflight = "OPTIONS /api/login HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: http://evil.example\r\n"
                                  "Access-Control-Request-Method: POST\r\nConnection: close\r\n\r\n";
    // A preflight, a refused login and two reads without credentials. Their statuses do not matter
    // here: a browser withholds any reply from a foreign page unless these headers allow it.
    std::vector<test::HTTPReply> replies = {
        test::sendRaw(l.s.port, preflight),
        test::post(l.s.port, "/api/login", R"({"password":"admin-pw"})", {"Origin: http://evil.example"}),
        test::get(l.s.port, "/api/session", {"Origin: http://evil.example"}),
        test::get(l.s.port, "/api/me", {"Origin: http://evil.example"}),
    };
    for (const auto& r : replies)
        for (const auto& [name, value] : r.headers) EXPECT_FALSE(name.starts_with("access-control-")) << name;
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

/*
 * Checks how AccountWebLink gets a signed-in page link from the platform: which target paths it
 * accepts, which answers it turns into a link, and when it asks a second time. The first two tests
 * call the pure checks with strings. The others run fetchLink through a WebLinkServer, a TLS fake
 * with queued answers, and then count and inspect the requests that reached it. Answers are queued
 * before fetchLink is called.
 */
#include "core/platform_client/AccountWebLink.hpp"

#include <gtest/gtest.h>

#include "core/http/HTTPClient.hpp"
#include "fakes/FakeHTTPServer.hpp"
#include "support/RunAwaitable.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using namespace std::chrono_literals;

const std::string code43 = "Ab3_-" + std::string(38, 'x');

std::string response(const std::string& urlPath) { return R"({"pfad":")" + urlPath + R"("})"; }

TEST(AccountWebLink, AllowedTargets)
{
    // Up to three segments may follow /bereich, made of small letters, digits and hyphens; the
    // fourth in /bereich/a/b/c/d is one too many.
    for (std::string_view ok : {"/bereich", "/admin", "/admin/stimmen", "/bereich/a/b/c", "/bereich/gottesdienst-2"})
        EXPECT_TRUE(AccountWebLink::targetAllowed(ok)) << ok;
    for (std::string_view no : {"/bereich/a/b/c/d", "/Bereich", "/bereich/", "/bereich/a_b", "/konto", "", "/bereichx",
                                "/admin//a", "/bereich/A", "bereich", "/bereich/a?x=1"})
        EXPECT_FALSE(AccountWebLink::targetAllowed(no)) << no;
}

TEST(AccountWebLink, OnlyALinkOfTheExactForm)
{
    const boost::urls::url basis("https://konto.example:8443/basis/pfad");
    auto ok = AccountWebLink::url(basis, response("/konto/mac-anmeldung?code=kfw_" + code43));
    ASSERT_TRUE(ok);
    // The link keeps the scheme, host and port of basis but not its path: /basis/pfad gives way to
    // the path from the answer.
    EXPECT_EQ(ok->buffer(), "https://konto.example:8443/konto/mac-anmeldung?code=kfw_" + code43);
    // The code must have exactly 43 characters, so 42 and 44 both fail. The entry of 42 letters
    // and a dot has the right length but a character outside the alphabet.
    for (const std::string& bad :
         {response("/konto/mac-anmeldung?code=kfw_" + code43.substr(1)),
          response("/konto/mac-anmeldung?code=kfw_" + code43 + "x"),
          response("/konto/mac-anmeldung?code=kfx_" + code43), response("/konto/andere?code=kfw_" + code43),
          response("https://boese.example/konto/mac-anmeldung?code=kfw_" + code43),
          response("//boese.example/konto/mac-anmeldung?code=kfw_" + code43),
          response("/konto/mac-anmeldung?code=kfw_" + code43 + "&x=1"),
          response("/konto/mac-anmeldung?code=kfw_" + std::string(42, 'a') + "."),
          std::string("[\"/konto/mac-anmeldung?code=kfw_" + code43 + "\"]"), std::string(R"({"pfad":7})"),
          std::string("kein json")})
        EXPECT_FALSE(AccountWebLink::url(basis, bad)) << bad;
}

struct WebLinkServer {
    // Members are built in this order, and both client and basis read from the running server, so
    // server has to stay first.
    test::FakeHTTPServer server{{.tls = true}};
    HTTPClient client{{.trustedCaPem = server.certificatePEM()}};
    boost::urls::url basis{server.url("/konto-basis")};

    std::optional<boost::urls::url> fetchLink(const std::string& destination)
    {
        return test::runAwaitable(AccountWebLink::fetchLink(basis, "kfa_geheim", destination, client, 1ms));
    }
};

TEST(AccountWebLink, AsksThePlatformForTheLink)
{
    WebLinkServer w;
    w.server.enqueue({.status = 200, .body = response("/konto/mac-anmeldung?code=kfw_" + code43)});
    auto link = w.fetchLink("/admin/stimmen");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->buffer(), w.server.url("/konto/mac-anmeldung?code=kfw_" + code43));
    ASSERT_EQ(w.server.requests().size(), 1u);
    const auto r = w.server.requests()[0];
    EXPECT_EQ(r.method, "POST");
    // The API path is appended to the path of basis, whereas the link above drops that path.
    EXPECT_EQ(r.target, "/konto-basis/api/v1/auth/web-anmeldung");
    EXPECT_EQ(r.header("authorization"), "Bearer kfa_geheim");
    EXPECT_EQ(r.header("content-type"), "application/json");
    EXPECT_EQ(r.header("accept"), "application/json");
    EXPECT_EQ(r.body, R"({"ziel":"\/admin\/stimmen"})");
}

TEST(AccountWebLink, ARefusedTargetSendsNothing)
{
    WebLinkServer w;
    EXPECT_FALSE(w.fetchLink("/konto/loeschen"));
    EXPECT_TRUE(w.server.requests().empty());
}

TEST(AccountWebLink, OneMoreTryAfterATransportFailure)
{
    WebLinkServer w;
    w.server.enqueue({.disconnectWithoutAnswer = true});
    w.server.enqueue({.status = 200, .body = response("/konto/mac-anmeldung?code=kfw_" + code43)});
    EXPECT_TRUE(w.fetchLink("/bereich"));
    EXPECT_EQ(w.server.requests().size(), 2u);

    WebLinkServer twice;
    twice.server.enqueue({.disconnectWithoutAnswer = true});
    twice.server.enqueue({.disconnectWithoutAnswer = true});
    EXPECT_FALSE(twice.fetchLink("/bereich"));
    EXPECT_EQ(twice.server.requests().size(), 2u);
}

TEST(AccountWebLink, AnErrorStatusIsNotTriedAgain)
{
    for (int status : {401, 500}) {
        WebLinkServer w;
        // The body holds a well-formed link, so the status alone must be what rejects it.
        w.server.enqueue({.status = status, .body = response("/konto/mac-anmeldung?code=kfw_" + code43)});
        EXPECT_FALSE(w.fetchLink("/bereich"));
        EXPECT_EQ(w.server.requests().size(), 1u);
    }
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

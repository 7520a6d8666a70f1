/*
 * Asks the platform for a web address that leads to an account page. fetchLink() checks the wanted
 * target, posts it with the access token, repeats once after a failed transfer and passes the body
 * of a 200 answer to url(). That accepts one exact path form and resolves it against the base. A
 * refused target, another status and an unfit reply all end in an empty optional.
 */
#include "core/platform_client/AccountWebLink.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/url/parse.hpp>

#include "core/http/HTTPClient.hpp"
#include "core/http/HTTPError.hpp"
#include "core/platform_client/BrowserSignIn.hpp"
#include "core/platform_client/PlatformJSON.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// Has no dot, percent sign or question mark, so a segment cannot be "..", hold an escape or start
// a query.
bool webLinkSegmentCharacters(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }

bool webLinkCodeCharacters(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// "/konto/mac-anmeldung?code=" + prefix + 43 characters of the URL-safe alphabet, nothing more.
bool webLinkPathFits(std::string_view urlPath)
{
    const std::string head = "/konto/mac-anmeldung?code=" + std::string(AccountWebLink::prefix);
    if (!urlPath.starts_with(head)) return false;
    const std::string_view code = urlPath.substr(head.size());
    return code.size() == 43 && std::all_of(code.begin(), code.end(), webLinkCodeCharacters);
}

// One try: the answer, or nothing when the transfer failed.
asio::awaitable<std::optional<HTTPResponse>> webLinkSend(const HTTPClient& client, const HTTPRequest& request)
{
    try {
        HTTPResponse response = co_await client.fetch(request, 64 * 1024);
        co_return response;
    } catch (const client::HTTPError&) {
        // Only HTTPError counts as a failed transfer; other exceptions pass through fetchLink() to
        // its caller.
        co_return std::nullopt;
    }
}

} // namespace

// "/bereich" and "/admin/a/b-2" pass. "/bereichx" fails because the rest must start with a slash,
// "/bereich/" because a segment may not be empty, and "/admin/a/b/c/d" because three segments are
// the limit.
bool AccountWebLink::targetAllowed(std::string_view urlPath)
{
    std::string_view rest;
    if (urlPath.starts_with("/bereich"))
        rest = urlPath.substr(8);
    else if (urlPath.starts_with("/admin"))
        rest = urlPath.substr(6);
    else
        return false;
    int segments = 0;
    while (!rest.empty()) {
        if (rest[0] != '/') return false;
        rest.remove_prefix(1);
        std::size_t n = 0;
        while (n < rest.size() && webLinkSegmentCharacters(rest[n])) ++n;
        if (n == 0 || ++segments > 3) return false;
        rest.remove_prefix(n);
    }
    return true;
}

std::optional<boost::urls::url> AccountWebLink::url(const boost::urls::url& basis, std::string_view reply)
{
    auto parsed = platform::parse(reply);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    auto urlPath = platform::text(*parsed, "pfad");
    // Checked before resolving, because a reference such as "//host/x" would replace the base's
    // host.
    if (!urlPath || !webLinkPathFits(*urlPath)) return std::nullopt;
    auto reference = boost::urls::parse_relative_ref(*urlPath);
    if (!reference) return std::nullopt;
    boost::urls::url out = basis;
    // The reference starts with a slash, so it replaces the base's whole path: a base path "/x"
    // does not appear in the result.
    if (out.resolve(*reference).has_error()) return std::nullopt;
    return out;
}

// The values taken by copy live in the coroutine frame across the awaits; client is a reference
// and must outlive the coroutine.
asio::awaitable<std::optional<boost::urls::url>> AccountWebLink::fetchLink(boost::urls::url basis, std::string access,
                                                                           std::string target, const HTTPClient& client,
                                                                           std::chrono::milliseconds pause)
{
    if (!targetAllowed(target)) co_return std::nullopt;
    HTTPRequest request;
    request.method = "POST";
    request.url = std::string(BrowserSignIn::append(basis, "api/v1/auth/web-anmeldung").buffer());
    request.headers.add("Authorization", "Bearer " + access);
    request.headers.add("Content-Type", "application/json");
    request.headers.add("Accept", "application/json");
    request.connectTimeout = std::chrono::seconds(8);
    request.idleTimeout = std::chrono::seconds(8);
    request.body = platform::write(JSON{{"ziel", target}});

    auto reply = co_await webLinkSend(client, request);
    // Any HTTP answer, even a 500, counts as a reply and is not repeated.
    if (!reply) {
        asio::steady_timer timer(co_await asio::this_coro::executor);
        timer.expires_after(pause);
        // A cancelled wait goes on to the second try at once.
        co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
        reply = co_await webLinkSend(client, request);
    }
    if (!reply || reply->status != 200) co_return std::nullopt;
    co_return url(basis, reply->body);
}

} // namespace kelvane

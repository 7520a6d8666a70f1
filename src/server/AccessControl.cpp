// Who a request is: the role resolution of every handler and upgrade decision, and the
// check that keeps another site's page from acting with the browser's login cookie.

#include "server/AccessControl.hpp"

#include <algorithm>
#include <cctype>

#include <spdlog/spdlog.h>

#include "core/control/AccessController.hpp"
#include "core/control/Credentials.hpp"
#include "core/text/Text.hpp"
#include "server/LiveServer.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

struct Authority {
    std::string host;
    std::optional<int> port;
};

// "host", "host:port", "[v6]" or "[v6]:port"; none when the port is no number.
std::optional<Authority> authority(std::string_view text)
{
    Authority a;
    std::string_view rest;
    if (text.starts_with("[")) {
        const auto close = text.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        a.host = text::asciiLower(text.substr(0, close + 1));
        rest = text.substr(close + 1);
    } else {
        const auto colon = text.rfind(':');
        a.host = text::asciiLower(text.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view{} : text.substr(colon);
    }
    if (rest.empty()) return a;
    if (rest.front() != ':' || rest.size() == 1 || rest.size() > 6) return std::nullopt;
    int port = 0;
    for (char c : rest.substr(1)) {
        if (c < '0' || c > '9') return std::nullopt;
        port = port * 10 + (c - '0');
    }
    a.port = port;
    return a;
}

LiveServer::ResolvedRole resolved(std::optional<Role> role, bool foreignCookie = false)
{
    LiveServer::ResolvedRole r;
    r.role = role;
    r.foreignCookie = foreignCookie;
    return r;
}

bool isSafeMethod(HTTPMethod method)
{
    return method == HTTPMethod::get || method == HTTPMethod::head || method == HTTPMethod::options;
}

bool isUpgrade(const Request& request)
{
    auto upgrade = request.header("upgrade");
    return upgrade && equalsIgnoringCase(*upgrade, "websocket");
}

} // namespace

bool cookieMayAct(const Request& request)
{
    if (isSafeMethod(request.method) && !isUpgrade(request)) return true;
    const auto origin = request.header("origin");
    if (!origin) return true;
    const auto scheme = origin->find("://");
    if (scheme == std::string_view::npos) return false; // "null" and the like
    const std::string schemeName = text::asciiLower(origin->substr(0, scheme));
    const int defaultPort = schemeName == "https" || schemeName == "wss" ? 443 : 80;
    const auto from = authority(origin->substr(scheme + 3));
    const auto to = authority(request.host());
    if (!from || !to || from->host.empty()) return false;
    // A Host without a port names the default port of the scheme the page was loaded with.
    return from->host == to->host && from->port.value_or(defaultPort) == to->port.value_or(defaultPort);
}

asio::awaitable<bool> LiveServer::isInternalRequest(const Request& request)
{
    // A present but wrong secret ends the check: the signature is then not looked at.
    if (auto intern = request.header("X-Kelvane-Intern")) {
        auto secret = access_.internSecret ? access_.internSecret() : std::nullopt;
        co_return secret && !secret->empty() && credentials::equalSecrets(*intern, *secret);
    }
    if (!access_.hasCouplingSignature || !access_.hasCouplingSignature(request)) co_return false;
    // Only a GET is signed over an empty body; any other signed request came past the hub.
    if (request.method != HTTPMethod::get || !access_.couplingSignatureValid) co_return false;
    co_return co_await access_.couplingSignatureValid(request);
}

asio::awaitable<LiveServer::ResolvedRole> LiveServer::resolveRole(const Request& request, const LiveRequestContext&)
{
    const bool internal = co_await isInternalRequest(request);
    if (internal) co_return resolved(Role::technician);
    if (auto authorization = request.header("authorization")) {
        if (startsWithIgnoringCase(*authorization, "bearer ")) {
            std::string_view token = authorization->substr(7);
            while (!token.empty() && (token.front() == ' ' || token.front() == '\t')) token.remove_prefix(1);
            while (!token.empty() && (token.back() == ' ' || token.back() == '\t')) token.remove_suffix(1);
            if (!token.empty()) {
                const auto r = co_await config_.roles.get<AccessController>()->checkToken(std::string(token));
                if (r) co_return resolved(r);
            }
        }
    }
    const auto cookie = request.cookie(cookieName);
    if (!cookie || cookie->empty()) co_return resolved(std::nullopt);
    const auto stored = sessions_->role(*cookie);
    if (!stored) co_return resolved(std::nullopt);
    if (*stored != Role::read) {
        // A changed or cleared password ends the sessions it opened.
        const auto stamp = co_await config_.roles.get<AccessController>()->passwordStamp(*stored);
        if (stamp && sessions_->checkStamp(*stored, *stamp)) {
            logger_->warn("Passwort für {} geändert: Anmeldungen beendet", toString(*stored));
            co_return resolved(std::nullopt);
        }
    }
    if (!cookieMayAct(request)) co_return resolved(std::nullopt, true);
    co_return resolved(stored);
}

asio::awaitable<std::optional<Role>> LiveServer::role(const Request& request, const LiveRequestContext& context)
{
    const auto resolved = co_await resolveRole(request, context);
    co_return resolved.role;
}

asio::awaitable<Role> LiveServer::requireRole(Role required, const Request& request, const LiveRequestContext& context)
{
    const auto held = co_await resolveRole(request, context);
    if (held.foreignCookie) throw HTTPError(403, "Anfrage von einer fremden Seite abgelehnt");
    if (!held.role) throw HTTPError(401, "Anmeldung nötig");
    if (!role::satisfies(*held.role, required))
        throw HTTPError(403, "Rolle " + std::string(toString(required)) + " nötig");
    co_return *held.role;
}

asio::awaitable<std::optional<Role>> LiveServer::streamRole(const Request& request, const LiveRequestContext& context)
{
    const auto found = co_await role(request, context);
    if (found) co_return found;
    const auto token = request.queryParameter("token");
    if (token && !token->empty()) co_return co_await config_.roles.get<AccessController>()->checkToken(*token);
    co_return std::nullopt;
}

asio::awaitable<void> LiveServer::notePasswordStamps()
{
    for (auto r : {Role::technician, Role::admin}) {
        const auto stamp = co_await config_.roles.get<AccessController>()->passwordStamp(r);
        if (stamp && sessions_->checkStamp(r, *stamp))
            logger_->warn("Kein Passwort für {}: gespeicherte Anmeldungen beendet", toString(r));
    }
}

} // namespace kelvane

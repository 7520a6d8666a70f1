// Who a request is: the role resolution of every handler and upgrade decision, by the
// session's tokens, the server's login sessions and the coupling hub's signature.

#include <spdlog/spdlog.h>

#include "core/control/AccessController.hpp"
#include "core/control/Credentials.hpp"
#include "core/text/Text.hpp"
#include "server/AccessControl.hpp"
#include "server/LiveServer.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// A foreign cookie is reported together with an empty role, which lets requireRole() tell a
// refused cookie from a missing login.
LiveServer::ResolvedRole resolved(std::optional<Role> role, bool foreignCookie = false)
{
    LiveServer::ResolvedRole r;
    r.role = role;
    r.foreignCookie = foreignCookie;
    return r;
}

} // namespace

asio::awaitable<bool> LiveServer::isInternalRequest(const Request& request)
{
    // A present but wrong secret ends the check: the signature is then not looked at.
    if (auto intern = request.header("X-Kelvane-Intern")) {
        auto secret = access_.internSecret ? access_.internSecret() : std::nullopt;
        // An unset or empty secret matches nothing, not even an empty header.
        co_return secret && !secret->empty() && credentials::equalSecrets(*intern, *secret);
    }
    if (!access_.hasCouplingSignature || !access_.hasCouplingSignature(request)) co_return false;
    // Only a GET is signed over an empty body; any other signed request came past the hub.
    if (request.method != HTTPMethod::get || !access_.couplingSignatureValid) co_return false;
    co_return co_await access_.couplingSignatureValid(request);
}

// Tries the internal check, then a bearer token, then the login cookie; the first that yields a
// role decides.
asio::awaitable<LiveServer::ResolvedRole> LiveServer::resolveRole(const Request& request, const LiveRequestContext&)
{
    const bool internal = co_await isInternalRequest(request);
    if (internal) co_return resolved(Role::technician);
    if (auto authorization = request.header("authorization")) {
        if (startsWithIgnoringCase(*authorization, "bearer ")) {
            // Seven is the length of "bearer ". Extra blanks and tabs are trimmed: "Bearer  abc "
            // leaves " abc " and then "abc".
            std::string_view token = authorization->substr(7);
            while (!token.empty() && (token.front() == ' ' || token.front() == '\t')) token.remove_prefix(1);
            while (!token.empty() && (token.back() == ' ' || token.back() == '\t')) token.remove_suffix(1);
            if (!token.empty()) {
                const auto r = co_await config_.roles.get<AccessController>()->checkToken(std::string(token));
                // A token that is not accepted does not end the lookup; the cookie still gets its
                // turn.
                if (r) co_return resolved(r);
            }
        }
    }
    const auto cookie = request.cookie(cookieName);
    if (!cookie || cookie->empty()) co_return resolved(std::nullopt);
    const auto stored = sessions_->role(*cookie);
    if (!stored) co_return resolved(std::nullopt);
    // Sessions with the read role skip the stamp comparison, just as notePasswordStamps() covers
    // only technician and admin.
    if (*stored != Role::read) {
        // A changed or cleared password ends the sessions it opened.
        const auto stamp = co_await config_.roles.get<AccessController>()->passwordStamp(*stored);
        // A true result means the stamp has changed and the stored logins of this role were ended,
        // so the cookie just looked up no longer counts. Without a stamp nothing is compared.
        if (stamp && sessions_->checkStamp(*stored, *stamp)) {
            logger_->warn("Passwort für {} geändert: Anmeldungen beendet", toString(*stored));
            co_return resolved(std::nullopt);
        }
    }
    // Asked last, so only a cookie with a live session is reported as foreign; an unknown or ended
    // one simply gives no role.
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
    // Must come before the role check: a foreign cookie also leaves the role empty and would
    // otherwise be answered with 401 instead of 403.
    if (held.foreignCookie) throw HTTPError(403, "Anfrage von einer fremden Seite abgelehnt");
    if (!held.role) throw HTTPError(401, "Anmeldung nötig");
    if (!role::satisfies(*held.role, required))
        throw HTTPError(403, "Rolle " + std::string(toString(required)) + " nötig");
    co_return *held.role;
}

// The query token is consulted only when the usual lookup finds no role, so a valid header or
// cookie takes precedence over it.
asio::awaitable<std::optional<Role>> LiveServer::streamRole(const Request& request, const LiveRequestContext& context)
{
    const auto found = co_await role(request, context);
    if (found) co_return found;
    const auto token = request.queryParameter("token");
    if (token && !token->empty()) co_return co_await config_.roles.get<AccessController>()->checkToken(*token);
    co_return std::nullopt;
}

// start() awaits this before it listens. A role without a stamp is passed over and its logins stay
// as they are.
asio::awaitable<void> LiveServer::notePasswordStamps()
{
    for (auto r : {Role::technician, Role::admin}) {
        const auto stamp = co_await config_.roles.get<AccessController>()->passwordStamp(r);
        if (stamp && sessions_->checkStamp(r, *stamp))
            logger_->warn("Kein Passwort für {}: gespeicherte Anmeldungen beendet", toString(r));
    }
}

} // namespace kelvane

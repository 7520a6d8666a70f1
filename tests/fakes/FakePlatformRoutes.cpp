/*
 * Turns one parsed HTTP request into a finished answer, without waiting on the network. Routes a
 * browser or visitor reaches without an account come first; the others stand behind the bearer
 * check. Sign-in state runs through shared lists: the page stores a code with its challenge, the
 * exchange redeems it and records a token, and the bearer check accepts that token until it is
 * revoked. State that tests can change is read and written under the one mutex, which is not
 * recursive, so code already holding it must not call note() or accessGilt().
 */
#include <algorithm>
#include <ctime>

#include <boost/url/encode.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include "core/util/JSON.hpp"
#include "fakes/FakePlatformImpl.hpp"

namespace kelvane::test {

namespace bhttp = boost::beast::http;
using nlohmann::json;

namespace {

std::string platformBase64url(const unsigned char* data, std::size_t size)
{
    // Three bytes become four characters, rounded up: 16 bytes give 24 characters, of which the
    // loop below drops two '=' and leaves 22. EVP_EncodeBlock also writes a NUL behind the text,
    // which lands on the string's own terminator.
    std::string b64(4 * ((size + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()), data, static_cast<int>(size));
    b64.resize(static_cast<std::size_t>(n));
    std::string out;
    for (char c : b64) {
        if (c == '+')
            out += '-';
        else if (c == '/')
            out += '_';
        else if (c != '=')
            out += c;
    }
    return out;
}

std::string platformRandomness(std::size_t bytes)
{
    std::vector<unsigned char> raw(bytes);
    RAND_bytes(raw.data(), static_cast<int>(raw.size()));
    return platformBase64url(raw.data(), raw.size());
}

// The S256 challenge, computed here on its own so the client's own is not checked against itself.
std::string platformS256(std::string_view verifier)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
    return platformBase64url(digest, sizeof digest);
}

// Escapes text for element content and for attributes in double quotes; a single quote stays as it
// is, so attributes must not be quoted with it. The '&' between two query parameters becomes
// "&amp;", which the browser turns back when it follows the link.
std::string platformHTML(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Everything but letters, digits and "-._~" becomes %XX, so "a+b" turns into "a%2Bb" and a state
// holding '&' or '=' cannot split the redirect's query.
std::string platformEncoded(std::string_view text) { return boost::urls::encode(text, boost::urls::unreserved_chars); }

std::string platformNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buffer;
}

PlatformAnswer platformJSON(int status, const json& body) { return {status, "application/json", body.dump()}; }

PlatformAnswer platformError(int status, std::string_view code, std::string_view message)
{
    return platformJSON(status, {{"fehler", {{"code", code}, {"nachricht", message}}}});
}

} // namespace

// Takes the mutex itself, so the caller must not hold it. The revoked list is searched first,
// which lets a revocation win even over the token from the options.
bool FakePlatform::Impl::accessGilt(std::string_view authorization)
{
    if (!authorization.starts_with("Bearer ")) return false;
    const std::string token(authorization.substr(7));
    std::lock_guard lock(mutex);
    if (std::find(revoke.begin(), revoke.end(), token) != revoke.end()) return false;
    if (token == options.access) return true;
    return std::find(emitted.begin(), emitted.end(), token) != emitted.end();
}

PlatformAnswer FakePlatform::Impl::signInPage(const boost::urls::url_view& u)
{
    std::map<std::string, std::string> q;
    // The first of several parameters with the same name counts. A missing one reads as an empty
    // string through q[...], which the check below refuses for state and challenge, while an empty
    // device name is let through.
    for (auto p : u.params())
        if (!q.contains(p.key)) q[p.key] = p.value;
    const std::string redirect = q["redirect"];
    if (!redirect.starts_with("http://127.0.0.1:") || q["state"].empty() || q["code_challenge"].empty() ||
        q["code_challenge_method"] != "S256")
        return {400, "text/html; charset=utf-8", "<!doctype html><p id=\"fehler\">Anmeldung ungültig</p>"};
    SignIn a{redirect,
             q["state"],
             q["code_challenge"],
             q["code_challenge_method"],
             q["geraetename"],
             "kfc_" + platformRandomness(24)};
    const std::string destination =
        redirect + "?state=" + platformEncoded(a.state) + "&code=" + platformEncoded(a.code);
    const std::string abort = redirect + "?error=abgebrochen&state=" + platformEncoded(a.state);
    // Stored before the page is returned, so the code in its link can be redeemed as soon as the
    // browser has it.
    note([&] { signIns.push_back(a); });
    return {200, "text/html; charset=utf-8",
            "<!doctype html><html lang=\"de\"><head><meta charset=\"utf-8\"><title>Anmelden</title></head><body>"
            "<h1>Mit der Plattform verbinden</h1><p id=\"geraet\">" +
                platformHTML(a.geraetename) + "</p><a id=\"anmelden\" href=\"" + platformHTML(destination) +
                "\">Anmelden</a> <a id=\"abbrechen\" href=\"" + platformHTML(abort) + "\">Abbrechen</a></body></html>"};
}

PlatformAnswer FakePlatform::Impl::tokenExchange(const std::string& body)
{
    // With exceptions off, unreadable JSON yields a discarded value, which is no object and so
    // ends in the 400.
    const json b = json::parse(body, nullptr, false);
    if (!b.is_object() || !b.contains("code") || !b["code"].is_string())
        return platformError(400, "ungueltig", "Anfrage ungültig");
    std::lock_guard lock(mutex);
    // A queued answer uses up one well-formed request and leaves the sign-ins alone: after a
    // queued 503, the same code can still be exchanged on the next try.
    if (!tokenAnswers.empty()) {
        auto [status, text] = tokenAnswers.front();
        tokenAnswers.pop_front();
        return {status, "application/json", text};
    }
    for (auto& a : signIns) {
        if (a.code != b["code"].get<std::string>()) continue;
        // Missing fields read as "" and cannot match, since signInPage() stores no empty state or
        // redirect. A failed attempt does not mark the code as redeemed, so a later one with the
        // right verifier still succeeds.
        const bool fits = !a.redeemed && b.value("state", "") == a.state && b.value("redirect", "") == a.redirect &&
                          platformS256(b.value("code_verifier", "")) == a.challenge;
        if (!fits) break;
        a.redeemed = true;
        const std::string token = "kfa_" + platformRandomness(24);
        emitted.push_back(token);
        // Notifies directly because the mutex is already held; note() would lock it a second time.
        changed.notify_all();
        return platformJSON(200, {{"token", token}, {"zugang", token}, {"gemeinde", {{"name", "St. Petri"}}}});
    }
    return platformError(400, "code_ungueltig", "Code ungültig");
}

PlatformAnswer FakePlatform::Impl::route(const Request& request)
{
    const std::string target(request.target());
    auto parsed = boost::urls::parse_origin_form(target);
    if (!parsed) return platformError(400, "ungueltig", "Pfad ungültig");
    const std::string path = parsed->path();
    const auto method = request.method();
    const std::string authorization(request[bhttp::field::authorization]);

    if (method == bhttp::verb::get && path == "/konto/app-anmelden") return signInPage(*parsed);
    if (method == bhttp::verb::get && path == "/konto/app-anmelden/fertig") {
        // Compares the whole query, so any other query, or none, shows the success text.
        const bool error = parsed->encoded_query() == "ergebnis=fehler";
        return {200, "text/html; charset=utf-8",
                std::string(
                    "<!doctype html><html lang=\"de\"><head><meta charset=\"utf-8\"></head><body><p id=\"ergebnis\">") +
                    (error ? "Anmeldung fehlgeschlagen" : "Angemeldet – zurück zur App") + "</p></body></html>"};
    }
    if (method == bhttp::verb::get && path == "/konto/mac-anmeldung")
        return {200, "text/html; charset=utf-8", "<!doctype html><p id=\"bereich\">Angemeldet</p>"};
    if (method == bhttp::verb::post && path == "/api/v1/auth/app/token") return tokenExchange(request.body());
    if (method == bhttp::verb::post && path == "/api/v1/live/besucher/zugang") {
        const json b = json::parse(request.body(), nullptr, false);
        std::lock_guard lock(mutex);
        // The code is compared only if the options set one; otherwise whatever the visitor sends
        // for it is ignored.
        if (!b.is_object() || b.value("slug", "") != options.slug ||
            (options.visitorsCode && b.value("code", "") != *options.visitorsCode))
            return platformError(404, "unbekannt", "Gemeinde unbekannt");
        // visitorsRead() looks the token up in this list and does not remove it, so one token can
        // open several links.
        visitorsTokens.push_back("vt_" + platformRandomness(16));
        return platformJSON(200, {{"token", visitorsTokens.back()}});
    }

    // From here on a valid token is required, so an unknown path without one gets 401 and not 404.
    if (!accessGilt(authorization)) return platformError(401, "zugang", "Zugang ungültig");
    if (method == bhttp::verb::post && path == "/api/v1/tokens/selbst/widerrufen") {
        // accessGilt() has already proved the seven-character "Bearer " prefix and released the
        // mutex that note() takes. The request that revokes a token is thus the last one it is
        // accepted for.
        note([&] { revoke.push_back(authorization.substr(7)); });
        return platformJSON(200, {{"ok", true}});
    }
    if (method == bhttp::verb::get && path == "/api/v1/stimmen/auswahl") {
        std::lock_guard lock(mutex);
        // The stored text goes out unparsed, here and in the other settable answers, so a test may
        // supply a body that is not valid JSON.
        return {200, "application/json", voices};
    }
    if (method == bhttp::verb::put && path.starts_with("/api/v1/stimmen/auswahl/")) {
        const json b = json::parse(request.body(), nullptr, false);
        std::lock_guard lock(mutex);
        // 24 is the length of the prefix tested above, so ".../auswahl/de" records "de". The
        // choice is recorded whatever status the test has set, so a refused save shows up too.
        voicesChosen.emplace_back(path.substr(24), b.is_object() ? b.value("wahl", "") : "");
        changed.notify_all();
        return platformJSON(voiceStatus, {{"ok", voiceStatus == 200}});
    }
    if (method == bhttp::verb::get && path == "/api/v1/glossar/kontext") {
        std::string language;
        // The last "sprache" wins if there are several; without one the lookup uses an empty
        // string.
        for (auto param : parsed->params())
            if (param.key == "sprache") language = param.value;
        std::lock_guard lock(mutex);
        const auto it = glossaryContext.find(language);
        if (it == glossaryContext.end()) return platformError(404, "unbekannt", "Sprache unbekannt");
        return {it->second.first, "application/json", it->second.second};
    }
    if (method == bhttp::verb::get && path == "/api/v1/glossar/begriffe") {
        std::lock_guard lock(mutex);
        return {terms.first, "application/json", terms.second};
    }
    if (method == bhttp::verb::get && path == "/api/v1/live/zugang/aktuell") {
        std::lock_guard lock(mutex);
        if (listenersLink) return {listenersLink->first, "application/json", listenersLink->second};
        const std::string link = std::string(options.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port) +
                                 "/" + options.slug + (options.visitorsCode ? "?k=" + *options.visitorsCode : "");
        return platformJSON(200, {{"url", link}, {"anzeigeUrl", "127.0.0.1/" + options.slug}, {"neuAbfragenSek", 60}});
    }
    if (method == bhttp::verb::get && path == "/api/v1/stimmen/sprecher") {
        std::lock_guard lock(mutex);
        return {200, "application/json", speaker};
    }
    if (method == bhttp::verb::get && path == "/api/v1/live/zeitplan/naechster") {
        std::lock_guard lock(mutex);
        // Without a schedule from the test, the answer carries the current UTC time and says that
        // nothing is being broadcast.
        if (schedule) return {200, "application/json", *schedule};
        return platformJSON(200, {{"jetzt", platformNow()}, {"sendung", {{"laeuft", false}}}});
    }
    if (method == bhttp::verb::post && path == "/api/v1/auth/web-anmeldung") {
        const json b = json::parse(request.body(), nullptr, false);
        if (!b.is_object() || !b.contains("ziel") || !b["ziel"].is_string())
            return platformError(400, "ungueltig", "ziel fehlt");
        // The code is not stored: the page behind this path answers the same whatever its query
        // holds.
        return platformJSON(200, {{"pfad", "/konto/mac-anmeldung?code=kfw_" + platformRandomness(32)}});
    }
    return platformError(404, "unbekannt", "Nicht gefunden");
}

} // namespace kelvane::test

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
#include "fakes/FakePlattformImpl.hpp"

namespace kelvane::test {

namespace bhttp = boost::beast::http;
using nlohmann::json;

namespace {

std::string plattformBase64url(const unsigned char* data, std::size_t size)
{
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

std::string plattformZufall(std::size_t bytes)
{
    std::vector<unsigned char> raw(bytes);
    RAND_bytes(raw.data(), static_cast<int>(raw.size()));
    return plattformBase64url(raw.data(), raw.size());
}

// The S256 challenge, computed here on its own so the client's own is not checked against itself.
std::string plattformS256(std::string_view verifier)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
    return plattformBase64url(digest, sizeof digest);
}

std::string plattformHTML(std::string_view text)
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

std::string plattformKodiert(std::string_view text) { return boost::urls::encode(text, boost::urls::unreserved_chars); }

std::string plattformJetzt()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buffer;
}

PlattformAntwort plattformJSON(int status, const json& body) { return {status, "application/json", body.dump()}; }

PlattformAntwort plattformFehler(int status, std::string_view code, std::string_view nachricht)
{
    return plattformJSON(status, {{"fehler", {{"code", code}, {"nachricht", nachricht}}}});
}

} // namespace

bool FakePlattform::Impl::zugangGilt(std::string_view authorization)
{
    if (!authorization.starts_with("Bearer ")) return false;
    const std::string token(authorization.substr(7));
    std::lock_guard lock(mutex);
    if (std::find(widerrufen.begin(), widerrufen.end(), token) != widerrufen.end()) return false;
    if (token == options.zugang) return true;
    return std::find(ausgegeben.begin(), ausgegeben.end(), token) != ausgegeben.end();
}

PlattformAntwort FakePlattform::Impl::anmeldeSeite(const boost::urls::url_view& u)
{
    std::map<std::string, std::string> q;
    for (auto p : u.params())
        if (!q.contains(p.key)) q[p.key] = p.value;
    const std::string redirect = q["redirect"];
    if (!redirect.starts_with("http://127.0.0.1:") || q["state"].empty() || q["code_challenge"].empty() ||
        q["code_challenge_method"] != "S256")
        return {400, "text/html; charset=utf-8", "<!doctype html><p id=\"fehler\">Anmeldung ungültig</p>"};
    Anmeldung a{redirect,
                q["state"],
                q["code_challenge"],
                q["code_challenge_method"],
                q["geraetename"],
                "kfc_" + plattformZufall(24)};
    const std::string ziel = redirect + "?state=" + plattformKodiert(a.state) + "&code=" + plattformKodiert(a.code);
    const std::string abbruch = redirect + "?error=abgebrochen&state=" + plattformKodiert(a.state);
    notieren([&] { anmeldungen.push_back(a); });
    return {200, "text/html; charset=utf-8",
            "<!doctype html><html lang=\"de\"><head><meta charset=\"utf-8\"><title>Anmelden</title></head><body>"
            "<h1>Mit der Plattform verbinden</h1><p id=\"geraet\">" +
                plattformHTML(a.geraetename) + "</p><a id=\"anmelden\" href=\"" + plattformHTML(ziel) +
                "\">Anmelden</a> <a id=\"abbrechen\" href=\"" + plattformHTML(abbruch) +
                "\">Abbrechen</a></body></html>"};
}

PlattformAntwort FakePlattform::Impl::tokenTausch(const std::string& body)
{
    const json b = json::parse(body, nullptr, false);
    if (!b.is_object() || !b.contains("code") || !b["code"].is_string())
        return plattformFehler(400, "ungueltig", "Anfrage ungültig");
    std::lock_guard lock(mutex);
    if (!tokenAntworten.empty()) {
        auto [status, text] = tokenAntworten.front();
        tokenAntworten.pop_front();
        return {status, "application/json", text};
    }
    for (auto& a : anmeldungen) {
        if (a.code != b["code"].get<std::string>()) continue;
        const bool passt = !a.eingeloest && b.value("state", "") == a.state && b.value("redirect", "") == a.redirect &&
                           plattformS256(b.value("code_verifier", "")) == a.challenge;
        if (!passt) break;
        a.eingeloest = true;
        const std::string token = "kfa_" + plattformZufall(24);
        ausgegeben.push_back(token);
        changed.notify_all();
        return plattformJSON(200, {{"token", token}, {"zugang", token}, {"gemeinde", {{"name", "St. Petri"}}}});
    }
    return plattformFehler(400, "code_ungueltig", "Code ungültig");
}

PlattformAntwort FakePlattform::Impl::route(const Request& request)
{
    const std::string target(request.target());
    auto parsed = boost::urls::parse_origin_form(target);
    if (!parsed) return plattformFehler(400, "ungueltig", "Pfad ungültig");
    const std::string path = parsed->path();
    const auto method = request.method();
    const std::string authorization(request[bhttp::field::authorization]);

    if (method == bhttp::verb::get && path == "/konto/app-anmelden") return anmeldeSeite(*parsed);
    if (method == bhttp::verb::get && path == "/konto/app-anmelden/fertig") {
        const bool fehler = parsed->encoded_query() == "ergebnis=fehler";
        return {200, "text/html; charset=utf-8",
                std::string(
                    "<!doctype html><html lang=\"de\"><head><meta charset=\"utf-8\"></head><body><p id=\"ergebnis\">") +
                    (fehler ? "Anmeldung fehlgeschlagen" : "Angemeldet – zurück zur App") + "</p></body></html>"};
    }
    if (method == bhttp::verb::get && path == "/konto/mac-anmeldung")
        return {200, "text/html; charset=utf-8", "<!doctype html><p id=\"bereich\">Angemeldet</p>"};
    if (method == bhttp::verb::post && path == "/api/v1/auth/app/token") return tokenTausch(request.body());
    if (method == bhttp::verb::post && path == "/api/v1/live/besucher/zugang") {
        const json b = json::parse(request.body(), nullptr, false);
        std::lock_guard lock(mutex);
        if (!b.is_object() || b.value("slug", "") != options.slug ||
            (options.besucherCode && b.value("code", "") != *options.besucherCode))
            return plattformFehler(404, "unbekannt", "Gemeinde unbekannt");
        besucherTokens.push_back("vt_" + plattformZufall(16));
        return plattformJSON(200, {{"token", besucherTokens.back()}});
    }

    if (!zugangGilt(authorization)) return plattformFehler(401, "zugang", "Zugang ungültig");
    if (method == bhttp::verb::post && path == "/api/v1/tokens/selbst/widerrufen") {
        notieren([&] { widerrufen.push_back(authorization.substr(7)); });
        return plattformJSON(200, {{"ok", true}});
    }
    if (method == bhttp::verb::get && path == "/api/v1/stimmen/auswahl") {
        std::lock_guard lock(mutex);
        return {200, "application/json", stimmen};
    }
    if (method == bhttp::verb::put && path.starts_with("/api/v1/stimmen/auswahl/")) {
        const json b = json::parse(request.body(), nullptr, false);
        std::lock_guard lock(mutex);
        stimmenGewaehlt.emplace_back(path.substr(24), b.is_object() ? b.value("wahl", "") : "");
        changed.notify_all();
        return plattformJSON(stimmeStatus, {{"ok", stimmeStatus == 200}});
    }
    if (method == bhttp::verb::get && path == "/api/v1/glossar/kontext") {
        std::string sprache;
        for (auto param : parsed->params())
            if (param.key == "sprache") sprache = param.value;
        std::lock_guard lock(mutex);
        const auto it = glossarKontext.find(sprache);
        if (it == glossarKontext.end()) return plattformFehler(404, "unbekannt", "Sprache unbekannt");
        return {it->second.first, "application/json", it->second.second};
    }
    if (method == bhttp::verb::get && path == "/api/v1/glossar/begriffe") {
        std::lock_guard lock(mutex);
        return {begriffe.first, "application/json", begriffe.second};
    }
    if (method == bhttp::verb::get && path == "/api/v1/live/zugang/aktuell") {
        std::lock_guard lock(mutex);
        if (zuhoererLink) return {zuhoererLink->first, "application/json", zuhoererLink->second};
        const std::string link = std::string(options.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port) +
                                 "/" + options.slug + (options.besucherCode ? "?k=" + *options.besucherCode : "");
        return plattformJSON(200, {{"url", link}, {"anzeigeUrl", "127.0.0.1/" + options.slug}, {"neuAbfragenSek", 60}});
    }
    if (method == bhttp::verb::get && path == "/api/v1/stimmen/sprecher") {
        std::lock_guard lock(mutex);
        return {200, "application/json", sprecher};
    }
    if (method == bhttp::verb::get && path == "/api/v1/live/zeitplan/naechster") {
        std::lock_guard lock(mutex);
        if (zeitplan) return {200, "application/json", *zeitplan};
        return plattformJSON(200, {{"jetzt", plattformJetzt()}, {"sendung", {{"laeuft", false}}}});
    }
    if (method == bhttp::verb::post && path == "/api/v1/auth/web-anmeldung") {
        const json b = json::parse(request.body(), nullptr, false);
        if (!b.is_object() || !b.contains("ziel") || !b["ziel"].is_string())
            return plattformFehler(400, "ungueltig", "ziel fehlt");
        return plattformJSON(200, {{"pfad", "/konto/mac-anmeldung?code=kfw_" + plattformZufall(32)}});
    }
    return plattformFehler(404, "unbekannt", "Nicht gefunden");
}

} // namespace kelvane::test

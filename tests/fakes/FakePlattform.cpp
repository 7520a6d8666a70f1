#include "fakes/FakePlattform.hpp"

#include <condition_variable>
#include <ctime>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/url/encode.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

namespace kelvane::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace websocket = boost::beast::websocket;
namespace ssl = boost::asio::ssl;
using tcp = asio::ip::tcp;
using nlohmann::json;
using namespace asio::experimental::awaitable_operators;

namespace {

constexpr auto plattformTuple = asio::as_tuple(asio::use_awaitable);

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

struct PlattformAntwort {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::string location{};
};

PlattformAntwort plattformJSON(int status, const json& body) { return {status, "application/json", body.dump()}; }

PlattformAntwort plattformFehler(int status, std::string_view code, std::string_view nachricht)
{
    return plattformJSON(status, {{"fehler", {{"code", code}, {"nachricht", nachricht}}}});
}

beast::tcp_stream& plattformUnten(beast::tcp_stream& s) { return s; }
beast::tcp_stream& plattformUnten(ssl::stream<beast::tcp_stream>& s) { return s.next_layer(); }

} // namespace

struct FakePlattform::Impl {
    explicit Impl(Options o) : options(std::move(o)), sslContext(ssl::context::tls_server) {}

    // One open WebSocket link and what waits to go out on it; touched on the server's thread only.
    struct Link {
        explicit Link(asio::io_context& io) : wake(io) {}
        std::deque<std::pair<bool, std::string>> out;
        asio::steady_timer wake;
        bool closing = false;

        void push(bool binary, std::string data)
        {
            out.emplace_back(binary, std::move(data));
            wake.cancel();
        }
        void close()
        {
            closing = true;
            wake.cancel();
        }
    };

    Options options;
    ssl::context sslContext;
    std::string certificatePEM;
    std::uint16_t port = 0;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::string bereit = R"({"type":"bereit"})";
    std::map<std::string, std::string> antworten{{"ping", R"({"type":"pong"})"}};
    std::vector<std::string> nachrichten;
    std::vector<std::string> bloecke;
    std::vector<std::string> besucherNachrichten;
    std::vector<std::string> rahmen;
    std::string sprecher =
        R"({"sprecher":[{"id":"sp_anna","name":"Anna","farbe":2,"stimmeName":"Rachel","sichtbar":true},)"
        R"({"id":"sp_kaputt","name":17},{"id":"sp_bert","name":"Bert","tempo":"ruhig","akzent":"gb"}]})";
    std::optional<std::string> zeitplan;
    std::vector<Anmeldung> anmeldungen;
    std::vector<std::string> ausgegeben;
    std::vector<std::string> besucherTokens;
    std::vector<RecordedRequest> requests;
    std::size_t offeneSender = 0;
    // The account routes.
    std::vector<std::string> widerrufen;
    std::string stimmen = R"({"auswahl":[]})";
    int stimmeStatus = 200;
    std::vector<std::pair<std::string, std::string>> stimmenGewaehlt;
    std::map<std::string, std::pair<int, std::string>> glossarKontext;
    std::pair<int, std::string> begriffe{200, R"({"begriffe":[]})"};
    std::optional<std::pair<int, std::string>> zuhoererLink;
    std::deque<std::pair<int, std::string>> tokenAntworten;
    std::optional<int> senderAblehnen;

    // Declared last: destroyed first, with the suspended connections, while the rest exists.
    asio::io_context io;
    tcp::acceptor acceptor{io};
    std::vector<std::weak_ptr<Link>> sender; // server thread only
    std::thread thread;

    void notieren(auto change)
    {
        std::lock_guard lock(mutex);
        change();
        changed.notify_all();
    }

    bool zugangGilt(std::string_view authorization)
    {
        if (!authorization.starts_with("Bearer ")) return false;
        const std::string token(authorization.substr(7));
        std::lock_guard lock(mutex);
        if (std::find(widerrufen.begin(), widerrufen.end(), token) != widerrufen.end()) return false;
        if (token == options.zugang) return true;
        return std::find(ausgegeben.begin(), ausgegeben.end(), token) != ausgegeben.end();
    }

    PlattformAntwort anmeldeSeite(const boost::urls::url_view& u)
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

    PlattformAntwort tokenTausch(const std::string& body)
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
            const bool passt = !a.eingeloest && b.value("state", "") == a.state &&
                               b.value("redirect", "") == a.redirect &&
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

    PlattformAntwort route(const bhttp::request<bhttp::string_body>& request)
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
            return {
                200, "text/html; charset=utf-8",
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
            const std::string link = std::string(options.tls ? "https" : "http") +
                                     "://127.0.0.1:" + std::to_string(port) + "/" + options.slug +
                                     (options.besucherCode ? "?k=" + *options.besucherCode : "");
            return plattformJSON(200,
                                 {{"url", link}, {"anzeigeUrl", "127.0.0.1/" + options.slug}, {"neuAbfragenSek", 60}});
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

    template <class WS> asio::awaitable<void> schreiben(WS& ws, std::shared_ptr<Link> link)
    {
        for (;;) {
            while (link->out.empty() && !link->closing) {
                link->wake.expires_at(asio::steady_timer::time_point::max());
                auto [ec] = co_await link->wake.async_wait(plattformTuple);
                if (ec && ec != asio::error::operation_aborted) co_return;
                // A cancellation of the whole link ends the wait for good.
                auto state = co_await asio::this_coro::cancellation_state;
                if (state.cancelled() != asio::cancellation_type::none) co_return;
            }
            if (link->out.empty()) {
                auto closed = co_await ws.async_close(websocket::close_code::normal, plattformTuple);
                (void)closed;
                co_return;
            }
            auto next = std::move(link->out.front());
            link->out.pop_front();
            ws.binary(next.first);
            auto [ec, n] = co_await ws.async_write(asio::buffer(next.second), plattformTuple);
            if (ec) co_return;
        }
    }

    template <class WS> asio::awaitable<void> senderLesen(WS& ws, std::shared_ptr<Link> link)
    {
        for (;;) {
            beast::flat_buffer buffer;
            auto [ec, n] = co_await ws.async_read(buffer, plattformTuple);
            if (ec) co_return;
            std::string data = beast::buffers_to_string(buffer.data());
            if (ws.got_binary()) {
                notieren([&] { bloecke.push_back(std::move(data)); });
                continue;
            }
            const json m = json::parse(data, nullptr, false);
            std::optional<std::string> antwort;
            {
                std::lock_guard lock(mutex);
                nachrichten.push_back(data);
                changed.notify_all();
                if (m.is_object() && m.contains("type") && m["type"].is_string()) {
                    auto it = antworten.find(m["type"].get<std::string>());
                    if (it != antworten.end()) antwort = it->second;
                }
            }
            if (antwort) link->push(false, *antwort);
            if (m.is_object() && m.value("type", "") == "stopp") link->close();
        }
    }

    template <class WS> asio::awaitable<void> besucherLesen(WS& ws, std::shared_ptr<Link> link)
    {
        bool angemeldet = false;
        bool sprache = false;
        for (;;) {
            beast::flat_buffer buffer;
            auto [ec, n] = co_await ws.async_read(buffer, plattformTuple);
            if (ec) co_return;
            const std::string data = beast::buffers_to_string(buffer.data());
            notieren([&] { besucherNachrichten.push_back(data); });
            const json m = json::parse(data, nullptr, false);
            if (!m.is_object()) continue;
            const std::string type = m.value("type", "");
            if (type == "anmelden") {
                bool gilt = false;
                {
                    std::lock_guard lock(mutex);
                    const std::string token = m.value("token", "");
                    gilt = std::find(besucherTokens.begin(), besucherTokens.end(), token) != besucherTokens.end();
                }
                if (!gilt) {
                    link->push(false, R"({"type":"fehler","code":"zugang"})");
                    link->close();
                    continue;
                }
                angemeldet = true;
                link->push(false, R"({"type":"hello","sprachen":["de","en"]})");
                link->push(false, R"({"type":"ping"})");
            } else if (type == "sprache" && angemeldet) {
                sprache = true;
            } else if (type == "ton" && angemeldet && sprache && m.value("an", false)) {
                std::vector<std::string> frames;
                {
                    std::lock_guard lock(mutex);
                    frames = rahmen;
                }
                for (auto& f : frames) link->push(true, std::move(f));
            }
        }
    }

    template <class Stream>
    asio::awaitable<void> websocketSitzung(Stream stream, bhttp::request<bhttp::string_body> request, bool istSender)
    {
        websocket::stream<Stream> ws(std::move(stream));
        plattformUnten(ws.next_layer()).expires_never();
        ws.read_message_max(1 << 20);
        auto [ec] = co_await ws.async_accept(request, plattformTuple);
        if (ec) co_return;
        auto link = std::make_shared<Link>(io);
        if (istSender) {
            std::string first;
            {
                std::lock_guard lock(mutex);
                first = bereit;
                ++offeneSender;
                changed.notify_all();
            }
            sender.push_back(link);
            link->push(false, first);
            co_await (senderLesen(ws, link) || schreiben(ws, link));
            notieren([&] { --offeneSender; });
        } else {
            co_await (besucherLesen(ws, link) || schreiben(ws, link));
        }
    }

    template <class Stream> asio::awaitable<void> bedienen(Stream stream)
    {
        beast::flat_buffer buffer;
        for (;;) {
            bhttp::request_parser<bhttp::string_body> parser;
            parser.body_limit(1 << 20);
            plattformUnten(stream).expires_after(std::chrono::seconds(60));
            auto [ec, n] = co_await bhttp::async_read(stream, buffer, parser, plattformTuple);
            if (ec) co_return;
            auto request = parser.release();
            RecordedRequest recorded{
                std::string(request.method_string()), std::string(request.target()), {}, request.body(), {}};
            for (const auto& field : request)
                recorded.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
            notieren([&] { requests.push_back(recorded); });

            if (websocket::is_upgrade(request)) {
                const std::string path(request.target().substr(0, request.target().find('?')));
                const bool istSender = path == "/ws/mac-sender";
                const bool istBesucher = path == "/ws/besucher";
                std::optional<int> ablehnen;
                {
                    std::lock_guard lock(mutex);
                    ablehnen = senderAblehnen;
                }
                if (istSender && ablehnen) {
                    bhttp::response<bhttp::string_body> refused{static_cast<bhttp::status>(*ablehnen), 11};
                    refused.set(bhttp::field::content_type, "application/json");
                    refused.body() = R"({"fehler":{"code":"wartung"}})";
                    refused.prepare_payload();
                    auto written = co_await bhttp::async_write(stream, refused, plattformTuple);
                    (void)written;
                    co_return;
                }
                if (istSender && !zugangGilt(std::string(request[bhttp::field::authorization]))) {
                    bhttp::response<bhttp::string_body> refused{bhttp::status::unauthorized, 11};
                    refused.set(bhttp::field::content_type, "application/json");
                    refused.body() = R"({"fehler":{"code":"zugang"}})";
                    refused.prepare_payload();
                    auto written = co_await bhttp::async_write(stream, refused, plattformTuple);
                    (void)written;
                    co_return;
                }
                if (istSender || istBesucher) {
                    co_await websocketSitzung(std::move(stream), std::move(request), istSender);
                    co_return;
                }
            }

            PlattformAntwort antwort = route(request);
            bhttp::response<bhttp::string_body> response{static_cast<bhttp::status>(antwort.status), 11};
            response.set(bhttp::field::content_type, antwort.contentType);
            response.set(bhttp::field::cache_control, "no-store");
            response.body() = std::move(antwort.body);
            response.keep_alive(request.keep_alive());
            response.prepare_payload();
            auto [wec, wn] = co_await bhttp::async_write(stream, response, plattformTuple);
            if (wec || !request.keep_alive()) co_return;
        }
    }

    asio::awaitable<void> annehmen()
    {
        for (;;) {
            auto [ec, socket] = co_await acceptor.async_accept(plattformTuple);
            if (ec) co_return;
            if (options.tls) {
                asio::co_spawn(io, tlsBedienen(std::move(socket)), asio::detached);
            } else {
                asio::co_spawn(io, bedienen(beast::tcp_stream(std::move(socket))), asio::detached);
            }
        }
    }

    asio::awaitable<void> tlsBedienen(tcp::socket socket)
    {
        ssl::stream<beast::tcp_stream> stream(beast::tcp_stream(std::move(socket)), sslContext);
        stream.next_layer().expires_after(std::chrono::seconds(10));
        auto [ec] = co_await stream.async_handshake(ssl::stream_base::server, plattformTuple);
        if (ec) co_return;
        co_await bedienen(std::move(stream));
    }
};

FakePlattform::FakePlattform() : FakePlattform(Options{}) {}

FakePlattform::FakePlattform(Options options) : impl_(std::make_shared<Impl>(std::move(options)))
{
    Impl& impl = *impl_;
    if (impl.options.tls) {
        const TestCertificate& certificate = TestCertificate::loopback();
        impl.certificatePEM = certificate.certificatePEM;
        impl.sslContext.use_certificate_chain(asio::buffer(certificate.certificatePEM));
        impl.sslContext.use_private_key(asio::buffer(certificate.privateKeyPEM), ssl::context::pem);
    }
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), impl.options.port);
    impl.acceptor.open(endpoint.protocol());
    impl.acceptor.set_option(tcp::acceptor::reuse_address(true));
    impl.acceptor.bind(endpoint);
    impl.acceptor.listen();
    impl.port = impl.acceptor.local_endpoint().port();
    asio::co_spawn(impl.io, impl.annehmen(), asio::detached);
    impl.thread = std::thread([&impl] { impl.io.run(); });
}

FakePlattform::~FakePlattform()
{
    impl_->io.stop();
    impl_->thread.join();
}

std::uint16_t FakePlattform::port() const { return impl_->port; }

std::string FakePlattform::url(std::string_view path) const
{
    return std::string(impl_->options.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(impl_->port) +
           std::string(path);
}

const std::string& FakePlattform::certificatePEM() const { return impl_->certificatePEM; }
const std::string& FakePlattform::zugang() const { return impl_->options.zugang; }

void FakePlattform::setBereit(std::string message)
{
    std::lock_guard lock(impl_->mutex);
    impl_->bereit = std::move(message);
}

void FakePlattform::setAntwort(std::string type, std::string message)
{
    std::lock_guard lock(impl_->mutex);
    impl_->antworten[std::move(type)] = std::move(message);
}

void FakePlattform::senden(std::string message)
{
    auto impl = impl_;
    asio::post(impl->io, [impl, message = std::move(message)] {
        for (auto& weak : impl->sender)
            if (auto link = weak.lock()) link->push(false, message);
    });
}

void FakePlattform::senderTrennen()
{
    auto impl = impl_;
    asio::post(impl->io, [impl] {
        for (auto& weak : impl->sender)
            if (auto link = weak.lock()) link->close();
        impl->sender.clear();
    });
}

std::size_t FakePlattform::senderVerbindungen() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->offeneSender;
}

std::vector<std::string> FakePlattform::senderNachrichten() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->nachrichten;
}

std::vector<std::string> FakePlattform::senderBloecke() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->bloecke;
}

bool FakePlattform::warteAufSender(std::size_t verbindungen, std::chrono::milliseconds zeit) const
{
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, zeit, [&] { return impl_->offeneSender >= verbindungen; });
}

bool FakePlattform::warteAufNachrichten(std::size_t anzahl, std::chrono::milliseconds zeit) const
{
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, zeit, [&] { return impl_->nachrichten.size() >= anzahl; });
}

bool FakePlattform::warteAufBloecke(std::size_t anzahl, std::chrono::milliseconds zeit) const
{
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, zeit, [&] { return impl_->bloecke.size() >= anzahl; });
}

void FakePlattform::setSprecher(std::string body)
{
    std::lock_guard lock(impl_->mutex);
    impl_->sprecher = std::move(body);
}

void FakePlattform::setZeitplan(std::string body)
{
    std::lock_guard lock(impl_->mutex);
    impl_->zeitplan = std::move(body);
}

void FakePlattform::setBesucherRahmen(std::vector<std::string> frames)
{
    std::lock_guard lock(impl_->mutex);
    impl_->rahmen = std::move(frames);
}

std::vector<std::string> FakePlattform::besucherNachrichten() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->besucherNachrichten;
}

bool FakePlattform::warteAufBesucherNachrichten(std::size_t anzahl, std::chrono::milliseconds zeit) const
{
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, zeit, [&] { return impl_->besucherNachrichten.size() >= anzahl; });
}

std::string FakePlattform::pcmRahmen(std::uint32_t rate, const std::vector<std::int16_t>& samples)
{
    std::string f = {1,
                     1,
                     0,
                     0,
                     static_cast<char>(rate & 0xff),
                     static_cast<char>((rate >> 8) & 0xff),
                     static_cast<char>((rate >> 16) & 0xff),
                     static_cast<char>(rate >> 24)};
    for (auto s : samples) {
        const auto v = static_cast<std::uint16_t>(s);
        f += static_cast<char>(v & 0xff);
        f += static_cast<char>(v >> 8);
    }
    return f;
}

std::string FakePlattform::ulawRahmen(std::uint32_t rate, const std::vector<std::uint8_t>& bytes)
{
    std::string f = {1,
                     2,
                     0,
                     0,
                     static_cast<char>(rate & 0xff),
                     static_cast<char>((rate >> 8) & 0xff),
                     static_cast<char>((rate >> 16) & 0xff),
                     static_cast<char>(rate >> 24)};
    for (auto b : bytes) f += static_cast<char>(b);
    return f;
}

std::vector<FakePlattform::Anmeldung> FakePlattform::anmeldungen() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->anmeldungen;
}

std::vector<std::string> FakePlattform::ausgegebeneZugaenge() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->ausgegeben;
}

std::vector<RecordedRequest> FakePlattform::requests() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

} // namespace kelvane::test

namespace kelvane::test {

void FakePlattform::setStimmen(std::string body, int speichernStatus)
{
    std::lock_guard lock(impl_->mutex);
    impl_->stimmen = std::move(body);
    impl_->stimmeStatus = speichernStatus;
}

std::vector<std::pair<std::string, std::string>> FakePlattform::stimmenGewaehlt() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->stimmenGewaehlt;
}

void FakePlattform::setGlossarKontext(std::string sprache, int status, std::string body)
{
    std::lock_guard lock(impl_->mutex);
    impl_->glossarKontext[std::move(sprache)] = {status, std::move(body)};
}

void FakePlattform::setBegriffe(int status, std::string body)
{
    std::lock_guard lock(impl_->mutex);
    impl_->begriffe = {status, std::move(body)};
}

void FakePlattform::setZuhoererLink(int status, std::string body)
{
    std::lock_guard lock(impl_->mutex);
    impl_->zuhoererLink = std::make_pair(status, std::move(body));
}

void FakePlattform::setTokenAntworten(std::vector<std::pair<int, std::string>> antworten)
{
    std::lock_guard lock(impl_->mutex);
    impl_->tokenAntworten.assign(antworten.begin(), antworten.end());
}

void FakePlattform::setSenderAblehnen(std::optional<int> status)
{
    std::lock_guard lock(impl_->mutex);
    impl_->senderAblehnen = status;
}

std::vector<std::string> FakePlattform::widerrufeneZugaenge() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->widerrufen;
}

} // namespace kelvane::test

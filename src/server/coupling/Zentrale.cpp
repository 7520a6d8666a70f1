/*
 * Runs the coupling hub: a background task advertises this program and browses over Bonjour, sends
 * a signed GET to the known apps that have an address, and records each verdict in the app list.
 * starten puts laufen on the strand; each turn there runs bonjourRunde, pruefen and aufraeumen and
 * then sleeps. Changes come in through einstellungenSetzen, which checks them, writes the file,
 * swaps the copy in memory and merges the hand-entered addresses into the list. standJSON gathers
 * the key, port, settings and list into the status object. The hub must be owned by a shared_ptr,
 * because the task and the posted steps take weak or shared references to it.
 */
#include "server/coupling/Zentrale.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdio>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <spdlog/spdlog.h>

#include "core/coupling/BonjourLogik.hpp"
#include "core/coupling/KelvaneKopplung.hpp"
#include "core/edition/Produkt.hpp"
#include "core/http/HTTPClient.hpp"
#include "core/text/Text.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"
#include "core/util/RandomToken.hpp"
#include "server/api/APIFormat.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// Empty when the system has no randomness: a guessable mark would let anyone pass for a
// verified sibling, so the hub then verifies no one (fail closed).
std::string zentraleGeheimnis(const std::function<std::string()>& quelle)
{
    // An empty quelle selects randomHexToken. An exception from either source ends here as an
    // empty string, so a lack of randomness does not make the constructor fail.
    try {
        return quelle ? quelle() : randomHexToken(32);
    } catch (const std::exception&) {
        spdlog::error("Verbundene Apps: keine Zufallszahlen vom System – Kopplung für diesen Lauf aus");
        return {};
    }
}

std::string zentraleRechnername()
{
    // The zeroed buffer and the size less one keep a terminator in place even if gethostname cuts
    // a long name without writing one.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) == 0 && name[0]) return name;
    return "Mac";
}

// Gives nothing when there is no path, no file or no usable content, and the constructor then
// keeps the member defaults. Errors are logged instead of passed on, so a damaged file does not
// stop the hub from being built.
std::optional<ZentraleEinstellungen> zentraleLaden(const std::optional<std::filesystem::path>& datei)
{
    if (!datei) return std::nullopt;
    try {
        // A write a killed program left behind.
        removeStaleTemporaries(*datei);
        const auto text = readStoreFile(*datei, storeFileLimit);
        if (!text) return std::nullopt;
        // Parsing without exceptions gives a discarded value for broken text, so syntax errors
        // take the same way through ausDatei as JSON with the wrong members.
        JSON object = JSON::parse(*text, nullptr, false);
        if (auto read = ZentraleEinstellungen::ausDatei(object)) return read;
        // An unreadable file stays for the operator to look at; the defaults apply meanwhile.
        const auto aside = keepAside(*datei, "broken");
        spdlog::warn("Verbundene Apps: {} nicht lesbar, beiseitegelegt als {}", datei->string(), aside.string());
    } catch (const std::exception& e) {
        spdlog::warn("Verbundene Apps: {} nicht lesbar: {}", datei->string(), e.what());
    }
    return std::nullopt;
}

// The answer's reason of a refusal: error.message, error, fehler.
std::optional<std::string> zentraleGrund(const JSON& body)
{
    // An error object without a string message falls through to the last lookup:
    // {"error":{"code":1},"fehler":"x"} gives "x".
    if (const JSON* error = json::member(body, "error")) {
        if (error->is_object())
            if (const JSON* message = json::member(*error, "message"); message && message->is_string())
                return message->get<std::string>();
        if (error->is_string()) return error->get<std::string>();
    }
    if (const JSON* fehler = json::member(body, "fehler"); fehler && fehler->is_string())
        return fehler->get<std::string>();
    return std::nullopt;
}

// A failed fetch becomes an empty result instead of an exception, because the || operator used in
// appPruefen does not count an operand that throws as finished and would go on waiting for the
// other. The request is held by reference, so the caller's object must live until this has ended.
asio::awaitable<std::optional<HTTPResponse>> zentraleHolen(std::shared_ptr<const HTTPClient> client,
                                                           const HTTPRequest& request)
{
    try {
        auto answer = co_await client->fetch(request, 64 * 1024);
        co_return answer;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

} // namespace

// Writes the two members that ausDatei demands; a changed name or type here must be changed there
// too, or stored files no longer load.
JSON ZentraleEinstellungen::json() const
{
    JSON list = JSON::array();
    for (const auto& m : manuell) list.push_back(JSON{{"adresse", m.adresse}, {"art", m.art}});
    return JSON{{"bonjour", bonjour}, {"manuell", std::move(list)}};
}

// All or nothing: one list entry without two string members rejects the whole object, while
// additional members are ignored. The address text itself is parsed later, in manuelleAbgleichen.
std::optional<ZentraleEinstellungen> ZentraleEinstellungen::ausDatei(const JSON& object)
{
    const JSON* b = json::member(object, "bonjour");
    const JSON* m = json::member(object, "manuell");
    if (!b || !b->is_boolean() || !m || !m->is_array()) return std::nullopt;
    ZentraleEinstellungen out;
    out.bonjour = b->get<bool>();
    for (const auto& e : *m) {
        const JSON* a = json::member(e, "adresse");
        const JSON* k = json::member(e, "art");
        if (!a || !a->is_string() || !k || !k->is_string()) return std::nullopt;
        out.manuell.push_back({a->get<std::string>(), k->get<std::string>()});
    }
    return out;
}

// The constructor is private, so make_shared cannot call it. Nothing runs yet after this; the hub
// task begins with starten.
std::shared_ptr<Zentrale> Zentrale::create(asio::any_io_executor executor, Config config)
{
    return std::shared_ptr<Zentrale>(new Zentrale(std::move(executor), std::move(config)));
}

// config_ is declared before internGeheimnis_ and so is initialised first. The secret has to be
// drawn from the member, since the parameter has been moved from by then.
Zentrale::Zentrale(asio::any_io_executor executor, Config config)
    : executor_(executor), strand_(asio::make_strand(executor)), config_(std::move(config)),
      internGeheimnis_(zentraleGeheimnis(config_.geheimnis))
{
    // The defaults must be in place before the lines below: geraetename calls config_.rechnername,
    // and the browse copies config_.clock.
    if (!config_.clock) config_.clock = std::make_shared<WallClock>();
    if (!config_.rechnername) config_.rechnername = zentraleRechnername;
    if (!config_.kopplung) config_.kopplung = std::make_shared<Kopplung>(std::make_shared<PasswortImSpeicher>());
    if (auto loaded = zentraleLaden(config_.datei)) einstellungen_ = std::move(*loaded);
    // The name is computed once and captured by value, so the list needs no pointer back to the
    // hub. A later change of the host name shows in geraetename but not here.
    apps_ = std::make_shared<ZentraleApps>([name = geraetename()] { return name; });
    anzeige_ = std::make_shared<BonjourAnzeige>(config_.dnssd);
    // The browse's callbacks capture copies of the guest network and the clock, not `this`, so
    // they stay valid even if the browse outlives the hub. Without a guest network the set of
    // names is empty.
    auto guest = config_.guest;
    suche_ = BonjourSuche::create(
        config_.dnssd, apps_,
        [guest]() {
            std::set<std::string> names;
            if (!guest) return names;
            const auto state = guest->state(true);
            for (const auto& i : GuestNetwork::guestInterfaces(state.settings, state.interfaces)) names.insert(i.name);
            return names;
        },
        [clock = config_.clock] { return clock->now(); });
    HTTPClientOptions options;
    options.plainHTTPToAnyHost = true;
    client_ = std::make_shared<const HTTPClient>(options);
}

// A cancellation signal may not be used from several threads at once, so it is emitted on the
// strand where the task runs. The posted handler owns the signal, which therefore still exists
// after the hub is gone.
Zentrale::~Zentrale()
{
    std::shared_ptr<asio::cancellation_signal> signal;
    {
        std::lock_guard lock(taskMutex_);
        signal = std::exchange(laufend_, nullptr);
    }
    if (signal) asio::post(strand_, [signal] { signal->emit(asio::cancellation_type::terminal); });
}

// The host name is asked for on each call. A long name is cut between graphemes, which may cost it
// the closing bracket but does not split a visible character.
std::string Zentrale::geraetename() const
{
    std::string rechner = config_.rechnername();
    if (rechner.empty()) rechner = "Mac";
    const std::string ganz = Produkt::name() + " (" + rechner + ")";
    return std::string(text::prefixGraphemes(ganz, 63));
}

// Port and hand entries come first because the first round uses both: bonjourRunde advertises the
// port and pruefen checks the entries.
void Zentrale::starten(int port)
{
    {
        std::lock_guard lock(portMutex_);
        port_ = port;
    }
    manuelleAbgleichen();
    // Each start gets its own signal. Because the exchange is done under the lock, a start that
    // follows another cancels exactly the task it replaces.
    auto signal = std::make_shared<asio::cancellation_signal>();
    std::shared_ptr<asio::cancellation_signal> old;
    {
        std::lock_guard lock(taskMutex_);
        old = std::exchange(laufend_, signal);
    }
    auto strand = strand_;
    // Posted before the new task, on the same strand, so the old one is told to end before the new
    // one is spawned.
    if (old) asio::post(strand, [old] { old->emit(asio::cancellation_type::terminal); });
    std::weak_ptr<Zentrale> weak = weak_from_this();
    asio::post(strand, [this, weak, signal, strand] {
        auto self = weak.lock();
        if (!self) return;
        // Both fields belong to the strand, hence the reset in here. Clearing them makes the first
        // round advertise again, with the new port, even when the interfaces have not changed.
        angezeigt_.reset();
        sucht_ = false;
        asio::co_spawn(strand, laufen(weak, config_.rundenAbstand),

                       // The handler holds the signal: it must outlive the task.
                       asio::bind_cancellation_slot(signal->slot(), [signal](std::exception_ptr) {}));
    });
}

// Leaving laufend_ empty also makes bonjourJetzt do nothing until the next start. A repeated call
// finds no signal but still stops the advertisement and the browse. The strand's bookkeeping is
// left alone, since starten resets it.
void Zentrale::stoppen()
{
    std::shared_ptr<asio::cancellation_signal> signal;
    {
        std::lock_guard lock(taskMutex_);
        signal = std::exchange(laufend_, nullptr);
    }
    if (signal) asio::post(strand_, [signal] { signal->emit(asio::cancellation_type::terminal); });
    anzeige_->stoppen();
    suche_->stoppen();
}

// Static and given a weak pointer, so the task does not keep the hub alive while it sleeps. The
// strong reference taken for a round ends with the inner block, before the timer wait; if the last
// owner lets go meanwhile, the next lock fails and the loop ends.
asio::awaitable<void> Zentrale::laufen(std::weak_ptr<Zentrale> weak, std::chrono::milliseconds abstand)
{
    if (auto self = weak.lock()) {
        // The key is derived before the first check, off this strand.
        auto key = co_await self->config_.kopplung->laden();
        (void)key;
    }
    asio::steady_timer timer(co_await asio::this_coro::executor);
    for (;;) {
        // Looked at before each round, so a task that has already been cancelled does not start
        // another one.
        auto state = co_await asio::this_coro::cancellation_state;
        if (state.cancelled() != asio::cancellation_type::none) co_return;
        {
            auto self = weak.lock();
            if (!self) co_return;
            self->bonjourRunde();
            co_await self->pruefen();
            self->aufraeumen();
        }
        // The pause starts when the round has ended. With the default 30 s and checks that take
        // the full 6 s, rounds begin about 36 s apart.
        timer.expires_after(abstand);
        boost::system::error_code ec;
        co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
        // An expired timer sets no error; a cancelled wait does. A stop thus ends the task at once
        // instead of after the rest of the pause.
        if (ec) co_return;
    }
}

// Brings advertisement and browse in line with the settings and may be repeated at will: it starts
// what is missing and leaves alone what runs. angezeigt_ and sucht_ have no lock, so it has to run
// on the strand while the task exists.
void Zentrale::bonjourRunde()
{
    if (bonjourAktiv() && config_.dnssd) {
        std::vector<NetInterface> alle, gaeste;
        if (config_.guest) {
            const auto state = config_.guest->state(true);
            alle = state.interfaces;
            gaeste = GuestNetwork::guestInterfaces(state.settings, state.interfaces);
        }
        auto erlaubt = BonjourLogik::erlaubteSchnittstellen(alle, gaeste);
        {
            std::lock_guard lock(hinweisMutex_);
            hinweis_ = erlaubt.hinweis;
        }
        // No value means nothing has been advertised yet, which differs from an advertisement with
        // an empty list of names. A change from {"en0"} to {"en0","en1"} starts it anew; an equal
        // list does not.
        if (!angezeigt_ || *angezeigt_ != erlaubt.namen) {
            int port = 0;
            {
                std::lock_guard lock(portMutex_);
                port = port_;
            }
            anzeige_->starten(geraetename(), port, erlaubt.namen, BonjourLogik::txt(appVersion));
            angezeigt_ = erlaubt.namen;
        }
        if (!sucht_) {
            suche_->starten();
            sucht_ = true;
        }
        return;
    }
    // Entered only if something was started, so further rounds with Bonjour off do nothing.
    if (angezeigt_ || sucht_) {
        anzeige_->stoppen();
        suche_->stoppen();
        // Removes apps known from Bonjour alone. One with the sources {"bonjour","manuell"} stays,
        // because its hand-entered address is still to be checked.
        apps_->entfernen([](const ZentraleApps::App& a) { return a.quellen == std::set<std::string>{"bonjour"}; });
        angezeigt_.reset();
        sucht_ = false;
    }
}

// Without a running task nothing is posted; the first round after starten reads the settings
// anyway.
void Zentrale::bonjourJetzt()
{
    {
        std::lock_guard lock(taskMutex_);
        if (!laufend_) return;
    }
    // The advertisement is withdrawn (or made) now, not at the next round up to 30 s later;
    // the step runs on the hub's strand, which owns its bookkeeping.
    std::weak_ptr<Zentrale> weak = weak_from_this();
    asio::post(strand_, [weak] {
        if (auto self = weak.lock()) self->bonjourRunde();
    });
}

void Zentrale::aufraeumen() { apps_->aufraeumen(jetzt()); }

std::optional<std::string> Zentrale::hinweisText() const
{
    std::lock_guard lock(hinweisMutex_);
    return hinweis_;
}

// The key is awaited before any lock is taken. The other parts are then copied one by one, each
// under its own lock.
asio::awaitable<JSON> Zentrale::standJSON()
{
    const auto key = co_await config_.kopplung->laden();
    int port = 0;
    {
        std::lock_guard lock(portMutex_);
        port = port_;
    }
    JSON selbst{{"app", std::string(BonjourLogik::eigeneArt)},
                {"dienst", std::string(BonjourLogik::eigenerTyp)},
                {"name", geraetename()},
                {"port", port},
                {"bonjour", bonjourAktiv()},
                {"bonjourErlaubt", config_.bonjourErlaubt},
                {"schnittstellen", anzeige_->schnittstellen()}};
    // This member is present only when there is a hint, unlike pruefzeichen below.
    if (auto h = hinweisText()) selbst["hinweis"] = *h;
    JSON manuell = einstellungen().json()["manuell"];
    JSON out{{"selbst", std::move(selbst)},
             {"verfahren", std::string(KelvaneKopplung::version)},
             {"passwortGesetzt", key.has_value()},
             {"apps", apps_->jsonListe()},
             {"manuell", std::move(manuell)}};
    // Always there, null without a password, as the API promises.
    out["pruefzeichen"] = key ? JSON(key->pruefzeichen()) : JSON(nullptr);
    co_return out;
}

// Makes the app list follow the stored hand entries: first removal, then merging. A hand entry
// uses its address text as the app's name, which is why the address is compared with a.name. An
// app that Bonjour has found as well is not removed here.
void Zentrale::manuelleAbgleichen()
{
    const auto liste = einstellungen().manuell;
    apps_->entfernen([&](const ZentraleApps::App& a) {
        if (a.quellen != std::set<std::string>{"manuell"}) return false;
        return std::none_of(liste.begin(), liste.end(),
                            [&](const auto& m) { return m.art == a.art && m.adresse == a.name; });
    });
    for (const auto& m : liste) {
        auto parsed = BonjourLogik::adresse(m.adresse, 80);
        // einstellungenSetzen refuses such an address with the same call, so this passes over
        // entries that came from the file.
        if (!parsed) continue;
        apps_->aktualisieren(m.art, m.adresse, jetzt(), [&](ZentraleApps::App& a) {
            a.quellen.insert("manuell");
            a.host = parsed->host;
            a.port = parsed->port;
            // pruefen leaves out apps marked as gone; clearing the mark brings a hand entry back
            // into the checks.
            a.weg = false;
        });
    }
}

asio::awaitable<void> Zentrale::jetztPruefen()
{
    manuelleAbgleichen();
    co_await pruefen();
}

// Without a key no request is sent and the list keeps its earlier results. Otherwise it returns
// after the checks of all targets have finished, unless it is cancelled first.
asio::awaitable<void> Zentrale::pruefen()
{
    const auto key = co_await config_.kopplung->laden();
    if (!key) co_return;
    std::vector<ZentraleApps::App> ziele;
    for (auto& a : apps_->liste())
        if (a.host && a.port && !a.weg) ziele.push_back(std::move(a));
    if (ziele.empty()) co_return;

    // Every app at once; the pass ends when the last one has answered or given up.
    struct Warten {
        explicit Warten(asio::any_io_executor e) : fertig(e, asio::steady_timer::time_point::max()) {}
        asio::steady_timer fertig;
        std::atomic<std::size_t> offen{0};
    };
    auto executor = co_await asio::this_coro::executor;
    auto warten = std::make_shared<Warten>(executor);
    // The full number is set before the first spawn. Counting up in the loop would let a quick
    // first check reach 0 while others were still to be started.
    warten->offen = ziele.size();
    auto self = shared_from_this();
    for (auto& app : ziele) {
        auto check = appPruefen(std::move(app), *key);
        // appPruefen works on this hub's members, so the handler's `self` keeps the hub alive
        // until the check has ended.
        asio::co_spawn(executor_, std::move(check), [warten, executor, self](std::exception_ptr) {
            // A timer may not be touched from two threads, so the cancel goes to the waiting
            // side's executor. That executor must run one handler at a time, as the strand does:
            // the cancel then comes after async_wait has begun, and an earlier one would wake
            // nobody.
            if (--warten->offen == 0) asio::post(executor, [warten] { warten->fertig.cancel(); });
        });
    }
    boost::system::error_code ec;
    // Being cancelled by the last check is the normal end, so the error code is not looked at.
    co_await warten->fertig.async_wait(asio::redirect_error(asio::use_awaitable, ec));
}

// Searches the reason, in lower case, for key words, the clock first: a text with both
// "Zeitstempel" and "kein Passwort" gives the clock hint. A missing reason counts as empty text,
// matches nothing and gets the last answer.
std::string Zentrale::ablehnungsHinweis(const std::optional<std::string>& grund)
{
    const std::string g = text::lower(grund.value_or(std::string{}));
    if (g.find("uhr") != std::string::npos || g.find("zeitstempel") != std::string::npos)
        return "Oder die Uhrzeit der Computer weicht ab (mehr als 1 Minute).";
    if (g.find("kein") != std::string::npos && g.find("passwort") != std::string::npos)
        return "Dort ist noch keins eingetragen.";
    return "Dort ist ein anderes eingetragen – in allen Apps gleich eintragen.";
}

// App and key are taken by value because the check runs on its own after pruefen's loop has gone
// on. An app whose address makes no URL is left unchanged.
asio::awaitable<void> Zentrale::appPruefen(ZentraleApps::App app, KelvaneKopplung::Schluessel schluessel)
{
    using namespace asio::experimental::awaitable_operators;
    const auto adresse = BonjourLogik::url(*app.host, *app.port, app.pfad);
    if (!adresse) co_return;
    std::string nonce;
    try {
        nonce = KelvaneKopplung::neueNonce();
    } catch (const std::exception&) {
        // No request goes out without a nonce. Only the time and the text are changed, so the
        // result of the previous check stays in the entry.
        apps_->aktualisieren(app.art, app.name, jetzt(), [&](ZentraleApps::App& e) {
            e.geprueft = jetzt();
            e.fehler = "nicht geprüft: keine Zufallszahlen vom System";
        });
        co_return;
    }
    // This one time goes into the signed headers and into the entry, so geprueft and
    // zuletztGesehen tell when the request was made, not when the answer came.
    const double t0 = jetzt();
    HTTPRequest request;
    request.method = "GET";
    request.url = *adresse;
    request.connectTimeout = config_.anfrageZeit;
    request.idleTimeout = config_.anfrageZeit;
    // Method and path must be the same as those of the request above, since the signature is made
    // for them.
    for (const auto& [name, value] :
         KelvaneKopplung::kopfzeilen(schluessel, "GET", app.pfad, "", "translation", geraetename(), t0, nonce))
        request.headers.add(name, value);

    int status = 0;
    JSON body = JSON::object();
    bool erreicht = false;
    try {
        // Bounds the exchange as a whole. With the defaults, a peer that sends a little every 3 s
        // never meets the 4 s idle limit but is cut off after 6 s.
        asio::steady_timer limit(co_await asio::this_coro::executor, config_.gesamtZeit);
        // A refused connection must end the race at once, not lose it to the timer.
        auto fetch = zentraleHolen(client_, request);
        auto timeout = limit.async_wait(asio::use_awaitable);
        // Named first (g++ 12 co_await temporaries, CONTRIBUTING.md).
        auto race = std::move(fetch) || std::move(timeout);
        auto first = co_await std::move(race);
        // Index 0 says only that the fetch ended first; its result is empty when the fetch failed.
        // Both that case and a win of the timer leave erreicht false.
        if (first.index() == 0 && std::get<0>(first)) {
            const auto& answer = *std::get<0>(first);
            erreicht = true;
            status = answer.status;
            JSON parsed = JSON::parse(answer.body, nullptr, false);
            // Any other answer leaves the empty object, so a 200 with an HTML page finds no
            // members below and counts as not confirmed.
            if (parsed.is_object()) body = std::move(parsed);
        }
    } catch (const std::exception&) {
        erreicht = false;
    }

    // The defaults fit an app that cannot be reached or answers something unexpected: not coupled,
    // but no wrong password and no refusal either.
    struct Ausgang {
        std::optional<std::string> fehler;
        bool gekoppelt = false;
        bool passwortFalsch = false;
        bool abgelehnt = false;
        bool gesehen = false;
    } aus;
    if (!erreicht) {
        aus.fehler = "nicht erreichbar";
    } else if (status == 200) {
        const JSON* g = json::member(body, "gekoppelt");
        const JSON* b = json::member(body, "beweis");
        const JSON* a = json::member(body, "app");
        // Status 200 is not enough. The answer must name the kind this entry has, and its proof
        // must equal the one computed here from the key, this request's nonce and that kind, so a
        // proof made for another nonce does not count.
        const bool ok = g && g->is_boolean() && g->get<bool>() && b && b->is_string() && a && a->is_string() &&
                        a->get<std::string>() == app.art &&
                        KelvaneKopplung::gleichKonstant(
                            b->get<std::string>(), KelvaneKopplung::beweis(schluessel, nonce, a->get<std::string>()));
        if (ok) {
            aus.gekoppelt = true;
            aus.gesehen = true;
        } else {
            aus.fehler = "Kopplung nicht bestätigt (Beweis fehlt oder falsch)";
            aus.passwortFalsch = true;
            aus.abgelehnt = true;
        }
    } else if (status == 401 || status == 403) {
        aus.fehler = ablehnungsHinweis(zentraleGrund(body));
        aus.passwortFalsch = true;
        aus.abgelehnt = true;
    } else if (status == 404) {
        aus.fehler = "App kennt die Kopplung noch nicht (älterer Stand)";
    } else {
        aus.fehler = "Antwort " + std::to_string(status);
    }
    // A failed check also wipes an earlier success: an app that was coupled and is now unreachable
    // loses gekoppelt and abgelehntAm. zuletztGesehen alone keeps its value, the time of the last
    // confirmed check.
    apps_->aktualisieren(app.art, app.name, jetzt(), [&](ZentraleApps::App& e) {
        e.geprueft = t0;
        e.fehler = aus.fehler;
        e.gekoppelt = aus.gekoppelt;
        e.passwortFalsch = aus.passwortFalsch;
        if (aus.abgelehnt)
            e.abgelehntAm = t0;
        else
            e.abgelehntAm.reset();
        if (aus.gesehen) e.zuletztGesehen = t0;
    });
}

// The configured permission comes first: where bonjourErlaubt is false, the stored switch has no
// effect.
bool Zentrale::bonjourAktiv() const
{
    std::lock_guard lock(einstellungenMutex_);
    return config_.bonjourErlaubt && einstellungen_.bonjour;
}

std::size_t Zentrale::manuelleAnzahl() const
{
    std::lock_guard lock(einstellungenMutex_);
    return einstellungen_.manuell.size();
}

std::vector<std::pair<std::string, std::string>> Zentrale::manuelleListe() const
{
    std::vector<std::pair<std::string, std::string>> out;
    std::lock_guard lock(einstellungenMutex_);
    for (const auto& m : einstellungen_.manuell) out.emplace_back(m.art, m.adresse);
    return out;
}

ZentraleEinstellungen Zentrale::einstellungen() const
{
    std::lock_guard lock(einstellungenMutex_);
    return einstellungen_;
}

// Works on a copy, so members that are absent keep their values and a refused list changes
// nothing. A bonjour member that is not a boolean is passed over, whereas a wrong manuell throws.
void Zentrale::einstellungenSetzen(const JSON& object)
{
    ZentraleEinstellungen neu = einstellungen();
    if (const JSON* b = json::member(object, "bonjour"); b && b->is_boolean()) neu.bonjour = b->get<bool>();
    if (const JSON* m = json::member(object, "manuell")) {
        // 20 entries are accepted, 21 are refused. An empty list is valid and removes the hand
        // entries.
        if (!m->is_array() || m->size() > ZentraleEinstellungen::maxManuell)
            throw APIError::badRequest("manuell muss eine Liste (≤ 20) sein");
        std::vector<ZentraleEinstellungen::Manuell> liste;
        for (const auto& e : *m) {
            const JSON* a = json::member(e, "adresse");
            if (!a || !a->is_string()) throw APIError::badRequest("adresse ungültig (z. B. 10.0.0.5:8080)");
            const std::string adresse(text::trimBlanks(a->get_ref<const std::string&>()));
            if (!BonjourLogik::adresse(adresse, 80))
                throw APIError::badRequest("adresse ungültig (z. B. 10.0.0.5:8080)");
            // Used when art is absent or not a string. Given text is lowered first, so "Show" is
            // accepted and stored as "show".
            std::string art = "presenter";
            if (const JSON* k = json::member(e, "art"); k && k->is_string()) art = k->get<std::string>();
            art = text::lower(art);
            if (art != "presenter" && art != "show" && art != "bridge")
                throw APIError::badRequest("art muss presenter, show oder bridge sein");
            liste.push_back({adresse, art});
        }
        neu.manuell = std::move(liste);
    }
    // Written before it is taken: a change the file does not hold fails (WriteError) and
    // changes nothing, so the next start has what the page shows.
    if (config_.datei) writeFileAtomically(*config_.datei, neu.json().dump());
    bool bonjourGewechselt = false;
    {
        // Comparing and replacing under one lock judges the switch against the very value it
        // replaces.
        std::lock_guard lock(einstellungenMutex_);
        bonjourGewechselt = einstellungen_.bonjour != neu.bonjour;
        einstellungen_ = neu;
    }
    // Both calls come after the lock is released: manuelleAbgleichen reads the settings through
    // einstellungen(), which takes the same non-recursive mutex.
    if (bonjourGewechselt) bonjourJetzt();
    manuelleAbgleichen();
}

void Zentrale::bonjourSetzen(bool on) { einstellungenSetzen(JSON{{"bonjour", on}}); }

// Replaces the entries of one kind by a single address; blank text just removes them. From
// presenter A, show B, presenter C, setting presenter to D leaves show B, presenter D.
void Zentrale::adresseSetzen(const std::string& art, const std::string& adresse)
{
    const std::string t(text::trim(adresse));
    JSON liste = JSON::array();
    for (const auto& m : einstellungen().manuell)
        if (m.art != art) liste.push_back(JSON{{"adresse", m.adresse}, {"art", m.art}});
    if (!t.empty()) liste.push_back(JSON{{"adresse", t}, {"art", art}});
    try {
        einstellungenSetzen(JSON{{"manuell", std::move(liste)}});
    } catch (const APIError& e) {
        // Only refused input is turned into the type the desktop shows; a failed write passes
        // through unchanged.
        throw ZentraleEingabeFehler(e.message());
    }
}

} // namespace kelvane

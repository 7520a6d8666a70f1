/*
 * Finds sibling apps through Bonjour and a manually kept list, and checks over HTTP whether each
 * holds the same password. start() spawns one loop on the strand; a round matches advertisement
 * and search to the settings, checks the reachable apps together and cleans up. Search, manual
 * entries and checks meet in the shared list apps_. The bookkeeping in shown_ and searches_
 * belongs to the strand, while settings, port, hint and running signal have mutexes. A settings
 * change goes to the file first and takes effect afterwards.
 */
#include "server/coupling/CouplingHub.hpp"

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

#include "core/coupling/BonjourLogic.hpp"
#include "core/coupling/KelvaneCoupling.hpp"
#include "core/edition/Edition.hpp"
#include "core/http/HTTPClient.hpp"
#include "core/text/Text.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"
#include "core/util/RandomToken.hpp"
#include "server/format/APIFormat.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// Empty when the system has no randomness: a guessable mark would let anyone pass for a
// verified sibling, so the hub then verifies no one (fail closed).
std::string hubSecret(const std::function<std::string()>& source)
{
    try {
        return source ? source() : randomHexToken(32);
    } catch (const std::exception&) {
        spdlog::error("Verbundene Apps: keine Zufallszahlen vom System – Kopplung für diesen Lauf aus");
        return {};
    }
}

std::string hubRechnername()
{
    // One byte of the zeroed buffer is held back, so a name cut to fit still ends in a null;
    // gethostname need not terminate it.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) == 0 && name[0]) return name;
    return "Mac";
}

// None means that the constructor keeps the default settings. Exceptions from reading or setting
// aside end here as a warning, so a damaged file does not keep the hub from being built.
std::optional<CouplingHubSettings> hubLaden(const std::optional<std::filesystem::path>& file)
{
    if (!file) return std::nullopt;
    try {
        // A write a killed program left behind.
        removeStaleTemporaries(*file);
        const auto text = readStoreFile(*file, storeFileLimit);
        if (!text) return std::nullopt;
        // Malformed text yields a discarded value instead of an exception, so it passes through
        // offFile() like well-formed text of the wrong shape.
        JSON object = JSON::parse(*text, nullptr, false);
        if (auto read = CouplingHubSettings::offFile(object)) return read;
        // An unreadable file stays for the operator to look at; the defaults apply meanwhile.
        const auto aside = keepAside(*file, "broken");
        spdlog::warn("Verbundene Apps: {} nicht lesbar, beiseitegelegt als {}", file->string(), aside.string());
    } catch (const std::exception& e) {
        spdlog::warn("Verbundene Apps: {} nicht lesbar: {}", file->string(), e.what());
    }
    return std::nullopt;
}

// The answer's reason of a refusal: error.message, error, fehler.
std::optional<std::string> hubReason(const JSON& body)
{
    // The first match wins: {"error":{"message":"a"},"fehler":"b"} gives "a". An error object
    // without a string message falls through to fehler.
    if (const JSON* error = json::member(body, "error")) {
        if (error->is_object())
            if (const JSON* message = json::member(*error, "message"); message && message->is_string())
                return message->get<std::string>();
        if (error->is_string()) return error->get<std::string>();
    }
    if (const JSON* error = json::member(body, "fehler"); error && error->is_string()) return error->get<std::string>();
    return std::nullopt;
}

// Failure becomes none because operator|| in appCheck() does not let an operand win that ends with
// an exception; it would go on waiting for the timer. The request is held by reference, so the
// caller must keep it until the fetch ends.
asio::awaitable<std::optional<HTTPResponse>> hubFetch(std::shared_ptr<const HTTPClient> client,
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

// This shape serves both the settings file and the manual list in stateJSON(); offFile() reads the
// same keys back, so they must change together.
JSON CouplingHubSettings::json() const
{
    JSON list = JSON::array();
    for (const auto& m : manual) list.push_back(JSON{{"adresse", m.address}, {"art", m.art}});
    return JSON{{"bonjour", bonjour}, {"manuell", std::move(list)}};
}

// All or nothing: one entry without a string adresse and art rejects the whole object, and
// hubLaden() then sets the file aside. Address syntax is not looked at here; manualMatch() skips
// what it cannot parse.
std::optional<CouplingHubSettings> CouplingHubSettings::offFile(const JSON& object)
{
    const JSON* b = json::member(object, "bonjour");
    const JSON* m = json::member(object, "manuell");
    if (!b || !b->is_boolean() || !m || !m->is_array()) return std::nullopt;
    CouplingHubSettings out;
    out.bonjour = b->get<bool>();
    for (const auto& e : *m) {
        const JSON* a = json::member(e, "adresse");
        const JSON* k = json::member(e, "art");
        if (!a || !a->is_string() || !k || !k->is_string()) return std::nullopt;
        out.manual.push_back({a->get<std::string>(), k->get<std::string>()});
    }
    return out;
}

// The hub must be owned by a shared_ptr, because start(), bonjourNow() and checkApps() obtain
// their references through weak_from_this() or shared_from_this().
std::shared_ptr<CouplingHub> CouplingHub::create(asio::any_io_executor executor, Config config)
{
    return std::shared_ptr<CouplingHub>(new CouplingHub(std::move(executor), std::move(config)));
}

CouplingHub::CouplingHub(asio::any_io_executor executor, Config config)
    : executor_(executor), strand_(asio::make_strand(executor)), config_(std::move(config)),
      internSecret_(hubSecret(config_.secret))
{
    // The defaults come before their first use: geraetename() below calls config_.rechnername, and
    // the search's clock callback copies config_.clock.
    if (!config_.clock) config_.clock = std::make_shared<WallClock>();
    if (!config_.rechnername) config_.rechnername = hubRechnername;
    if (!config_.coupling) config_.coupling = std::make_shared<Coupling>(std::make_shared<PasswordInMemory>());
    if (auto loaded = hubLaden(config_.file)) settings_ = std::move(*loaded);
    // The name is computed once and captured, so this callback keeps returning the name from
    // construction, whereas bonjourRound() and appCheck() ask for it afresh.
    apps_ = std::make_shared<CouplingHubApps>([name = geraetename()] { return name; });
    display_ = std::make_shared<BonjourDisplay>(config_.dnssd);
    auto guest = config_.guest;
    // The callbacks capture copies of guest and clock, not the hub, so the search neither prolongs
    // the hub's life nor refers to a destroyed one.
    search_ = BonjourSearch::create(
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

CouplingHub::~CouplingHub()
{
    std::shared_ptr<asio::cancellation_signal> signal;
    {
        std::lock_guard lock(taskMutex_);
        signal = std::exchange(running_, nullptr);
    }
    // Emitted on the strand, where run() executes, because a cancellation_signal may not be used
    // from several threads at once. The posted handler owns the signal and can therefore run after
    // the hub is gone.
    if (signal) asio::post(strand_, [signal] { signal->emit(asio::cancellation_type::terminal); });
}

std::string CouplingHub::geraetename() const
{
    std::string calculator = config_.rechnername();
    if (calculator.empty()) calculator = "Mac";
    const std::string whole = Edition::name() + " (" + calculator + ")";
    // The cut comes after the brackets are added, so a very long computer name loses its closing
    // bracket. Counting graphemes keeps a combined character whole.
    return std::string(text::prefixGraphemes(whole, 63));
}

void CouplingHub::start(int port)
{
    {
        // Stored before the loop is spawned, since its first bonjourRound() advertises this port.
        std::lock_guard lock(portMutex_);
        port_ = port;
    }
    // Puts the manual entries into apps_ early, so that the first round already checks them.
    manualMatch();
    auto signal = std::make_shared<asio::cancellation_signal>();
    std::shared_ptr<asio::cancellation_signal> old;
    {
        std::lock_guard lock(taskMutex_);
        old = std::exchange(running_, signal);
    }
    auto strand = strand_;
    // Posted ahead of the new task, so on the strand the old loop gets its cancellation before the
    // new one is spawned.
    if (old) asio::post(strand, [old] { old->emit(asio::cancellation_type::terminal); });
    std::weak_ptr<CouplingHub> weak = weak_from_this();
    asio::post(strand, [this, weak, signal, strand] {
        auto self = weak.lock();
        if (!self) return;
        // Forgetting what was shown makes the first round advertise again even if the interface
        // names are unchanged; otherwise a restart with a new port, or after stop(), would leave
        // the advertisement as it was.
        shown_.reset();
        searches_ = false;
        // The loop receives the weak pointer and so does not keep the hub alive by itself.
        asio::co_spawn(strand, run(weak, config_.roundsGap),

                       // The handler holds the signal: it must outlive the task.
                       asio::bind_cancellation_slot(signal->slot(), [signal](std::exception_ptr) {}));
    });
}

void CouplingHub::stop()
{
    std::shared_ptr<asio::cancellation_signal> signal;
    {
        std::lock_guard lock(taskMutex_);
        // An empty running_ also turns bonjourNow() into a no-op until the next start(), and a
        // second stop() finds no signal to emit.
        signal = std::exchange(running_, nullptr);
    }
    if (signal) asio::post(strand_, [signal] { signal->emit(asio::cancellation_type::terminal); });
    display_->stop();
    search_->stop();
}

// Holds the hub strongly while deriving the key and during a round, but not during the wait. The
// last owner can thus release it between rounds, and the next lock() ends the loop.
asio::awaitable<void> CouplingHub::run(std::weak_ptr<CouplingHub> weak, std::chrono::milliseconds gap)
{
    if (auto self = weak.lock()) {
        // The key is derived before the first check, off this strand.
        auto key = co_await self->config_.coupling->laden();
        (void)key;
    }
    asio::steady_timer timer(co_await asio::this_coro::executor);
    for (;;) {
        auto state = co_await asio::this_coro::cancellation_state;
        if (state.cancelled() != asio::cancellation_type::none) co_return;
        {
            auto self = weak.lock();
            if (!self) co_return;
            self->bonjourRound();
            co_await self->checkApps();
            self->cleanUp();
        }
        // The gap counts from the end of a round, so a slow round delays the next one instead of
        // overlapping it. A cancelled wait sets ec and ends the loop.
        timer.expires_after(gap);
        boost::system::error_code ec;
        co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return;
    }
}

// Must run on the strand. It can be repeated at will: shown_ and searches_ record what has been
// started, so a round without changes starts nothing.
void CouplingHub::bonjourRound()
{
    if (bonjourActive() && config_.dnssd) {
        std::vector<NetInterface> all, guests;
        if (config_.guest) {
            const auto state = config_.guest->state(true);
            all = state.interfaces;
            guests = GuestNetwork::guestInterfaces(state.settings, state.interfaces);
        }
        // Without a guest network configured, both lists arrive here empty.
        auto allowed = BonjourLogic::allowedInterfaces(all, guests);
        {
            std::lock_guard lock(hintMutex_);
            hint_ = allowed.hint;
        }
        // Restarts the advertisement when the set of names differs: {en0} after {en0} does
        // nothing, {en0, en1} after {en0} starts it with both.
        if (!shown_ || *shown_ != allowed.names) {
            int port = 0;
            {
                std::lock_guard lock(portMutex_);
                port = port_;
            }
            display_->start(geraetename(), port, allowed.names, BonjourLogic::txt(appVersion));
            shown_ = allowed.names;
        }
        if (!searches_) {
            search_->start();
            searches_ = true;
        }
        return;
    }
    // True just for the first round after switching off; the resets below make later ones do
    // nothing.
    if (shown_ || searches_) {
        display_->stop();
        search_->stop();
        // Removes apps known through Bonjour alone. One whose sources are bonjour and manuell
        // stays, because the manual entry still stands for it.
        apps_->remove([](const CouplingHubApps::App& a) { return a.sources == std::set<std::string>{"bonjour"}; });
        shown_.reset();
        searches_ = false;
    }
}

void CouplingHub::bonjourNow()
{
    {
        std::lock_guard lock(taskMutex_);
        // Without a running loop nothing needs switching; the next start() begins with a round of
        // its own.
        if (!running_) return;
    }
    // The advertisement is withdrawn (or made) now, not at the next round up to 30 s later;
    // the step runs on the hub's strand, which owns its bookkeeping.
    std::weak_ptr<CouplingHub> weak = weak_from_this();
    asio::post(strand_, [weak] {
        if (auto self = weak.lock()) self->bonjourRound();
    });
}

void CouplingHub::cleanUp() { apps_->cleanUp(now()); }

std::optional<std::string> CouplingHub::hintText() const
{
    std::lock_guard lock(hintMutex_);
    return hint_;
}

asio::awaitable<JSON> CouplingHub::stateJSON()
{
    // Awaited before the locks below are taken, so no mutex is held across a suspension.
    const auto key = co_await config_.coupling->laden();
    int port = 0;
    {
        std::lock_guard lock(portMutex_);
        port = port_;
    }
    JSON own{{"app", std::string(BonjourLogic::ownKind)},
             {"dienst", std::string(BonjourLogic::ownType)},
             {"name", geraetename()},
             {"port", port},
             {"bonjour", bonjourActive()},
             {"bonjourErlaubt", config_.bonjourAllowed},
             {"schnittstellen", display_->interfaces()}};
    // The key hinweis is left out when there is no hint.
    if (auto h = hintText()) own["hinweis"] = *h;
    JSON manual = settings().json()["manuell"];
    JSON out{{"selbst", std::move(own)},
             {"verfahren", std::string(KelvaneCoupling::version)},
             {"passwortGesetzt", key.has_value()},
             {"apps", apps_->jsonList()},
             {"manuell", std::move(manual)}};
    // Always there, null without a password, as the API promises.
    out["pruefzeichen"] = key ? JSON(key->pruefzeichen()) : JSON(nullptr);
    co_return out;
}

void CouplingHub::manualMatch()
{
    // The typed address doubles as the app's name. Changing "host:80" to "host:81" therefore drops
    // one app and enters another instead of editing the first.
    const auto list = settings().manual;
    apps_->remove([&](const CouplingHubApps::App& a) {
        // An app that has another source besides the manual list stays, even when its manual entry
        // is gone.
        if (a.sources != std::set<std::string>{"manuell"}) return false;
        return std::none_of(list.begin(), list.end(),
                            [&](const auto& m) { return m.art == a.art && m.address == a.name; });
    });
    for (const auto& m : list) {
        auto parsed = BonjourLogic::address(m.address, 80);
        // Entries loaded from the file may not parse and are skipped; settingsSet() refuses such
        // addresses beforehand.
        if (!parsed) continue;
        apps_->update(m.art, m.address, now(), [&](CouplingHubApps::App& a) {
            a.sources.insert("manuell");
            a.host = parsed->host;
            a.port = parsed->port;
            // checkApps() passes over apps marked gone, so clearing the mark gets a listed address
            // checked again.
            a.gone = false;
        });
    }
}

asio::awaitable<void> CouplingHub::nowCheck()
{
    manualMatch();
    co_await checkApps();
}

asio::awaitable<void> CouplingHub::checkApps()
{
    const auto key = co_await config_.coupling->laden();
    // Without a password no request goes out, and the results of earlier checks stay as they are.
    if (!key) co_return;
    std::vector<CouplingHubApps::App> targets;
    for (auto& a : apps_->list())
        if (a.host && a.port && !a.gone) targets.push_back(std::move(a));
    if (targets.empty()) co_return;

    // Every app at once; the pass ends when the last one has answered or given up.
    struct Wait {
        // A timer that does not expire serves as an event: cancelling it wakes the waiting
        // coroutine.
        explicit Wait(asio::any_io_executor e) : done(e, asio::steady_timer::time_point::max()) {}
        asio::steady_timer done;
        std::atomic<std::size_t> open{0};
    };
    auto executor = co_await asio::this_coro::executor;
    auto wait = std::make_shared<Wait>(executor);
    // Set to the full number before the first spawn; counting up inside the loop could reach zero
    // while checks are still to be started.
    wait->open = targets.size();
    auto self = shared_from_this();
    for (auto& app : targets) {
        auto check = appCheck(std::move(app), *key);
        // The checks may run in parallel on executor_, hence the atomic counter. The handler also
        // runs when a check throws, so the count still reaches zero. It holds self because
        // appCheck() uses the hub's members.
        asio::co_spawn(executor_, std::move(check), [wait, executor, self](std::exception_ptr) {
            // Posted to the waiter's executor, since a timer must not be used from two threads at
            // once. When run() calls, that is the strand, so the cancel cannot overtake the start
            // of the wait below; a cancel before it would wake nobody.
            if (--wait->open == 0) asio::post(executor, [wait] { wait->done.cancel(); });
        });
    }
    boost::system::error_code ec;
    // Being cancelled is the normal end of this wait, so the error code is ignored.
    co_await wait->done.async_wait(asio::redirect_error(asio::use_awaitable, ec));
}

// Looks for German words in the sibling's own reason, clock trouble first. "Kein Passwort gesetzt"
// holds both "kein" and "passwort" and gives the second text; a missing reason becomes an empty
// string and gives the last.
std::string CouplingHub::ablehnungsHint(const std::optional<std::string>& reason)
{
    const std::string g = text::lower(reason.value_or(std::string{}));
    if (g.find("uhr") != std::string::npos || g.find("zeitstempel") != std::string::npos)
        return "Oder die Uhrzeit der Computer weicht ab (mehr als 1 Minute).";
    if (g.find("kein") != std::string::npos && g.find("passwort") != std::string::npos)
        return "Dort ist noch keins eingetragen.";
    return "Dort ist ein anderes eingetragen – in allen Apps gleich eintragen.";
}

// App and key are taken by value: when the loop is cancelled, this coroutine can outlive the
// checkApps() call whose locals they came from.
asio::awaitable<void> CouplingHub::appCheck(CouplingHubApps::App app, KelvaneCoupling::Key key)
{
    using namespace asio::experimental::awaitable_operators;
    const auto address = BonjourLogic::url(*app.host, *app.port, app.path);
    // An entry that gives no usable URL keeps its previous result.
    if (!address) co_return;
    std::string nonce;
    try {
        nonce = KelvaneCoupling::newNonce();
    } catch (const std::exception&) {
        // Without a nonce no request is sent. Just the time and the error change; coupled and the
        // other marks keep their last values.
        apps_->update(app.art, app.name, now(), [&](CouplingHubApps::App& e) {
            e.checked = now();
            e.error = "nicht geprüft: keine Zufallszahlen vom System";
        });
        co_return;
    }
    // One time for the whole check: it goes into the headers and later into checked, refusedAm and
    // lastSeen, which thus tell when the check began.
    const double t0 = now();
    HTTPRequest request;
    request.method = "GET";
    request.url = *address;
    request.connectTimeout = config_.requestTime;
    request.idleTimeout = config_.requestTime;
    // Built from the same method and app.path as the request itself; changing one without the
    // other would make the headers describe a different request.
    for (const auto& [name, value] :
         KelvaneCoupling::headerLines(key, "GET", app.path, "", "translation", geraetename(), t0, nonce))
        request.headers.add(name, value);

    int status = 0;
    JSON body = JSON::object();
    bool reached = false;
    try {
        // requestTime bounds connecting and idling, which an answer trickling in could outlast;
        // totalTime limits the exchange as a whole.
        asio::steady_timer limit(co_await asio::this_coro::executor, config_.totalTime);
        // A refused connection must end the race at once, not lose it to the timer.
        auto fetch = hubFetch(client_, request);
        auto timeout = limit.async_wait(asio::use_awaitable);
        // Named first (g++ 12 co_await temporaries, CONTRIBUTING.md).
        auto race = std::move(fetch) || std::move(timeout);
        auto first = co_await std::move(race);
        // Index 0 means that the fetch finished first, but its optional is empty if the request
        // failed. Either that or the timer winning leaves reached false.
        if (first.index() == 0 && std::get<0>(first)) {
            const auto& answer = *std::get<0>(first);
            reached = true;
            status = answer.status;
            JSON parsed = JSON::parse(answer.body, nullptr, false);
            // Any other body leaves the empty object in place, so a 200 with an HTML page finds no
            // fields below and counts as not confirmed.
            if (parsed.is_object()) body = std::move(parsed);
        }
    } catch (const std::exception&) {
        reached = false;
    }

    struct Output {
        std::optional<std::string> error;
        bool coupled = false;
        bool passwordWrong = false;
        bool refused = false;
        bool seen = false;
    } off;
    if (!reached) {
        off.error = "nicht erreichbar";
    } else if (status == 200) {
        const JSON* g = json::member(body, "gekoppelt");
        const JSON* b = json::member(body, "beweis");
        const JSON* a = json::member(body, "app");
        // A 200 alone does not couple. The sibling must report the art it is listed under and
        // return the proof for this key and this check's nonce, so an answer to an earlier check
        // does not fit.
        const bool ok = g && g->is_boolean() && g->get<bool>() && b && b->is_string() && a && a->is_string() &&
                        a->get<std::string>() == app.art &&
                        KelvaneCoupling::sameConstant(b->get<std::string>(),
                                                      KelvaneCoupling::proof(key, nonce, a->get<std::string>()));
        if (ok) {
            off.coupled = true;
            off.seen = true;
        } else {
            off.error = "Kopplung nicht bestätigt (Beweis fehlt oder falsch)";
            off.passwordWrong = true;
            off.refused = true;
        }
    } else if (status == 401 || status == 403) {
        off.error = ablehnungsHint(hubReason(body));
        off.passwordWrong = true;
        off.refused = true;
    } else if (status == 404) {
        // Not a refusal: passwordWrong stays false, and a refusedAm from an earlier check is
        // cleared below.
        off.error = "App kennt die Kopplung noch nicht (älterer Stand)";
    } else {
        off.error = "Antwort " + std::to_string(status);
    }
    // Written in one update at the end, so the fields of one check appear together.
    apps_->update(app.art, app.name, now(), [&](CouplingHubApps::App& e) {
        e.checked = t0;
        e.error = off.error;
        e.coupled = off.coupled;
        e.passwordWrong = off.passwordWrong;
        if (off.refused)
            e.refusedAm = t0;
        else
            e.refusedAm.reset();
        // Set by a confirmed proof, so lastSeen keeps the time of the last successful check
        // through later failures.
        if (off.seen) e.lastSeen = t0;
    });
}

bool CouplingHub::bonjourActive() const
{
    std::lock_guard lock(settingsMutex_);
    // The configuration can forbid Bonjour whatever the saved setting says; stateJSON() reports
    // both values separately.
    return config_.bonjourAllowed && settings_.bonjour;
}

std::size_t CouplingHub::manualCount() const
{
    std::lock_guard lock(settingsMutex_);
    return settings_.manual.size();
}

std::vector<std::pair<std::string, std::string>> CouplingHub::manualList() const
{
    std::vector<std::pair<std::string, std::string>> out;
    std::lock_guard lock(settingsMutex_);
    // Pairs hold art first and address second, the reverse of the order in Manual.
    for (const auto& m : settings_.manual) out.emplace_back(m.art, m.address);
    return out;
}

CouplingHubSettings CouplingHub::settings() const
{
    // Returns a copy, so callers can walk the list without holding the lock.
    std::lock_guard lock(settingsMutex_);
    return settings_;
}

// A partial update: a missing key keeps its present value. Any fault in manuell throws before the
// file or settings_ is touched, so a list is taken whole or not at all.
void CouplingHub::settingsSet(const JSON& object)
{
    CouplingHubSettings updated = settings();
    if (const JSON* b = json::member(object, "bonjour"); b && b->is_boolean()) updated.bonjour = b->get<bool>();
    if (const JSON* m = json::member(object, "manuell")) {
        if (!m->is_array() || m->size() > CouplingHubSettings::maxManual)
            throw APIError::badRequest("manuell muss eine Liste (≤ 20) sein");
        std::vector<CouplingHubSettings::Manual> list;
        for (const auto& e : *m) {
            const JSON* a = json::member(e, "adresse");
            if (!a || !a->is_string()) throw APIError::badRequest("adresse ungültig (z. B. 10.0.0.5:8080)");
            const std::string address(text::trimBlanks(a->get_ref<const std::string&>()));
            // Parsing serves as a test here; the trimmed text is what gets stored, and
            // manualMatch() parses it again.
            if (!BonjourLogic::address(address, 80))
                throw APIError::badRequest("adresse ungültig (z. B. 10.0.0.5:8080)");
            // A missing or non-string art counts as presenter. Lower case matters beyond the test
            // below, because appCheck() compares art exactly with the sibling's answer.
            std::string art = "presenter";
            if (const JSON* k = json::member(e, "art"); k && k->is_string()) art = k->get<std::string>();
            art = text::lower(art);
            if (art != "presenter" && art != "show" && art != "bridge")
                throw APIError::badRequest("art muss presenter, show oder bridge sein");
            list.push_back({address, art});
        }
        updated.manual = std::move(list);
    }
    // Written before it is taken: a change the file does not hold fails (WriteError) and
    // changes nothing, so the next start has what the page shows.
    if (config_.file) writeFileAtomically(*config_.file, updated.json().dump());
    bool bonjourSwitched = false;
    {
        std::lock_guard lock(settingsMutex_);
        // Compared with the value in force under the lock, so an unchanged setting causes no extra
        // Bonjour round.
        bonjourSwitched = settings_.bonjour != updated.bonjour;
        settings_ = updated;
    }
    if (bonjourSwitched) bonjourNow();
    // Follows the release of the lock, because settings() takes settingsMutex_ itself.
    manualMatch();
}

void CouplingHub::bonjourSet(bool on) { settingsSet(JSON{{"bonjour", on}}); }

void CouplingHub::addressSet(const std::string& art, const std::string& address)
{
    const std::string t(text::trim(address));
    JSON list = JSON::array();
    // Replaces every address of this art and keeps the rest: with presenter A and show B, setting
    // show to C gives presenter A and show C. A blank address just removes.
    for (const auto& m : settings().manual)
        if (m.art != art) list.push_back(JSON{{"adresse", m.address}, {"art", m.art}});
    if (!t.empty()) list.push_back(JSON{{"adresse", t}, {"art", art}});
    try {
        // Goes through settingsSet() for its checks and the write to file. An APIError is
        // translated for the caller; other exceptions pass through.
        settingsSet(JSON{{"manuell", std::move(list)}});
    } catch (const APIError& e) {
        throw CouplingHubInputError(e.message());
    }
}

} // namespace kelvane

/*
 * Turns the engine's answers into the rows, texts and states of the connections pages and keeps
 * them current. bind() installs the actions; its refresh asks the engine for the hub state and,
 * from that answer's callback, for the MCP state. Both pass through the static functions into
 * setters that signal only when a value differs. KelvaneRefresh repeats that refresh and sets its
 * next timer only once done is called. Until bind() has run, the default refresh merely calls done
 * and the lists stay as they are.
 */
#include "app/connections/KelvaneConnectionsModel.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <algorithm>
#include <map>
#include <memory>

#include "app/base/AppShell.hpp"
#include "app/base/UiText.hpp"
#include "app/model/AppModel.hpp"
#include "core/edition/Edition.hpp"
#include "core/http/HTTPClient.hpp"
#include "core/secrets/ServiceKeys.hpp"

namespace kelvane {

namespace {
// The maker's help page of the church edition.
constexpr const char* connectionsHelpChurch = "https://www.kelvane.invalid/apps/hilfe";

std::string connectionsText(const char* text) { return QCoreApplication::translate("Kelvane", text).toStdString(); }

// The sort key within one phase, chosen in the same order as in id(): device, then address. An
// entry with neither gets the empty key and sorts first.
std::string connectionsNameKey(const KelvaneConnectedApp& a)
{
    if (a.device) return *a.device;
    if (a.address) return *a.address;
    return "";
}

const HTTPClient& connectionsTestClient()
{
    // Built on first use and kept until the program ends, so the reference given to a probe stays
    // valid however long that probe is suspended.
    static const HTTPClient client;
    return client;
}

} // namespace

std::string KelvaneConnectedApp::id() const
{
    // An entry with a device gives "presenter|device", one with only an address
    // "presenter|host:port". The placeholder that rows() makes has neither and gives "show|", for
    // example.
    return std::string(KelvaneAppInfo::rawValue(app)) + "|" + (device ? *device : address ? *address : "");
}

KelvaneConnectionsModel::KelvaneConnectionsModel(bool kanzelfunk, QObject* parent)
    : QObject(parent), helpLink(connectionsHelpChurch)
{
    // No receiver can be connected during construction, so the changed() sent from here reaches
    // nobody.
    computeShownApps();
    if (kanzelfunk) {
        // The last value keeps family true: this edition replaces the three texts but still lists
        // the sibling apps.
        brand = KelvaneBrand{Edition::nameFor(true), connectionsText("Live-Übersetzung für Gottesdienste"),
                             connectionsText("Übersetzt die Predigt live – als Text und Stimme aufs Handy."), true};
        // Appends "hilfe" as one more path segment to the account base URL and replaces the help
        // link set in the initialiser.
        auto help = Edition::accountBasis();
        help.segments().push_back("hilfe");
        helpLink = std::string(help.buffer());
        // The list depends on brand.family, so it is computed again after the brand was replaced.
        computeShownApps();
    }
}

void KelvaneConnectionsModel::computeShownApps()
{
    // Sent before the list is touched: a directly connected slot still reads the old shownApps
    // here and has to read again later for the new one.
    Q_EMIT changed();
    shownApps.clear();
    // Outside the family the list stays empty, and rows() then yields no rows at all, not even
    // placeholders.
    if (!brand.family) return;
    for (auto app : KelvaneAppInfo::allCases)
        if (app != ownApp) shownApps.push_back(app);
}

// Defines the setters, which compare whole values, so a difference in one field of one row, or
// only in the order, replaces the entire list. The signal follows the assignment, so a slot
// already reads the new value, unlike with changed(). Each use expands to a complete function
// definition and therefore takes no semicolon.
#define KELVANE_Connections_SETTER(Name, member, Type, signal)                                                         \
    void KelvaneConnectionsModel::Name(Type v)                                                                         \
    {                                                                                                                  \
        if (member == v) return;                                                                                       \
        member = std::move(v);                                                                                         \
        Q_EMIT signal();                                                                                               \
    }
KELVANE_Connections_SETTER(setPasswordSet, passwordSet_, bool, passwordSetChanged)
    KELVANE_Connections_SETTER(setApps, apps_, std::vector<KelvaneConnectedApp>, appsChanged)
        KELVANE_Connections_SETTER(setServiceKeys, serviceKeys_, std::vector<KelvaneService>, servicesChanged)
            KELVANE_Connections_SETTER(setClaude, claude_, std::optional<KelvaneClaudeState>, claudeChanged)
                KELVANE_Connections_SETTER(setNet, net_, KelvaneNetState, netChanged)
                    KELVANE_Connections_SETTER(setAppsHint, appsHint_, std::optional<std::string>, appsHintChanged)
#undef KELVANE_Connections_SETTER

                        std::string KelvaneConnectionsModel::ownName() const
{
    return brand.name ? *brand.name : KelvaneAppInfo::langName(ownApp);
}

std::string KelvaneConnectionsModel::helpText() const
{
    auto scheme = helpLink.find("://");
    if (scheme == std::string::npos) return "";
    std::string rest = helpLink.substr(scheme + 3);
    const auto query = rest.find_first_of("?#");
    if (query != std::string::npos) rest.resize(query);
    return rest;
}

bool KelvaneConnectionsModel::passwordProblem() const
{
    // Looks at apps_ and not at appRows(), so an entry whose kind is missing from shownApps counts
    // too; an empty list gives false.
    return std::any_of(apps_.begin(), apps_.end(),
                       [](const auto& a) { return a.phase == KelvaneConnectionPhase::passwordWrong; });
}

bool KelvaneConnectionsModel::anythingConnected() const
{
    return std::any_of(apps_.begin(), apps_.end(),
                       [](const auto& a) { return a.phase == KelvaneConnectionPhase::connected; });
}

std::vector<KelvaneConnectedApp> KelvaneConnectionsModel::rows(const std::vector<KelvaneConnectedApp>& apps,
                                                               const std::vector<KelvaneApp>& shownKinds)
{
    // The outer loop runs over the kinds, so shownKinds fixes the order of the groups, and entries
    // of a kind not in it are dropped.
    std::vector<KelvaneConnectedApp> rows;
    for (auto kind : shownKinds) {
        std::vector<KelvaneConnectedApp> mine;
        for (const auto& a : apps)
            if (a.app == kind) mine.push_back(a);
        if (mine.empty()) {
            // Stands in for a kind without entries, so each shown kind has at least one row;
            // device, address and detail stay absent.
            rows.push_back(KelvaneConnectedApp{kind, std::nullopt, std::nullopt, KelvaneConnectionPhase::notFound,
                                               std::nullopt, false});
            continue;
        }
        // Compares phases by their declared order in the enum, so moving a case there moves rows
        // here. The entries B (not reachable), a (connected) and A (connected) come out as A, a,
        // B; equal phase and name keep the order of the input.
        std::stable_sort(mine.begin(), mine.end(), [](const auto& a, const auto& b) {
            if (a.phase != b.phase) return a.phase < b.phase;
            return kelvaneTextBefore(connectionsNameKey(a), connectionsNameKey(b));
        });
        rows.insert(rows.end(), mine.begin(), mine.end());
    }
    return rows;
}

void KelvaneConnectionsModel::testSet(const std::string& id, KelvaneServiceTest test)
{
    // Works on a copy because setServiceKeys() compares with the stored list: a change made in
    // place would look like no change and send no signal.
    auto next = serviceKeys_;
    for (auto& d : next)
        if (d.id == id) {
            d.test = std::move(test);
            // `next` is moved away here, so the loop must not go on; the return ends it at the
            // first match.
            setServiceKeys(std::move(next));
            return;
        }
}

std::optional<std::string> KelvaneConnectionsModel::appsHintOff(const std::optional<AppCouplingHubState>& state)
{
    if (!state) return std::nullopt;
    // Tested before Bonjour, so with both off only the server text is shown.
    if (!state->serverRunning) return connectionsText("Server ist aus – die Apps werden gesucht, sobald er läuft.");
    if (state->bonjour) return std::nullopt;
    return connectionsText("Bonjour ist aus – nur Adressen von Hand.");
}

std::vector<KelvaneConnectedApp> KelvaneConnectionsModel::appsOff(const std::optional<AppCouplingHubState>& state)
{
    std::vector<KelvaneConnectedApp> apps;
    if (!state) return apps;
    for (const auto& a : state->apps) {
        auto kind = KelvaneAppInfo::fromRawValue(a.art);
        if (!kind) continue;
        std::optional<std::string> device;
        // Leaves device absent when the name merely repeats the address; id() and the sorting then
        // fall back to the address. Without an address the name is kept.
        if (!(a.address && *a.address == a.name)) device = a.name;
        apps.push_back(KelvaneConnectedApp{*kind, device, a.address, ConnectionPhaseTexts::offCouplingHub(a.phase),
                                           a.error, a.fromHand});
    }
    return apps;
}

std::string KelvaneConnectionsModel::mcpAddress(const std::vector<OwnAddress>& ownAddresses, std::int64_t port)
{
    const std::string ip = ownAddresses.empty() ? "127.0.0.1" : ownAddresses.front().ip;
    return "http://" + ip + (port == 80 ? "" : ":" + std::to_string(port)) + "/mcp";
}

// Decides in a fixed order: server off, then token missing, then ready. `connected` means here
// that the server runs and the token is set, not that Claude has been in contact. The button texts
// belong to the claudeAction that refresh installs under the same two conditions, so both places
// must change together.
KelvaneClaudeState KelvaneConnectionsModel::claudeState(bool serverRunning, const AppMCPState& mcp,
                                                        const std::string& address, bool kanzelfunk)
{
    // No button in this state, which matches the empty claudeAction.
    if (!serverRunning)
        return {false,
                connectionsText("Server ist aus"),
                uiText("Claude erreicht die App über " + address + ", sobald der Server läuft.").toStdString(),
                std::nullopt,
                std::nullopt,
                std::nullopt};
    if (!mcp.tokenSet)
        return {false,
                connectionsText("Noch nicht eingerichtet"),
                connectionsText("Claude braucht das Token „Alles“ – im Admin unter Einstellungen › Alle Einstellungen "
                                "› Zugangsschlüssel (admin)."),
                connectionsText("Admin öffnen"),
                std::nullopt,
                std::nullopt};
    return {true, connectionsText("Bereit für Claude"),
            address + " · " + connectionsText("Token „Alles“") +
                (kanzelfunk ? " · " + connectionsText("für Claude Desktop, ohne API-Schlüssel") : ""),
            connectionsText("Adresse kopieren"),
            // Always the port, also 80, and always this computer: the guide is read here.
            "http://127.0.0.1:" + std::to_string(mcp.port) + "/api/v1/docs/mcp",
            connectionsText("Anleitung für Claude (MCP)")};
}

KelvaneNetState KelvaneConnectionsModel::netState(const std::vector<OwnAddress>& ownAddresses,
                                                  const std::optional<AddressHint>& monitor,
                                                  const std::optional<std::string>& hubHint)
{
    using B = KelvaneNetState::Score;
    KelvaneNetState net;
    // Keeps the order of ownAddresses, without KelvaneNetAddress::order(), and uses the label as
    // the name shown.
    for (const auto& a : ownAddresses) net.addresses.push_back({a.interface, a.label, a.ip});
    // A missing address outranks both hints, so no hint can soften this error to a warning.
    if (ownAddresses.empty()) {
        net.score = B::error;
        net.text = connectionsText("Kein Netzwerk – Kabel oder WLAN prüfen.");
    } else if (monitor) {
        // Every severity other than error becomes a warning.
        net.score = monitor->severity == AddressHint::Severity::error ? B::error : B::warning;
        net.text = monitor->text;
    } else if (hubHint) {
        net.score = B::warning;
        net.text = *hubHint;
    } else {
        net.score = B::ok;
        // front() is valid here because the empty list was handled in the first branch.
        net.text =
            uiText("Im Netz über " + ownAddresses.front().label + ". Die anderen Apps müssen im selben Netz sein.")
                .toStdString();
    }
    return net;
}

// Builds a complete row from its arguments and the key store's descriptions. The caller supplies
// the test state, so rebuilding a row loses it unless the old one is passed in again, as refresh
// does.
KelvaneService KelvaneConnectionsModel::service(ServiceKeys::Kind art, bool isSet, ServiceKeys::Source source,
                                                KelvaneServiceTest test)
{
    KelvaneService d;
    d.id = std::string(ServiceKeys::rawValue(art));
    d.name = std::string(ServiceKeys::name(art));
    // The temporary string provides the null-terminated text that translate() needs and lives
    // until the end of the statement, when the result has already been copied.
    d.purpose = connectionsText(std::string(ServiceKeys::purpose(art)).c_str());
    // Claude is the special case; any other kind gets the waveform here and indigo below.
    d.symbol = art == ServiceKeys::Kind::claude ? "text.bubble.fill" : "waveform";
    // Claude's own colour (sRGB 0.8, 0.47, 0.33), and the system's indigo.
    d.colour = art == ServiceKeys::Kind::claude ? "#cc7854" : "#5856d6";
    d.isSet = isSet;
    d.hint = connectionsText("Schlüssel:") + " " + connectionsText(std::string(ServiceKeys::text(source)).c_str());
    d.link = std::string(ServiceKeys::link(art));
    d.placeholder = std::string(ServiceKeys::placeholder(art));
    d.test = std::move(test);
    d.changeable = true;
    return d;
}

// Installs the actions as functions that outlive this call. They hold the app model and this model
// through QPointer, which turns null when the object is destroyed, so each checks before use.
// Calling bind() again replaces the actions and rebuilds the service list with fresh test states.
void KelvaneConnectionsModel::bind(AppModel& app)
{
    QPointer<AppModel> weak(&app);
    QPointer<KelvaneConnectionsModel> self(this);
    // Shared by addressFromHand and refresh: refresh writes the hub's manual addresses,
    // addressFromHand reads them. The shared pointer keeps the map alive after bind() returns.
    // Until the first hub answer the map is empty and each kind gives an empty string.
    auto fromHand = std::make_shared<std::map<std::string, std::string>>();
    addressFromHand = [fromHand](KelvaneApp art) {
        auto it = fromHand->find(std::string(KelvaneAppInfo::rawValue(art)));
        return it == fromHand->end() ? std::string() : it->second;
    };
    // Two engine calls and one read of the own addresses; every list is replaced only when it
    // changed, so a steady state redraws nothing.
    refresh = [weak, self, fromHand](Done done) {
        if (!weak || !self) {
            if (done) done();
            return;
        }
        weak->call<std::optional<AppCouplingHubState>>(
            [](CouplingEngine& e) { return e.hubState(); },
            [self, fromHand, done](AppModel& m, std::exception_ptr error, std::optional<AppCouplingHubState> state) {
                if (!self) return;
                // A failed call is treated like no hub state: password flag false, no hint, no app
                // rows and no manual addresses, rather than the values of the last round.
                if (error) state.reset();
                self->setPasswordSet(state && state->passwordSet);
                self->setAppsHint(appsHintOff(state));
                self->setApps(appsOff(state));
                *fromHand = state ? state->manualPerKind : std::map<std::string, std::string>{};
                // Rebuilds only the rows already listed and adds none, so the empty list that
                // bind() leaves for kanzelfunk stays empty.
                auto services = self->services();
                // Must come before the loop, which dereferences the parsed kind without a check.
                std::erase_if(services, [](const auto& d) { return !ServiceKeys::artFromString(d.id); });
                for (auto& d : services) {
                    const auto art = *ServiceKeys::artFromString(d.id);
                    // Passes the old test state on, so a result set through testSet() survives
                    // each refresh.
                    d = service(art, m.serviceSet(d.id), self->serviceSource(art), d.test);
                }
                self->setServiceKeys(std::move(services));
                // Copied out because the second callback runs after `state` is gone.
                const std::optional<std::string> hubStateHint = state ? state->hint : std::nullopt;
                m.call<AppMCPState>([](CouplingEngine& e) { return e.mcpState(); },
                                    [self, done, hubStateHint](AppModel& m, std::exception_ptr error, AppMCPState mcp) {
                                        if (!self) return;
                                        const auto own = m.ownAddresses();
                                        // When the MCP call fails, claude and claudeAction keep
                                        // their previous values; the network state below is still
                                        // updated.
                                        if (!error) {
                                            // The server listens where the window started it
                                            // (--port overrides the saved port).
                                            mcp.port = m.port();
                                            const std::string address = mcpAddress(own, mcp.port);
                                            QPointer<AppModel> weak(&m);
                                            const bool running = m.serverRunning();
                                            // The action is made anew in each round because it
                                            // captures the address by value, which may change with
                                            // the network or the port.
                                            if (running && mcp.tokenSet)
                                                self->claudeAction = [weak, address](Done done) {
                                                    if (weak) weak->platform().copyText(address);
                                                    if (done) done();
                                                };
                                            else if (running)
                                                self->claudeAction = [weak](Done done) {
                                                    if (weak) weak->openAdmin("");
                                                    if (done) done();
                                                };
                                            else
                                                self->claudeAction = nullptr;
                                            // Comes after the action is assigned, so a slot on
                                            // claudeChanged() finds the action that fits the new
                                            // button.
                                            self->setClaude(claudeState(running, mcp, address, m.kanzelfunk()));
                                        }
                                        self->setNet(netState(own, m.addresses().hint(), hubStateHint));
                                        if (done) done();
                                    });
            });
    };
    // With the app model gone every action answers nothing, so a waiting view ends its wait.
    applyPassword = [weak](std::optional<std::string> password, Answer answer) {
        if (!weak) {
            if (answer) answer(std::nullopt);
            return;
        }
        weak->call<std::optional<std::string>>(
            [password](CouplingEngine& e) { return e.couplingPasswordSet(password); },
            [answer](AppModel&, std::exception_ptr failure, std::optional<std::string> error) {
                // An exception has no text for the operator, so a fixed one takes its place;
                // otherwise the engine's own answer passes through, empty on success.
                if (failure) error = connectionsText("nicht verfügbar");
                if (answer) answer(error);
            });
    };
    addressSet = [weak](KelvaneApp art, std::string address, Answer answer) {
        if (!weak) {
            if (answer) answer(std::nullopt);
            return;
        }
        // The raw value is also the key under which addressFromHand looks up the manual address.
        const std::string kind(KelvaneAppInfo::rawValue(art));
        weak->call<std::optional<std::string>>(
            [kind, address](CouplingEngine& e) { return e.hubAddressSet(kind, address); },
            [answer](AppModel&, std::exception_ptr failure, std::optional<std::string> error) {
                if (failure) error = connectionsText("nicht verfügbar");
                if (answer) answer(error);
            });
    };
    nowCheck = [weak](Done done) {
        if (!weak) {
            if (done) done();
            return;
        }
        // Only starts the check and reports its end, also after a failure; nothing is read back
        // here, so changed states appear with the next refresh.
        weak->run([](CouplingEngine& e) { return e.hubCheck(); },
                  [done](AppModel&, std::exception_ptr) {
                      if (done) done();
                  });
    };
    setupOpen = [weak] {
        if (weak) weak->setSetupShow(true);
    };
    // Goes straight to the key store without the app model or the engine, so the answer is given
    // before this call returns. The row's isSet follows with the next refresh.
    keySet = [](std::string id, std::string key, Answer answer) {
        auto kind = ServiceKeys::artFromString(id);
        std::optional<std::string> error = kind ? ServiceKeys::shared().save(*kind, key)
                                                : std::optional<std::string>(connectionsText("unbekannter Dienst"));
        if (answer) answer(error);
    };
    // Reports only through done: the row shows the result once the caller hands it to testSet().
    // An unknown id is an error even without an app model; a known id without one gives the
    // default state, never tested.
    serviceTest = [weak](std::string id, std::function<void(KelvaneServiceTest)> done) {
        auto kind = ServiceKeys::artFromString(id);
        if (!kind) {
            if (done) done(KelvaneServiceTest::error(connectionsText("unbekannter Dienst")));
            return;
        }
        if (!weak) {
            if (done) done(KelvaneServiceTest{});
            return;
        }
        const ServiceKeys::Kind art = *kind;
        // The engine argument is ignored: the call serves to run the probe as a coroutine there
        // and to bring its result back to the callback.
        weak->call<ServiceKeys::TestResult>(
            [art](CouplingEngine&) -> boost::asio::awaitable<ServiceKeys::TestResult> {
                auto result = co_await ServiceKeys::shared().probe(art, connectionsTestClient());
                co_return result;
            },
            [done](AppModel&, std::exception_ptr error, ServiceKeys::TestResult result) {
                // Turns an exception into an ordinary failed result, so the line below has just
                // the two outcomes to map.
                if (error) result = {false, connectionsText("nicht verfügbar")};
                if (done)
                    done(result.ok ? KelvaneServiceTest::ok(result.text) : KelvaneServiceTest::error(result.text));
            });
    };
    // Lists the services at once, so the page has rows before the first refresh. It uses
    // serviceSource as it is now; a replacement set later takes effect with the next refresh.
    std::vector<KelvaneService> services;
    if (!app.kanzelfunk())
        for (auto art : ServiceKeys::allCases)
            services.push_back(
                service(art, app.serviceSet(std::string(ServiceKeys::rawValue(art))), serviceSource(art), {}));
    setServiceKeys(std::move(services));
}

// Keeps only a reference to the model, which therefore has to outlive this object.
KelvaneRefresh::KelvaneRefresh(KelvaneConnectionsModel& model, TimerClockPtr clock, double pacer)
    : model_(model), clock_(std::move(clock)), pacer_(pacer)
{
}

void KelvaneRefresh::start()
{
    // A second start while running must do nothing, or two chains of refreshes would run side by
    // side.
    if (running_) return;
    running_ = true;
    // Each start gets a new number. Start makes it 1, stop 2, the next start 3; a late answer from
    // loop 1 then finds 3 and drops out, although running_ is true again.
    round(++loop_);
}

// Raising the number invalidates callbacks already under way, which cancelling the timer cannot
// reach. The destructor calls this too, and calling it when stopped does no harm.
void KelvaneRefresh::stop()
{
    running_ = false;
    ++loop_;
    if (timer_) timer_->cancel();
    timer_.reset();
}

void KelvaneRefresh::round(std::uint64_t loop)
{
    // Counts rounds begun, not rounds finished.
    ++rounds_;
    // The callbacks capture a raw `this` and may run after this object is destroyed. The weak
    // pointer expires with it, so it has to be tested first, before running_ or loop_ is read.
    std::weak_ptr<bool> alive = alive_;
    model_.refresh([this, alive, loop] {
        if (alive.expired() || !running_ || loop != loop_) return;
        // The pause begins when the refresh is done: with a pacer of 2 s and a refresh taking 0.5
        // s, rounds start 2.5 s apart.
        timer_ = clock_->after(pacer_, [this, alive, loop] {
            // Tested again because the loop may have been stopped or restarted during the pause.
            if (alive.expired() || !running_ || loop != loop_) return;
            round(loop);
        });
    });
}

} // namespace kelvane

#pragma once

// The model behind the connections page and the setup assistant: the sibling apps and their
// pairing, the shared password, the keys of the outside services, Claude's access over MCP,
// the network state and the brand. It does no work of its own: every action is a function
// that bind() fills from the app model and its engine; a page calls only these and reads
// only the fields. The fields change through refresh(), which assigns the lists only
// when they differ, so a steady state redraws nothing.
//
// Thread safety: a QObject of the GUI thread; every function answers there.

#include <QObject>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/UserDefaults.hpp"
#include "app/connections/KelvaneConnection.hpp"
#include "app/model/KelvaneSetupMarker.hpp"
#include "core/pipeline/TimerClock.hpp"
#include "core/secrets/ServiceKeys.hpp"
#include "engine/online/AddressCheck.hpp"
#include "engine/online/OwnAddress.hpp"
#include "engine/window/CouplingEngine.hpp"

namespace kelvane {

class AppModel;

struct KelvaneConnectedApp {
    KelvaneApp app = KelvaneApp::presenter;
    // The computer it runs on; absent when the hub knows no name but the address.
    std::optional<std::string> device;
    // "host:port".
    std::optional<std::string> address;
    KelvaneConnectionPhase phase = KelvaneConnectionPhase::notFound;
    std::optional<std::string> detail;
    bool fromHand = false;

    std::string id() const;
    bool operator==(const KelvaneConnectedApp&) const = default;
};

struct KelvaneServiceTest {
    enum class Kind { ok, error, never, running };
    Kind art = Kind::never;
    std::string text;
    static KelvaneServiceTest ok(std::string t) { return {Kind::ok, std::move(t)}; }
    static KelvaneServiceTest error(std::string t) { return {Kind::error, std::move(t)}; }
    bool operator==(const KelvaneServiceTest&) const = default;
};

struct KelvaneService {
    // "claude", "elevenlabs".
    std::string id;
    std::string name;
    std::string purpose;
    std::string symbol;
    // "#rrggbb".
    std::string colour;
    bool isSet = false;
    std::optional<std::string> hint;
    std::optional<std::string> link;
    std::string placeholder;
    KelvaneServiceTest test;
    bool changeable = true;
    bool operator==(const KelvaneService&) const = default;
};

struct KelvaneClaudeState {
    bool connected = false;
    std::string text;
    std::optional<std::string> detail;
    std::optional<std::string> button;
    std::optional<std::string> link;
    std::optional<std::string> linkTitle;
    bool operator==(const KelvaneClaudeState&) const = default;
};

class KelvaneConnectionsModel : public QObject {
    Q_OBJECT
public:
    // Answers on the GUI thread: none on success, else the German text to show.
    using Answer = std::function<void(std::optional<std::string> error)>;
    using Done = std::function<void()>;

    explicit KelvaneConnectionsModel(bool kanzelfunk, QObject* parent = nullptr);

    const KelvaneApp ownApp = KelvaneApp::translation;
    // Plain: whoever replaces it sends changed() first.
    std::vector<KelvaneApp> shownApps;
    KelvaneBrand brand = KelvaneBrand::kelvane();
    std::string helpLink;

    bool passwordSet() const { return passwordSet_; }
    const std::vector<KelvaneConnectedApp>& apps() const { return apps_; }
    const std::vector<KelvaneService>& services() const { return serviceKeys_; }
    const std::optional<KelvaneClaudeState>& claude() const { return claude_; }
    const KelvaneNetState& net() const { return net_; }
    const std::optional<std::string>& appsHint() const { return appsHint_; }
    void setPasswordSet(bool v);
    void setApps(std::vector<KelvaneConnectedApp> v);
    void setServiceKeys(std::vector<KelvaneService> v);
    void setClaude(std::optional<KelvaneClaudeState> v);
    void setNet(KelvaneNetState v);
    void setAppsHint(std::optional<std::string> v);

    // brand.name, else the own app's full name.
    std::string ownName() const;
    // Host and path of helpLink, the visible text of help links.
    std::string helpText() const;
    bool passwordProblem() const;
    bool anythingConnected() const;
    std::vector<KelvaneConnectedApp> appRows() const { return rows(apps_, shownApps); }
    // The apps group's rows: per shown kind its entries by state, then by name, or one
    // "nicht gefunden" placeholder.
    static std::vector<KelvaneConnectedApp> rows(const std::vector<KelvaneConnectedApp>& apps,
                                                 const std::vector<KelvaneApp>& shownKinds);
    // The test state of one service; an unknown id changes nothing.
    void testSet(const std::string& id, KelvaneServiceTest test);

    // The pages' actions. The defaults answer as a model tied to nothing; an empty one hides
    // the control that needs it.
    std::function<void(std::optional<std::string> password, Answer)> applyPassword = [](std::optional<std::string>,
                                                                                        Answer answer) {
        if (answer) answer(std::nullopt);
    };
    std::function<void(KelvaneApp, std::string address, Answer)> addressSet;
    std::function<std::string(KelvaneApp)> addressFromHand = [](KelvaneApp) { return std::string(); };
    std::function<void(std::string id, std::string key, Answer)> keySet = [](std::string, std::string, Answer answer) {
        if (answer) answer(std::nullopt);
    };
    std::function<void(std::string id, std::function<void(KelvaneServiceTest)>)> serviceTest;
    std::function<void(Done)> claudeAction;
    std::function<void(Done)> nowCheck;
    std::function<void(Done)> refresh = [](Done done) {
        if (done) done();
    };
    std::function<void()> setupOpen;

    // The sibling kinds other than ownApp, in their declared order; sends changed() first.
    void computeShownApps();

    // What a refresh makes of the engine's answers; pure, so the tests read them as tables.
    // No hub answer: no hint, no rows.
    static std::optional<std::string> appsHintOff(const std::optional<AppCouplingHubState>& state);
    // Entries of an unknown kind are left out; a name equal to the address is no device name.
    static std::vector<KelvaneConnectedApp> appsOff(const std::optional<AppCouplingHubState>& state);
    // "http://" + the first own address (127.0.0.1 without one) + ":port" unless 80 + "/mcp".
    static std::string mcpAddress(const std::vector<OwnAddress>& ownAddresses, std::int64_t port);
    static KelvaneClaudeState claudeState(bool serverRunning, const AppMCPState& mcp, const std::string& address,
                                          bool kanzelfunk);
    // The monitor's hint before the hub's; never unknown.
    static KelvaneNetState netState(const std::vector<OwnAddress>& ownAddresses,
                                    const std::optional<AddressHint>& monitor,
                                    const std::optional<std::string>& hubHint);
    // The row of one outside service.
    static KelvaneService service(ServiceKeys::Kind art, bool isSet, ServiceKeys::Source source,
                                  KelvaneServiceTest test);
    // Where a service's key comes from; the key store's answer unless a test says otherwise.
    std::function<ServiceKeys::Source(ServiceKeys::Kind)> serviceSource = [](ServiceKeys::Kind art) {
        return ServiceKeys::shared().source(art);
    };
    // Ties the actions to the app model (held weakly) and its engine, and lists the services.
    void bind(AppModel& app);

Q_SIGNALS:
    void changed();
    void passwordSetChanged();
    void appsChanged();
    void servicesChanged();
    void claudeChanged();
    void netChanged();
    void appsHintChanged();

private:
    bool passwordSet_ = false;
    std::vector<KelvaneConnectedApp> apps_;
    std::vector<KelvaneService> serviceKeys_;
    std::optional<KelvaneClaudeState> claude_;
    KelvaneNetState net_;
    std::optional<std::string> appsHint_;
};

// Keeps a connections model fresh while a view shows it: the first refresh at once, each
// next one `pacer` seconds after the previous one finished, so two never overlap.
class KelvaneRefresh {
public:
    KelvaneRefresh(KelvaneConnectionsModel& model, TimerClockPtr clock, double pacer = 2.0);
    ~KelvaneRefresh() { stop(); }
    void start();
    // Ends the loop; a refresh under way finishes but schedules none.
    void stop();
    bool running() const { return running_; }
    std::uint64_t rounds() const { return rounds_; }

private:
    void round(std::uint64_t loop);

    KelvaneConnectionsModel& model_;
    TimerClockPtr clock_;
    double pacer_;
    bool running_ = false;
    std::uint64_t loop_ = 0;
    std::uint64_t rounds_ = 0;
    ClockTimerPtr timer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace kelvane

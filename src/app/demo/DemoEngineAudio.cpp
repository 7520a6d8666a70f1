// The demonstration's audio outputs (the built-in speaker, an 8-channel interface, headphones),
// its listening and its coupling hub with a sibling in each state, so the output and connections
// pages show what a church meets without a device or a network.

#include <algorithm>
#include <cmath>
#include <iterator>

#include "app/demo/DemoEngine.hpp"
#include "core/control/SpeechModelController.hpp"

namespace kelvane {

namespace {

// The one device table: outputDevices() returns it, saveInterfaceOutput() takes names from it, and
// demoInterfaceStatus() counts a uid that is not listed here as a missing device.
std::vector<OutputDeviceInfo> demoOutputs()
{
    return {OutputDeviceInfo{"demo-lautsprecher", "Eingebaute Lautsprecher", 2, true, "builtin"},
            OutputDeviceInfo{"demo-interface", "Behringer UMC1820 (8 Ausgänge)", 8, false, "usb"},
            OutputDeviceInfo{"demo-kopfhoerer", "USB-Kopfhörer", 2, false, "usb"}};
}

} // namespace

// The caller holds mutex_, since this reads demoInterface_ and sessionLive_. Taking the lock here
// would deadlock saveInterfaceOutput(), because std::mutex is not recursive.
std::optional<InterfaceOutputStatus> DemoEngine::demoInterfaceStatus() const
{
    const auto& s = demoInterface_;
    InterfaceOutputStatus st;
    st.enabled = s.enabled;
    st.language = s.language;
    st.deviceUID = s.deviceUID;
    st.deviceName = s.deviceName;
    st.channels = s.channels.code();
    st.channelsTitle = s.channels.title();
    st.gainDb = s.gainDb;
    st.extras = s.extras;
    const auto devices = demoOutputs();
    const bool present =
        std::any_of(devices.begin(), devices.end(), [&](const auto& d) { return d.uid == s.deviceUID; });
    using State = InterfaceOutputStatus::State;
    // The order of the tests sets the priority: a disabled output reads off even when its device
    // is missing, and a missing device outranks waiting for the session. With "demo-interface"
    // enabled and no live session the result is waiting.
    if (!s.enabled) {
        st.state = State::off;
        st.stateText = "Aus";
    } else if (!present) {
        st.state = State::missing;
        st.stateText = "Gerät fehlt";
    } else if (!sessionLive_) {
        st.state = State::waiting;
        st.stateText = "Wartet auf die Sitzung";
    } else {
        st.state = State::running;
        st.stateText = "Läuft";
        st.latencyFromStream = 1.84;
        st.latency = 0.42;
    }
    return st;
}

AppEngine::Task<std::vector<OutputDeviceInfo>> DemoEngine::outputDevices() { co_return demoOutputs(); }

AppEngine::Task<InterfaceOutputSettings> DemoEngine::interfaceOutputSettings()
{
    std::lock_guard lock(mutex_);
    co_return demoInterface_;
}

AppEngine::Task<std::optional<InterfaceOutputStatus>> DemoEngine::saveInterfaceOutput(InterfaceOutputSettings settings)
{
    std::lock_guard lock(mutex_);
    // For a listed uid the table's name replaces the one sent in. An unknown uid is still stored
    // with the caller's name, and once enabled it shows as missing.
    for (const auto& d : demoOutputs())
        if (d.uid == settings.deviceUID) settings.deviceName = d.name;
    demoInterface_ = std::move(settings);
    log(LogLevel::info, "Interface-Ausgang gespeichert (Demo)");
    co_return demoInterfaceStatus();
}

// Needs mutex_ held. No timer drives the download: progress is worked out from the clock at each
// call, so a finished model is recorded as installed only when somebody asks.
std::optional<SpeechModelDownload> DemoEngine::demoModelDownload()
{
    if (!demoModel_) return std::nullopt;
    const double until = demoModelStoppedAt_.value_or(now());
    // Begun at 100 and read at 104, this gives 0.4; stopped at 103, it stays at 0.3 however late
    // it is read. The clamp also covers a clock that was set back.
    const double fraction = std::clamp((until - demoModel_->second) / demoModelSeconds, 0.0, 1.0);
    // A stop that lands at or after the full duration falls through and counts as installed. This
    // can happen because cancelSpeechModel() reads the clock once for its check and again for the
    // stop time.
    if (demoModelStoppedAt_ && fraction < 1) {
        SpeechModelDownload stopped;
        stopped.name = demoModel_->first;
        stopped.fraction = fraction;
        stopped.cancelled = true;
        return stopped;
    }
    const bool done = fraction >= 1;
    if (done) demoModelInstalled_ = demoModel_->first;
    return SpeechModelDownload{
        .name = demoModel_->first, .fraction = fraction, .running = !done, .installed = done, .error = {}};
}

AppEngine::Task<std::optional<std::string>> DemoEngine::installSpeechModel(std::string name)
{
    std::lock_guard lock(mutex_);
    const auto& names = SpeechModelController::names;
    if (std::find(std::begin(names), std::end(names), name) == std::end(names))
        co_return "Unbekanntes Sprachmodell: " + name + " (tiny, base-q8_0, base oder small)";
    // Besides finding a running download, this call records an earlier finished one as installed
    // before demoModel_ is overwritten below. Asking again for the model being loaded succeeds
    // without restarting it; another name is refused.
    if (auto download = demoModelDownload(); download && download->running) {
        if (download->name == name) co_return std::nullopt;
        co_return "Sprachmodell " + download->name + " wird gerade geladen";
    }
    demoModel_.emplace(name, now());
    // A stop time left from an earlier download would lie before the new start, so the new one
    // would read as cancelled at fraction 0.
    demoModelStoppedAt_.reset();
    log(LogLevel::info, "Sprachmodell " + name + " wird geladen (Demo)");
    publishStatus(makeStatus());
    co_return std::nullopt;
}

AppEngine::Task<void> DemoEngine::cancelSpeechModel()
{
    std::lock_guard lock(mutex_);
    auto download = demoModelDownload();
    // Nothing begun, already finished or already stopped: return without a log line or a status.
    if (!download || !download->running) co_return;
    // demoModel_ stays set, so the status can still name the stopped download and show how far it
    // got.
    demoModelStoppedAt_ = now();
    log(LogLevel::info, "Sprachmodell " + download->name + ": Download abgebrochen (Demo)");
    publishStatus(makeStatus());
}

AppEngine::Task<void> DemoEngine::setOutputMetering(bool on)
{
    std::lock_guard lock(mutex_);
    demoMetering_ = on;
    co_return;
}

AppEngine::Task<ListenStatus> DemoEngine::setListening(std::optional<bool> on, std::optional<double> volume)
{
    // Takes no lock itself, because the overload it awaits locks mutex_. The empty source leaves
    // the chosen one as it is.
    co_return co_await setListening(on, volume, std::nullopt);
}

AppEngine::Task<ListenStatus> DemoEngine::setListening(std::optional<bool> on, std::optional<double> volume,
                                                       std::optional<std::string> source)
{
    std::lock_guard lock(mutex_);
    // An absent argument keeps the stored value, so a caller can change the volume alone. A volume
    // of 1.5 is stored as 1.0.
    if (on) demoListen_.on = *on;
    if (volume) demoListen_.volume = std::clamp(*volume, 0.0, 1.0);
    if (source) demoListen_.source = *source;
    // The demonstration plays on the built-in speaker, so listening to the microphone may feed back.
    demoListen_.output = demoListen_.on ? "Eingebaute Lautsprecher" : "";
    demoListen_.feedbackRisk = demoListen_.on && demoListen_.source == "input" && audio_.kind == "device";
    co_return demoListen_;
}

AppEngine::Task<std::optional<AppCouplingHubState>> DemoEngine::hubState()
{
    std::lock_guard lock(mutex_);
    AppCouplingHubState snapshot;
    snapshot.serverRunning = running_;
    snapshot.passwordSet = demoPassword_;
    snapshot.bonjour = true;
    using App = AppCouplingHubState::App;
    // These entries are constant; only the server flag, the password flag and the manual addresses
    // follow the engine's state.
    snapshot.apps = {
        App{"presenter", "Technik-Mac", std::string("192.168.1.31:8600"), "gekoppelt", std::nullopt, std::nullopt,
            false},
        App{"presenter", "Beamer-Mac", std::string("192.168.1.32:8600"), "passwort_falsch",
            std::string("Dort ist ein anderes Passwort eingetragen – in allen Apps neu eintragen"), std::nullopt,
            false},
        App{"show", "Licht-Pult", std::string("192.168.1.40:8700"), "nicht_erreichbar",
            std::string("Zeitüberschreitung nach 3 s"), std::nullopt, false},
        App{"bridge", "192.168.1.50:8800", std::string("192.168.1.50:8800"), "gefunden", std::nullopt, std::nullopt,
            true},
    };
    snapshot.manualPerKind = demoManual_;
    // emplace does not overwrite, so a "bridge" address stored by hubAddressSet() wins. The
    // default goes only into the snapshot and shows again once that entry is erased.
    snapshot.manualPerKind.emplace("bridge", "192.168.1.50:8800");
    co_return snapshot;
}

AppEngine::Task<std::optional<std::string>> DemoEngine::couplingPasswordSet(std::optional<std::string> password)
{
    std::lock_guard lock(mutex_);
    // Only whether a password was given is kept; its text is dropped.
    demoPassword_ = password.has_value();
    co_return std::nullopt;
}

// Nothing to probe, as hubState() reports fixed connection states.
AppEngine::Task<void> DemoEngine::hubCheck() { co_return; }

AppEngine::Task<std::optional<std::string>> DemoEngine::hubAddressSet(std::string art, std::string address)
{
    std::lock_guard lock(mutex_);
    // An empty address removes the entry for this kind. One without a colon is refused and leaves
    // the earlier entry in place; nothing else about its form is checked.
    if (address.empty())
        demoManual_.erase(art);
    else if (address.find(':') == std::string::npos)
        co_return std::string("adresse ungültig (z. B. 10.0.0.5:8080)");
    else
        demoManual_[art] = address;
    co_return std::nullopt;
}

AppEngine::Task<AppMCPState> DemoEngine::mcpState()
{
    std::lock_guard lock(mutex_);
    co_return AppMCPState{true, 8080};
}

} // namespace kelvane

/*
 * Turns the interface output settings and the session's state into held voice lanes, fed sinks and
 * status events. refresh() is the central pass: it settles the input hold, lets the controller
 * open and close sinks, starts lanes that are needed, passes on their taps, measures delays and
 * publishes the status. Settings changes and the online switch end in that pass. state_ carries
 * what one pass must remember for the next, such as the held languages and the starts waiting for
 * their audible onset. interfaceOutputJSON() and setInterfaceOutput() enter the strand themselves;
 * the other methods do not.
 */
#include "engine/interface_outputs/SessionInterfaceOutputs.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include <boost/asio/post.hpp>

#include "core/control/ControllerError.hpp"
#include "core/records/AudioChunk.hpp"
#include "core/records/Language.hpp"
#include "core/records/PipelineEvent.hpp"
#include "core/settings/AppSettings.hpp"
#include "core/util/JSON.hpp"
#include "core/util/StrandEntry.hpp"
#include "core/voice/LaneTap.hpp"
#include "core/voice/LaneTiming.hpp"
#include "core/voice/OutputDeviceInfo.hpp"
#include "engine/interface_outputs/InterfaceOutputController.hpp"
#include "engine/seam/SessionHelpers.hpp"
#include "platform/audio/PulseInterfaceSink.hpp"
#include "platform/audio/PulseOutputDevices.hpp"

namespace kelvane {

namespace asio = boost::asio;
using State = InterfaceOutputStatus::State;

namespace {

// Bounds of the delay measurement: the starts that can still be matched with an onset, the delays
// the medians are taken from, and the size at which the set of measured numbers is pruned.
constexpr std::size_t interfaceStartLimit = 40;
constexpr std::size_t interfaceLatencyLimit = 30;
constexpr std::size_t measuredSeqLimit = 200;
const std::string sermonLineCode(InterfaceLine::originalCode);

// Four decimals are kept: 0.123456 becomes 1234.56, then 1235, then 0.1235.
double roundedInterfaceLevel(double value) { return std::round(value * 10000) / 10000; }

std::optional<double> interfaceMedian(const std::deque<double>& values)
{
    return median(std::vector<double>(values.begin(), values.end()));
}

template <class T> void keepNewestInterfaceEntries(std::deque<T>& values, std::size_t limit)
{
    while (values.size() > limit) values.pop_front();
}

// What the change log compares: what the lines play, not the names, gains of the main line
// or confirmations.
bool interfaceLinesDiffer(const InterfaceOutputSettings& a, const InterfaceOutputSettings& b)
{
    // Affects only the log line. A change of the main line's gain alone gives false here but still
    // reaches the sink, because noteChange() refreshes in either case.
    return a.enabled != b.enabled || a.language != b.language || a.deviceUID != b.deviceUID ||
           !(a.channels == b.channels) || !(a.extras == b.extras);
}

} // namespace

// Must be held by a shared pointer, since controller() builds its log callback on
// weak_from_this().
std::shared_ptr<SessionInterfaceOutputs> SessionInterfaceOutputs::create(Host& host,
                                                                         boost::asio::any_io_executor strand,
                                                                         Devices devices)
{
    return std::make_shared<SessionInterfaceOutputs>(Private{}, host, std::move(strand), std::move(devices));
}

SessionInterfaceOutputs::SessionInterfaceOutputs(Private, Host& host, boost::asio::any_io_executor strand,
                                                 Devices devices)
    : host_(host), strand_(std::move(strand)), devices_(std::move(devices))
{
}

SessionInterfaceOutputs::~SessionInterfaceOutputs() = default;

// Made at first use, with the PulseAudio provider and sink unless others were passed in.
// closeAll(), feedOriginal() and the status methods test controller_ instead of calling this, so
// they never create it.
InterfaceOutputController& SessionInterfaceOutputs::controller()
{
    if (!controller_) {
        OutputDeviceProviderPtr provider = devices_.provider;
        if (!provider) provider = std::make_shared<PulseOutputDevices>();
        InterfaceOutputController::MakeSink makeSink = devices_.makeSink;
        if (!makeSink) makeSink = [] { return std::make_shared<PulseInterfaceSink>(); };
        // The controller logs from its pump and from sink callbacks: never wait for the session.
        std::weak_ptr<SessionInterfaceOutputs> weak = weak_from_this();
        // Posting to the strand lets the pump thread go on at once and makes note() run where the
        // host expects it. A line that arrives after this object is gone is dropped by the weak
        // pointer.
        auto log = [weak, strand = strand_](LogLevel level, std::string text) {
            asio::post(strand, [weak, level, text = std::move(text)]() mutable {
                if (auto self = weak.lock()) self->host_.note(level, std::move(text));
            });
        };
        controller_ =
            InterfaceOutputController::create(std::move(provider), std::move(makeSink), std::move(log), devices_.clock);
    }
    return *controller_;
}

// Creates the controller if needed, so devices can be listed while the output is switched off.
std::vector<OutputDeviceInfo> SessionInterfaceOutputs::devices() { return controller().provider().outputDevices(); }

// The time of the latest refresh() that carried the language or found it dropped; none if it was
// never carried.
std::optional<double> SessionInterfaceOutputs::lastHeldAt(const std::string& code) const
{
    auto it = state_.lastHeldAt.find(code);
    if (it == state_.lastHeldAt.end()) return std::nullopt;
    return it->second;
}

void SessionInterfaceOutputs::feedOriginal(const AudioChunk& chunk)
{
    if (controller_) controller_->feedOriginal(chunk);
}

void SessionInterfaceOutputs::closeAll()
{
    if (controller_) controller_->closeAll();
}

// Whether a line of this output needs the lane of the language, as a listener would. Online audio
// does not come from the lanes and the sermon line has none, so both give false. A waiting
// controller still counts, a missing device does not.
bool SessionInterfaceOutputs::carries(const std::string& code) const
{
    if (!devices_.audioEnabled || state_.online || !host_.service().live) return false;
    const auto& s = host_.settings().interfaceOutput;
    if (!s.enabled || code == sermonLineCode) return false;
    const auto lines = s.lines();
    const bool configured =
        std::any_of(lines.begin(), lines.end(), [&](const InterfaceLine& line) { return line.language == code; });
    return configured && controller_ && controller_->isActive();
}

// Works on a copy of the settings, because other work may run on the strand at each co_await and
// change them. The service is asked for again after each step that can alter it.
SessionInterfaceOutputs::Task<void> SessionInterfaceOutputs::refresh()
{
    if (!devices_.audioEnabled) co_return;
    const InterfaceOutputSettings s = host_.settings().interfaceOutput;
    const Service before = host_.service();
    // The sermon line has sound outside a service too, from the input monitor.
    // Only its own hold is touched; a monitor that a service took over is asked for again.
    const bool hold = s.enabled && s.hasOriginal();
    // The second half covers a hold that is already registered: if a service closed the monitor
    // and has ended, holdsInput is still true, yet the input must be opened again.
    if (hold != state_.holdsInput || (hold && !before.live && !before.inputMonitorRunning)) {
        state_.holdsInput = hold;
        host_.holdInput(hold);
    }
    // Read after holdInput(), so a monitor that has just opened counts in this same pass and the
    // sermon line need not wait for the next one.
    const Service service = host_.service();
    const double t = host_.now();
    const bool changed = controller().apply(s, service.live, service.inputMonitorRunning, state_.online, t);

    // Languages of the configured lines, whether or not they play now. The loop over the previous
    // codes uses them to tell a removed line from a waiting one.
    std::set<std::string> codes;
    for (const auto& line : s.lines())
        if (!line.isOriginal()) codes.insert(line.language);
    std::set<std::string> carried;
    for (const auto& code : codes)
        if (carries(code)) carried.insert(code);

    // The new set is stored before the first co_await, so a pass that runs in between compares
    // against it and not against the old one.
    const std::set<std::string> previous = std::exchange(state_.heldCodes, carried);
    for (const auto& code : previous) {
        if (carried.contains(code)) continue;
        state_.lastHeldAt[code] = t;
        // A line that is gone lets go at once; one that waits (device away, service over)
        // leaves its lane to the idle rule.
        if (!s.enabled || !codes.contains(code)) co_await host_.releaseLaneIfUnheard(code);
    }
    for (const auto& code : carried) {
        state_.lastHeldAt[code] = t;
        // Asked for in each round, because starting the previous lane may have changed lanes and
        // resources.
        const Service now = host_.service();
        if (now.lanes.contains(code)) continue;
        auto language = Language::byCode(code, host_.settings().languages);
        // No lane for an unknown language, for the source language, without a voice, or while the
        // computer is overloaded. The code stays in carried, so a later pass tries again.
        if (!language || code == now.source || !now.laneCapable.contains(code) || now.resources == ResourceLevel::red)
            continue;
        co_await host_.startLane(code);
        // startLane() may end without a lane, so the message depends on what the service shows
        // afterwards.
        if (host_.service().lanes.contains(code))
            host_.note(LogLevel::info, "Ausgang Interface: Stimme " + code + " gestartet (zählt als Hörer)");
    }
    if (!carried.empty()) co_await host_.updateActiveLanguages();
    // Follows the lane starts so that a new lane's tap is fed in this pass. Measuring comes before
    // publishing, so the status carries the newest medians.
    updateTaps();
    measureLatency();
    publishStatus(changed);
}

// Switches the tap of every lane on or off, then hands the playing ones to the controller. Lanes
// without a line are switched off explicitly, which also covers a line that has just been removed.
void SessionInterfaceOutputs::updateTaps()
{
    const auto& s = host_.settings().interfaceOutput;
    const Service service = host_.service();
    const bool active = devices_.audioEnabled && s.enabled && service.live && !state_.online;
    std::set<std::string> codes;
    for (const auto& line : s.lines()) codes.insert(line.language);
    const double t = host_.now();
    std::map<std::string, std::shared_ptr<LaneTap>> feeds;
    for (const auto& [code, tap] : service.lanes) {
        const bool plays = active && codes.contains(code);
        tap->setEnabled(plays, t);
        if (plays) feeds[code] = tap;
    }
    std::shared_ptr<LaneTap> main;
    if (auto it = feeds.find(s.language); it != feeds.end()) main = it->second;
    // Compares the tap objects, not the codes: a restarted lane of the same language brings a new
    // tap and so counts as a change.
    if (main != state_.feed) {
        // A new lane clock makes the old stream positions meaningless; the delays stay.
        state_.feed = main;
        state_.starts.clear();
        state_.measuredSeqs.clear();
    }
    // An existing controller also receives an empty map, which takes the old taps away from it.
    // Without a controller and without feeds there is no need to create one.
    if (controller_ || !feeds.empty()) controller().setFeeds(std::move(feeds));
}

// The flag is set before refresh(), because apply(), carries() and updateTaps() all depend on it.
// Queued platform audio is discarded in both directions, so none of it is heard after a switch.
SessionInterfaceOutputs::Task<void> SessionInterfaceOutputs::setOnline(bool on)
{
    if (on == state_.online) co_return;
    state_.online = on;
    controller().clearRemoteFeeds();
    co_await refresh();
}

// Languages the online platform should deliver, in line order and without repeats. The original
// and the source language need no translated sound and are left out.
std::vector<std::string> SessionInterfaceOutputs::onlineLanguages() const
{
    std::vector<std::string> out;
    const auto& s = host_.settings().interfaceOutput;
    if (!devices_.audioEnabled || !s.enabled) return out;
    const std::string source = host_.service().source;
    for (const auto& line : s.lines()) {
        const std::string& code = line.language;
        if (line.isOriginal() || code == source) continue;
        if (std::find(out.begin(), out.end(), code) == out.end()) out.push_back(code);
    }
    return out;
}

void SessionInterfaceOutputs::feedOnline(const std::string& code, std::span<const float> samples, double rate)
{
    controller().feedRemote(code, samples, rate);
}

// Stores the settings and applies them in the same call. The return value is the status after the
// refresh, or the present one if nothing changed.
SessionInterfaceOutputs::Task<std::optional<InterfaceOutputStatus>> SessionInterfaceOutputs::save(
    InterfaceOutputSettings next)
{
    const InterfaceOutputSettings old = host_.settings().interfaceOutput;
    // The connected device's current name replaces the passed one before the comparison, so a
    // renamed device counts as a change. An absent device keeps the passed name.
    for (const auto& device : devices())
        if (device.uid == next.deviceUID) next.deviceName = device.name;
    if (next == old) co_return status();
    // The change applies either way; a failed save is one warning line of this area.
    if (auto failure = host_.storeInterfaceOutput(next))
        host_.note(LogLevel::warning, "Ausgang Interface: Einstellungen nicht gespeichert (" + *failure + ")");
    co_await noteChange(old);
    co_return status();
}

// Expects the new settings to be stored already and gets the old ones by value, so the coroutine
// owns them across its co_await.
SessionInterfaceOutputs::Task<void> SessionInterfaceOutputs::noteChange(InterfaceOutputSettings old)
{
    const InterfaceOutputSettings s = host_.settings().interfaceOutput;
    if (interfaceLinesDiffer(s, old)) {
        // Falls back from the name to the identifier and then to a fixed text, so the log line
        // always says something about the device.
        std::string device = s.deviceName;
        if (device.empty()) device = s.deviceUID;
        if (device.empty()) device = "kein Gerät";
        std::string line = std::string("Ausgang Interface ") + (s.enabled ? "an" : "aus") + ": Sprache " + s.language +
                           ", " + device + ", Kanal " + s.channels.title();
        if (!s.extras.empty()) {
            line += ", weitere: ";
            for (std::size_t i = 0; i < s.extras.size(); ++i) {
                if (i > 0) line += ", ";
                line += s.extras[i].language + " " + s.extras[i].channels.title();
            }
        }
        host_.note(LogLevel::info, std::move(line));
    }
    co_await refresh();
}

// The reason why the language is silent although the output runs, or none. The first match wins: a
// paused session during a song reports "Sitzung pausiert", not "Lied". The sermon line and online
// audio do not depend on the lanes and never have a reason.
std::optional<std::string> SessionInterfaceOutputs::languageProblem(const std::string& code,
                                                                    const Service& service) const
{
    if (code == sermonLineCode || state_.online) return std::nullopt;
    const auto& settings = host_.settings();
    const auto language = Language::byCode(code, settings.languages);
    const std::string name = language ? language->nativeName : code;
    if (service.paused) return "Sitzung pausiert";
    switch (service.scene) {
    case Scene::song: return "Lied";
    case Scene::intercessions: return "Fürbitten";
    case Scene::pause: return "Pause";
    default: break;
    }
    // With the sound gate on, singing shown to visitors silences the voice even if the service's
    // own scene is something else.
    if (settings.soundGate && service.visitorScene == Scene::song) return "Gesang";
    if (code == service.source) return "Ausgangssprache ist " + name;
    if (language && language->offered) {
        // Checked before the voice, so an overloaded computer is named as the cause even for a
        // language that has no voice at all.
        if (service.resources == ResourceLevel::red) return "Computer überlastet, nur Text";
        if (service.laneCapable.contains(code)) return std::nullopt;
        return "keine Stimme für " + name;
    }
    // Also reached by a code that is not in the settings; the code itself then stands in for the
    // name.
    return name + " wird nicht angeboten";
}

// Only running can turn into paused. A missing device or a waiting output is reported as it is,
// whatever the service does. The main line alone decides.
InterfaceOutputStatus::State SessionInterfaceOutputs::state() const
{
    const State state = controller_ ? controller_->base().state : State::off;
    if (state == State::running && languageProblem(host_.settings().interfaceOutput.language, host_.service()))
        return State::paused;
    return state;
}

std::optional<InterfaceOutputStatus> SessionInterfaceOutputs::status() const
{
    if (!devices_.audioEnabled) return std::nullopt;
    const auto& s = host_.settings().interfaceOutput;
    // Before the controller exists, a default Base stands for switched off.
    const InterfaceOutputController::Base base = controller_ ? controller_->base() : InterfaceOutputController::Base{};
    InterfaceOutputStatus status;
    status.enabled = s.enabled;
    status.language = s.language;
    if (s.language == sermonLineCode) {
        status.languageName = "Originalton";
    } else {
        auto language = Language::byCode(s.language, host_.settings().languages);
        status.languageName = language ? language->nativeName : s.language;
    }
    status.deviceUID = s.deviceUID;
    // The name the controller found at the device wins over the stored one.
    status.deviceName = base.deviceName.empty() ? s.deviceName : base.deviceName;
    status.channels = s.channels.code();
    status.channelsTitle = s.channels.title();
    status.gainDb = s.gainDb;
    status.state = base.state;
    status.stateText = base.text;
    status.deviceChannels = base.deviceChannels;
    status.error = base.error;
    status.latency = interfaceMedian(state_.latencies);
    status.latencyFromStream = interfaceMedian(state_.pathLatencies);
    const auto lines = s.lines();
    // Relies on lines() starting with the main line: skipping one entry leaves the extras, and
    // with an empty list begin() + 1 would be out of range. Without extras the field holds an
    // empty list, not none.
    status.extras.emplace(lines.begin() + 1, lines.end());
    if (base.state == State::running) {
        const Service service = host_.service();
        if (auto problem = languageProblem(s.language, service)) {
            status.state = State::paused;
            status.stateText = "Sprache pausiert: " + *problem;
        } else if (!service.lanes.contains(s.language) && s.language != sermonLineCode) {
            // Only the text changes; the state stays running while the lane is on its way.
            status.stateText = "Stimme startet …";
        }
        // controller_ is not null here, because without it the base would be off.
        if (auto sink = controller_->primarySink(); sink && sink->isRunning()) {
            // Whole milliseconds, 0.02345 becomes 0.023, so smaller jitter seldom makes the status
            // differ in publishStatus().
            status.deviceLatency = std::round(sink->deviceLatency() * 1000) / 1000;
            status.underruns = sink->underruns();
        }
    }
    return status;
}

// Emits only what differs from the last status sent, so the regular refresh stays quiet. `force`
// sends it anyway and is set when the controller reports a changed base.
void SessionInterfaceOutputs::publishStatus(bool force)
{
    auto current = status();
    if (!current) return;
    if (!force && state_.lastStatus == current) return;
    state_.lastStatus = current;
    host_.emit(PipelineEvent::InterfaceOutput{std::move(*current)});
}

void SessionInterfaceOutputs::publishLevel()
{
    const auto& s = host_.settings().interfaceOutput;
    if (!devices_.audioEnabled || !s.enabled) return;
    // Taken once for the whole event, because reading the levels restarts their measuring span;
    // the main value and the list therefore agree.
    const auto levels = controller().levels();
    auto levelOf = [&](const std::string& code) {
        auto it = levels.find(code);
        // A line without a sink is shown with level 0 instead of being left out.
        return it == levels.end() ? LevelStats::Level{} : it->second;
    };
    InterfaceLevel level;
    const auto main = levelOf(s.language);
    level.peak = roundedInterfaceLevel(main.peak);
    level.rms = roundedInterfaceLevel(main.rms);
    level.state = state();
    level.lines.emplace();
    for (const auto& line : s.lines()) {
        const auto l = levelOf(line.language);
        level.lines->push_back(
            InterfaceLineLevel{line.language, roundedInterfaceLevel(l.peak), roundedInterfaceLevel(l.rms)});
    }
    host_.emit(PipelineEvent::InterfaceLevel{std::move(level)});
}

// Remembers where in the stream a sentence of the main line begins, for measureLatency() to match
// later. Other languages are ignored, since only the main line's sink is asked for onsets, and a
// timing without a stream position could not be matched.
void SessionInterfaceOutputs::recordStart(const LaneTiming& timing, std::optional<double> synthesized)
{
    const auto& s = host_.settings().interfaceOutput;
    if (!s.enabled || timing.language != s.language || !timing.streamPosition) return;
    auto& starts = state_.starts;
    starts.push_back(Runtime::Start{timing.seq, *timing.streamPosition, synthesized, timing.time});
    keepNewestInterfaceEntries(starts, interfaceStartLimit);
}

// Matches the onsets the main sink heard with the recorded starts and derives two delays per
// sentence: from writing to the stream, and from the finished voice if that time is known.
void SessionInterfaceOutputs::measureLatency()
{
    auto sink = controller_ ? controller_->primarySink() : nullptr;
    if (!sink) return;
    const auto onsets = sink->takeOnsets();
    if (onsets.empty()) return;
    auto& r = state_;
    for (const auto& onset : onsets) {
        // Only the newest start at or just before the onset is considered.
        auto start = std::find_if(r.starts.rbegin(), r.starts.rend(),
                                  [&](const Runtime::Start& s) { return s.position <= onset.position + 0.005; });
        if (start == r.starts.rend() || !(onset.position - start->position < 1)) continue;
        // A sentence with a pause inside can have several onsets; only the first accepted one
        // counts.
        if (r.measuredSeqs.contains(start->seq)) continue;
        const double d = onset.wall - start->written;
        // Slightly negative values are accepted as clock tolerance, larger deviations are dropped.
        // Written as a negated range, the test also rejects NaN.
        if (!(d > -0.05 && d < 10)) continue;
        r.measuredSeqs.insert(start->seq);
        r.pathLatencies.push_back(d);
        if (start->synthesized) r.latencies.push_back(onset.wall - *start->synthesized);
        ++r.measured;
    }
    keepNewestInterfaceEntries(r.latencies, interfaceLatencyLimit);
    keepNewestInterfaceEntries(r.pathLatencies, interfaceLatencyLimit);
    if (r.measuredSeqs.size() > measuredSeqLimit) {
        // Only numbers still in starts can be matched again, so the others can be forgotten. At
        // most 40 starts are kept, which brings the set well below its limit.
        std::set<std::int64_t> kept;
        for (const auto& s : r.starts) kept.insert(s.seq);
        r.measuredSeqs = std::move(kept);
    }
    // Continues to the log line at 5 measured sentences, for an early figure, and at multiples of
    // 100; with 6 or 99 it returns here.
    if (r.measured != 5 && (r.measured <= 0 || r.measured % 100 != 0)) return;
    const auto path = interfaceMedian(r.pathLatencies);
    if (!path) return;
    // The dash stays if no start in the window carried a synthesis time.
    std::string voice = "–";
    if (auto v = interfaceMedian(r.latencies)) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f s", *v);
        voice = text;
    }
    char line[256];
    std::snprintf(
        line, sizeof line,
        "Ausgang Interface: Verzögerung Stimme fertig → hörbar %s, Strom → hörbar %.2f s (Median, %lld Sätze)",
        voice.c_str(), *path, static_cast<long long>(r.measured));
    host_.note(LogLevel::info, line);
}

// Forgets the delays and the count as well, whereas a changed tap in updateTaps() clears only the
// starts and the measured numbers.
void SessionInterfaceOutputs::resetMeasurements()
{
    state_.starts.clear();
    state_.measuredSeqs.clear();
    state_.latencies.clear();
    state_.pathLatencies.clear();
    state_.measured = 0;
}

// The web document.

std::string SessionInterfaceOutputs::document()
{
    // Any standard exception while building, from the device query for instance, ends in an empty
    // JSON object, so the page still gets valid JSON.
    try {
        const auto& settings = host_.settings();
        JSON doc = JSON::object();
        JSON settingsJSON;
        to_json(settingsJSON, settings.interfaceOutput);
        doc["settings"] = std::move(settingsJSON);
        JSON devicesJSON = JSON::array();
        for (const auto& device : devices()) {
            JSON options = JSON::array();
            // Each device gets its own list of channel choices, made from its number of channels.
            for (const auto& option : InterfaceChannels::options(device.channels))
                options.push_back(JSON{{"code", option.code()}, {"title", option.title()}});
            devicesJSON.push_back(JSON{{"uid", device.uid},
                                       {"name", device.name},
                                       {"channels", device.channels},
                                       {"isDefault", device.isDefault},
                                       {"transport", device.transport},
                                       {"roomSpeaker", device.isRoomSpeaker()},
                                       {"options", std::move(options)}});
        }
        doc["devices"] = std::move(devicesJSON);
        const auto laneCapable = host_.service().laneCapable;
        JSON languages = JSON::array();
        for (const auto& language : settings.languages)
            if (language.offered)
                languages.push_back(JSON{{"code", language.code},
                                         {"name", language.nativeName},
                                         {"voice", laneCapable.contains(language.code)}});
        // The sermon line is no language of the settings and is added last; it needs no voice
        // lane, so voice is always true.
        languages.push_back(JSON{
            {"code", sermonLineCode}, {"name", "Originalton · ohne Übersetzung"}, {"voice", true}, {"original", true}});
        doc["languages"] = std::move(languages);
        JSON statusJSON = nullptr;
        // A failure here costs only the status, which becomes null, and leaves the rest of the
        // document intact. It is also null when audio is disabled.
        try {
            if (auto current = status()) to_json(statusJSON, *current);
        } catch (const std::exception&) {
            statusJSON = nullptr;
        }
        doc["status"] = std::move(statusJSON);
        return json::dump(doc);
    } catch (const std::exception&) {
        return "{}";
    }
}

SessionInterfaceOutputs::Task<SessionInterfaceOutputs::Bytes> SessionInterfaceOutputs::interfaceOutputJSON()
{
    KELVANE_ENTER_STRAND(strand_, interfaceOutputJSON());
    co_return document();
}

SessionInterfaceOutputs::Task<SessionInterfaceOutputs::Bytes> SessionInterfaceOutputs::setInterfaceOutput(Bytes json)
{
    KELVANE_ENTER_STRAND(strand_, setInterfaceOutput(std::move(json)));
    co_return co_await change(std::move(json));
}

// Checks everything before anything is stored: each rejected body throws badRequest and leaves the
// settings as they were. A valid change is saved first, because noteChange() reads the new
// settings back from the host.
SessionInterfaceOutputs::Task<std::string> SessionInterfaceOutputs::change(std::string body)
{
    JSON change;
    try {
        change = json::parse(body);
    } catch (const std::exception&) {
        // Unreadable text becomes null and fails the same object check as a valid array or number
        // would, with the same message.
        change = nullptr;
    }
    if (!change.is_object()) throw ControllerError::badRequest("JSON-Objekt erwartet");
    const InterfaceOutputSettings old = host_.settings().interfaceOutput;
    // The change is applied to a copy, so a value refused halfway never reaches the settings.
    InterfaceOutputSettings updated = old;
    if (!updated.apply(change)) throw ControllerError::badRequest("ungültiger Wert (Sprache oder Kanäle)");
    // The sermon line is offered beside the languages, so it passes as a main line too.
    if (change.contains("language") && updated.language != sermonLineCode &&
        !Language::byCode(updated.language, host_.settings().languages))
        throw ControllerError::badRequest("Sprache " + updated.language + " gibt es nicht");
    // The device list is asked only if the device changed or its name is still missing.
    if (updated.deviceUID != old.deviceUID || updated.deviceName.empty())
        for (const auto& device : devices())
            if (device.uid == updated.deviceUID) updated.deviceName = device.name;
    if (updated.deviceUID.empty()) updated.deviceName.clear();
    // A body that changes nothing causes no save, no log line and no refresh.
    if (updated == old) co_return document();
    host_.saveSettings([&](AppSettings& s) { s.interfaceOutput = updated; });
    co_await noteChange(old);
    co_return document();
}

} // namespace kelvane

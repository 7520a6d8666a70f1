/*
 * Stands in for the engine and the desktop of the app model, so that a test decides what comes
 * back, when, and whether it fails. A call made through step() or answer() takes one path: it is
 * noted as text, waits at its gate if the operation is held, throws if a write failure is set, and
 * only then ends. Tests read that text back to see what the model sent. They set the answers
 * first, then call make(), act, and wait with until() or settle(). The engine's mutex is not held
 * while a call waits.
 */
#pragma once

// A scripted engine, a manual clock and a recording desktop for the app model's tests. The
// engine runs on an executor of its own thread, as in the program; the model on the test's
// thread, whose Qt events the tests pump until what they wait for has happened.

#include <QCoreApplication>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include "app/model/AppModel.hpp"
#include "app/model/AppPlatform.hpp"
#include "core/pipeline/TimerClock.hpp"
#include "core/settings/AdminSettings.hpp"
#include "core/util/AtomicFile.hpp"
#include "engine/window/AllRolesEngine.hpp"
#include "fakes/ManualClock.hpp"

namespace kelvane::apptest {

namespace asio = boost::asio;

using test::ManualClock;

// The app tests' clock starts here, later than the core tests' one.
inline constexpr double appClockStart = 1'800'000'000.0;

// Answers at once on the caller's thread and keeps what the model asked for, in order, for the
// test to read. Nothing is opened, copied or sounded.
class RecordingPlatform final : public AppPlatform {
public:
    std::vector<std::string> opened;
    std::vector<std::string> copied;
    int beeps = 0;
    // Setting this does not tell the model. A test that changes it calls `visibilityHandler`
    // afterwards, which holds the last handler given.
    bool isVisible = true;
    std::function<void()> visibilityHandler;
    // None stands for a dialog closed without a pick; the folder is noted either way.
    std::optional<std::string> chosenFile;
    std::string dialogFolder;

    void openURL(const std::string& url) override { opened.push_back(url); }
    void copyText(const std::string& text) override { copied.push_back(text); }
    void beep() override { ++beeps; }
    bool visible() const override { return isVisible; }
    void onVisibilityChange(std::function<void()> handler) override { visibilityHandler = std::move(handler); }
    std::optional<std::string> chooseAudioFile(const std::string&, const std::string& folder) override
    {
        dialogFolder = folder;
        return chosenFile;
    }
};

// An engine whose answers the test sets and whose calls it reads back. Calls may be held
// ("gates") until the test lets them go, to make answers come back late or out of order.
class ScriptedEngine final : public AllRolesEngine {
public:
    explicit ScriptedEngine(asio::any_io_executor executor) : executor_(std::move(executor)) {}

    // What the engine answers (set before the model asks)
    std::mutex mutex;
    // Answers a test leaves alone come from these defaults. A save such as saveNetworkSettings()
    // or saveAudioSettings() is only noted and does not change them; a test that needs the stored
    // value changed sets it itself.
    AppNetworkSettings network{8080, ""};
    AppAudioSettings audio{"device", std::nullopt, 0, "", std::nullopt};
    std::vector<AudioDeviceInfo> devices;
    InterfaceOutputSettings interfaceSettings;
    std::vector<OutputDeviceInfo> outputs;
    SessionInfo currentStatus;
    // The settings' language table; offerLanguages sets its flags.
    std::vector<Language> dayTable;
    // Thrown by startServer() after its gate, not returned. An entry for that operation in
    // `writeFailures` has no effect, as startServer() does not go through step().
    std::optional<std::string> startFailure;
    std::optional<std::string> resetFailure;
    std::optional<AppCouplingHubState> hub;
    AppMCPState mcp;
    std::optional<std::string> passwordError;
    std::optional<std::string> addressError;
    // undo() and repeat() both answer with this, so a test that needs them to differ changes it
    // between the calls.
    AppHistoryResult undoResult{false, "Nichts zum Rückgängigmachen", std::nullopt};
    std::optional<AppVideoSpeaker> video;
    std::optional<VideoPreviewFrame> preview;
    ListenStatus listenAnswer;
    std::optional<InterfaceOutputStatus> interfaceAnswer;
    // The speaker cards: the document of speakerCards(), the answer of each card operation by
    // its name (unset: "Nicht verfügbar") and the photo files by card.
    std::optional<std::string> cardsData;
    std::map<std::string, AppAnswer> speakerAnswers;
    std::map<std::string, std::filesystem::path> photoFiles;
    // The sample recording's answer to each of its three operations by name ("sampleRecording",
    // "startSampleRecording", "stopSampleRecording"); unset: an engine without recording.
    std::map<std::string, AppSampleRecording> recordingAnswers;
    // The account and the online sending; none: an engine without them.
    std::optional<AccountState> account;
    std::optional<PlatformView> online;
    // Why installSpeechModel refuses; none: taken.
    std::optional<std::string> speechModelRefusal;
    // The settings, changed by the admin pages' merge as the live engine's are; reading them is
    // not noted among the calls (the model reads them after every recorded change).
    AppSettings settings;
    // Operations whose calls wait until released.
    std::set<std::string> held;
    // Operations (by their first word) that fail as a store that cannot write fails, with this text.
    std::map<std::string, std::string> writeFailures;

    // The streams, fed by the test.
    AsyncStream<SessionInfo>::Continuation* statusOut() { return statusOut_ ? &*statusOut_ : nullptr; }
    // Pushing before the model has opened the stream is allowed: the push waits for it about 5 s,
    // then throws. It only sleeps and pumps no Qt events meanwhile.
    void pushStatus(SessionInfo s) { waitStream(statusOut_)->yield(std::move(s)); }
    void pushEvent(PipelineEvent e) { waitStream(eventOut_)->yield(std::move(e)); }
    void pushLog(AppLogLine l) { waitStream(logOut_)->yield(std::move(l)); }
    void pushHistory(AppHistoryState s) { waitStream(historyOut_)->yield(std::move(s)); }

    std::vector<std::string> calls()
    {
        std::lock_guard lock(mutex);
        return calls_;
    }
    // Compares the whole text, arguments included: count("setListening") does not find
    // "setListening an 0.8 en", and count("videoSprecher") leaves out "videoSprecherAendern an -".
    std::size_t count(const std::string& name)
    {
        auto all = calls();
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), name));
    }
    void clearCalls()
    {
        std::lock_guard lock(mutex);
        calls_.clear();
    }
    // Lets the held call number `i` (from 0, in call order) of `name` go on.
    void release(const std::string& name, std::size_t i)
    {
        // Posted, so the cancel runs on the one thread that runs the gates' timers, behind what is
        // already queued there. A number past the end of the list does nothing, so a test first
        // waits until the call has been noted.
        asio::post(executor_, [this, name, i] {
            std::lock_guard lock(mutex);
            auto& list = gates_[name];
            if (i < list.size()) list[i]->cancel();
        });
    }
    // Ends the four streams, as an engine that shuts down does.
    void finishStreams()
    {
        std::lock_guard lock(mutex);
        if (statusOut_) statusOut_->finish();
        if (logOut_) logOut_->finish();
        if (eventOut_) eventOut_->finish();
        if (historyOut_) historyOut_->finish();
    }
    // Frees only the calls waiting now. `held` stays as it is, so a later call of the same
    // operation waits again.
    void releaseAll()
    {
        asio::post(executor_, [this] {
            std::lock_guard lock(mutex);
            for (auto& [name, list] : gates_)
                for (auto& t : list) t->cancel();
        });
    }

    Task<void> startServer(int port) override
    {
        note("startServer " + std::to_string(port));
        co_await gate("startServer");
        // Read after the gate, so a test can hold the call and still decide how it ends.
        std::optional<std::string> failure;
        {
            std::lock_guard lock(mutex);
            failure = startFailure;
        }
        if (failure) throw std::runtime_error(*failure);
    }
    Task<void> stopServer() override { co_await step("stopServer"); }
    AsyncStream<SessionInfo> statusStream() override { return open<SessionInfo>(statusOut_); }
    AsyncStream<AppLogLine> logStream() override { return open<AppLogLine>(logOut_); }
    AsyncStream<PipelineEvent> events() override { return open<PipelineEvent>(eventOut_); }
    Task<AppNetworkSettings> networkSettings() override { co_return co_await answer("networkSettings", network); }
    Task<void> saveNetworkSettings(AppNetworkSettings s) override
    {
        co_await step("saveNetworkSettings " + std::to_string(s.port) + " " + s.publicAddress);
    }
    // As the live engine: the reset is logged by the engine itself, through its log stream.
    Task<void> resetAdminPassword() override
    {
        co_await step("resetAdminPassword");
        std::optional<std::string> failure;
        {
            std::lock_guard lock(mutex);
            failure = resetFailure;
        }
        if (failure) throw std::runtime_error(*failure);
        // Goes out only when the reset took. The log stream has to be open by then, or the push
        // would keep the engine's thread waiting.
        pushLog(AppLogLine(0, LogLevel::warning, "Admin-Passwort auf Voreinstellung zurückgesetzt"));
    }
    Task<SessionInfo> status() override { co_return co_await answer("status", currentStatus); }
    Task<void> start() override { co_await step("start"); }
    Task<void> pause() override { co_await step("pause"); }
    Task<void> resume() override { co_await step("resume"); }
    Task<void> stop() override { co_await step("stop"); }
    Task<void> setScene(Scene scene) override { co_await step("setScene " + std::string(toString(scene))); }
    Task<LatencyReport> latencyReport() override
    {
        // Counted before answer() notes this call: the first report carries 0, the next 1. The
        // number tells a test which request a shown report belongs to.
        const auto n = count("latencyReport");
        LatencyReport report;
        report.languages["en"].translated = LatencyStat{1, 1, static_cast<std::int64_t>(n)};
        co_return co_await answer("latencyReport", report);
    }
    Task<std::vector<AudioDeviceInfo>> audioDevices() override { co_return co_await answer("audioDevices", devices); }
    Task<std::vector<NDISourceInfo>> ndiSources() override { co_return co_await answer("ndiSources", desk()); }
    Task<AppAudioSettings> audioSettings() override { co_return co_await answer("audioSettings", audio); }
    Task<void> saveAudioSettings(AppAudioSettings s) override
    {
        // Unset values are written "-" and an empty NDI source as nothing, which leaves two blanks
        // in a row: the defaults give "saveAudioSettings device - 0  -".
        co_await step("saveAudioSettings " + s.kind + " " + s.deviceUID.value_or("-") + " " +
                      std::to_string(s.channel) + " " + s.ndiSource + " " + s.replayFile.value_or("-"));
    }
    Task<void> startInputMonitor() override { co_await step("startInputMonitor"); }
    Task<void> stopInputMonitor() override { co_await step("stopInputMonitor"); }
    Task<void> setInputMeterVisible(bool v) override
    {
        co_await step(std::string("setInputMeterVisible ") + (v ? "1" : "0"));
    }
    Task<ListenStatus> setListening(std::optional<bool> on, std::optional<double> volume) override
    {
        co_return co_await answer("setListening " + flag(on) + " " + number(volume), listenAnswer);
    }
    Task<ListenStatus> setListening(std::optional<bool> on, std::optional<double> volume,
                                    std::optional<std::string> source) override
    {
        // The source is always written, "-" if unset, so a recorded call shows which overload was
        // used: two parts after the name without a source, three with one.
        co_return co_await answer("setListening " + flag(on) + " " + number(volume) + " " + source.value_or("-"),
                                  listenAnswer);
    }
    Task<void> setOutputMetering(bool on) override
    {
        co_await step(std::string("setOutputMetering ") + (on ? "1" : "0"));
    }
    Task<void> keepLanguage(std::string code) override { co_await step("keepLanguage " + code); }
    Task<std::vector<Language>> dayLanguages() override { co_return co_await answer("dayLanguages", locked(dayTable)); }
    Task<void> offerLanguages(std::vector<std::string> codes) override
    {
        std::string call = "offerLanguages";
        for (const auto& c : codes) call += " " + c;
        co_await step(call);
        // Locked only after step(), which takes the same mutex itself; a std::mutex must not be
        // locked twice by one thread. Coming after step() also means that a failed or held call
        // leaves the table as it was. Languages missing from `codes` lose their flag.
        std::lock_guard lock(mutex);
        for (auto& l : dayTable) l.offered = std::find(codes.begin(), codes.end(), l.code) != codes.end();
    }
    Task<void> restoreSpeakerMode(std::string mode) override { co_await step("restoreSpeakerMode " + mode); }
    Task<void> restoreSourceLanguage(SourceLanguage s) override
    {
        co_await step("restoreSourceLanguage " + s.rawValue);
    }
    Task<void> setSourceLanguage(std::string code, bool automatic) override
    {
        co_await step("setSourceLanguage " + code + (automatic ? " auto" : " fest"));
    }
    Task<InterfaceOutputSettings> interfaceOutputSettings() override
    {
        co_return co_await answer("interfaceOutputSettings", interfaceSettings);
    }
    Task<std::vector<OutputDeviceInfo>> outputDevices() override
    {
        co_return co_await answer("outputDevices", outputs);
    }
    Task<std::optional<InterfaceOutputStatus>> saveInterfaceOutput(InterfaceOutputSettings s) override
    {
        // std::to_string writes six decimals, so a gain of -5 is recorded as "-5.000000".
        co_return co_await answer("saveInterfaceOutput " + s.language + " " + std::to_string(s.gainDb),
                                  interfaceAnswer);
    }
    Task<std::optional<AppCouplingHubState>> hubState() override { co_return co_await answer("zentraleStand", hub); }
    Task<AppMCPState> mcpState() override { co_return co_await answer("mcpStand", mcp); }
    Task<void> cancelSpeechModel() override { co_await step("cancelSpeechModel"); }
    Task<std::optional<std::string>> installSpeechModel(std::string name) override
    {
        co_return co_await answer("installSpeechModel " + name, locked(speechModelRefusal));
    }
    Task<std::optional<std::string>> couplingPasswordSet(std::optional<std::string> password) override
    {
        co_return co_await answer("kopplungsPasswortSetzen " + password.value_or("-"), passwordError);
    }
    Task<void> hubCheck() override { co_await step("zentralePruefen"); }
    Task<void> hubBonjour(bool on) override { co_await step(on ? "zentraleBonjour an" : "zentraleBonjour aus"); }
    Task<void> setOnlineAccess(bool on) override
    {
        co_await step(on ? "setOnlineAccess true" : "setOnlineAccess false");
    }
    Task<std::optional<std::string>> hubAddressSet(std::string art, std::string address) override
    {
        co_return co_await answer("zentraleAdresseSetzen " + art + " " + address, addressError);
    }
    Task<AsyncStream<AppHistoryState>> historyWatch() override { co_return open<AppHistoryState>(historyOut_); }
    Task<AppHistoryResult> undo() override { co_return co_await answer("undo", undoResult); }
    Task<AppHistoryResult> repeat() override { co_return co_await answer("wiederholen", undoResult); }
    Task<std::optional<AppVideoSpeaker>> videoSpeaker() override { co_return co_await answer("videoSprecher", video); }
    Task<std::optional<AppVideoSpeaker>> videoSpeakerChange(std::optional<bool> enabled,
                                                            std::optional<std::string> source) override
    {
        // Both overloads note the same name, so they share one gate list, and the numbers for
        // release() count the held calls of both.
        co_return co_await answer("videoSprecherAendern " + flag(enabled) + " " + source.value_or("-"), video);
    }
    Task<std::optional<AppVideoSpeaker>> videoSpeakerChange(Bytes json) override
    {
        co_return co_await answer("videoSprecherAendern " + json, video);
    }
    Task<std::optional<VideoPreviewFrame>> videoSpeakerPreview() override
    {
        co_return co_await answer("videoSprecherVorschau", preview);
    }
    Task<std::optional<Bytes>> speakerCards() override
    {
        co_return co_await answer("sprecherkarten", locked(cardsData));
    }
    Task<AppAnswer> cloneSampleCheck(std::string card, Path fileName) override
    {
        // The full call goes into the record while the answer is looked up by the operation's name
        // alone, so one answer serves all cards and files.
        co_return co_await answer("klonSamplePruefen " + card + " " + fileName.string(),
                                  answerFor("klonSamplePruefen"));
    }
    Task<AppAnswer> voiceClone(std::string card, Path fileName, bool clone, bool agreed) override
    {
        co_return co_await answer("stimmeKlonen " + card + " " + fileName.string() + " " + flag(clone) + " " +
                                      flag(agreed),
                                  answerFor("stimmeKlonen"));
    }
    Task<AppAnswer> cloneDelete(std::string card, std::string voice) override
    {
        co_return co_await answer("klonLoeschen " + card + " " + voice, answerFor("klonLoeschen"));
    }
    Task<AppAnswer> clonePreview(std::string voice, std::string voiceLanguage) override
    {
        co_return co_await answer("klonHoerprobe " + voice + " " + voiceLanguage, answerFor("klonHoerprobe"));
    }
    Task<AppAnswer> setSpeakerMode(std::string mode) override
    {
        co_return co_await answer("setSpeakerMode " + mode, answerFor("setSpeakerMode"));
    }
    Task<AppAnswer> speakerSave(Bytes json) override
    {
        co_return co_await answer("sprecherSpeichern " + json, answerFor("sprecherSpeichern"));
    }
    Task<AppAnswer> speakerDelete(std::string card) override
    {
        co_return co_await answer("sprecherLoeschen " + card, answerFor("sprecherLoeschen"));
    }
    Task<AppAnswer> speakerPhoto(std::string card, std::optional<Bytes> picture) override
    {
        // Named first (g++ 12 co_await temporaries, CONTRIBUTING.md).
        std::string edge = "-";
        // The size in bytes stands for the picture and "-" for none, which keeps image data out of
        // the recorded call.
        if (picture) edge = std::to_string(picture->size());
        std::string call = "sprecherFoto " + card + " " + edge;
        co_return co_await answer(std::move(call), answerFor("sprecherFoto"));
    }
    Task<std::optional<Path>> speakerPhotoFile(std::string card) override
    {
        std::optional<Path> file;
        {
            std::lock_guard lock(mutex);
            if (auto it = photoFiles.find(card); it != photoFiles.end()) file = it->second;
        }
        co_return co_await answer("speakerPhotoFile " + card, file);
    }

    Task<AppSampleRecording> sampleRecording() override
    {
        co_return co_await answer("sampleRecording", recordingFor("sampleRecording"));
    }
    Task<AppSampleRecording> startSampleRecording() override
    {
        co_return co_await answer("startSampleRecording", recordingFor("startSampleRecording"));
    }
    Task<AppSampleRecording> stopSampleRecording() override
    {
        co_return co_await answer("stopSampleRecording", recordingFor("stopSampleRecording"));
    }

    Task<std::optional<std::string>> settingsDocument() override
    {
        std::string document;
        {
            // Neither `held` nor `writeFailures` touches this reading: it gives the settings as
            // they stand, also right after a change that failed.
            std::lock_guard lock(mutex);
            document = AdminSettings::data(settings);
        }
        co_return document;
    }
    Task<std::optional<std::string>> changeSettings(std::string document,
                                                    std::optional<std::string> description) override
    {
        // A store that cannot write throws here, before the merge, so `settings` is untouched. A
        // document the merge refuses is a different case: its reason comes back as the answer.
        co_await step("changeSettings " + document + (description ? " " + *description : std::string()));
        std::lock_guard lock(mutex);
        // Merged into a copy, as a merge that throws halfway may have changed some fields already;
        // only a complete one replaces the settings.
        AppSettings next = settings;
        try {
            AdminSettings::mergeJSON(document, next, 0);
        } catch (const std::exception& e) {
            co_return std::string(e.what());
        }
        settings = std::move(next);
        co_return std::nullopt;
    }

    // accountNow() copies under the lock and lets go of it before answer() runs, which locks again
    // for the note.
    Task<std::optional<AccountState>> accountState() override { co_return co_await answer("kontoStand", accountNow()); }
    Task<void> accountCheck() override { co_await step("kontoPruefen"); }
    Task<void> accountSignIn() override { co_await step("kontoAnmelden"); }
    Task<void> accountSignInCancel() override { co_await step("kontoAnmeldungAbbrechen"); }
    Task<void> accountBrowserAgainOpen() override { co_await step("kontoBrowserErneutOeffnen"); }
    Task<void> accountSignOut() override { co_await step("kontoAbmelden"); }
    Task<void> accountOpen(std::string target) override { co_await step("kontoOeffnen " + target); }
    Task<void> accountVoiceChoose(std::string voiceLanguage, std::string choice) override
    {
        co_await step("kontoStimmeWaehlen " + voiceLanguage + " " + choice);
    }
    Task<void> accountHintConfirm() override { co_await step("kontoHinweisBestaetigen"); }
    Task<std::optional<PlatformView>> onlineView() override { co_return co_await answer("onlineAnsicht", onlineNow()); }
    Task<void> onlinePathSet(PlatformPath route) override
    {
        co_await step(std::string("onlineWegSetzen ") + (route == PlatformPath::online ? "online" : "lokal"));
    }
    Task<void> onlineAutostartSet(bool an) override { co_await step(std::string("onlineAutostartSetzen ") + flag(an)); }
    Task<void> onlineStart() override { co_await step("onlineStarten"); }
    Task<void> onlineStop() override { co_await step("onlineStoppen"); }
    Task<void> onlineExtend(int minutes) override { co_await step("onlineVerlaengern " + std::to_string(minutes)); }
    Task<void> onlineGateSet(GateMode gate) override
    {
        co_await step("onlineTorSetzen " + std::string(toString(gate)));
    }
    Task<void> onlineTempoSet(TempoSetting t) override
    {
        co_await step("onlineTempoSetzen " + std::string(toString(t.mode)) + " " + std::string(toString(t.baseTempo)) +
                      " " + flag(t.speedUp));
    }
    Task<void> onlineSpeakerChoose(std::string id) override { co_await step("onlineSprecherWaehlen " + id); }
    Task<void> onlineGuardDiscard() override { co_await step("onlineWaechterVerwerfen"); }
    Task<void> onlineSpeakersReload() override { co_await step("onlineSprecherNeuLaden"); }
    std::optional<AccountState> accountNow()
    {
        std::lock_guard lock(mutex);
        return account;
    }
    std::optional<PlatformView> onlineNow()
    {
        std::lock_guard lock(mutex);
        return online;
    }

private:
    static std::vector<NDISourceInfo> desk()
    {
        NDISourceInfo source;
        source.name = "PULT";
        return {source};
    }
    static std::string flag(std::optional<bool> v) { return v ? (*v ? "an" : "aus") : "-"; }
    // Takes a reference, so the value is read only once the lock is held; the copy is made before
    // the lock goes.
    template <class T> T locked(const T& value)
    {
        std::lock_guard lock(mutex);
        return value;
    }
    // Without an entry it answers as an engine that cannot record, with `missingInput` set, so a
    // test gives entries only for the operations it is about.
    AppSampleRecording recordingFor(const std::string& operation)
    {
        std::lock_guard lock(mutex);
        auto it = recordingAnswers.find(operation);
        if (it != recordingAnswers.end()) return it->second;
        AppSampleRecording without;
        without.missingInput = "Aufnahme nicht verfügbar";
        return without;
    }
    AppAnswer answerFor(const std::string& operation)
    {
        std::lock_guard lock(mutex);
        auto it = speakerAnswers.find(operation);
        return it != speakerAnswers.end() ? it->second : AppAnswer::withError("Nicht verfügbar");
    }
    static std::string number(std::optional<double> v)
    {
        if (!v) return "-";
        char text[32];
        // %g drops needless zeros: 0.8 is recorded as "0.8" and 1.0 as "1", where std::to_string
        // would write "0.800000".
        std::snprintf(text, sizeof text, "%g", *v);
        return text;
    }
    void note(const std::string& call)
    {
        std::lock_guard lock(mutex);
        calls_.push_back(call);
    }
    // The operation's first word names its gate.
    Task<void> gate(const std::string& call)
    {
        // Without a blank find() gives npos and the whole call is the name; "videoSprecherAendern
        // an -" gives "videoSprecherAendern".
        const std::string name = call.substr(0, call.find(' '));
        std::shared_ptr<asio::steady_timer> timer;
        {
            std::lock_guard lock(mutex);
            // Looked at once, on arrival: taking a name out of `held` later does not free a call
            // that already waits.
            if (!held.contains(name)) co_return;
            // The timer does not run out by itself; cancel() ends the wait. It stays in the list
            // after its release, so the numbers for release() keep to the order of the held calls
            // and do not shift.
            timer = std::make_shared<asio::steady_timer>(executor_, asio::steady_timer::time_point::max());
            gates_[name].push_back(timer);
        }
        try {
            // cancel() makes the wait throw, so the exception is the normal way on, and the call
            // continues as if it had not waited. The lock is gone by now; held across the wait, it
            // would block release().
            co_await timer->async_wait(asio::use_awaitable);
        } catch (const boost::system::system_error&) {
        }
    }
    Task<void> step(std::string call)
    {
        // The order matters: noted first, so a test can see that a held call has arrived; failure
        // looked up last, so it can still be set or cleared while the call waits.
        note(call);
        co_await gate(call);
        failIfAsked(call);
    }
    // `call` and `value` are taken by value, so they live in the coroutine while it waits. The
    // answer is therefore fixed on arrival: changing the engine's field while a call is held
    // affects only later calls.
    template <class T> Task<T> answer(std::string call, T value)
    {
        note(call);
        co_await gate(call);
        failIfAsked(call);
        co_return value;
    }
    void failIfAsked(const std::string& call)
    {
        std::lock_guard lock(mutex);
        auto it = writeFailures.find(call.substr(0, call.find(' ')));
        // Thrown as a write error with ENOSPC, the code for a full disk, so the caller gets an
        // exception and no answer.
        if (it != writeFailures.end()) throw WriteError(it->second, ENOSPC);
    }
    template <class T> AsyncStream<T> open(std::optional<typename AsyncStream<T>::Continuation>& out)
    {
        auto [stream, continuation] = AsyncStream<T>::makeStream();
        std::lock_guard lock(mutex);
        // A stream opened again replaces the continuation, and later pushes go to the new one.
        out.emplace(continuation);
        // Needs std::move: a name from a structured binding is not moved implicitly on return.
        return std::move(stream);
    }
    template <class C> C* waitStream(std::optional<C>& out)
    {
        // The lock is taken afresh in each round and dropped for the sleep, since open() needs it
        // to put the continuation in.
        for (int i = 0; i < 5000; ++i) {
            {
                std::lock_guard lock(mutex);
                if (out) return &*out;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        throw std::runtime_error("stream never opened");
    }

    asio::any_io_executor executor_;
    std::vector<std::string> calls_;
    std::map<std::string, std::vector<std::shared_ptr<asio::steady_timer>>> gates_;
    std::optional<AsyncStream<SessionInfo>::Continuation> statusOut_;
    std::optional<AsyncStream<AppLogLine>::Continuation> logOut_;
    std::optional<AsyncStream<PipelineEvent>::Continuation> eventOut_;
    std::optional<AsyncStream<AppHistoryState>::Continuation> historyOut_;
};

// The engine's thread, the clock, the desktop and the model.
struct AppModelFixture : ::testing::Test {
    // Members are built in this order, and the thread starts running `io` as soon as it is built.
    // `work` has to exist before it, or run() could return at once for want of anything to do, and
    // posted calls would never run.
    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
    std::thread thread{[this] { io.run(); }};
    std::shared_ptr<ScriptedEngine> engine = std::make_shared<ScriptedEngine>(io.get_executor());
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(appClockStart);
    std::shared_ptr<RecordingPlatform> platform = std::make_shared<RecordingPlatform>();
    std::shared_ptr<MemoryDefaults> defaults = std::make_shared<MemoryDefaults>();
    // setup() hands this on as a function that reads it at each use, so a test can change the
    // address, or take it away, after make().
    std::optional<std::string> localIPv4 = "192.168.7.20";
    std::unique_ptr<AppModel> model;

    ~AppModelFixture() override
    {
        // The model goes first, while the engine's thread still runs. Then waiting calls are freed
        // and streams ended, and settle() lets what hung on them finish. settle() waits for work
        // posted to `io`, so it has to come before stop(), after which that wait might never end.
        // join() comes last, as destroying a std::thread that is still joinable ends the program.
        model.reset();
        engine->releaseAll();
        engine->finishStreams();
        settle();
        work.reset();
        io.stop();
        thread.join();
    }

    // A test that needs another setup changes the returned value before it goes to make(); the
    // model is built from it.
    AppModelSetup setup(std::vector<std::string> args = {"--no-start"})
    {
        AppModelSetup s;
        s.engine = engine;
        s.executor = io.get_executor();
        s.arguments = std::move(args);
        s.clock = clock;
        s.platform = platform;
        s.defaults = defaults;
        s.readStats = [] { return SystemStats::Reading{}; };
        s.localIPv4Address = [this] { return localIPv4; };
        s.defaultInputUID = [] { return std::optional<std::string>("default-mic"); };
        s.audibleLanguages = [] { return std::vector<SourceLanguage>{SourceLanguage::de(), SourceLanguage::en()}; };
        s.serviceSet = [](const std::string&) { return true; };
        s.kanzelfunk = false;
        return s;
    }

    AppModel& make(AppModelSetup s)
    {
        // The new model is built before an earlier one is destroyed, and references from an
        // earlier make() end with that one.
        model = std::make_unique<AppModel>(std::move(s));
        return *model;
    }
    AppModel& make(std::vector<std::string> args = {"--no-start"}) { return make(setup(std::move(args))); }

    // Pumps Qt events until `done` holds; fails after 20 s of real time. The bound only guards
    // a hang: on a loaded machine under the sanitizers an answer took longer than 5 s.
    template <class F> bool until(F done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // `done` is asked first, so what already holds costs no pumping. At the bound it returns
        // false without failing the test, so the result needs an assertion. The manual clock is
        // not moved here; delays that go by it need clock->advance().
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    // Lets everything already under way come back.
    void settle()
    {
        // One answer may need several hops between the threads. In each round the posted handler
        // runs behind what the engine's thread had queued, then Qt events waiting on this thread
        // are handled. Twenty rounds carry a chain of calls along, but they free no held call and
        // end no delay on the manual clock.
        for (int round = 0; round < 20; ++round) {
            std::promise<void> done;
            asio::post(io, [&] { done.set_value(); });
            done.get_future().wait();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
};

} // namespace kelvane::apptest

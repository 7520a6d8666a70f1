// The operator's server, session, scene, undo and quit actions, and the addresses shown.

#include <cmath>
#include <memory>

#include "app/base/AppShell.hpp"
#include "app/base/BlankTrimmed.hpp"
#include "app/model/AppModel.hpp"
#include "core/util/ErrorText.hpp"
#include "engine/online/OnlineTunnel.hpp"

namespace kelvane {

// Addresses.

std::string AppModel::serverURL() const
{
    if (status_.guestNet && status_.guestNet->enabled && !status_.guestNet->url.empty()) return status_.guestNet->url;
    const std::string address = blankTrimmed(publicAddress_);
    if (address.find("://") != std::string::npos) return address;
    std::string host = address;
    if (host.empty()) host = localIPv4Address_().value_or("localhost");
    return "http://" + host + (port_ == 80 ? "" : ":" + std::to_string(port_));
}

std::optional<std::string> AppModel::localNetworkURL() const
{
    if (status_.guestNet && status_.guestNet->enabled && !status_.guestNet->url.empty()) return status_.guestNet->url;
    auto address = localIPv4Address_();
    if (!address) return std::nullopt;
    return "http://" + *address + (port_ == 80 ? "" : ":" + std::to_string(port_));
}

AppModel::AddressConfig AppModel::addressConfig() const
{
    AddressConfig config;
    config.publicAddress = blankTrimmed(publicAddress_);
    config.port = port_;
    config.serverRunning = serverRunning_;
    if (status_.online && status_.online->enabled) config.onlineAddress = std::string(OnlineTunnel::address);
    return config;
}

std::string AppModel::openableBase() const { return AddressCheck::macAddress(serverURL(), addresses_->hint()).url; }

void AppModel::openAdmin(const std::string& fragment)
{
    const std::string url = openableBase() + "/admin" + (fragment.empty() ? "" : "/#" + fragment);
    if (isOpenableURL(url)) platform_->openURL(url);
}

void AppModel::openVoiceSettings()
{
    const std::string url = serverURL() + "/admin#settings/voices";
    if (isOpenableURL(url)) platform_->openURL(url);
}

void AppModel::copyAddress()
{
    platform_->copyText(openableBase());
    assign(addressCopied_, true, &AppModel::addressCopiedChanged);
    QPointer<AppModel> self(this);
    // Each copy has its own timer: the mark goes 2 s after the latest copy at the earliest
    // and 2 s after the first at the latest, as the operator sees it.
    clock_->after(2.0, [self] {
        if (self) self->assign(self->addressCopied_, false, &AppModel::addressCopiedChanged);
    });
}

// Server.

void AppModel::startServer()
{
    if (serverStarting_ || serverRunning_) return;
    assign(serverStarting_, true, &AppModel::serverStartingChanged);
    assign(lastError_, std::optional<std::string>(), &AppModel::lastErrorChanged);
    const int port = port_;
    run([port](AppEngine& e) { return e.serverEngine().startServer(port); },
        [](AppModel& m, std::exception_ptr error) {
            if (error) {
                const std::string text =
                    QCoreApplication::translate("Kelvane", "Server konnte nicht starten: ").toStdString() +
                    errorText(error);
                m.assign(m.lastError_, std::optional<std::string>(text), &AppModel::lastErrorChanged);
                m.log(LogLevel::error, text);
                m.assign(m.serverStarting_, false, &AppModel::serverStartingChanged);
                return;
            }
            m.assign(m.serverRunning_, true, &AppModel::serverRunningChanged);
            m.resumeAfterStart([&m] { m.assign(m.serverStarting_, false, &AppModel::serverStartingChanged); });
        });
}

void AppModel::stopServer()
{
    run([](AppEngine& e) { return e.serverEngine().stopServer(); },
        [](AppModel& m, std::exception_ptr) { m.assign(m.serverRunning_, false, &AppModel::serverRunningChanged); });
}

void AppModel::setOnlineAccess(bool on)
{
    // The switch follows the status, which keeps the stored value when the change fails.
    run([on](AppEngine& e) { return e.serverEngine().setOnlineAccess(on); },
        [](AppModel& m, std::exception_ptr error) { m.changeOutcome("online", error); });
}

std::string AppModel::changeFailure(const std::string& control) const
{
    auto it = changeFailures_.find(control);
    return it == changeFailures_.end() ? std::string() : it->second;
}

bool AppModel::changeOutcome(const std::string& control, std::exception_ptr error)
{
    // The session logs a store that cannot be written and keeps its hint in the status; the
    // control says that its own change is the one that did not take.
    std::string text = error ? errorText(error) : std::string();
    if (error && text.empty()) text = QCoreApplication::translate("Kelvane", "Änderung nicht übernommen").toStdString();
    const bool changed = changeFailure(control) != text;
    if (changed) {
        if (text.empty())
            changeFailures_.erase(control);
        else
            changeFailures_[control] = text;
    }
    // A control that put its value back on a refusal hears of one in the same words as the last
    // one too, though the failures did not change.
    if (changed || error) Q_EMIT changeFailuresChanged();
    return error != nullptr;
}

void AppModel::resetAdminPassword()
{
    // The engine logs the reset itself, and its lines reach the log here; only a reset that did
    // not happen is the model's to report.
    run([](AppEngine& e) { return e.serverEngine().resetAdminPassword(); },
        [](AppModel& m, std::exception_ptr error) {
            if (error) m.log(LogLevel::error, "Admin-Passwort nicht zurückgesetzt: " + errorText(error));
        });
}

void AppModel::saveNetworkSettings()
{
    const AppNetworkSettings settings{port_, blankTrimmed(publicAddress_)};
    run([settings](AppEngine& e) { return e.serverEngine().saveNetworkSettings(settings); },
        [](AppModel& m, std::exception_ptr error) {
            // The engine keeps the old port and address; the window says why.
            if (error) m.log(LogLevel::error, "Netzwerk-Einstellungen nicht gespeichert: " + errorText(error));
        });
}

// Resume.

void AppModel::observeState(const SessionInfo& status)
{
    if (!resume_) return;
    resume_->observe(ResumeState(status, now()), now());
    if (auto failure = resume_->takeFailure()) log(LogLevel::warning, *failure);
}

void AppModel::resumeAfterStart(std::function<void()> done)
{
    if (!pendingResume_ || resuming_) {
        if (done) done();
        return;
    }
    resuming_ = true;
    // Each step waits for the engine's answer before the next one, in the order the session
    // needs: the input is handed over, the language fixed, the session started, then the
    // speaker and the pause restored.
    auto finish = [done](AppModel& m) {
        m.pendingResume_.reset();
        m.resuming_ = false;
        m.resumeWritable_ = true;
        if (!m.resume_) {
            if (done) done();
            return;
        }
        m.call<SessionInfo>([](AppEngine& e) { return e.statusEngine().status(); },
                            [done](AppModel& m, std::exception_ptr error, SessionInfo status) {
                                if (!error) m.observeState(status);
                                if (done) done();
                            });
    };
    call<SessionInfo>([](AppEngine& e) { return e.statusEngine().status(); },
                      [finish](AppModel& m, std::exception_ptr, SessionInfo status) {
                          if (status.live || !m.pendingResume_) {
                              finish(m);
                              return;
                          }
                          const ResumePlan plan = *m.pendingResume_;
                          const long minutes = std::lround(plan.age / 60.0);
                          m.log(LogLevel::info, "Nach " + plan.reason + ": Sitzung läuft weiter (Stand vor " +
                                                    std::to_string(minutes) + " min)");
                          m.run(
                              [plan](AppEngine& e) -> boost::asio::awaitable<void> {
                                  co_await e.audioEngine().stopInputMonitor();
                                  if (plan.lockSource) {
                                      SessionInfo current = co_await e.statusEngine().status();
                                      if (current.sourceAuto)
                                          co_await e.serviceEngine().restoreSourceLanguage(*plan.lockSource);
                                  }
                                  co_await e.serviceEngine().start();
                                  if (plan.speakerMode)
                                      co_await e.serviceEngine().restoreSpeakerMode(*plan.speakerMode);
                                  if (plan.paused) co_await e.serviceEngine().pause();
                              },
                              [finish](AppModel& m, std::exception_ptr) { finish(m); });
                      });
}

// Session.

void AppModel::startSession()
{
    // Online sending through the platform is the online-sending model's; until it exists the
    // product edition starts the local session like the church edition.
    run([](AppEngine& e) -> boost::asio::awaitable<void> {
        co_await e.audioEngine().stopInputMonitor();
        co_await e.serviceEngine().start();
    });
}

void AppModel::pauseSession()
{
    run([](AppEngine& e) { return e.serviceEngine().pause(); });
}
void AppModel::resumeSession()
{
    run([](AppEngine& e) { return e.serviceEngine().resume(); });
}
void AppModel::stopSession()
{
    run([](AppEngine& e) { return e.serviceEngine().stop(); });
}

void AppModel::installTranslationModel()
{
    run([](AppEngine& e) { return e.serviceEngine().installTranslationModel(); });
}

void AppModel::setScene(Scene scene)
{
    assign(scene_, scene, &AppModel::sceneChanged);
    run([scene](AppEngine& e) { return e.serviceEngine().setScene(scene); });
}

void AppModel::refreshLatency()
{
    readLatest("latency", &AppModel::latency_, &AppModel::latencyChanged,
               [](AppEngine& e) { return e.statusEngine().latencyReport(); });
}

// Undo and redo.

void AppModel::historyHintShow(std::string text)
{
    assign(historyHint_, std::optional<std::string>(std::move(text)), &AppModel::historyHintChanged);
    if (historyHintTimer_) historyHintTimer_->cancel();
    QPointer<AppModel> self(this);
    historyHintTimer_ = clock_->after(2.6, [self] {
        if (self) self->assign(self->historyHint_, std::optional<std::string>(), &AppModel::historyHintChanged);
    });
}

void AppModel::historyResultApply(bool ok, const std::string& hintText)
{
    historyHintShow(historyHintLocalised(hintText));
    if (!ok) {
        platform_->beep();
        return;
    }
    // The step may have changed any of these settings: read them back.
    loadAudioSettings([this] {
        interfaceChangedAt_ = 0;
        call<AppNetworkSettings>(
            [](AppEngine& e) { return e.serverEngine().networkSettings(); },
            [](AppModel& m, std::exception_ptr error, AppNetworkSettings network) {
                if (!error) m.assign(m.publicAddress_, network.publicAddress, &AppModel::publicAddressChanged);
                m.call<std::optional<AppVideoSpeaker>>(
                    [](AppEngine& e) { return e.videoSpeakerEngine().videoSpeaker(); },
                    [](AppModel& m, std::exception_ptr error, std::optional<AppVideoSpeaker> video) {
                        if (!error) m.assign(m.videoSpeaker_, std::move(video), &AppModel::videoSpeakerChanged);
                        m.assign(m.cardsVersion_, m.cardsVersion_ + 1, &AppModel::cardsVersionChanged);
                    });
            });
    });
}

void AppModel::undo()
{
    call<AppHistoryResult>([](AppEngine& e) { return e.historyEngine().undo(); },
                           [](AppModel& m, std::exception_ptr error, AppHistoryResult result) {
                               if (error) result = AppHistoryResult{false, "Nichts zum Rückgängigmachen", {}};
                               m.historyResultApply(result.ok, result.hint);
                           });
}

void AppModel::repeat()
{
    call<AppHistoryResult>([](AppEngine& e) { return e.historyEngine().repeat(); },
                           [](AppModel& m, std::exception_ptr error, AppHistoryResult result) {
                               if (error) result = AppHistoryResult{false, "Nichts zum Wiederholen", {}};
                               m.historyResultApply(result.ok, result.hint);
                           });
}

// Quit.

void AppModel::shutdown(std::function<void()> done)
{
    if (resume_ && resumeWritable_) {
        resume_->finish(resumeSnapshot(), UpdaterRelaunch::requested() ? "update" : "quit", now());
        if (auto failure = resume_->takeFailure()) log(LogLevel::warning, *failure);
    }
    resumeWritable_ = false;

    // Whatever the engine does, the quit ends within quitLimit: a hanging engine is left
    // behind, the server counted as stopped and a warning logged.
    struct Race {
        bool finished = false;
        std::function<void()> done;
        ClockTimerPtr limit;
    };
    auto race = std::make_shared<Race>();
    race->done = std::move(done);
    auto end = [race](AppModel& m, bool inTime) {
        if (race->finished) return;
        race->finished = true;
        // The timer's callback holds the race: letting it go breaks that circle.
        if (auto limit = std::exchange(race->limit, nullptr)) limit->cancel();
        m.assign(m.serverRunning_, false, &AppModel::serverRunningChanged);
        if (!inTime) m.log(LogLevel::warning, "Beenden dauerte über 5 s, Abbruch");
        if (race->done) race->done();
        Q_EMIT m.shutdownFinished();
    };
    QPointer<AppModel> self(this);
    race->limit = clock_->after(quitLimit, [self, end] {
        if (self) end(*self, false);
    });
    run(
        [](AppEngine& e) -> boost::asio::awaitable<void> {
            (void)co_await e.audioEngine().setListening(false, std::nullopt);
            co_await e.audioEngine().stopInputMonitor();
        },
        [end, race](AppModel& m, std::exception_ptr) {
            if (race->finished) return;
            if (!m.serverRunning_ && !m.sessionLive_) {
                // Nothing runs: no time limit to wait for, and no warning.
                race->finished = true;
                if (auto limit = std::exchange(race->limit, nullptr)) limit->cancel();
                if (race->done) race->done();
                Q_EMIT m.shutdownFinished();
                return;
            }
            m.run(
                [](AppEngine& e) -> boost::asio::awaitable<void> {
                    co_await e.serviceEngine().stop();
                    co_await e.serverEngine().stopServer();
                },
                [end](AppModel& m, std::exception_ptr) { end(m, true); });
        });
}

} // namespace kelvane

#include "server/control/ShowControlAdapters.hpp"

#include <cmath>
#include <ctime>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/control/ControlError.hpp"
#include "core/control/SessionStatusController.hpp"
#include "server/control/OSC.hpp"
#include "server/control/RossTalkClient.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

using AdapterKind = ControlAdapterKind;

std::string adapterLocalTimeOfDay(double seconds)
{
    const std::time_t t = static_cast<std::time_t>(std::floor(seconds));
    std::tm local{};
    localtime_r(&t, &local);
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%H:%M:%S", &local);
    return buffer;
}

// The words a technician reads after "lässt sich nicht öffnen: ".
std::string adapterOpenFailure(const boost::system::system_error& e)
{
    if (e.code() == asio::error::address_in_use) return "Port belegt";
    if (e.code() == asio::error::access_denied) return "keine Berechtigung";
    return e.code().message();
}

bool adapterStatusEvent(const PipelineEvent& event)
{
    using K = PipelineEvent::Kind;
    switch (event.kind()) {
    case K::scene:
    case K::live:
    case K::paused:
    case K::inputLevel:
    case K::resourceLevel:
    case K::languageActive:
    case K::audioAvailable:
    case K::recording: return true;
    default: return false;
    }
}

// Plain functions, not coroutine lambdas: the listeners keep the callable, the frame keeps
// only what it was given.
asio::awaitable<void> adapterDeliverOSC(std::weak_ptr<ShowControlAdapters> weak, OSCMessage message)
{
    auto self = weak.lock();
    if (!self) co_return;
    co_await self->handleOSC(std::move(message));
}

asio::awaitable<std::string> adapterDeliverLine(std::weak_ptr<ShowControlAdapters> weak, std::string line)
{
    auto self = weak.lock();
    if (!self) co_return std::string("ERR Server beendet");
    co_return co_await self->handleLine(std::move(line));
}

asio::awaitable<void> adapterSteadySleep(double seconds)
{
    asio::steady_timer timer(
        co_await asio::this_coro::executor,
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds)));
    boost::system::error_code ec;
    co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
}

std::string adapterErrorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ControlError& e) {
        return e.message();
    } catch (const boost::system::system_error& e) {
        return e.code().message();
    } catch (const std::exception& e) {
        return e.what();
    }
}

} // namespace

ShowControlAdaptersPtr ShowControlAdapters::create(asio::any_io_executor executor, ControlTargetPtr target,
                                                   GuestNetworkPtr guest, Log log, Options options)
{
    return std::make_shared<ShowControlAdapters>(Private{}, std::move(executor), std::move(target), std::move(guest),
                                                 std::move(log), std::move(options));
}

ShowControlAdapters::ShowControlAdapters(Private, asio::any_io_executor executor, ControlTargetPtr target,
                                         GuestNetworkPtr guest, Log log, Options options)
    : strand_(asio::make_strand(executor)), target_(std::move(target)), guest_(std::move(guest)), log_(std::move(log)),
      options_(std::move(options)), feed_(strand_)
{
}

double ShowControlAdapters::wallNow() const
{
    if (options_.wall) return options_.wall->now();
    return WallClock().now();
}

ShowControlAdapters::Task<ControlSettings> ShowControlAdapters::currentSettings()
{
    co_await asio::dispatch(strand_, asio::use_awaitable);
    co_return settings_;
}

ShowControlAdapters::Task<void> ShowControlAdapters::apply(ControlSettings settings)
{
    co_await asio::dispatch(strand_, asio::use_awaitable);
    auto self = shared_from_this();
    const ControlSettings old = std::exchange(settings_, std::move(settings));
    const ControlSettings& now = settings_;
    const bool senders = old.allowedSenders != now.allowedSenders || old.oscStatusHost != now.oscStatusHost ||
                         old.vuvezivirBaseURL != now.vuvezivirBaseURL;
    if (senders || old.oscEnabled != now.oscEnabled || old.oscPort != now.oscPort ||
        old.oscStatusPort != now.oscStatusPort || (now.oscEnabled && !osc_))
        co_await restartOSC();
    if (senders || old.rossTalkEnabled != settings_.rossTalkEnabled || old.rossTalkPort != settings_.rossTalkPort ||
        (settings_.rossTalkEnabled && !rossTalk_))
        co_await restartRossTalk();
    if (old.vuvezivirEnabled != settings_.vuvezivirEnabled || old.vuvezivirBaseURL != settings_.vuvezivirBaseURL ||
        old.vuvezivirPage != settings_.vuvezivirPage || old.vuvezivirButtons != settings_.vuvezivirButtons ||
        (settings_.vuvezivirEnabled && !vuvezivir_))
        co_await restartVuvezivir();
}

std::function<bool(const ControlSender&)> ShowControlAdapters::senderFilter() const
{
    // A copy: the listener filters by the settings it was started with.
    return [settings = settings_, guest = guest_](const ControlSender& sender) {
        if (!settings.allowsSender(sender)) return false;
        if (!guest) return true;
        const auto host = sender.hostText();
        return !host || !guest->isGuest(std::vector<std::string>{*host});
    };
}

// Starts a listener made by a restart step. Empty when the port could not be opened (the error is
// recorded and logged) or when a stop came while it opened (then the listener is closed again).
template <typename Listener> ShowControlAdapters::Task<std::optional<int>> ShowControlAdapters::startListener(
    Kind kind, std::shared_ptr<Listener> server, std::string_view label, std::int64_t requested)
{
    const std::uint64_t stops = stops_;
    std::optional<int> port;
    std::optional<std::string> failure;
    try {
        port = co_await server->start();
    } catch (const boost::system::system_error& e) {
        failure = adapterOpenFailure(e);
    }
    co_await asio::dispatch(strand_, asio::use_awaitable);
    if (stops != stops_) {
        if (port) co_await server->stop();
        co_return std::nullopt;
    }
    if (failure) {
        const std::string text =
            std::string(label) + " " + std::to_string(requested) + " lässt sich nicht öffnen: " + *failure;
        adapterErrors_[kind] = text;
        if (log_) log_(LogLevel::error, text);
        co_return std::nullopt;
    }
    co_return port;
}

ShowControlAdapters::Task<void> ShowControlAdapters::restartOSC()
{
    co_await asio::dispatch(strand_, asio::use_awaitable);
    auto self = shared_from_this();
    if (auto old = std::exchange(osc_, nullptr)) {
        co_await old->stop();
        co_await asio::dispatch(strand_, asio::use_awaitable);
    }
    if (auto old = std::exchange(oscSender_, nullptr)) {
        co_await old->stop();
        co_await asio::dispatch(strand_, asio::use_awaitable);
    }
    running_[Kind::osc] = false;
    ports_.erase(Kind::osc);
    oscSent_ = {};
    if (!settings_.oscEnabled) co_return;
    const ControlSettings settings = settings_;
    std::weak_ptr<ShowControlAdapters> weak = weak_from_this();
    auto server = OSCServer::create(strand_.get_inner_executor(), settings.oscPort, senderFilter(),
                                    [weak](OSCMessage m) { return adapterDeliverOSC(weak, std::move(m)); });
    const std::optional<int> port = co_await startListener(Kind::osc, server, "OSC-Port", settings.oscPort);
    if (!port) co_return;
    osc_ = server;
    ports_[Kind::osc] = *port;
    running_[Kind::osc] = true;
    adapterErrors_.erase(Kind::osc);
    if (!settings.oscStatusHost.empty()) {
        oscSender_ = OSCSender::create(strand_.get_inner_executor(), settings.oscStatusHost, settings.oscStatusPort);
        if (lastStatus_) {
            const SessionInfo last = *lastStatus_;
            co_await sendStatus(last, true);
        }
    }
    if (log_) log_(LogLevel::info, "OSC lauscht auf UDP " + std::to_string(*port));
}

ShowControlAdapters::Task<void> ShowControlAdapters::restartRossTalk()
{
    co_await asio::dispatch(strand_, asio::use_awaitable);
    auto self = shared_from_this();
    if (auto old = std::exchange(rossTalk_, nullptr)) {
        co_await old->stop();
        co_await asio::dispatch(strand_, asio::use_awaitable);
    }
    running_[Kind::rosstalk] = false;
    ports_.erase(Kind::rosstalk);
    if (!settings_.rossTalkEnabled) co_return;
    const std::int64_t requested = settings_.rossTalkPort;
    std::weak_ptr<ShowControlAdapters> weak = weak_from_this();
    auto server =
        RossTalkServer::create(strand_.get_inner_executor(), requested, senderFilter(),
                               [weak](std::string line) { return adapterDeliverLine(weak, std::move(line)); });
    const std::optional<int> port = co_await startListener(Kind::rosstalk, server, "RossTalk-Port", requested);
    if (!port) co_return;
    rossTalk_ = server;
    ports_[Kind::rosstalk] = *port;
    running_[Kind::rosstalk] = true;
    adapterErrors_.erase(Kind::rosstalk);
    if (log_) log_(LogLevel::info, "RossTalk lauscht auf TCP " + std::to_string(*port));
}

ShowControlAdapters::Task<void> ShowControlAdapters::restartVuvezivir()
{
    co_await asio::dispatch(strand_, asio::use_awaitable);
    auto self = shared_from_this();
    if (auto old = std::exchange(vuvezivir_, nullptr)) {
        co_await old->stop();
        co_await asio::dispatch(strand_, asio::use_awaitable);
    }
    running_[Kind::vuvezivir] = false;
    if (!settings_.vuvezivirEnabled) co_return;
    const auto url = VuvezivirPush::baseURL(settings_.vuvezivirBaseURL);
    if (!url) {
        adapterErrors_[Kind::vuvezivir] = "Vuvezivir-Adresse ungültig";
        co_return;
    }
    vuvezivir_ = VuvezivirPush::create(strand_.get_inner_executor(), *url, settings_.vuvezivirPage,
                                       settings_.vuvezivirButtons, log_, options_.vuvezivir);
    running_[Kind::vuvezivir] = true;
    adapterErrors_.erase(Kind::vuvezivir);
    if (lastStatus_) vuvezivir_->update(*lastStatus_);
}

ShowControlAdapters::Task<void> ShowControlAdapters::stop()
{
    co_await asio::dispatch(strand_, asio::use_awaitable);
    auto self = shared_from_this();
    ++stops_;
    feed_.cancelAll();
    auto osc = std::exchange(osc_, nullptr);
    auto sender = std::exchange(oscSender_, nullptr);
    auto rossTalk = std::exchange(rossTalk_, nullptr);
    auto pusher = std::exchange(vuvezivir_, nullptr);
    running_.clear();
    ports_.clear();
    if (osc) co_await osc->stop();
    if (sender) co_await sender->stop();
    if (rossTalk) co_await rossTalk->stop();
    if (pusher) co_await pusher->stop();
    co_await asio::dispatch(strand_, asio::use_awaitable);
}

void ShowControlAdapters::record(Kind kind, std::string text)
{
    auto& lines = commands_[kind];
    lines.push_back(ControlLogLine{wallNow(), std::move(text)});
    if (lines.size() > commandLimit) lines.erase(lines.begin(), lines.end() - commandLimit);
}

ShowControlAdapters::Task<std::string> ShowControlAdapters::handle(Kind kind, std::function<ControlCommand()> parse)
{
    co_await asio::dispatch(strand_, asio::use_awaitable);
    auto self = shared_from_this();
    std::optional<ControlCommand> performed;
    std::exception_ptr failure;
    try {
        const ControlCommand command = parse();
        performed = co_await target_->execute(command);
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    co_await asio::dispatch(strand_, asio::use_awaitable);
    if (performed) {
        record(kind, performed->logDescription());
        co_return std::string("OK");
    }
    std::string text = "ERR " + adapterErrorText(failure);
    record(kind, text);
    co_return text;
}

ShowControlAdapters::Task<std::string> ShowControlAdapters::handleOSC(OSCMessage message)
{
    // Named first (g++ 12 co_await temporaries, CONTRIBUTING.md).
    std::function<ControlCommand()> parse = [message = std::move(message)] {
        return ControlCommand::parse(message.address, message.arguments);
    };
    co_return co_await handle(Kind::osc, std::move(parse));
}

ShowControlAdapters::Task<std::string> ShowControlAdapters::handleLine(std::string line)
{
    std::function<ControlCommand()> parse = [line = std::move(line)] { return ControlCommand::parse(line); };
    co_return co_await handle(Kind::rosstalk, std::move(parse));
}

double ShowControlAdapters::statusLatency(const SessionInfo& status)
{
    double sum = 0;
    int count = 0;
    for (const auto& language : status.languages)
        if (language.active && language.textLatency) {
            sum += *language.textLatency;
            ++count;
        }
    if (count == 0) return 0;
    // std::round goes half away from zero.
    return std::round(sum / count * 10) / 10;
}

ShowControlAdapters::Task<std::optional<std::string>> ShowControlAdapters::sendStatus(SessionInfo status, bool force)
{
    co_await asio::dispatch(strand_, asio::use_awaitable);
    auto self = shared_from_this();
    auto sender = oscSender_;
    if (!sender) co_return std::nullopt;
    const std::int64_t onAir = status.live && !status.paused ? 1 : 0;
    const double latency = statusLatency(status);
    std::vector<OSCMessage> messages;
    if (force || oscSent_.onAir != onAir) messages.push_back({"/kelvanelive/live", {ControlArgument::integer(onAir)}});
    if (force || oscSent_.scene != status.scene)
        messages.push_back({"/kelvanelive/scene", {ControlArgument::string(std::string(scene::id(status.scene)))}});
    if (force || oscSent_.listeners != status.listeners)
        messages.push_back({"/kelvanelive/listeners", {ControlArgument::integer(status.listeners)}});
    if (force || oscSent_.latency != latency)
        messages.push_back({"/kelvanelive/latency", {ControlArgument::floating(latency)}});
    if (messages.empty()) co_return std::nullopt;
    std::exception_ptr failure;
    try {
        // Named first (g++ 12 co_await temporaries, CONTRIBUTING.md).
        std::string bundle = OSC::encodeBundle(messages);
        co_await sender->send(std::move(bundle));
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    co_await asio::dispatch(strand_, asio::use_awaitable);
    if (!failure) {
        oscSent_ = {onAir, status.scene, status.listeners, latency};
        adapterErrors_.erase(Kind::osc);
        if (oscStatusFailing_) {
            oscStatusFailing_ = false;
            if (log_) log_(LogLevel::info, "OSC-Status geht wieder raus");
        }
        co_return std::nullopt;
    }
    const std::string text =
        "OSC-Status an " + sender->host() + ":" + std::to_string(sender->port()) + ": " + adapterErrorText(failure);
    adapterErrors_[Kind::osc] = text;
    if (!oscStatusFailing_) {
        oscStatusFailing_ = true;
        if (log_) log_(LogLevel::warning, text);
    }
    co_return text;
}

ShowControlAdapters::Task<void> ShowControlAdapters::push(SessionInfo status)
{
    co_await asio::dispatch(strand_, asio::use_awaitable);
    auto self = shared_from_this();
    lastStatus_ = status;
    co_await sendStatus(status, false);
    co_await asio::dispatch(strand_, asio::use_awaitable);
    if (vuvezivir_) vuvezivir_->update(std::move(status));
}

ShowControlAdapters::Task<void> ShowControlAdapters::observe(std::shared_ptr<SessionStatusController> session)
{
    co_await asio::dispatch(strand_, asio::use_awaitable);
    feed_.cancelAll();
    feed_.spawn(feedFrom(std::move(session)), "Steuerung: Status-Feed");
}

ShowControlAdapters::Task<void> ShowControlAdapters::observeStatuses(AsyncStream<SessionInfo> statuses)
{
    co_await asio::dispatch(strand_, asio::use_awaitable);
    feed_.cancelAll();
    feed_.spawn(feedStatuses(std::move(statuses)), "Steuerung: Status-Feed");
}

ShowControlAdapters::Task<void> ShowControlAdapters::feedFrom(std::shared_ptr<SessionStatusController> session)
{
    std::weak_ptr<ShowControlAdapters> weak = weak_from_this();
    const Sleep sleep = options_.sleep;
    // Subscribed before the first status is asked: a change between that answer and the
    // subscription would otherwise reach no stream, and the desk would show the old state until
    // some later event.
    auto events = session->events();
    {
        const SessionInfo first = co_await session->status();
        auto self = weak.lock();
        if (!self) co_return;
        co_await self->push(first);
    }
    const auto home = strand_;
    while (auto event = co_await events.next()) {
        // The stream may resume this task inside the session's own handler; what follows must
        // not run there, or the session's calls would think they are on its strand.
        co_await asio::dispatch(home, asio::use_awaitable);
        if (!adapterStatusEvent(*event)) continue;
        if (sleep)
            co_await sleep(statusDelay);
        else
            co_await adapterSteadySleep(statusDelay);
        // What came in during the wait is covered by the status asked now: the meter alone
        // sends several events a second, more than one wait each could follow.
        while (events.tryNext()) {}
        auto self = weak.lock();
        if (!self) co_return;
        const SessionInfo fresh = co_await session->status();
        co_await self->push(fresh);
    }
}

ShowControlAdapters::Task<void> ShowControlAdapters::feedStatuses(AsyncStream<SessionInfo> statuses)
{
    std::weak_ptr<ShowControlAdapters> weak = weak_from_this();
    while (auto status = co_await statuses.next()) {
        auto self = weak.lock();
        if (!self) co_return;
        co_await self->push(std::move(*status));
    }
}

ShowControlAdapters::Task<ControlAdaptersStatus> ShowControlAdapters::status()
{
    co_await asio::dispatch(strand_, asio::use_awaitable);
    auto self = shared_from_this();
    auto entry = [this](Kind kind, bool enabled) {
        ControlAdapterStatus s;
        s.enabled = enabled;
        s.running = running_.contains(kind) && running_.at(kind);
        if (auto port = ports_.find(kind); port != ports_.end()) s.port = port->second;
        if (auto lines = commands_.find(kind); lines != commands_.end()) s.lastCommands = lines->second;
        if (auto error = adapterErrors_.find(kind); error != adapterErrors_.end()) s.lastError = error->second;
        return s;
    };
    ControlAdaptersStatus result;
    result.osc = entry(Kind::osc, settings_.oscEnabled);
    result.osc.detail = settings_.oscStatusHost.empty()
                            ? std::string("ohne Statusmeldungen")
                            : "Status an " + settings_.oscStatusHost + ":" + std::to_string(settings_.oscStatusPort);
    result.rosstalk = entry(Kind::rosstalk, settings_.rossTalkEnabled);
    const std::size_t clients = rossTalk_ ? rossTalk_->clientCount() : 0;
    result.rosstalk.detail =
        clients == 1 ? std::string("1 Client verbunden") : std::to_string(clients) + " Clients verbunden";
    result.vuvezivir = entry(Kind::vuvezivir, settings_.vuvezivirEnabled);
    if (auto pusher = vuvezivir_) {
        const std::size_t n = settings_.vuvezivirButtons.size();
        std::string detail = std::to_string(n) + (n == 1 ? " Taste" : " Tasten") + " auf Seite " +
                             std::to_string(settings_.vuvezivirPage);
        const auto counters = co_await pusher->counters();
        co_await asio::dispatch(strand_, asio::use_awaitable);
        if (counters.lastPush) {
            const auto timeOfDay = options_.timeOfDay ? options_.timeOfDay : adapterLocalTimeOfDay;
            detail += " · zuletzt " + timeOfDay(*counters.lastPush);
        }
        result.vuvezivir.detail = std::move(detail);
        if (counters.lastError) result.vuvezivir.lastError = counters.lastError;
    } else {
        result.vuvezivir.detail =
            settings_.vuvezivirBaseURL.empty() ? std::string("keine Adresse") : settings_.vuvezivirBaseURL;
    }
    co_return result;
}

ShowControlAdapters::Task<SessionInfo> ShowControlAdapters::testStatus()
{
    if (lastStatus_) co_return *lastStatus_;
    co_return co_await target_->status();
}

ShowControlAdapters::Task<std::string> ShowControlAdapters::test(ControlAdapterKind kind)
{
    co_await asio::dispatch(strand_, asio::use_awaitable);
    auto self = shared_from_this();
    if (kind == Kind::osc) {
        const auto port = ports_.find(Kind::osc);
        if (!settings_.oscEnabled || !running_[Kind::osc] || port == ports_.end())
            throw ControlError::badArgument("OSC ist aus");
        const std::string listening = "OSC lauscht auf UDP " + std::to_string(port->second);
        auto sender = oscSender_;
        if (!sender) co_return listening + "; kein Statusziel eingetragen";
        const SessionInfo current = co_await testStatus();
        const auto failure = co_await sendStatus(current, true);
        if (failure) throw ControlError::badArgument(*failure);
        co_return listening + "; Status an " + sender->host() + ":" + std::to_string(sender->port()) + " geschickt";
    }
    if (kind == Kind::rosstalk) {
        const auto port = ports_.find(Kind::rosstalk);
        if (!settings_.rossTalkEnabled || !running_[Kind::rosstalk] || port == ports_.end())
            throw ControlError::badArgument("RossTalk ist aus");
        const std::int64_t p = port->second;
        auto client = RossTalkClient::create(strand_.get_inner_executor(), "127.0.0.1", p);
        std::optional<std::string> reply;
        std::exception_ptr failure;
        try {
            reply = co_await client->send("PING", std::chrono::seconds(3));
        } catch (const std::exception&) {
            failure = std::current_exception();
        }
        co_await client->close();
        co_await asio::dispatch(strand_, asio::use_awaitable);
        if (failure) std::rethrow_exception(failure);
        if (*reply == "OK") co_return "RossTalk antwortet auf TCP " + std::to_string(p) + " mit OK";
        throw ControlError::badArgument("RossTalk antwortet „" + *reply + "“");
    }
    auto pusher = vuvezivir_;
    if (!settings_.vuvezivirEnabled || !pusher) throw ControlError::badArgument("Vuvezivir-Push ist aus");
    if (settings_.vuvezivirButtons.empty()) throw ControlError::badArgument("keine Tasten zugeordnet");
    const std::int64_t page = settings_.vuvezivirPage;
    const SessionInfo current = co_await testStatus();
    std::exception_ptr failure;
    try {
        co_await pusher->push(current, true);
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    co_await asio::dispatch(strand_, asio::use_awaitable);
    if (failure) throw ControlError::badArgument(VuvezivirPush::message(failure));
    const std::string n = std::to_string(pusher->buttons().size());
    record(Kind::vuvezivir, "Test: " + n + " Tasten gesetzt");
    co_return n + " Tasten auf Seite " + std::to_string(page) + " gesetzt";
}

} // namespace kelvane

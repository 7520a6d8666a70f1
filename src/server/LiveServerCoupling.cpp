// The coupling hub's part of the web server: made with the server, started once it listens
// (hub task, presenter watch loop, the stored playback state handed to the session), stopped
// when its run ends.
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/control/PlaybackController.hpp"
#include "core/control/SessionLogController.hpp"
#include "core/coupling/KelvaneCoupling.hpp"
#include "core/util/JSON.hpp"
#include "server/LiveServer.hpp"
#include "server/api/APIOperations.hpp"
#include "server/coupling/CouplingHub.hpp"
#include "server/coupling/PlaybackStore.hpp"
#include "server/coupling/PresenterNotice.hpp"
#include "server/format/APIFormat.hpp"
#include "server/history/HistoryAreas.hpp"
#include "server/history/HistoryJSON.hpp"

namespace kelvane {

namespace asio = boost::asio;

// Needs config_.changeHistory to be set, and must run before startCoupling, which uses hub_ and
// playback_ unchecked. The closures that need the hub or a store hold it weakly, so access checks,
// history and MCP tools do not keep it alive.
void LiveServer::makeCoupling()
{
    CouplingHub::Config z;
    z.coupling = config_.coupling;
    z.file = config_.hubFile;
    z.bonjourAllowed = config_.bonjour;
    z.guest = config_.guestNetwork;
    z.dnssd = config_.bonjour ? config_.dnssd : nullptr;
    z.clock = config_.clock;
    hub_ = CouplingHub::create(executor_, std::move(z));
    presenter_ = std::make_shared<PresenterStore>();
    playback_ = std::make_shared<PlaybackStore>(config_.playbackFile);

    std::weak_ptr<CouplingHub> weak = hub_;
    access_.internSecret = [weak]() -> std::optional<std::string> {
        if (auto z = weak.lock()) return z->internalSecret();
        return std::nullopt;
    };
    // Tests only that the header is present; its validity is decided by couplingSignatureValid,
    // which has to await the key.
    access_.hasCouplingSignature = [](const Request& r) {
        return r.header(KelvaneCoupling::Header::signature).has_value();
    };
    auto clock = config_.clock;
    access_.couplingSignatureValid = [weak, clock](const Request& r) -> asio::awaitable<bool> {
        auto z = weak.lock();
        if (!z) co_return false;
        // z keeps the hub alive across this wait; r is only a reference and must outlive it too.
        const auto key = co_await z->coupling()->laden();
        KelvaneCoupling::Checker::HeadLookup lookup = [&r](std::string_view name) -> std::optional<std::string> {
            if (auto v = r.header(name)) return std::string(*v);
            return std::nullopt;
        };
        const std::string path = r.target.empty() ? std::string("/") : r.target;
        const auto result = z->coupling()->checker().check(key, "GET", path, "", lookup, clock->now());
        // Only the Sender alternative of the result counts as valid, and only then is the app
        // noted as seen, so a refused request is not recorded here.
        if (const auto* sender = std::get_if<KelvaneCoupling::Sender>(&result)) {
            z->apps()->requestSeen(sender->app, sender->device, std::nullopt, clock->now());
            co_return true;
        }
        co_return false;
    };

    // The history's area "apps" reads and writes the hub's settings.
    HistoryArea apps{"apps",
                     "Verbundene Apps",
                     HistoryPart{},
                     [weak]() -> asio::awaitable<std::optional<std::string>> {
                         // A hub that is gone reads as no document, and the write below then
                         // returns without effect.
                         auto z = weak.lock();
                         if (!z) co_return std::nullopt;
                         co_return HistoryJSON::data(z->settings().json());
                     },
                     [weak](std::string document) -> asio::awaitable<void> {
                         auto z = weak.lock();
                         if (!z) co_return;
                         z->settingsSet(json::parse(document));
                     },
                     &HistoryAreas::appsDescribe};
    config_.changeHistory->connect({std::move(apps)});

    // What the MCP tools read of the show side.
    auto& side = apiShared().showSide;
    std::weak_ptr<PlaybackStore> playback = playback_;
    // The brief form gives the context rows instead of the full JSON. With no entry it still has
    // both keys, vorhanden false and zeilen an empty array; a store that is gone gives vorhanden
    // alone.
    side.playback = [playback](bool brief) {
        auto store = playback.lock();
        if (!store) return JSON{{"vorhanden", false}};
        if (!brief) return store->json();
        const auto e = store->entry();
        JSON out{{"vorhanden", e.has_value()}, {"zeilen", JSON::array()}};
        if (e) out["zeilen"] = e->state.contextRows(40, true);
        return out;
    };
    std::weak_ptr<PresenterStore> presenter = presenter_;
    side.presenter = [presenter](std::optional<std::string> art, double now) {
        auto store = presenter.lock();
        if (!store) return JSON{{"vorhanden", false}};
        if (art) return store->object(*art, now);
        return store->all(now);
    };
    side.apps = [weak]() {
        auto z = weak.lock();
        if (!z) return JSON{{"apps", JSON::array()}, {"passwortGesetzt", false}};
        // Two levels: empty outside means nothing is loaded, empty inside means loaded without a
        // password. Both give passwortGesetzt false and pruefzeichen null.
        const auto loaded = z->coupling()->loaded();
        const bool isSet = loaded && loaded->has_value();
        JSON out{{"apps", z->apps()->jsonList()}, {"passwortGesetzt", isSet}};
        out["pruefzeichen"] = isSet ? JSON((*loaded)->pruefzeichen()) : JSON(nullptr);
        return out;
    };
}

void LiveServer::startCoupling(int port)
{
    hub_->start(port);
    auto signal = std::make_shared<asio::cancellation_signal>();
    {
        std::lock_guard lock(watchMutex_);
        presenterWatch_ = signal;
    }
    // A cancellation_signal is not thread-safe, so the loop runs on runStrand_ and stopCoupling
    // posts its emit to the same strand. The weak pointer keeps the loop from owning the server.
    asio::co_spawn(runStrand_, presenterWatch(weak_from_this()),

                   // The handler holds the signal: it must outlive the task.
                   asio::bind_cancellation_slot(signal->slot(), [signal](std::exception_ptr) {}));
    // After a restart the director knows the song order again.
    if (auto stored = playback_->entry(); stored && config_.roles.get<PlaybackController>()) {
        // Controller and state are copied into the closure, and co_spawn gets the closure itself
        // and keeps it until the coroutine ends. The hand-over thus needs no server, and starting
        // does not wait for it.
        auto playback = config_.roles.get<PlaybackController>();
        auto state = stored->state;
        auto handOver = [playback, state]() -> asio::awaitable<void> { co_await playback->playbackChanged(state); };
        asio::co_spawn(executor_, std::move(handOver), asio::detached);
    }
}

// The signal is taken out under the lock, so a second call finds null and emits nothing. hub_ is
// tested as well, so the call is allowed before makeCoupling.
void LiveServer::stopCoupling()
{
    std::shared_ptr<asio::cancellation_signal> signal;
    {
        std::lock_guard lock(watchMutex_);
        signal = std::exchange(presenterWatch_, nullptr);
    }
    // The posted closure also owns the signal, which therefore lives until it has been emitted.
    if (signal) asio::post(runStrand_, [signal] { signal->emit(asio::cancellation_type::terminal); });
    if (hub_) hub_->stop();
}

// The server is locked only after each wait and released at the end of each pass, so the sleeping
// loop does not hold up its destruction. If the server is gone, the loop ends at the next wake.
asio::awaitable<void> LiveServer::presenterWatch(std::weak_ptr<LiveServer> weak)
{
    asio::steady_timer timer(co_await asio::this_coro::executor);
    for (;;) {
        timer.expires_after(std::chrono::seconds(5));
        boost::system::error_code ec;
        co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return;
        auto self = weak.lock();
        if (!self) co_return;
        // One reading serves both expiry and message, so they describe the same moment. Taking the
        // 45 s of the log text, a presenter silent since second 0 is announced between about
        // second 45 and 50, depending on when the 5-second wake falls.
        const double now = self->config_.clock->now();
        for (const auto& art : self->presenter_->expire(now)) {
            self->broadcaster_->broadcast(
                ServerEvent::Line{APIFormat::message(art, self->presenter_->object(art, now))});
            // Without this role the broadcast still goes out and only the log line is dropped.
            if (const auto& log = self->config_.roles.get<SessionLogController>())
                co_await log->noteLine(LogLevel::warning,
                                       "Presenter: " + art + " ohne Meldung seit 45 s – als beendet verteilt");
        }
    }
}

} // namespace kelvane

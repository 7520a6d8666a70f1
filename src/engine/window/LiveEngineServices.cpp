// The engine's change history, speaker recognition from the picture and coupling operations.

#include <exception>
#include <utility>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>

#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"
#include "engine/window/LiveEngine.hpp"
#include "platform/ndi/NDIInput.hpp"
#include "server/LiveServer.hpp"
#include "server/coupling/Zentrale.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

constexpr const char* engineServerOff = "Server ist aus";

// Looked up once per run: loading the runtime is not repeated for every question.
bool engineNDIAvailable()
{
    static const bool available = NDIInput::isAvailable();
    return available;
}

LiveEngine::Task<void> feedVerlauf(AsyncStream<VerlaufStand> source, AsyncStream<AppVerlaufStand>::Continuation out)
{
    while (auto stand = co_await source.next())
        if (out.yield(AppVerlaufStand{stand->widerrufen, stand->wiederholen}) ==
            AsyncStream<AppVerlaufStand>::YieldResult::terminated)
            break;
    out.finish();
}

} // namespace

// Change history.

LiveEngine::Task<AsyncStream<AppVerlaufStand>> LiveEngine::verlaufBeobachten()
{
    auto source = co_await verlauf_->beobachten();
    auto [stream, out] = AsyncStream<AppVerlaufStand>::makeStream(AsyncStream<AppVerlaufStand>::Buffering::unbounded());
    follow<AppVerlaufStand>(out, feedVerlauf(std::move(source), out));
    co_return std::move(stream);
}

LiveEngine::Task<AppVerlaufErgebnis> LiveEngine::rueckgaengig() { co_return co_await verlaufSchritt(true); }

LiveEngine::Task<AppVerlaufErgebnis> LiveEngine::wiederholen() { co_return co_await verlaufSchritt(false); }

LiveEngine::Task<AppVerlaufErgebnis> LiveEngine::verlaufSchritt(bool rueck)
{
    try {
        std::optional<VerlaufEintrag> entry;
        if (rueck)
            entry = co_await verlauf_->rueckgaengig();
        else
            entry = co_await verlauf_->wiederholen();
        if (!entry)
            co_return AppVerlaufErgebnis{false, rueck ? "Nichts zum Rückgängigmachen" : "Nichts zum Wiederholen",
                                         std::nullopt};
        co_return AppVerlaufErgebnis{true, entry->was + (rueck ? " rückgängig gemacht" : " wiederholt"),
                                     entry->bereich};
    } catch (const std::exception& e) {
        co_return AppVerlaufErgebnis{false, e.what(), std::nullopt};
    }
}

// Speaker recognition from the picture.

LiveEngine::Task<std::optional<AppVideoSprecher>> LiveEngine::videoSprecher()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::readVideoSprecher);
    co_return co_await readVideoSprecher();
}

LiveEngine::Task<AppVideoSprecher> LiveEngine::readVideoSprecher()
{
    co_return AppVideoSprecher{session_->settings().videoSprecher, session_->videoSprecherStatus(),
                               engineNDIAvailable()};
}

std::optional<std::string> LiveEngine::videoSprecherDocument(std::optional<bool> enabled,
                                                             std::optional<std::string> ndiSource)
{
    if (!enabled && !ndiSource) return std::nullopt;
    JSON document = JSON::object();
    if (enabled) document["enabled"] = *enabled;
    if (ndiSource) document["ndiSource"] = *ndiSource;
    return document.dump();
}

LiveEngine::Task<std::optional<AppVideoSprecher>> LiveEngine::videoSprecherAendern(std::optional<bool> enabled,
                                                                                   std::optional<std::string> ndiSource)
{
    auto document = videoSprecherDocument(enabled, std::move(ndiSource));
    if (!document) co_return co_await videoSprecher();
    co_return co_await videoSprecherAendern(std::move(*document));
}

LiveEngine::Task<std::optional<AppVideoSprecher>> LiveEngine::videoSprecherAendern(Bytes json)
{
    auto self = shared_from_this();
    std::function<Task<void>()> change = [self, json]() -> Task<void> {
        co_await self->session_->roles().get<VideoSprecherController>()->setVideoSprecher(json);
    };
    try {
        co_await verlauf_->mit<void>("video", std::nullopt, quelle, std::move(change));
    } catch (const FileError&) {
        // Not on disk: the window says so beside the switch, which the settings put back.
        throw;
    } catch (const std::exception&) {
        // A value the settings do not take: the answer shows them unchanged.
    }
    co_return co_await videoSprecher();
}

LiveEngine::Task<std::optional<VideoVorschauBild>> LiveEngine::videoSprecherVorschau()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::videoSprecherVorschau);
    co_return co_await session_->roles().get<VideoSprecherController>()->videoVorschau();
}

// Coupling.

LiveEngine::Task<std::optional<AppZentraleStand>> LiveEngine::zentraleStand()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::readZentraleStand);
    co_return co_await readZentraleStand();
}

LiveEngine::Task<std::optional<AppZentraleStand>> LiveEngine::readZentraleStand()
{
    AppZentraleStand stand;
    const auto key = co_await kopplung_->laden();
    stand.passwortGesetzt = key.has_value();
    if (key) stand.pruefzeichen = key->pruefzeichen();
    auto zentrale = server_ ? server_->zentrale() : nullptr;
    stand.serverLaeuft = zentrale != nullptr;
    if (!zentrale) {
        stand.bonjour = true;
        co_return stand;
    }
    for (const auto& a : zentrale->apps()->liste()) {
        AppZentraleStand::App app;
        app.art = a.art;
        app.name = a.name;
        app.adresse = a.adresse();
        app.zustand = a.zustand();
        app.fehler = a.fehler;
        app.zuletzt = a.zuletztGesehen ? a.zuletztGesehen : a.geprueft;
        app.vonHand = a.quellen.contains("manuell");
        stand.apps.push_back(std::move(app));
    }
    stand.bonjour = zentrale->bonjourAktiv();
    stand.hinweis = zentrale->hinweisText();
    stand.manuell = static_cast<std::int64_t>(zentrale->manuelleAnzahl());
    for (const auto& [art, adresse] : zentrale->manuelleListe()) stand.manuellJeArt[art] = adresse;
    co_return stand;
}

LiveEngine::Task<std::optional<std::string>> LiveEngine::kopplungsPasswortSetzen(std::optional<std::string> passwort)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::kopplungsPasswortSetzen, std::move(passwort));
    std::optional<std::string> failure;
    try {
        // The key is derived on the coupling's own thread, never on this strand.
        co_await kopplung_->setzenAbseits(std::move(passwort));
    } catch (const Kopplung::SetzFehler& e) {
        failure = e.what();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (failure) co_return failure;
    if (auto zentrale = server_ ? server_->zentrale() : nullptr)
        asio::co_spawn(session_->strand(), zentrale->jetztPruefen(), [zentrale](std::exception_ptr) {});
    co_return std::nullopt;
}

LiveEngine::Task<void> LiveEngine::zentralePruefen()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::zentralePruefen);
    auto zentrale = server_ ? server_->zentrale() : nullptr;
    if (zentrale) co_await zentrale->jetztPruefen();
}

LiveEngine::Task<void> LiveEngine::zentraleBonjour(bool on)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::zentraleBonjour, on);
    auto zentrale = server_ ? server_->zentrale() : nullptr;
    std::function<Task<void>()> change = [zentrale, on]() -> Task<void> {
        if (zentrale) zentrale->bonjourSetzen(on);
        co_return;
    };
    // The hub writes zentrale.json before it takes the switch; a failed write reaches the window,
    // which shows it beside the switch and reads the stored state back.
    co_await verlauf_->mit<void>("apps", std::nullopt, quelle, std::move(change));
}

LiveEngine::Task<std::optional<std::string>> LiveEngine::zentraleAdresseSetzen(std::string art, std::string adresse)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveEngine::zentraleAdresseHere, std::move(art), std::move(adresse));
    co_return co_await zentraleAdresseHere(std::move(art), std::move(adresse));
}

LiveEngine::Task<std::optional<std::string>> LiveEngine::zentraleAdresseHere(std::string art, std::string adresse)
{
    auto zentrale = server_ ? server_->zentrale() : nullptr;
    if (!zentrale) co_return std::string(engineServerOff);
    std::function<Task<void>()> change = [zentrale, art, adresse]() -> Task<void> {
        zentrale->adresseSetzen(art, adresse);
        co_return;
    };
    std::optional<std::string> failure;
    try {
        co_await verlauf_->mit<void>("apps", std::nullopt, quelle, std::move(change));
    } catch (const ZentraleEingabeFehler& e) {
        failure = e.what();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (failure) co_return failure;
    co_await zentrale->jetztPruefen();
    co_return std::nullopt;
}

} // namespace kelvane

// The engine's change history, speaker recognition from the picture and coupling operations.

#include <exception>
#include <utility>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>

#include "core/util/JSON.hpp"
#include "engine/LiveEngine.hpp"
#include "platform/ndi/NDIInput.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

constexpr const char* engineServerOff = "Server ist aus";

// Looked up once per run: loading the runtime is not repeated for every question.
bool engineNDIAvailable()
{
    // The first answer holds until the program ends, a negative one too: a runtime installed
    // meanwhile is noticed at the next run.
    static const bool available = NDIInput::isAvailable();
    return available;
}

// Converts each state of the history into the window's type until the source ends or the reader is
// gone. Both ends are taken by value, because the coroutine runs on after verlaufBeobachten has
// returned and its locals are gone.
LiveEngine::Task<void> feedVerlauf(AsyncStream<VerlaufStand> source, AsyncStream<AppVerlaufStand>::Continuation out)
{
    while (auto stand = co_await source.next())
        if (out.yield(AppVerlaufStand{stand->widerrufen, stand->wiederholen}) ==
            AsyncStream<AppVerlaufStand>::YieldResult::terminated)
            break;
    // Reached when the source runs out and when the consumer has left; in the first case it keeps
    // a reader from waiting for further states.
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

// Undo and redo share this step and differ in the history call and the wording: an entry whose was
// is "Port" answers "Port rückgängig gemacht" or "Port wiederholt". A failure is turned into a
// result with its message, since a window does not expect these operations to throw.
LiveEngine::Task<AppVerlaufErgebnis> LiveEngine::verlaufSchritt(bool rueck)
{
    try {
        std::optional<VerlaufEintrag> entry;
        if (rueck)
            entry = co_await verlauf_->rueckgaengig();
        else
            entry = co_await verlauf_->wiederholen();
        // An empty history is no exception, yet it also answers ok = false; the text alone tells
        // it from a failure.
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
    // The session's state belongs to the strand. A caller elsewhere goes through enter, one
    // already there reads directly; both run the same reading function.
    if (!onStrand()) co_return co_await enter(&LiveEngine::readVideoSprecher);
    co_return co_await readVideoSprecher();
}

// Must run on the strand, since the session's synchronous members assert it. There is no co_await
// between the reads, so settings and status belong to the same moment.
LiveEngine::Task<AppVideoSprecher> LiveEngine::readVideoSprecher()
{
    co_return AppVideoSprecher{session_->settings().videoSprecher, session_->videoSprecherStatus(),
                               engineNDIAvailable()};
}

// Puts only the given values into the document: enabled = false alone yields just that key, so a
// caller can change one setting without naming the other. With neither value there is no document
// at all.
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
    // Nothing was asked for, so the current state is the answer and the history is not touched.
    if (!document) co_return co_await videoSprecher();
    co_return co_await videoSprecherAendern(std::move(*document));
}

LiveEngine::Task<std::optional<AppVideoSprecher>> LiveEngine::videoSprecherAendern(Bytes json)
{
    // The closure holds the engine, so session_ stays reachable for as long as the change exists.
    auto self = shared_from_this();
    // The captures live in the function object, not in the coroutine's frame, so that object has
    // to outlive the running task.
    std::function<Task<void>()> change = [self, json]() -> Task<void> {
        co_await self->session_->setVideoSprecher(json);
    };
    try {
        co_await verlauf_->mit<void>("video", std::nullopt, quelle, std::move(change));
    } catch (const std::exception&) {
        // The answer shows the unchanged settings; that is all the window needs.
    }
    // Read anew after the attempt, so the answer shows what is in force, whether or not the change
    // succeeded.
    co_return co_await videoSprecher();
}

LiveEngine::Task<std::optional<VideoVorschauBild>> LiveEngine::videoSprecherVorschau()
{
    // No picture input is built: there is never a preview.
    co_return std::nullopt;
}

// Coupling.

LiveEngine::Task<std::optional<AppZentraleStand>> LiveEngine::zentraleStand()
{
    if (!onStrand()) co_return co_await enter(&LiveEngine::readZentraleStand);
    co_return co_await readZentraleStand();
}

LiveEngine::Task<std::optional<AppZentraleStand>> LiveEngine::readZentraleStand()
{
    // serverLaeuft is taken before the co_await and the key after it; the server may start or stop
    // in between, so the answer is not one single moment.
    AppZentraleStand stand;
    stand.serverLaeuft = server_ != nullptr;
    const auto key = co_await kopplung_->laden();
    stand.passwortGesetzt = key.has_value();
    // Without a key the field keeps its initial value; has_value() above tells the two cases
    // apart.
    if (key) stand.pruefzeichen = key->pruefzeichen();
    stand.bonjour = true;
    co_return stand;
}

LiveEngine::Task<std::optional<std::string>> LiveEngine::kopplungsPasswortSetzen(std::optional<std::string>)
{
    // The store refuses every change until the coupling is built.
    co_return std::string("Kopplung nicht verfügbar");
}

LiveEngine::Task<void> LiveEngine::zentralePruefen() { co_return; }

LiveEngine::Task<void> LiveEngine::zentraleBonjour(bool)
{
    std::function<Task<void>()> change = []() -> Task<void> { co_return; };
    try {
        co_await verlauf_->mit<void>("apps", std::nullopt, quelle, std::move(change));
    } catch (const std::exception&) {
        // A failure of the hub is not reported.
    }
}

LiveEngine::Task<std::optional<std::string>> LiveEngine::zentraleAdresseSetzen(std::string art, std::string adresse)
{
    // The strings are moved on one path only: this branch returns before the second move is
    // reached.
    if (!onStrand()) co_return co_await enter(&LiveEngine::zentraleAdresseHere, std::move(art), std::move(adresse));
    co_return co_await zentraleAdresseHere(std::move(art), std::move(adresse));
}

// Reads server_, so it runs on the strand. A stopped server is reported first, ahead of the
// coupling's own refusal; both outcomes are texts, so the caller never gets an absent value here.
LiveEngine::Task<std::optional<std::string>> LiveEngine::zentraleAdresseHere(std::string, std::string)
{
    if (!server_) co_return std::string(engineServerOff);
    co_return std::string("Kopplung nicht verfügbar");
}

} // namespace kelvane

// The engine's change history, speaker recognition from the picture and coupling operations.

#include <exception>
#include <utility>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>

#include "core/control/VideoSpeakerController.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"
#include "engine/video_speaker/SessionVideoSpeaker.hpp"
#include "engine/window/LiveEngine.hpp"
#include "platform/ndi/NDIInput.hpp"
#include "server/LiveServer.hpp"
#include "server/coupling/CouplingHub.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// Answered by hubAddressHere() whenever there is no hub, which covers both a missing server and a
// server without one.
constexpr const char* engineServerOff = "Server ist aus";

// Looked up once per run: loading the runtime is not repeated for every question.
bool engineNDIAvailable()
{
    // The result stays fixed until the process ends, so a runtime that becomes available later
    // shows only after a restart.
    static const bool available = NDIInput::isAvailable();
    return available;
}

// Both parameters are taken by value: they live in the coroutine's frame and so outlast
// historyWatch(), which has returned its stream by the time states flow.
LiveEngine::Task<void> feedHistory(AsyncStream<HistoryState> source, AsyncStream<AppHistoryState>::Continuation out)
{
    // The loop ends when the source has no further state or when the receiving stream reports that
    // it is terminated; either way finish() closes the output.
    while (auto state = co_await source.next())
        if (out.yield(AppHistoryState{state->revoke, state->repeat}) ==
            AsyncStream<AppHistoryState>::YieldResult::terminated)
            break;
    out.finish();
}

} // namespace

// Change history.

LiveEngine::Task<AsyncStream<AppHistoryState>> LiveEngine::HistoryRole::historyWatch()
{
    auto source = co_await core_.history_->watch();
    // The buffer has no limit, so the feeder need not wait for a slow reader.
    auto [stream, out] = AsyncStream<AppHistoryState>::makeStream(AsyncStream<AppHistoryState>::Buffering::unbounded());
    // The feeder is handed to follow() instead of being awaited here; awaiting it would hold back
    // the stream until the history ended. The source is moved into it, while `out` is copied
    // because it is passed twice.
    core_.follow<AppHistoryState>(out, feedHistory(std::move(source), out));
    // A structured binding is not moved implicitly on return, hence the explicit move.
    co_return std::move(stream);
}

LiveEngine::Task<AppHistoryResult> LiveEngine::HistoryRole::undo() { co_return co_await core_.historyStep(true); }

LiveEngine::Task<AppHistoryResult> LiveEngine::HistoryRole::repeat() { co_return co_await core_.historyStep(false); }

// Serves both directions and turns the outcome into an answer for the window. With an entry whose
// `was` is "Klon gelöscht", undoing answers "Klon gelöscht rückgängig gemacht" and repeating "Klon
// gelöscht wiederholt", each with the entry's area. A standard exception becomes a failed answer
// carrying its text.
LiveEngine::Task<AppHistoryResult> LiveEngine::historyStep(bool undoing)
{
    try {
        std::optional<HistoryEntry> entry;
        if (undoing)
            entry = co_await history_->undo();
        else
            entry = co_await history_->repeat();
        // No entry means there was nothing to step to; that is an ordinary failed answer without
        // an area, not an exception.
        if (!entry)
            co_return AppHistoryResult{false, undoing ? "Nichts zum Rückgängigmachen" : "Nichts zum Wiederholen",
                                       std::nullopt};
        co_return AppHistoryResult{true, entry->was + (undoing ? " rückgängig gemacht" : " wiederholt"), entry->area};
    } catch (const std::exception& e) {
        co_return AppHistoryResult{false, e.what(), std::nullopt};
    }
}

// Speaker recognition from the picture.

LiveEngine::Task<std::optional<AppVideoSpeaker>> LiveEngine::VideoSpeakerRole::videoSpeaker()
{
    KELVANE_ENTER_STRAND(core_.strand(), core_.readVideoSpeaker());
    co_return co_await core_.readVideoSpeaker();
}

// Makes no hop of its own, so the caller has to be on the strand already; videoSpeaker() sees to
// that. Nothing suspends between reading the settings and the status, so both belong to the same
// moment.
LiveEngine::Task<AppVideoSpeaker> LiveEngine::readVideoSpeaker()
{
    co_return AppVideoSpeaker{session_->settings().videoSpeaker, session_->videoSpeaker().status(),
                              engineNDIAvailable()};
}

// Builds a partial document that holds just the keys that were given: enabled = true without a
// source gives {"enabled":true}. None when neither is given.
std::optional<std::string> LiveEngine::videoSpeakerDocument(std::optional<bool> enabled,
                                                            std::optional<std::string> ndiSource)
{
    if (!enabled && !ndiSource) return std::nullopt;
    JSON document = JSON::object();
    // The test is for presence, not for the value, so an explicit false is written too, as is an
    // empty source name below.
    if (enabled) document["enabled"] = *enabled;
    if (ndiSource) document["ndiSource"] = *ndiSource;
    return document.dump();
}

LiveEngine::Task<std::optional<AppVideoSpeaker>> LiveEngine::VideoSpeakerRole::videoSpeakerChange(
    std::optional<bool> enabled, std::optional<std::string> ndiSource)
{
    auto document = videoSpeakerDocument(enabled, std::move(ndiSource));
    // Without a requested change the current state is answered and nothing goes through the
    // history.
    if (!document) co_return co_await videoSpeaker();
    co_return co_await videoSpeakerChange(std::move(*document));
}

// Runs the change inside the history's area "video" and then reads the state anew, so the answer
// shows what is in force rather than what was asked for.
LiveEngine::Task<std::optional<AppVideoSpeaker>> LiveEngine::VideoSpeakerRole::videoSpeakerChange(Bytes json)
{
    // The change holds shared ownership of the engine, so the engine stays alive as long as the
    // callable does.
    auto self = core_.shared_from_this();
    // The lambda is itself a coroutine: its captures live in the callable, not in the coroutine's
    // frame, so the callable must outlive the task it returns.
    std::function<Task<void>()> change = [self, json]() -> Task<void> {
        co_await self->session_->roles().get<VideoSpeakerController>()->setVideoSpeaker(json);
    };
    // Handlers are tried in order, so the one for FileError has to stay ahead of the general one
    // that swallows the rest.
    try {
        co_await core_.history_->recorded<void>("video", std::nullopt, ownSource, std::move(change));
    } catch (const FileError&) {
        // Not on disk: the window says so beside the switch, which the settings put back.
        throw;
    } catch (const std::exception&) {
        // A value the settings do not take: the answer shows them unchanged.
    }
    co_return co_await videoSpeaker();
}

LiveEngine::Task<std::optional<VideoPreviewFrame>> LiveEngine::VideoSpeakerRole::videoSpeakerPreview()
{
    KELVANE_ENTER_STRAND(core_.strand(), videoSpeakerPreview());
    co_return co_await core_.session_->roles().get<VideoSpeakerController>()->videoPreview();
}

// Coupling.

LiveEngine::Task<std::optional<AppCouplingHubState>> LiveEngine::CouplingRole::hubState()
{
    KELVANE_ENTER_STRAND(core_.strand(), core_.readCouplingHubState());
    co_return co_await core_.readCouplingHubState();
}

LiveEngine::Task<std::optional<AppCouplingHubState>> LiveEngine::readCouplingHubState()
{
    AppCouplingHubState state;
    // The key is loaded before the server is looked at, so the password state and check code are
    // answered with the server off as well.
    const auto key = co_await coupling_->laden();
    state.passwordSet = key.has_value();
    if (key) state.checkCode = key->pruefzeichen();
    // Fetched after the last co_await: from here on nothing suspends, so the list, the hint and
    // the counts are read in one go.
    auto hub = server_ ? server_->hub() : nullptr;
    state.serverRunning = hub != nullptr;
    // Without a hub the app list stays empty and Bonjour is reported as on.
    if (!hub) {
        state.bonjour = true;
        co_return state;
    }
    for (const auto& a : hub->apps()->list()) {
        AppCouplingHubState::App app;
        app.art = a.art;
        app.name = a.name;
        app.address = a.address();
        app.phase = a.status();
        app.error = a.error;
        // The time of the last check stands in when the app has no time of being seen.
        app.last = a.lastSeen ? a.lastSeen : a.checked;
        // One manual source is enough, even if the app was found in other ways too.
        app.fromHand = a.sources.contains("manuell");
        state.apps.push_back(std::move(app));
    }
    state.bonjour = hub->bonjourActive();
    state.hint = hub->hintText();
    state.manual = static_cast<std::int64_t>(hub->manualCount());
    // Keyed by `art`: a later address for the same one replaces the earlier.
    for (const auto& [art, address] : hub->manualList()) state.manualPerKind[art] = address;
    co_return state;
}

// Answers none on success and the failure's text otherwise.
LiveEngine::Task<std::optional<std::string>> LiveEngine::CouplingRole::couplingPasswordSet(
    std::optional<std::string> password)
{
    KELVANE_ENTER_STRAND(core_.strand(), couplingPasswordSet(std::move(password)));
    std::optional<std::string> failure;
    try {
        // The key is derived on the coupling's own thread, never on this strand.
        co_await core_.coupling_->setAside(std::move(password));
    } catch (const Coupling::SetError& e) {
        failure = e.what();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // A failed set ends here, so the hub's check runs only after the coupling has taken the
    // password.
    if (failure) co_return failure;
    // Spawned, not awaited, so the answer does not wait for the check. The completion handler
    // keeps its copy of `hub` until the check is over and drops an exception from it.
    if (auto hub = core_.server_ ? core_.server_->hub() : nullptr)
        asio::co_spawn(core_.session_->strand(), hub->nowCheck(), [hub](std::exception_ptr) {});
    co_return std::nullopt;
}

LiveEngine::Task<void> LiveEngine::CouplingRole::hubCheck()
{
    KELVANE_ENTER_STRAND(core_.strand(), hubCheck());
    auto hub = core_.server_ ? core_.server_->hub() : nullptr;
    // Awaited, unlike the check after a new password: the caller resumes once it is through.
    // Without a hub the call returns at once.
    if (hub) co_await hub->nowCheck();
}

LiveEngine::Task<void> LiveEngine::CouplingRole::hubBonjour(bool on)
{
    KELVANE_ENTER_STRAND(core_.strand(), hubBonjour(on));
    auto hub = core_.server_ ? core_.server_->hub() : nullptr;
    std::function<Task<void>()> change = [hub, on]() -> Task<void> {
        if (hub) hub->bonjourSet(on);
        co_return;
    };
    // The hub writes zentrale.json before it takes the switch; a failed write reaches the window,
    // which shows it beside the switch and reads the stored state back.
    co_await core_.history_->recorded<void>("apps", std::nullopt, ownSource, std::move(change));
}

LiveEngine::Task<std::optional<std::string>> LiveEngine::CouplingRole::hubAddressSet(std::string art,
                                                                                     std::string address)
{
    KELVANE_ENTER_STRAND(core_.strand(), core_.hubAddressHere(std::move(art), std::move(address)));
    co_return co_await core_.hubAddressHere(std::move(art), std::move(address));
}

LiveEngine::Task<std::optional<std::string>> LiveEngine::hubAddressHere(std::string art, std::string address)
{
    auto hub = server_ ? server_->hub() : nullptr;
    // Checked before recorded() is called, so a request with the server off never reaches the
    // history.
    if (!hub) co_return std::string(engineServerOff);
    std::function<Task<void>()> change = [hub, art, address]() -> Task<void> {
        hub->addressSet(art, address);
        co_return;
    };
    // Carries the text out of the handlers, so that both kinds of failure leave by the same return
    // below and skip the check.
    std::optional<std::string> failure;
    try {
        co_await history_->recorded<void>("apps", std::nullopt, ownSource, std::move(change));
    } catch (const CouplingHubInputError& e) {
        failure = e.what();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (failure) co_return failure;
    // Stands outside the try block: an exception from the check goes to the caller and is not
    // reported as a refused address.
    co_await hub->nowCheck();
    co_return std::nullopt;
}

} // namespace kelvane

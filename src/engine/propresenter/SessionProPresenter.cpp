/*
 * Keeps the session's ProPresenter link in step with the settings, turns its events into session
 * actions, and answers requests about playlists, mapping and slide context. applySettings makes,
 * updates or drops the link; for a new one it spawns runEvents, which passes each event to
 * handleEvent. All share state_, whose generation goes up whenever a link is set or dropped, so a
 * coroutine that resumes after a co_await can tell that its link is gone. The propresenter methods
 * at the end enter the strand first and then use state_ or call the plain methods, which do not
 * enter it themselves.
 */
#include "engine/propresenter/SessionProPresenter.hpp"

#include <cmath>
#include <exception>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/system/system_error.hpp>

#include "core/bible/BibleReferenceParser.hpp"
#include "core/control/ControllerError.hpp"
#include "core/control/ProPresenterTestPort.hpp"
#include "core/records/PipelineEvent.hpp"
#include "core/settings/AppSettings.hpp"
#include "core/text/Text.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/StrandEntry.hpp"
#include "core/util/TaskGroup.hpp"
#include "server/GlossarySuggester.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

constexpr const char* notSetUp = "ProPresenter nicht eingerichtet (Einstellungen → ProPresenter)";

// Used to compare two statuses without their countdown, so that a running clock alone does not
// count as a change.
ProPresenterStatus withoutCountdown(ProPresenterStatus status)
{
    status.countdown.reset();
    return status;
}

// Clears the refreshing flag however the rebuild ends.
struct RefreshingUntilExit {
    bool& flag;
    ~RefreshingUntilExit() { flag = false; }
};

} // namespace

SessionProPresenter::SessionProPresenter(Host& host, Setup setup, TaskGroup& tasks)
    : host_(host), setup_(std::move(setup)), tasks_(tasks)
{
}

// German is left out even when offered: with de, en and fr offered the result is en, fr, in the
// order of the settings.
std::vector<std::string> SessionProPresenter::offeredTargetCodes() const
{
    std::vector<std::string> out;
    for (const auto& language : host_.settings().languages)
        if (language.offered && language.code != "de") out.push_back(language.code);
    return out;
}

// Has three outcomes: switched off, the link is dropped and stopped; with a link, its endpoint and
// automation are changed in place; without one, a link is built and started. Other operations may
// run at each co_await, so results are stored only after checking that the link is still the
// current one.
SessionProPresenter::Task<void> SessionProPresenter::applySettings()
{
    const auto& s = host_.settings();
    const std::string host(text::trim(s.propresenterHost));
    auto& c = state_;
    // A host of blanks only counts as switched off.
    if (!s.propresenterEnabled || host.empty()) {
        // The link is taken out of the state before stop() is awaited, so operations running
        // meanwhile already find none. A repeated call finds null and returns without a second
        // note.
        auto service = std::exchange(c.link, nullptr);
        if (!service) co_return;
        // Makes runEvents of the old link end at its next event, and a build still waiting at a
        // co_await give up.
        ++c.generation;
        c.status.reset();
        host_.note(LogLevel::info, "ProPresenter-Anbindung aus");
        co_await service->stop();
        co_return;
    }
    const ProPresenterEndpoint endpoint{host, s.propresenterPort};
    const bool scenes = s.propresenterSceneAutomation, speakers = s.propresenterSpeakerAutomation;
    if (auto service = c.link) {
        co_await service->setEndpoint(endpoint);
        co_await service->setAutomation(scenes, speakers);
        auto status = co_await service->currentStatus();
        // The link may have been dropped or replaced during the three awaits; its status must not
        // then overwrite the newer state.
        if (c.link == service) c.status = std::move(status);
        co_return;
    }
    if (!setup_.makers.service) {
        // Settings can be applied many times, so the missing maker is noted only once.
        if (!c.missingLogged) {
            c.missingLogged = true;
            host_.note(LogLevel::info, "ProPresenter-Anbindung: in dieser Version nicht eingebaut");
        }
        co_return;
    }
    ProPresenterServiceOptions options;
    options.endpoint = endpoint;
    options.mappingURL = setup_.mappingURL;
    options.targetLanguages = offeredTargetCodes();
    options.contextURL = setup_.contextURL;
    // The link's strand runs inside the session's: a session operation that awaits the link
    // goes on on the session's strand, whichever thread the link answered on.
    options.executor = setup_.executor;
    options.bibles = setup_.bibles;
    auto service = setup_.makers.service(std::move(options));
    if (!service) co_return;
    // Set before the first co_await of the build: a second applySettings that runs meanwhile finds
    // this link and updates it instead of building another.
    c.link = service;
    const std::uint64_t generation = ++c.generation;
    co_await service->setAutomation(scenes, speakers);
    if (c.generation != generation) co_return;
    if (setup_.contextURL) {
        std::optional<SlideContext> stored;
        const auto& file = *setup_.contextURL;
        const std::string name = file.filename().string();
        std::optional<std::string> bytes;
        // Three cases follow: a read error is noted and the file left alone, content that does not
        // parse is put aside, and no bytes without an error passes silently. In none of them does
        // the link fail to start.
        try {
            bytes = readStoreFile(file, derivedStoreFileLimit);
        } catch (const std::exception& e) {
            // A folder or a file without read rights stays as it is; the next build cannot be
            // kept either, which is worth saying before it is lost.
            host_.note(LogLevel::warning, "ProPresenter-Kontext: " + name + " nicht lesbar, bleibt liegen (" +
                                              e.what() + "); es gibt keinen Kontext bis zum nächsten Aufbau");
        }
        if (bytes) {
            try {
                stored = SlideContext::fromFileText(*bytes);
            } catch (const std::exception& e) {
                // No context until the next build, which would write over what the file held.
                try {
                    // keepAside runs while the message is being put together. If it throws, this
                    // note is not written and the handler below writes the other one.
                    host_.note(LogLevel::warning, "ProPresenter-Kontext: " + name + " unlesbar (" + e.what() +
                                                      "), beiseitegelegt als " +
                                                      keepAside(file, "broken").filename().string());
                } catch (const std::exception& failure) {
                    host_.note(LogLevel::warning, "ProPresenter-Kontext: " + name + " unlesbar (" + e.what() +
                                                      "), nicht beiseitelegbar: " + failure.what());
                }
            }
        }
        if (stored) {
            // The link gets its own look at the stored context before it starts. The session's
            // copy is set only after the generation check, so a link dropped meanwhile leaves
            // slideContext as it was.
            co_await service->adopt(*stored);
            if (c.generation != generation) co_return;
            c.slideContext = std::move(stored);
            if (host_.settings().propresenterPrepareVerses)
                host_.prepareVerses(BibleReferenceParser::references(host_.settings().hintsForToday), "der Hinweise");
        }
    }
    // The loop is spawned before start(), so what the link reports from its start on has a reader.
    // It holds only a weak pointer and so does not keep this object alive.
    tasks_.spawn(runEvents(weak_from_this(), service->events(), generation), "ProPresenter");
    co_await service->start();
    auto status = co_await service->currentStatus();
    if (c.generation != generation) co_return;
    c.status = std::move(status);
    host_.note(LogLevel::info, "ProPresenter-Anbindung an " + host + ":" + std::to_string(s.propresenterPort) +
                                   ", Bibeln: " + c.bibleLanguages);
}

// Not a coroutine, so it cannot await stop(); the stop is spawned detached on the executor and may
// finish after this returns. A second call finds no link and does nothing.
void SessionProPresenter::shutdown()
{
    if (auto service = std::exchange(state_.link, nullptr)) {
        ++state_.generation;
        // The callable keeps the link alive until its stop has run.
        asio::co_spawn(setup_.executor, [service]() -> Task<void> { co_await service->stop(); }, asio::detached);
    }
}

SessionProPresenter::Task<void> SessionProPresenter::manualChange()
{
    if (auto link = state_.link) co_await link->manualChange();
}

// Weak pointer, stream and generation are taken by value, so they live in the coroutine's own
// frame for as long as the loop runs.
SessionProPresenter::Task<void> SessionProPresenter::runEvents(std::weak_ptr<SessionProPresenter> weak,
                                                               AsyncStream<ProPresenterEvent> events,
                                                               std::uint64_t generation)
{
    try {
        while (auto event = co_await events.next()) {
            auto self = weak.lock();
            // With the object gone the loop only drains the stream until it ends.
            if (!self) continue;
            // Events of a link that was switched off meanwhile change nothing.
            if (self->state_.generation != generation) co_return;
            co_await self->handleEvent(std::move(*event));
        }
    } catch (const boost::system::system_error& e) {
        // An aborted operation is the normal end when the task is cancelled; other errors go on to
        // whoever runs the task.
        if (e.code() != asio::error::operation_aborted) throw;
    }
}

// First acts on the event by its kind, then asks the link for its status and reports that if it
// changed. The second half runs for every kind of event, even a log line.
SessionProPresenter::Task<void> SessionProPresenter::handleEvent(ProPresenterEvent event)
{
    auto& c = state_;
    const auto& s = host_.settings();
    if (auto* slide = std::get_if<ProPresenterEvent::ActiveSlide>(&event.value)) {
        c.currentSlideText = slide->text;
        if (s.propresenterPrepareVerses && !slide->references.empty())
            host_.prepareVerses(slide->references, "der aktiven Folie");
        // Comes after the slide text is stored, so the hints are handed over with the new slide
        // already in the state.
        host_.handOverHints();
    } else if (auto* playlist = std::get_if<ProPresenterEvent::PlaylistChanged>(&event.value)) {
        // Must be worked out before the name is overwritten on the next line. It keeps a repeated
        // report of the same playlist from rebuilding the context; the first playlist ever
        // reported counts as new.
        const bool same = c.currentPlaylistName && *c.currentPlaylistName == playlist->name;
        c.currentPlaylistName = playlist->name;
        // The sound gate setting takes precedence: while it is on, a playlist's scene is ignored.
        if (playlist->scene && s.propresenterSceneAutomation && !s.soundGate)
            co_await host_.playlistScene(*playlist->scene, "ProPresenter: " + playlist->name);
        // The settings are asked for again because the scene change above may have suspended.
        if (playlist->speakerID && host_.settings().propresenterSpeakerAutomation) {
            try {
                if (co_await host_.chooseSpeaker(*playlist->speakerID))
                    host_.note(LogLevel::info, "Sprecher aus ProPresenter: " + *playlist->speakerID);
            } catch (const ControllerError&) {
                // An unknown speaker in the mapping costs only a warning; the rest of the event is
                // still handled.
                host_.note(LogLevel::warning,
                           "ProPresenter-Zuordnung nennt unbekannten Sprecher " + *playlist->speakerID);
            }
        }
        // Rebuilds only when the playlist is a different one, the session is live and automatic
        // context is on.
        if (!same && host_.live() && host_.settings().propresenterAutoContext) refreshContextInBackground();
        host_.handOverHints();
    } else if (auto* ready = std::get_if<ProPresenterEvent::ContextReady>(&event.value)) {
        // Copied, not moved, because the note below still counts its slides and verses.
        c.slideContext = ready->value;
        if (s.propresenterPrepareVerses)
            host_.prepareVerses(BibleReferenceParser::references(s.hintsForToday), "der Hinweise");
        host_.handOverHints();
        host_.note(LogLevel::info, "Folien-Kontext übernommen: " + std::to_string(ready->value.slideCount()) +
                                       " Folien, " + std::to_string(ready->value.preparedVerses.size()) +
                                       " Verse; Erkennungs-Hinweise gelten ab dem nächsten Pipeline-Start");
    } else if (auto* screen = std::get_if<ProPresenterEvent::Screen>(&event.value)) {
        ScreenState state = host_.screenShown(screen->slide, screen->value);
        // Stored before the event takes the value by move; the status below is filled from this
        // copy.
        c.screenState = state;
        host_.emit(PipelineEvent::Screen{std::move(state)});
    } else if (auto* countdown = std::get_if<ProPresenterEvent::Countdown>(&event.value)) {
        host_.countdownShown(countdown->value);
        host_.emit(PipelineEvent::Countdown{countdown->value});
    } else if (auto* log = std::get_if<ProPresenterEvent::Log>(&event.value)) {
        host_.note(log->level, log->message);
    }

    auto service = c.link;
    if (!service) co_return;
    ProPresenterStatus status = co_await service->currentStatus();
    // If the link was dropped or replaced during the await, this status belongs to the old one and
    // is thrown away.
    if (c.link != service) co_return;
    // The screen state is the session's own; the service's view of it does not count.
    status.screen = c.screenState;
    // A first status always counts as a change, and that test also keeps the empty optional from
    // being read. If only the countdown moves, say from 59 to 58, nothing is emitted here, yet the
    // new status is stored.
    const bool changed = !c.status || withoutCountdown(*c.status) != withoutCountdown(status);
    c.status = status;
    if (changed) host_.emit(PipelineEvent::Propresenter{std::move(status)});
}

// Starts a context rebuild without making the event loop wait for it. The returned context is not
// used here: slideContext is set when the link sends ContextReady.
void SessionProPresenter::refreshContextInBackground()
{
    auto service = state_.link;
    if (!service || state_.contextRefreshing) return;
    // Set before the spawn, so a second call cannot start another rebuild before the first has
    // begun to run.
    state_.contextRefreshing = true;
    // The lambda captures nothing and takes what it needs as parameters, because parameters are
    // copied into the coroutine's frame while captures would vanish with the temporary lambda.
    tasks_.spawn(
        [](std::weak_ptr<SessionProPresenter> weak, ProPresenterServicePtr service) -> Task<void> {
            std::optional<std::string> failure;
            try {
                std::optional<std::vector<std::string>> allPlaylists;
                co_await service->refreshContext(std::move(allPlaylists));
            } catch (const boost::system::system_error& e) {
                // Cancellation is passed on rather than noted as a failed read.
                if (e.code() == asio::error::operation_aborted) throw;
                failure = e.what();
            } catch (const std::exception& e) {
                failure = e.what();
            }
            // The rebuild can outlast this object, so the host and the flag are touched only after
            // the lock succeeds.
            auto self = weak.lock();
            if (!self) co_return;
            if (failure) self->host_.note(LogLevel::warning, "Folien-Kontext nicht gelesen: " + *failure);
            self->state_.contextRefreshing = false;
        }(weak_from_this(), service),
        "Folien-Kontext");
}

// A verse is known by its passage and its wording together, since a reading and one of its
// parts may name one passage with two texts.
std::size_t SessionProPresenter::joinVerses(std::vector<PreparedVerse> verses, double now)
{
    auto& slot = state_.slideContext;
    // Returns before a context is made, so an empty list does not leave an empty context behind.
    if (verses.empty()) return 0;
    // Works on a copy that replaces the stored context only when a verse was added. An existing
    // context keeps its creation time; the given time is used only for a new one.
    SlideContext context;
    if (slot)
        context = *slot;
    else
        context.createdAt = now;
    std::set<std::pair<std::string, std::string>> known;
    for (const auto& v : context.preparedVerses) known.emplace(v.reference.osis(), v.text);
    std::size_t added = 0;
    // The set starts with the verses already held and grows with each one taken, so repeats within
    // the new list are dropped too. With (A, x) held, joining (A, x), (A, y), (A, y) adds one and
    // returns 1.
    for (auto& v : verses)
        if (known.emplace(v.reference.osis(), v.text).second) {
            context.preparedVerses.push_back(std::move(v));
            ++added;
        }
    if (added > 0) slot = std::move(context);
    return added;
}

// Tests the host and port it is given, not the saved settings, and needs no running link. A
// refused port is answered before a connection is tried.
SessionProPresenter::Task<ProPresenterTestResult> SessionProPresenter::test(std::string host, int port)
{
    if (auto refused = refusedTestPort(port)) co_return *refused;
    ProPresenterTestResult result;
    if (!setup_.makers.testConnection) {
        result.error = "ProPresenter nicht verfügbar";
        co_return result;
    }
    ProPresenterEndpoint endpoint{std::move(host), port};
    auto answer = co_await setup_.makers.testConnection(std::move(endpoint));
    // The answer holds either the version or an error text, so what is not a version is read as
    // the text.
    if (auto* version = std::get_if<ProPresenterVersion>(&answer)) {
        result.ok = true;
        result.name = version->name;
        result.hostDescription = version->hostDescription;
        result.apiVersion = version->apiVersion;
    } else {
        result.error = std::get<std::string>(answer);
    }
    co_return result;
}

SessionProPresenter::Task<std::vector<ProPresenterPlaylist>> SessionProPresenter::playlists(bool reload)
{
    // The local pointer keeps the link alive through the await, even if applySettings drops it
    // meanwhile.
    auto service = state_.link;
    if (!service) throw ControllerError::unavailable(notSetUp);
    co_return co_await service->playlists(reload);
}

// The running link's mapping comes first; without a link the file is read. A file that cannot be
// read is noted, and the caller still gets whatever the store holds, not an error.
SessionProPresenter::Task<PlaylistMapping> SessionProPresenter::mapping()
{
    if (auto service = state_.link) co_return co_await service->mapping();
    PlaylistMappingStore store(setup_.mappingURL);
    try {
        store.load();
    } catch (const std::exception& e) {
        host_.note(LogLevel::warning, std::string("ProPresenter-Zuordnung nicht lesbar: ") + e.what());
    }
    co_return store.mapping();
}

// Works without a link too, so playlists can be mapped while the connection is off.
SessionProPresenter::Task<PlaylistMapping> SessionProPresenter::setMapping(std::string json)
{
    PlaylistMappingStore store(setup_.mappingURL);
    try {
        store.importJSON(json);
    } catch (const std::exception&) {
        // Leaves before the link is told, so a rejected import does not touch the mapping in use.
        throw ControllerError::badRequest("Zuordnung ungültig");
    }
    PlaylistMapping mapping = store.mapping();
    if (auto service = state_.link) co_await service->updateMapping(mapping);
    host_.note(LogLevel::info,
               "ProPresenter-Zuordnung gespeichert: " + std::to_string(mapping.entries.size()) + " Einträge");
    co_return mapping;
}

// Rebuilds and waits for the result. Unlike the background rebuild it passes errors on to the
// caller.
SessionProPresenter::Task<SlideContext> SessionProPresenter::refresh()
{
    auto service = state_.link;
    if (!service) throw ControllerError::unavailable(notSetUp);
    // While this flag is set refreshContextInBackground starts nothing. The guard on the next line
    // clears it even when the rebuild throws.
    state_.contextRefreshing = true;
    RefreshingUntilExit done{state_.contextRefreshing};
    std::optional<std::vector<std::string>> allPlaylists;
    co_return co_await service->refreshContext(std::move(allPlaylists));
}

// Without a link the last context is still given: switching the link off does not clear it, and
// joinVerses can make one on its own.
SessionProPresenter::Task<std::optional<SlideContext>> SessionProPresenter::context()
{
    if (auto service = state_.link) co_return co_await service->currentContext();
    co_return state_.slideContext;
}

SessionProPresenter::Task<std::string> SessionProPresenter::thumbnail(std::int64_t index)
{
    auto service = state_.link;
    if (!service) throw ControllerError::unavailable(notSetUp);
    co_return co_await service->thumbnail(index, 400);
}

// Asks the link first, then the context kept in the state, and gives an empty list when there is
// neither. Moving the set away is fine on the first path because that path returns.
SessionProPresenter::Task<std::vector<GlossarySuggestion>> SessionProPresenter::suggestions(
    std::set<std::string> existing)
{
    if (auto service = state_.link) co_return co_await service->suggestions(std::move(existing));
    if (state_.slideContext)
        co_return state_.slideContext->glossarySuggestions(existing, &GlossarySuggester::defaultNames);
    co_return std::vector<GlossarySuggestion>{};
}

// Gives the status last stored without asking the link; it is empty while none has been stored or
// after the link was switched off.
SessionProPresenter::Task<std::optional<ProPresenterStatus>> SessionProPresenter::propresenterStatus()
{
    KELVANE_ENTER_STRAND(setup_.executor, propresenterStatus());
    co_return state_.status;
}

SessionProPresenter::Task<ProPresenterTestResult> SessionProPresenter::propresenterTest(std::string host, int port)
{
    KELVANE_ENTER_STRAND(setup_.executor, propresenterTest(std::move(host), port));
    co_return co_await test(std::move(host), port);
}

SessionProPresenter::Task<std::vector<ProPresenterPlaylist>> SessionProPresenter::propresenterPlaylists(bool reload)
{
    KELVANE_ENTER_STRAND(setup_.executor, propresenterPlaylists(reload));
    co_return co_await playlists(reload);
}

SessionProPresenter::Task<PlaylistMapping> SessionProPresenter::propresenterMapping()
{
    KELVANE_ENTER_STRAND(setup_.executor, propresenterMapping());
    co_return co_await mapping();
}

SessionProPresenter::Task<PlaylistMapping> SessionProPresenter::setPropresenterMapping(Bytes json)
{
    KELVANE_ENTER_STRAND(setup_.executor, setPropresenterMapping(std::move(json)));
    co_return co_await setMapping(std::move(json));
}

SessionProPresenter::Task<SlideContext> SessionProPresenter::propresenterRefresh()
{
    KELVANE_ENTER_STRAND(setup_.executor, propresenterRefresh());
    co_return co_await refresh();
}

SessionProPresenter::Task<std::optional<SlideContext>> SessionProPresenter::propresenterContext()
{
    KELVANE_ENTER_STRAND(setup_.executor, propresenterContext());
    co_return co_await context();
}

SessionProPresenter::Task<SessionProPresenter::Bytes> SessionProPresenter::propresenterThumbnail(std::int64_t index)
{
    KELVANE_ENTER_STRAND(setup_.executor, propresenterThumbnail(index));
    co_return co_await thumbnail(index);
}

// The glossary's terms are read after the strand is entered, since they come from the session, and
// are passed on as the existing ones.
SessionProPresenter::Task<std::vector<GlossarySuggestion>> SessionProPresenter::propresenterSuggestions()
{
    KELVANE_ENTER_STRAND(setup_.executor, propresenterSuggestions());
    co_return co_await suggestions(host_.glossaryTerms());
}

} // namespace kelvane

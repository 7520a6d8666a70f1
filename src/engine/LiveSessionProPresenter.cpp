// The session's side of the ProPresenter link: made, re-pointed or removed from the settings,
// its events steering slide text, playlist, scene, context and hints, and the thin operations
// the web server reaches.
#include "core/bible/BibleReferenceParser.hpp"
#include "core/control/ProPresenterTestPort.hpp"
#include "core/cues/CueCoordinator.hpp"
#include "core/text/Text.hpp"
#include "core/translation/TranslationCoordinator.hpp"
#include "core/util/AtomicFile.hpp"
#include "engine/LiveSession.hpp"
#include "server/GlossarySuggester.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

constexpr const char* notSetUp = "ProPresenter nicht eingerichtet (Einstellungen → ProPresenter)";
constexpr std::size_t slideTextBudget = 800;
constexpr std::int64_t slideContextBudget = 3000;

ProPresenterStatus withoutCountdown(ProPresenterStatus status)
{
    status.countdown.reset();
    return status;
}

} // namespace

std::vector<std::string> LiveSession::offeredTargetCodes() const
{
    std::vector<std::string> out;
    for (const auto& language : settings().languages)
        if (language.offered && language.code != "de") out.push_back(language.code);
    return out;
}

LiveSession::Task<void> LiveSession::applyPropresenterSettings()
{
    assertOnStrand();
    const auto& s = settings();
    const std::string host(text::trim(s.propresenterHost));
    auto& c = control_;
    if (!s.propresenterEnabled || host.empty()) {
        auto service = std::exchange(c.propresenter, nullptr);
        if (!service) co_return;
        ++c.propresenterLink;
        c.propresenterStatus.reset();
        note(LogLevel::info, "ProPresenter-Anbindung aus");
        co_await service->stop();
        co_return;
    }
    const ProPresenterEndpoint endpoint{host, s.propresenterPort};
    const bool scenes = s.propresenterSceneAutomation, speakers = s.propresenterSpeakerAutomation;
    if (auto service = c.propresenter) {
        co_await service->setEndpoint(endpoint);
        co_await service->setAutomation(scenes, speakers);
        auto status = co_await service->currentStatus();
        if (c.propresenter == service) c.propresenterStatus = std::move(status);
        co_return;
    }
    if (!config_.propresenter.service) {
        if (!c.propresenterMissingLogged) {
            c.propresenterMissingLogged = true;
            note(LogLevel::info, "ProPresenter-Anbindung: in dieser Version nicht eingebaut");
        }
        co_return;
    }
    ProPresenterServiceOptions options;
    options.endpoint = endpoint;
    options.mappingURL = config_.propresenterMappingURL;
    options.targetLanguages = offeredTargetCodes();
    options.contextURL = config_.propresenterContextURL;
    // The link's strand runs inside the session's: a session operation that awaits the link
    // goes on on the session's strand, whichever thread the link answered on.
    options.executor = strand_;
    options.bibles = bibles();
    auto service = config_.propresenter.service(std::move(options));
    if (!service) co_return;
    c.propresenter = service;
    const std::uint64_t link = ++c.propresenterLink;
    co_await service->setAutomation(scenes, speakers);
    if (c.propresenterLink != link) co_return;
    if (config_.propresenterContextURL) {
        std::optional<SlideContext> stored;
        try {
            if (auto bytes = readFile(*config_.propresenterContextURL)) stored = SlideContext::fromFileText(*bytes);
        } catch (const std::exception&) {
            // A missing or foreign context file only means no context before the first build.
        }
        if (stored) {
            co_await service->adopt(*stored);
            if (c.propresenterLink != link) co_return;
            c.slideContext = std::move(stored);
            if (settings().propresenterPrepareVerses)
                prepareVerses(BibleReferenceParser::references(settings().hintsForToday), "der Hinweise");
        }
    }
    tasks_.spawn(runPropresenterEvents(weak_from_this(), service->events(), link), "ProPresenter");
    co_await service->start();
    auto status = co_await service->currentStatus();
    if (c.propresenterLink != link) co_return;
    c.propresenterStatus = std::move(status);
    note(LogLevel::info, "ProPresenter-Anbindung an " + host + ":" + std::to_string(s.propresenterPort) +
                             ", Bibeln: " + c.bibleLanguages);
}

LiveSession::Task<void> LiveSession::runPropresenterEvents(std::weak_ptr<LiveSession> weak,
                                                           AsyncStream<ProPresenterEvent> events, std::uint64_t link)
{
    try {
        while (auto event = co_await events.next()) {
            auto self = weak.lock();
            if (!self) continue;
            // Events of a link that was switched off meanwhile change nothing.
            if (self->control_.propresenterLink != link) co_return;
            co_await self->handlePropresenterEvent(std::move(*event));
        }
    } catch (const boost::system::system_error& e) {
        if (e.code() != asio::error::operation_aborted) throw;
    }
}

LiveSession::Task<void> LiveSession::handlePropresenterEvent(ProPresenterEvent event)
{
    assertOnStrand();
    auto& c = control_;
    const auto& s = settings();
    if (auto* slide = std::get_if<ProPresenterEvent::ActiveSlide>(&event.value)) {
        c.currentSlideText = slide->text;
        if (s.propresenterPrepareVerses && !slide->references.empty())
            prepareVerses(slide->references, "der aktiven Folie");
        handOverHints();
    } else if (auto* playlist = std::get_if<ProPresenterEvent::PlaylistChanged>(&event.value)) {
        const bool same = c.currentPlaylistName && *c.currentPlaylistName == playlist->name;
        c.currentPlaylistName = playlist->name;
        if (playlist->scene && s.propresenterSceneAutomation && !s.soundGate) {
            service_.sceneSource = "auto";
            if (*playlist->scene != service_.scene || !service_.live)
                co_await applyScene(*playlist->scene, "ProPresenter: " + playlist->name);
        }
        if (playlist->speakerID && settings().propresenterSpeakerAutomation && speakers_.mode != *playlist->speakerID) {
            try {
                co_await setSpeakerMode(*playlist->speakerID);
                note(LogLevel::info, "Sprecher aus ProPresenter: " + *playlist->speakerID);
            } catch (const ControllerError&) {
                note(LogLevel::warning, "ProPresenter-Zuordnung nennt unbekannten Sprecher " + *playlist->speakerID);
            }
        }
        if (!same && service_.live && settings().propresenterAutoContext) refreshContextInBackground();
        handOverHints();
    } else if (auto* ready = std::get_if<ProPresenterEvent::ContextReady>(&event.value)) {
        c.slideContext = ready->value;
        if (s.propresenterPrepareVerses)
            prepareVerses(BibleReferenceParser::references(s.hintsForToday), "der Hinweise");
        handOverHints();
        note(LogLevel::info, "Folien-Kontext übernommen: " + std::to_string(ready->value.slideCount()) + " Folien, " +
                                 std::to_string(ready->value.preparedVerses.size()) +
                                 " Verse; Erkennungs-Hinweise gelten ab dem nächsten Pipeline-Start");
    } else if (auto* screen = std::get_if<ProPresenterEvent::Leinwand>(&event.value)) {
        // With a planner the slide's match to the running order is the planner's, which knows
        // what was read and shown.
        LeinwandStand stand = screen->value;
        if (auto cues = lookahead_.cues) {
            const auto match = cues->leinwand(screen->folie, speechGateOpen());
            stand = LeinwandStand::make(screen->folie, match, now());
            if (match)
                note(LogLevel::info, "Leinwand: Folie " + std::to_string(screen->folie.index + 1) + " passt zu " +
                                         match->id + " (" + std::to_string(std::lround(match->sicherheit * 100)) +
                                         " %, " + match->grund + ")");
        }
        c.leinwandStand = stand;
        emit(PipelineEvent::Leinwand{std::move(stand)});
    } else if (auto* countdown = std::get_if<ProPresenterEvent::Countdown>(&event.value)) {
        if (auto cues = lookahead_.cues) cues->countdown(countdown->value);
        emit(PipelineEvent::Countdown{countdown->value});
    } else if (auto* log = std::get_if<ProPresenterEvent::Log>(&event.value)) {
        note(log->level, log->message);
    }

    auto service = c.propresenter;
    if (!service) co_return;
    ProPresenterStatus status = co_await service->currentStatus();
    if (c.propresenter != service) co_return;
    // The screen state is the session's own; the service's view of it does not count.
    status.leinwand = c.leinwandStand;
    const bool changed = !c.propresenterStatus || withoutCountdown(*c.propresenterStatus) != withoutCountdown(status);
    c.propresenterStatus = status;
    if (changed) emit(PipelineEvent::Propresenter{std::move(status)});
}

void LiveSession::handOverHints()
{
    if (translation_.coordinator) translation_.coordinator->setHints(updateTranslationContext());
}

void LiveSession::refreshContextInBackground()
{
    auto service = control_.propresenter;
    if (!service || control_.contextRefreshing) return;
    control_.contextRefreshing = true;
    tasks_.spawn(
        [](std::weak_ptr<LiveSession> weak, ProPresenterServicePtr service) -> Task<void> {
            std::optional<std::string> failure;
            try {
                std::optional<std::vector<std::string>> allPlaylists;
                co_await service->refreshContext(std::move(allPlaylists));
            } catch (const boost::system::system_error& e) {
                if (e.code() == asio::error::operation_aborted) throw;
                failure = e.what();
            } catch (const std::exception& e) {
                failure = e.what();
            }
            auto self = weak.lock();
            if (!self) co_return;
            if (failure) self->note(LogLevel::warning, "Folien-Kontext nicht gelesen: " + *failure);
            self->control_.contextRefreshing = false;
        }(weak_from_this(), service),
        "Folien-Kontext");
}

std::string LiveSession::updateTranslationContext() const
{
    std::vector<std::string> parts{settings().hintsForToday};
    const auto& slide = control_.currentSlideText;
    if (!slide.empty()) {
        const auto bounds = text::graphemeBoundaries(slide);
        const std::size_t end = bounds.size() > slideTextBudget ? bounds[slideTextBudget] : slide.size();
        parts.push_back("Current slide:\n" + slide.substr(0, end));
    }
    if (control_.slideContext)
        parts.push_back(control_.slideContext->promptContext(control_.currentPlaylistName, slideContextBudget));
    std::string out;
    for (const auto& part : parts) {
        if (part.empty()) continue;
        if (!out.empty()) out += "\n\n";
        out += part;
    }
    return out;
}

LiveSession::Task<std::optional<ProPresenterStatus>> LiveSession::propresenterStatus()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::propresenterStatus);
    co_return control_.propresenterStatus;
}

LiveSession::Task<ProPresenterTestResult> LiveSession::propresenterTest(std::string host, int port)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::propresenterTest, std::move(host), port);
    if (auto refused = refusedTestPort(port)) co_return *refused;
    ProPresenterTestResult result;
    if (!config_.propresenter.testConnection) {
        result.error = "ProPresenter nicht verfügbar";
        co_return result;
    }
    ProPresenterEndpoint endpoint{std::move(host), port};
    auto answer = co_await config_.propresenter.testConnection(std::move(endpoint));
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

LiveSession::Task<std::vector<ProPresenterPlaylist>> LiveSession::propresenterPlaylists(bool reload)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::propresenterPlaylists, reload);
    auto service = control_.propresenter;
    if (!service) throw ControllerError::unavailable(notSetUp);
    co_return co_await service->playlists(reload);
}

LiveSession::Task<PlaylistMapping> LiveSession::propresenterMapping()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::propresenterMapping);
    if (auto service = control_.propresenter) co_return co_await service->mapping();
    PlaylistMappingStore store(config_.propresenterMappingURL);
    try {
        store.load();
    } catch (const std::exception& e) {
        note(LogLevel::warning, std::string("ProPresenter-Zuordnung nicht lesbar: ") + e.what());
    }
    co_return store.mapping();
}

LiveSession::Task<PlaylistMapping> LiveSession::setPropresenterMapping(Bytes json)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::setPropresenterMapping, std::move(json));
    PlaylistMappingStore store(config_.propresenterMappingURL);
    try {
        store.importJSON(json);
    } catch (const std::exception&) {
        throw ControllerError::badRequest("Zuordnung ungültig");
    }
    PlaylistMapping mapping = store.mapping();
    if (auto service = control_.propresenter) co_await service->updateMapping(mapping);
    note(LogLevel::info, "ProPresenter-Zuordnung gespeichert: " + std::to_string(mapping.entries.size()) + " Einträge");
    co_return mapping;
}

LiveSession::Task<SlideContext> LiveSession::propresenterRefresh()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::propresenterRefresh);
    auto service = control_.propresenter;
    if (!service) throw ControllerError::unavailable(notSetUp);
    control_.contextRefreshing = true;
    ClearOnExit done{control_.contextRefreshing};
    std::optional<std::vector<std::string>> allPlaylists;
    co_return co_await service->refreshContext(std::move(allPlaylists));
}

LiveSession::Task<std::optional<SlideContext>> LiveSession::propresenterContext()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::propresenterContext);
    if (auto service = control_.propresenter) co_return co_await service->currentContext();
    co_return control_.slideContext;
}

LiveSession::Task<LiveSession::Bytes> LiveSession::propresenterThumbnail(std::int64_t index)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::propresenterThumbnail, index);
    auto service = control_.propresenter;
    if (!service) throw ControllerError::unavailable(notSetUp);
    co_return co_await service->thumbnail(index, 400);
}

LiveSession::Task<std::vector<GlossarySuggestion>> LiveSession::propresenterSuggestions()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::propresenterSuggestions);
    std::set<std::string> existing;
    for (const auto& entry : stores_.glossary.entries()) existing.insert(entry.term);
    if (auto service = control_.propresenter) co_return co_await service->suggestions(std::move(existing));
    if (control_.slideContext)
        co_return control_.slideContext->glossarySuggestions(existing, &GlossarySuggester::defaultNames);
    co_return std::vector<GlossarySuggestion>{};
}

} // namespace kelvane

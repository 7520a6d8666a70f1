// The session's side of the ProPresenter link (SessionProPresenter): its seam, the controller
// operations the web server reaches, and the translation hints made of the slides.
#include <cmath>

#include "core/control/ControllerError.hpp"
#include "core/cues/CueCoordinator.hpp"
#include "core/text/Text.hpp"
#include "core/translation/TranslationCoordinator.hpp"
#include "engine/LiveSession.hpp"
#include "engine/LiveSessionHost.hpp"
#include "engine/SessionProPresenter.hpp"

namespace kelvane {

namespace {

constexpr std::size_t slideTextBudget = 800;
constexpr std::int64_t slideContextBudget = 3000;

} // namespace

class LiveSession::ProPresenterHost final : public LiveSessionHost<SessionProPresenter::Host> {
public:
    using LiveSessionHost::LiveSessionHost;

    void emit(PipelineEvent event) override { session_.emit(std::move(event)); }
    void prepareVerses(const std::vector<BibleReference>& references, const std::string& origin) override
    {
        session_.prepareVerses(references, origin);
    }
    void handOverHints() override { session_.handOverHints(); }
    bool live() const override { return session_.service_.live; }
    Task<void> playlistScene(Scene scene, std::string reason) override
    {
        auto& service = session_.service_;
        service.sceneSource = "auto";
        if (scene != service.scene || !service.live) co_await session_.applyScene(scene, std::move(reason));
    }
    Task<bool> chooseSpeaker(std::string id) override
    {
        if (session_.speakers_.mode == id) co_return false;
        co_await session_.setSpeakerMode(std::move(id));
        co_return true;
    }
    // With a planner the slide's match to the running order is the planner's, which knows what
    // was read and shown.
    LeinwandStand screenShown(const LeinwandFolie& folie, LeinwandStand linkView) override
    {
        auto cues = session_.lookahead_.cues;
        if (!cues) return linkView;
        const auto match = cues->leinwand(folie, session_.speechGateOpen());
        if (match)
            session_.note(LogLevel::info, "Leinwand: Folie " + std::to_string(folie.index + 1) + " passt zu " +
                                              match->id + " (" + std::to_string(std::lround(match->sicherheit * 100)) +
                                              " %, " + match->grund + ")");
        return LeinwandStand::make(folie, match, session_.now());
    }
    void countdownShown(const std::optional<CountdownStand>& countdown) override
    {
        if (auto cues = session_.lookahead_.cues) cues->countdown(countdown);
    }
};

SessionProPresenter& LiveSession::propresenter()
{
    if (!propresenter_) {
        propresenterHost_ = std::make_shared<ProPresenterHost>(*this);
        SessionProPresenter::Setup setup{config_.propresenter, config_.propresenterMappingURL,
                                         config_.propresenterContextURL, strand_, bibles()};
        propresenter_ = std::make_shared<SessionProPresenter>(*propresenterHost_, std::move(setup), tasks_);
    }
    return *propresenter_;
}

LiveSession::Task<void> LiveSession::applyPropresenterSettings()
{
    assertOnStrand();
    co_await propresenter().applySettings();
}

void LiveSession::stopPropresenter()
{
    if (propresenter_) propresenter_->shutdown();
}

LiveSession::Task<void> LiveSession::propresenterManualChange() { co_await propresenter().manualChange(); }

const std::optional<SlideContext>& LiveSession::slideContext() { return propresenter().slideContext(); }

std::size_t LiveSession::joinSlideVerses(std::vector<PreparedVerse> verses, double at)
{
    return propresenter().joinVerses(std::move(verses), at);
}

const std::optional<ProPresenterStatus>& LiveSession::linkStatus() { return propresenter().status(); }

void LiveSession::handOverHints()
{
    if (translation_.coordinator) translation_.coordinator->setHints(updateTranslationContext());
}

std::string LiveSession::updateTranslationContext()
{
    const auto& link = propresenter();
    std::vector<std::string> parts{settings().hintsForToday};
    const auto& slide = link.currentSlideText();
    if (!slide.empty()) {
        const auto bounds = text::graphemeBoundaries(slide);
        const std::size_t end = bounds.size() > slideTextBudget ? bounds[slideTextBudget] : slide.size();
        parts.push_back("Current slide:\n" + slide.substr(0, end));
    }
    if (const auto& context = link.slideContext())
        parts.push_back(context->promptContext(link.currentPlaylistName(), slideContextBudget));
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
    co_return propresenter().status();
}

LiveSession::Task<ProPresenterTestResult> LiveSession::propresenterTest(std::string host, int port)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::propresenterTest, std::move(host), port);
    co_return co_await propresenter().test(std::move(host), port);
}

LiveSession::Task<std::vector<ProPresenterPlaylist>> LiveSession::propresenterPlaylists(bool reload)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::propresenterPlaylists, reload);
    co_return co_await propresenter().playlists(reload);
}

LiveSession::Task<PlaylistMapping> LiveSession::propresenterMapping()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::propresenterMapping);
    co_return co_await propresenter().mapping();
}

LiveSession::Task<PlaylistMapping> LiveSession::setPropresenterMapping(Bytes json)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::setPropresenterMapping, std::move(json));
    co_return co_await propresenter().setMapping(std::move(json));
}

LiveSession::Task<SlideContext> LiveSession::propresenterRefresh()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::propresenterRefresh);
    co_return co_await propresenter().refresh();
}

LiveSession::Task<std::optional<SlideContext>> LiveSession::propresenterContext()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::propresenterContext);
    co_return co_await propresenter().context();
}

LiveSession::Task<LiveSession::Bytes> LiveSession::propresenterThumbnail(std::int64_t index)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::propresenterThumbnail, index);
    co_return co_await propresenter().thumbnail(index);
}

LiveSession::Task<std::vector<GlossarySuggestion>> LiveSession::propresenterSuggestions()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::propresenterSuggestions);
    std::set<std::string> existing;
    for (const auto& entry : stores_.glossary.entries()) existing.insert(entry.term);
    co_return co_await propresenter().suggestions(std::move(existing));
}

} // namespace kelvane

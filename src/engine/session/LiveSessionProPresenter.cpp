// The session's side of the ProPresenter link (SessionProPresenter, the session's
// ProPresenterController): its seam and the translation hints made of the slides.
#include <cmath>

#include "core/control/ControllerError.hpp"
#include "core/cues/CueCoordinator.hpp"
#include "core/text/Text.hpp"
#include "core/translation/TranslationCoordinator.hpp"
#include "engine/cues/SessionCues.hpp"
#include "engine/propresenter/SessionProPresenter.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/session/LiveSessionAreas.hpp"
#include "engine/session/LiveSessionHost.hpp"
#include "engine/sound_gate/SessionSoundGate.hpp"
#include "engine/speakers/SessionSpeakers.hpp"

namespace kelvane {

namespace {

// Counted in grapheme clusters, not bytes; see updateTranslationContext.
constexpr std::size_t slideTextBudget = 800;
constexpr std::int64_t slideContextBudget = 3000;

} // namespace

// Passes what the link asks for on to the session and its areas. The link holds this host by
// reference, so the host has to exist before the link and outlast it.
class LiveSession::Areas::ProPresenterHost final : public LiveSessionHost<SessionProPresenter::Host> {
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
        // The source becomes "auto" even if the scene stays the same. applyScene is awaited only
        // for a different scene or while the service is not live, so repeating the current scene
        // in a live service does not apply it again.
        auto& service = session_.service_;
        service.sceneSource = "auto";
        if (scene != service.scene || !service.live) co_await session_.applyScene(scene, std::move(reason));
    }
    Task<bool> chooseSpeaker(std::string id) override
    {
        // False means the speaker was already chosen and nothing was done; true means the mode was
        // set.
        if (session_.speakers_.mode == id) co_return false;
        co_await session_.areas_->speakerCards_->setSpeakerMode(std::move(id));
        co_return true;
    }
    // With a planner the slide's match to the running order is the planner's, which knows what
    // was read and shown.
    ScreenState screenShown(const ScreenSlide& shownSlide, ScreenState linkView) override
    {
        auto cues = session_.areas_->cues_->coordinator();
        if (!cues) return linkView;
        // The planner is also told whether the sound gate hears speech at this moment. A missing
        // match is still passed to ScreenState::make, so the planner's "no match" replaces the
        // link's own view.
        const auto match = cues->screen(shownSlide, session_.soundGate().speechOpen());
        if (match)
            session_.note(LogLevel::info, "Leinwand: Folie " + std::to_string(shownSlide.index + 1) + " passt zu " +
                                              match->id + " (" + std::to_string(std::lround(match->confidence * 100)) +
                                              " %, " + match->reason + ")");
        return ScreenState::make(shownSlide, match, session_.now());
    }
    void countdownShown(const std::optional<CountdownState>& countdown) override
    {
        if (auto cues = session_.areas_->cues_->coordinator()) cues->countdown(countdown);
    }
    std::set<std::string> glossaryTerms() const override
    {
        std::set<std::string> terms;
        for (const auto& entry : session_.stores_.glossary.entries()) terms.insert(entry.term);
        return terms;
    }
};

// May be called repeatedly: only the first call builds the link, later ones keep it and its state.
void LiveSession::Areas::makePropresenter(LiveSession& session)
{
    // A step of the construction may have asked for the link already.
    if (propresenter_) return;
    propresenterHost_ = std::make_shared<ProPresenterHost>(session);
    SessionProPresenter::Setup setup{session.config_.propresenter, session.config_.propresenterMappingURL,
                                     session.config_.propresenterContextURL, session.strand_, session.bibles()};
    propresenter_ = std::make_shared<SessionProPresenter>(*propresenterHost_, std::move(setup), session.tasks_);
}

SessionProPresenter& LiveSession::propresenter()
{
    // Builds the link on first use, so steps of the session's construction can ask for it in
    // whatever order they run.
    areas_->makePropresenter(*this);
    return *areas_->propresenter_;
}

void LiveSession::handOverHints()
{
    // Without a translation coordinator the context is not even put together.
    if (translation_.coordinator) translation_.coordinator->setHints(updateTranslationContext());
}

// Joins up to three blocks in a fixed order: today's hints, the current slide's text, the context
// of the slides. Fetching the link may create it.
std::string LiveSession::updateTranslationContext()
{
    const auto& link = propresenter();
    std::vector<std::string> parts{settings().hintsForToday};
    const auto& slide = link.currentSlideText();
    if (!slide.empty()) {
        // The cut falls on a grapheme boundary, so an umlaut or a combined emoji is never split
        // into broken bytes. For a slide of 1000 clusters, bounds[800] is the byte offset where
        // the 801st begins, and substr keeps the 800 before it; a short slide is kept whole.
        const auto bounds = text::graphemeBoundaries(slide);
        const std::size_t end = bounds.size() > slideTextBudget ? bounds[slideTextBudget] : slide.size();
        parts.push_back("Current slide:\n" + slide.substr(0, end));
    }
    if (const auto& context = link.slideContext())
        parts.push_back(context->promptContext(link.currentPlaylistName(), slideContextBudget));
    std::string out;
    for (const auto& part : parts) {
        // Empty blocks are skipped before the separator is added, so missing hints leave no blank
        // lines at the start: hints "A", no slide and context "C" give "A", a blank line, "C".
        if (part.empty()) continue;
        if (!out.empty()) out += "\n\n";
        out += part;
    }
    return out;
}

} // namespace kelvane

#pragma once

// The session as the ProPresenter link sees it: the events it emits, the verses it prepares,
// the hints handed over, the scene and speaker a playlist asks for, and the screen and
// countdown given to the cue planner, every call recorded, and the glossary's terms. `knownSpeakers` are the cards a
// playlist may name; `plannerMatch`, when set, stands for a cue planner's match.

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/control/ControllerError.hpp"
#include "core/records/PipelineEvent.hpp"
#include "engine/propresenter/SessionProPresenter.hpp"
#include "fakes/FakeSessionHost.hpp"

namespace kelvane::test {

class FakeProPresenterHost final : public FakeSessionHost<SessionProPresenter::Host> {
public:
    void emit(PipelineEvent event) override { events.push_back(std::move(event)); }
    void prepareVerses(const std::vector<BibleReference>& references, const std::string& origin) override
    {
        prepared.emplace_back(references.size(), origin);
    }
    void handOverHints() override { ++hintsHandedOver; }
    bool live() const override { return isLive; }
    SessionProPresenter::Task<void> playlistScene(Scene scene, std::string reason) override
    {
        scenes.emplace_back(scene, std::move(reason));
        co_return;
    }
    SessionProPresenter::Task<bool> chooseSpeaker(std::string id) override
    {
        if (!knownSpeakers.contains(id)) throw ControllerError::badRequest("Unbekannter Sprecher");
        if (speaker == id) co_return false;
        speaker = std::move(id);
        co_return true;
    }
    ScreenState screenShown(const ScreenSlide& slide, ScreenState linkView) override
    {
        if (!plannerMatch) return linkView;
        return ScreenState::make(slide, plannerMatch, clock.now());
    }
    void countdownShown(const std::optional<CountdownState>& countdown) override { countdowns.push_back(countdown); }
    std::set<std::string> glossaryTerms() const override { return glossaryTermsHeld; }

    // The emitted events of type E, oldest first.
    template <class E> std::vector<E> all() const
    {
        std::vector<E> out;
        for (const auto& event : events)
            if (const auto* e = std::get_if<E>(&event.value)) out.push_back(*e);
        return out;
    }

    bool isLive = true;
    std::set<std::string> knownSpeakers;
    std::string speaker = "auto";
    std::optional<ScreenMatch> plannerMatch;
    // The glossary's terms as the session would give them.
    std::set<std::string> glossaryTermsHeld;

    std::vector<PipelineEvent> events;
    std::vector<std::pair<std::size_t, std::string>> prepared;
    int hintsHandedOver = 0;
    std::vector<std::pair<Scene, std::string>> scenes;
    std::vector<std::optional<CountdownState>> countdowns;
};

} // namespace kelvane::test

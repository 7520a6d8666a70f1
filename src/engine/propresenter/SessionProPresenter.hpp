#pragma once

// The session's link to ProPresenter: made, re-pointed or removed from the settings, its events
// steering the slide text, the playlist, the scene, the speaker, the slide context and the
// hints. It is the session's ProPresenterController in the session's role table: each role
// operation enters the session's strand first. The session holds it; it sees the session only
// through its seam (Host), on the session's strand.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "core/control/ProPresenterController.hpp"
#include "core/control/ProPresenterTestResult.hpp"
#include "core/propresenter/ProPresenterService.hpp"
#include "engine/seam/SessionHost.hpp"

namespace kelvane {

class BibleStore;
struct PipelineEvent;
class TaskGroup;

class SessionProPresenter : public ProPresenterController, public std::enable_shared_from_this<SessionProPresenter> {
public:
    template <class T> using Task = boost::asio::awaitable<T>;

    // What the link asks of the session beyond the shared operations.
    struct Host : SessionHost {
        virtual void emit(PipelineEvent event) = 0;
        // Makes the verses ready for the quotation detection; `origin` names them in the log.
        virtual void prepareVerses(const std::vector<BibleReference>& references, const std::string& origin) = 0;
        // The slide text or the slide context changed: the translation's hints follow.
        virtual void handOverHints() = 0;
        virtual bool live() const = 0;
        // A playlist's scene: the scene source becomes automatic, and the scene is applied
        // unless it is the running service's already.
        virtual Task<void> playlistScene(Scene scene, std::string reason) = 0;
        // A playlist's speaker card: false when it is chosen already; a ControllerError when
        // no card has the id.
        virtual Task<bool> chooseSpeaker(std::string id) = 0;
        // The screen state of a slide: with a cue planner its match to the running order,
        // else the link's own view.
        virtual ScreenState screenShown(const ScreenSlide& slide, ScreenState linkView) = 0;
        virtual void countdownShown(const std::optional<CountdownState>& countdown) = 0;
        // The glossary's terms, which no suggestion from the slides repeats.
        virtual std::set<std::string> glossaryTerms() const = 0;
    };

    // What the session's configuration gives the link.
    struct Setup {
        ProPresenterLinkMakers makers;
        std::filesystem::path mappingURL;
        std::optional<std::filesystem::path> contextURL;
        // The session's strand: the link's strand runs inside it.
        boost::asio::any_io_executor executor;
        std::shared_ptr<BibleStore> bibles;
    };

    struct State {
        // The link: present only while the settings enable it with a host.
        ProPresenterServicePtr link;
        // Raised whenever the link is made or removed; events of an older link are dropped.
        std::uint64_t generation = 0;
        bool missingLogged = false;
        std::optional<ProPresenterStatus> status;
        std::optional<SlideContext> slideContext;
        std::optional<ScreenState> screenState;
        std::string currentSlideText;
        std::optional<std::string> currentPlaylistName;
        bool contextRefreshing = false;
        // The languages of the Bible store, for the link's log line.
        std::string bibleLanguages;
    };

    // `tasks` is the session's: its shutdown cancels the link's event loop too.
    SessionProPresenter(Host& host, Setup setup, TaskGroup& tasks);
    SessionProPresenter(const SessionProPresenter&) = delete;
    SessionProPresenter& operator=(const SessionProPresenter&) = delete;

    // Makes, re-points or removes the link as the settings say.
    Task<void> applySettings();
    // Lets go of the link and stops it in the background; its own timers would keep the
    // runtime busy.
    void shutdown();
    // The scene was set by hand: it wins over the playlist until the playlist changes.
    Task<void> manualChange();

    const State& state() const { return state_; }
    const std::optional<ProPresenterStatus>& status() const { return state_.status; }
    const std::optional<SlideContext>& slideContext() const { return state_.slideContext; }
    const std::string& currentSlideText() const { return state_.currentSlideText; }
    const std::optional<std::string>& currentPlaylistName() const { return state_.currentPlaylistName; }
    // Adds the verses the slide context does not hold yet (a context is made for them when
    // there is none); how many were added.
    std::size_t joinVerses(std::vector<PreparedVerse> verses, double now);

    // The role, from any executor: each operation enters the session's strand, then asks the
    // link as the operations below do.
    Task<std::optional<ProPresenterStatus>> propresenterStatus() override;
    Task<ProPresenterTestResult> propresenterTest(std::string host, int port) override;
    Task<std::vector<ProPresenterPlaylist>> propresenterPlaylists(bool reload) override;
    Task<PlaylistMapping> propresenterMapping() override;
    Task<PlaylistMapping> setPropresenterMapping(Bytes json) override;
    Task<SlideContext> propresenterRefresh() override;
    Task<std::optional<SlideContext>> propresenterContext() override;
    Task<Bytes> propresenterThumbnail(std::int64_t index) override;
    Task<std::vector<GlossarySuggestion>> propresenterSuggestions() override;

    // The operations on the strand; without a link some refuse as unavailable.
    Task<ProPresenterTestResult> test(std::string host, int port);
    Task<std::vector<ProPresenterPlaylist>> playlists(bool reload);
    Task<PlaylistMapping> mapping();
    Task<PlaylistMapping> setMapping(std::string json);
    Task<SlideContext> refresh();
    Task<std::optional<SlideContext>> context();
    Task<std::string> thumbnail(std::int64_t index);
    // `existing`: the glossary's terms, which no suggestion repeats.
    Task<std::vector<GlossarySuggestion>> suggestions(std::set<std::string> existing);

    // One event of the link, as its event loop hands it over.
    Task<void> handleEvent(ProPresenterEvent event);

private:
    static Task<void> runEvents(std::weak_ptr<SessionProPresenter> weak, AsyncStream<ProPresenterEvent> events,
                                std::uint64_t generation);
    void refreshContextInBackground();
    // Offered languages without "de", in settings order: the verses' target languages.
    std::vector<std::string> offeredTargetCodes() const;

    Host& host_;
    const Setup setup_;
    TaskGroup& tasks_;
    State state_;
};

} // namespace kelvane

#pragma once

// The link to one ProPresenter host over its network API. It follows the host once a second
// (every retry delay while unreachable) and at once on each relevant update of the host's
// status stream; reads the live slide and its text (the host's text, a Bible reference, or
// text recognition of the thumbnail), the live playlist for the automation and the countdown;
// builds the slide context of the day; and reports everything as events.
//
// An actor on a strand of its own: every public operation enters the strand; the poll loop
// and the stream reader hold the link weakly and enter it per step. Only stop() cancels them.
// Text recognition is handed in as a function that runs its work off the strand.

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/strand.hpp>

#include "core/bible/BibleStore.hpp"
#include "core/propresenter/CountdownDetection.hpp"
#include "core/propresenter/PlaylistAutomation.hpp"
#include "core/propresenter/ProPresenterClient.hpp"
#include "core/propresenter/ProPresenterConnectionTracker.hpp"
#include "core/propresenter/ProPresenterService.hpp"
#include "core/propresenter/SlideOCRFunction.hpp"
#include "core/records/Clock.hpp"
#include "core/util/TaskGroup.hpp"

namespace kelvane {

class HTTPProPresenterService final : public ProPresenterService,
                                      public std::enable_shared_from_this<HTTPProPresenterService> {
public:
    static constexpr std::size_t maxHintLineCharacters = 120;
    static constexpr std::size_t eventBuffer = 200;
    static constexpr std::size_t ocrCacheLimit = 400;
    static constexpr std::size_t presentationCacheLimit = 200;
    static constexpr double thumbnailRetryDelay = 0.4;

    struct Dependencies {
        boost::asio::any_io_executor executor;
        BibleStorePtr bibles;
        // None: no text recognition of slide pictures.
        SlideOCRFunction ocr;
        // Wall clock for the time stamps of the screen state and the countdown.
        ClockPtr wall;
        // Monotonic seconds, for the pacing of the stream and the countdown.
        ClockPtr monotonic;
        // The names on slides for the glossary suggestions; none finds none.
        SlideContext::NameTagger nameTagger;
    };

    // Loads the mapping file (an unreadable one leaves it empty); starts nothing.
    static std::shared_ptr<HTTPProPresenterService> make(ProPresenterServiceOptions options, Dependencies deps);

    // The host's version with a fresh client, or the failure's short text.
    static boost::asio::awaitable<std::variant<ProPresenterVersion, std::string>> testConnection(
        ProPresenterEndpoint endpoint);

    boost::asio::awaitable<void> start() override;
    boost::asio::awaitable<void> stop() override;
    boost::asio::awaitable<void> setEndpoint(ProPresenterEndpoint endpoint) override;
    boost::asio::awaitable<void> setAutomation(bool scenes, bool speakers) override;
    boost::asio::awaitable<void> manualChange() override;
    boost::asio::awaitable<ProPresenterStatus> currentStatus() override;
    boost::asio::awaitable<std::optional<SlideContext>> currentContext() override;
    boost::asio::awaitable<void> adopt(SlideContext context) override;
    boost::asio::awaitable<SlideContext> refreshContext(std::optional<std::vector<std::string>> playlistIDs) override;
    boost::asio::awaitable<std::vector<ProPresenterPlaylist>> playlists(bool reload) override;
    boost::asio::awaitable<PlaylistMapping> mapping() override;
    boost::asio::awaitable<void> updateMapping(PlaylistMapping mapping) override;
    boost::asio::awaitable<std::string> thumbnail(std::int64_t index, int quality) override;
    boost::asio::awaitable<std::vector<GlossarySuggestion>> suggestions(std::set<std::string> existing) override;
    boost::asio::awaitable<std::optional<VerseMatch>> matchSentence(std::string sentence) override;
    AsyncStream<ProPresenterEvent> events() override;

    boost::asio::awaitable<void> setContextLibraries(std::vector<std::string> libraries);

    // One poll step, as the loop and the stream run it; for tests, which drive time by hand.
    boost::asio::awaitable<void> pollOnce();

    // The text of one slide: the host's, a Bible reference in the label, or the thumbnail's
    // recognised text; a slide that shows nothing but one reference becomes that verse.
    struct ResolvedText {
        std::int64_t index = 0;
        std::string text;
        SlideTextSource source = SlideTextSource::api;
        double confidence = 1.0;
        std::vector<BibleReference> references;
        bool operator==(const ResolvedText&) const = default;
    };
    boost::asio::awaitable<ResolvedText> resolveSlideText(ProPresenterSlide slide, std::string presentationUUID,
                                                          bool allowOCR, bool live);

    // Whether a status-stream URL names something a poll step follows.
    static bool isRelevantUpdate(std::string_view url);
    // "AB12-CD#3".
    static std::string slideKey(std::string_view presentationUUID, std::int64_t index);

    const boost::asio::strand<boost::asio::any_io_executor>& strand() const { return strand_; }
    // For tests: how many recognition results are cached.
    std::size_t ocrCacheSize() const { return ocrCache_.size(); }
    std::size_t cachedPresentationCount() const { return cachedPresentations_.size(); }

private:
    using EventChannel = std::pair<AsyncStream<ProPresenterEvent>, AsyncStream<ProPresenterEvent>::Continuation>;
    HTTPProPresenterService(ProPresenterServiceOptions options, Dependencies deps, EventChannel events);

    template <class T> boost::asio::awaitable<T> enter(boost::asio::awaitable<T> step);

    static boost::asio::awaitable<void> pollLoop(std::weak_ptr<HTTPProPresenterService> weak);
    static boost::asio::awaitable<void> streamLoop(std::weak_ptr<HTTPProPresenterService> weak,
                                                   AsyncStream<ProPresenterStatusUpdate> updates,
                                                   std::uint64_t generation);

    void startOnStrand();
    void stopOnStrand();
    void startStatusStream();
    void connectionChanged(bool connected);
    void emitEvent(ProPresenterEvent::Connection e);
    template <class E> void emit(E e);
    void log(LogLevel level, std::string message);
    std::string shortText(std::exception_ptr error) const;
    double monotonicNow() const;

    boost::asio::awaitable<void> pollStep();
    void cachePresentation(const std::string& key, const ProPresenterPresentation& presentation);
    boost::asio::awaitable<void> updateActiveSlide(std::optional<ProPresenterSlideIndex> index);
    void applyPlaylist(const std::optional<ProPresenterActivePlaylist>& playlist);
    boost::asio::awaitable<void> pollCountdown();
    boost::asio::awaitable<SlideContext> buildContext(std::optional<std::vector<std::string>> playlistIDs);

    ProPresenterServiceOptions options_;
    boost::asio::any_io_executor executor_;
    boost::asio::strand<boost::asio::any_io_executor> strand_;
    BibleStorePtr bibles_;
    SlideOCRFunction ocr_;
    SlideContext::NameTagger nameTagger_;
    ClockPtr wall_;
    ClockPtr monotonic_;

    // Everything below is touched on strand_ only.
    std::optional<AsyncStream<ProPresenterEvent>> events_;
    AsyncStream<ProPresenterEvent>::Continuation continuation_;
    ProPresenterEndpoint endpoint_;
    ProPresenterClient client_;
    PlaylistMappingStore mappingStore_;
    ProPresenterConnectionTracker tracker_;
    PlaylistAutomation automation_;
    ProPresenterStatus status_;
    std::map<std::string, ProPresenterPresentation> cachedPresentations_;
    std::optional<std::string> activeUUID_;
    std::optional<std::int64_t> activeIndex_;
    std::optional<std::string> activeRawText_;
    bool presentationStale_ = false;
    std::vector<std::string> contextLibraries_;
    std::vector<ProPresenterPlaylist> cachedPlaylists_;
    std::optional<SlideContext> context_;
    TaskGroup pollTask_;
    TaskGroup streamTask_;
    bool pollRunning_ = false;
    bool streamRunning_ = false;
    // Tells a stream reader that ended from one that was replaced meanwhile.
    std::uint64_t streamGeneration_ = 0;
    double streamRetryAt_ = 0;
    // Why the status stream last ended (a faulty host), shown until an update comes through.
    std::optional<std::string> streamError_;
    bool polling_ = false;
    std::set<std::string> unknownPresentations_;
    std::map<std::string, SlideReading> ocrCache_;
    struct LiveImage {
        std::string key;
        std::string data;
    };
    std::optional<LiveImage> liveImage_;
    CountdownDetection countdownDetection_;
    std::optional<double> countdownPolledAt_;
    std::optional<double> timerKindsAt_;
    std::optional<double> timersUnsupportedUntil_;
    std::optional<double> transportUnsupportedUntil_;
};

} // namespace kelvane

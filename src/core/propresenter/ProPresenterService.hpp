#pragma once

// The link to one ProPresenter host as the live session uses it: started and stopped,
// re-pointed, asked for its status, playlists, mapping, thumbnails and slide context, and
// read as a stream of events. An actor: every operation is awaited. The session holds it
// behind this interface; the HTTP implementation and the fake of the tests implement it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "core/bible/BibleReference.hpp"
#include "core/bible/VerseMatch.hpp"
#include "core/propresenter/GlossarySuggestion.hpp"
#include "core/propresenter/PlaylistMapping.hpp"
#include "core/propresenter/ProPresenterRecords.hpp"
#include "core/propresenter/SlideContext.hpp"
#include "core/records/CountdownState.hpp"
#include "core/records/LogLevel.hpp"
#include "core/records/ProPresenterStatus.hpp"
#include "core/records/Scene.hpp"
#include "core/records/ScreenSlide.hpp"
#include "core/records/SlideTextSource.hpp"
#include "core/util/AsyncStream.hpp"

namespace kelvane {

class BibleStore;

struct ProPresenterEvent {
    struct Connection {
        bool value = false;
    };
    struct ActiveSlide {
        std::int64_t index = 0;
        std::string text;
        SlideTextSource source = SlideTextSource::api;
        double confidence = 1.0;
        std::vector<BibleReference> references;
    };
    struct PlaylistChanged {
        std::string name;
        std::optional<Scene> scene;
        std::optional<std::string> speakerID;
    };
    struct ContextReady {
        SlideContext value;
    };
    struct Countdown {
        std::optional<CountdownState> value;
    };
    struct Log {
        LogLevel level = LogLevel::info;
        std::string message;
    };
    // The slide now on the screen, for the cue planning.
    struct Screen {
        ScreenState value;
        // The slide itself, for the cue planner's matching and reading.
        ScreenSlide slide;
    };
    std::variant<Connection, ActiveSlide, PlaylistChanged, ContextReady, Countdown, Log, Screen> value;
};

class ProPresenterService {
public:
    virtual ~ProPresenterService() = default;

    virtual boost::asio::awaitable<void> start() = 0;
    virtual boost::asio::awaitable<void> stop() = 0;
    virtual boost::asio::awaitable<void> setEndpoint(ProPresenterEndpoint endpoint) = 0;
    virtual boost::asio::awaitable<void> setAutomation(bool scenes, bool speakers) = 0;
    // The scene was set by hand: it wins over the playlist automation until the playlist changes.
    virtual boost::asio::awaitable<void> manualChange() = 0;
    virtual boost::asio::awaitable<ProPresenterStatus> currentStatus() = 0;
    virtual boost::asio::awaitable<std::optional<SlideContext>> currentContext() = 0;
    virtual boost::asio::awaitable<void> adopt(SlideContext context) = 0;
    // Rebuilds the context (all playlists when none are given), writes its file, announces it
    // as contextReady and returns it; throws on failure.
    virtual boost::asio::awaitable<SlideContext> refreshContext(
        std::optional<std::vector<std::string>> playlistIDs) = 0;
    // Throws when the host cannot be asked.
    virtual boost::asio::awaitable<std::vector<ProPresenterPlaylist>> playlists(bool reload) = 0;
    virtual boost::asio::awaitable<PlaylistMapping> mapping() = 0;
    virtual boost::asio::awaitable<void> updateMapping(PlaylistMapping mapping) = 0;
    // Image data; throws.
    virtual boost::asio::awaitable<std::string> thumbnail(std::int64_t index, int quality) = 0;
    virtual boost::asio::awaitable<std::vector<GlossarySuggestion>> suggestions(std::set<std::string> existing) = 0;
    // The prepared verse of the context that a spoken sentence quotes, if any reaches the
    // store's threshold; none without a context.
    virtual boost::asio::awaitable<std::optional<VerseMatch>> matchSentence(std::string sentence) = 0;
    // One stream for the service's life.
    virtual AsyncStream<ProPresenterEvent> events() = 0;
};

using ProPresenterServicePtr = std::shared_ptr<ProPresenterService>;

// What the session needs to make a link and to test a host.
struct ProPresenterServiceOptions {
    ProPresenterEndpoint endpoint;
    std::filesystem::path mappingURL;
    std::vector<std::string> targetLanguages;
    std::optional<std::filesystem::path> contextURL;
    double pollInterval = 1;
    double retryDelay = 10;
    bool useStatusStream = true;
    // The session's: the link runs on a strand of its own over this executor.
    boost::asio::any_io_executor executor{};
    std::shared_ptr<BibleStore> bibles{};
};

struct ProPresenterLinkMakers {
    std::function<ProPresenterServicePtr(ProPresenterServiceOptions)> service;
    // The host's version, or its failure as a German text.
    std::function<boost::asio::awaitable<std::variant<ProPresenterVersion, std::string>>(ProPresenterEndpoint)>
        testConnection;
};

} // namespace kelvane

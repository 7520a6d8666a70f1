#pragma once

// A ProPresenter host on 127.0.0.1 that speaks the network API the link reads: version, the
// playlist tree, playlists and libraries, presentations with groups and slides, the slide
// index, thumbnails, timers and transport, and the status stream (objects split across chunks
// and lines; the chunked slide-index fallback when the subscription route is off). As
// ProPresenter 7.9 does, the stream takes only the routes documented as streamable and answers
// 400 to a subscription naming any other; each subscriber gets its own routes' updates. The test
// drives it: change the slide or the playlist, set timers, force a status on a route, drop the
// connections, stop it and start it again on the same port.
//
//   FakeProPresenter host;
//   host.addPresentation("P-1", "Begrüßung", {{"Verse 1", {{"Halleluja"}, {"Amen"}}}});
//   host.setSlide("P-1", 1);          // subscribers get "presentation/slide_index" (and
//                                     // "presentation/current" for another presentation)
//
// Every method may be called from any thread; the server runs on its own thread.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvane::test {

struct FakeSlide {
    std::string text;
    std::string label{};
    bool enabled = true;
};

struct FakeGroup {
    std::string name;
    std::vector<FakeSlide> slides;
};

struct FakeTimer {
    std::string uuid;
    std::string name;
    // Written as "time" (a number); absent writes no time.
    std::optional<double> seconds;
    std::string state = "stopped";
    // Which key the timer list of "v1/timers" carries: "countdown", "elapsed" or none.
    std::string kind = "countdown";
};

struct FakeTransport {
    std::string name;
    double duration = 0;
    double time = 0;
    bool audioOnly = false;
};

class FakeProPresenter {
public:
    // Port 0 picks a free one.
    explicit FakeProPresenter(std::uint16_t port = 0);
    ~FakeProPresenter();
    FakeProPresenter(const FakeProPresenter&) = delete;
    FakeProPresenter& operator=(const FakeProPresenter&) = delete;

    std::uint16_t port() const;

    void addPresentation(const std::string& uuid, const std::string& name, std::vector<FakeGroup> groups);
    // Playlists in the tree's order; a folder holds them when `folder` is set.
    void addPlaylist(const std::string& uuid, const std::string& name,
                     std::vector<std::pair<std::string, std::string>> items, std::optional<std::string> folder = {});
    void addLibrary(const std::string& uuid, const std::string& name,
                    std::vector<std::pair<std::string, std::string>> items);
    void setThumbnail(const std::string& uuid, std::int64_t index, std::string image);

    // The live slide (none: no presentation shown). Stream subscribers get an update.
    void setSlide(std::optional<std::pair<std::string, std::int64_t>> slide);
    void setSlide(const std::string& uuid, std::int64_t index) { setSlide(std::make_pair(uuid, index)); }
    // The live playlist and item; subscribers get "playlist/current".
    void setActivePlaylist(const std::string& uuid, const std::string& name, std::optional<std::string> item);
    void setTimers(std::vector<FakeTimer> timers);
    void setTransport(std::optional<FakeTransport> transport);
    // A countdown timer counting down in real time from `seconds` (the hand-run fake).
    void startRealTimeCountdown(const std::string& name, double seconds);

    // An answer status for a path (without query), in place of the real answer; 0 closes the
    // connection without one.
    void forceStatus(const std::string& path, int status);
    // `path` answers 200 with a body of `bytes` blanks, more than a client reads of it.
    void forceOversized(const std::string& path, std::size_t bytes);
    void clearForcedStatus(const std::string& path);
    // Off: "v1/status/updates" answers 404, so clients fall back to the chunked slide index.
    void setStatusRoute(bool on);
    // On: a stream opened from now on sends text without end (no line end, never finished).
    void setStreamFlood(bool on);

    // Closes every open connection (the streams included); the server keeps listening.
    void dropConnections();
    // Stops listening and closes everything; start() listens again on the same port.
    void stop();
    void start();

    // Paths with query of every request so far, in order; "POST v1/status/updates" for the one POST.
    std::vector<std::string> requests() const;
    std::size_t requestCount(const std::string& pathPrefix) const;
    std::size_t openStreams() const;
    bool waitForStreams(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

} // namespace kelvane::test

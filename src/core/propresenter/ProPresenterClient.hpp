#pragma once

// ProPresenter's network API of one host, read only: every request is a GET except the one
// POST that subscribes to status updates. It never retries; the link decides when to ask
// again. A plain value: copies share one HTTP client; a new client is made for a new host.
//
// Failures: ProPresenterError for what the client finds itself (no address, an HTTP status
// outside 2xx, a reply it cannot read); a transport failure travels as client::HTTPError
// (resolve, connect, time-out, ...), a cancellation as operation_aborted.

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "core/propresenter/ProPresenterRecords.hpp"
#include "core/util/AsyncStream.hpp"

namespace kelvane {

class HTTPClient;

class ProPresenterClient {
public:
    // The status endpoints the link subscribes to.
    static const std::vector<std::string>& statusEndpoints();

    // Touches no network and does not check the endpoint. `timeout` is the idle limit of a
    // request; the whole transfer may take twice that, at least 6 s.
    explicit ProPresenterClient(ProPresenterEndpoint endpoint, double timeout = 3);

    const ProPresenterEndpoint& endpoint() const { return endpoint_; }

    using Query = std::vector<std::pair<std::string, std::string>>;

    boost::asio::awaitable<ProPresenterVersion> version() const;
    boost::asio::awaitable<std::vector<ProPresenterPlaylist>> playlists() const;
    boost::asio::awaitable<std::vector<ProPresenterPlaylistEntry>> entries(std::string playlistID) const;
    boost::asio::awaitable<std::vector<ProPresenterLibrary>> libraries() const;
    boost::asio::awaitable<std::vector<ProPresenterPlaylistEntry>> libraryItems(std::string libraryID) const;
    // "v1/presentation/active", and "…/current" after a 404 only.
    boost::asio::awaitable<std::optional<ProPresenterPresentation>> activePresentation() const;
    boost::asio::awaitable<std::optional<ProPresenterSlideIndex>> slideIndex() const;
    boost::asio::awaitable<std::optional<ProPresenterPresentation>> presentation(std::string uuid) const;
    // The active playlist, else (after any failure or none) the focused one.
    boost::asio::awaitable<std::optional<ProPresenterActivePlaylist>> activePlaylist() const;
    // Image bytes.
    boost::asio::awaitable<std::string> thumbnail(std::string uuid, std::int64_t index, std::int64_t quality) const;
    boost::asio::awaitable<std::string> activeThumbnail(std::int64_t index, std::int64_t quality) const;
    boost::asio::awaitable<std::vector<ProPresenterTimer>> timersCurrent() const;
    boost::asio::awaitable<std::map<std::string, bool>> timerKinds() const;
    boost::asio::awaitable<std::optional<ProPresenterTransport>> transportCurrent(std::string layer) const;
    boost::asio::awaitable<std::optional<double>> transportTime(std::string layer) const;

    // The host's status stream, read on a strand of its own over `executor`: it starts at once
    // and ends when the host closes the reply (normally) or with the failure. A host without
    // the subscription route (404, 405) is followed through the chunked slide index instead.
    // Dropping or cancelling the stream closes the request.
    AsyncStream<ProPresenterStatusUpdate> statusUpdates(boost::asio::any_io_executor executor,
                                                        std::vector<std::string> endpoints) const;

    // Both present and equal in upper case.
    static bool sameUUID(const std::optional<std::string>& a, const std::optional<std::string>& b);

    // The URL of `path` (slashes kept, the rest percent-encoded) with `query`; throws
    // ProPresenterError::invalidEndpoint without a base URL.
    std::string url(std::string_view path, const Query& query = {}) const;

    // The body of a 2xx GET of a state route (a few kilobytes); ProPresenterError::tooLarge
    // for a longer one.
    boost::asio::awaitable<std::string> get(std::string path, Query query = {}) const;
    // The same with the route's own limit.
    boost::asio::awaitable<std::string> get(std::string path, Query query, std::size_t limit) const;

private:
    // Feeds each reassembled update text to `handler` (ProPresenterStreamText).
    template <class Handler> boost::asio::awaitable<void> streamLines(std::string path, Query query,
                                                                      std::optional<std::string> body,
                                                                      Handler& handler) const;
    static boost::asio::awaitable<void> runStatusStream(ProPresenterClient client, std::vector<std::string> endpoints,
                                                        AsyncStream<ProPresenterStatusUpdate>::Continuation out);

    ProPresenterEndpoint endpoint_;
    std::shared_ptr<const HTTPClient> http_;
    double timeout_;
};

} // namespace kelvane

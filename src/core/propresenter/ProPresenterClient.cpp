#include "core/propresenter/ProPresenterClient.hpp"

#include <algorithm>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>
#include <boost/url/url.hpp>

#include "core/http/HTTPClient.hpp"
#include "core/http/HTTPError.hpp"
#include "core/propresenter/ProPresenterDecoding.hpp"
#include "core/propresenter/ProPresenterError.hpp"
#include "core/propresenter/ProPresenterStreamText.hpp"
#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// What an answer may hold, by what its route carries: a state (version, slide index, timers,
// transport) is kilobytes; a presentation, a list or a thumbnail is larger. A host that sends
// more is faulty, and what it sent is not kept.
constexpr std::size_t ppStateLimit = 256 * 1024;
constexpr std::size_t ppContentLimit = 8 * 1024 * 1024;
// One update of the status stream (a whole presentation at most); text beyond it that does not
// close its object ends the stream.
constexpr std::size_t ppUpdateLimit = ppContentLimit;
constexpr auto ppStreamTimeout = std::chrono::hours(24);

std::string ppDecimal(std::int64_t n) { return std::to_string(n); }

// A reply that is no HTTP is no transport failure: the host answered, but not readably.
[[noreturn]] void ppRethrowTransport(const client::HTTPError& e)
{
    if (e.kind() == client::HTTPError::Kind::protocol) throw ProPresenterError::badResponse();
    throw e;
}

} // namespace

const std::vector<std::string>& ProPresenterClient::statusEndpoints()
{
    // Only routes the host documents as streamable: it refuses the whole subscription with 400
    // for one it does not (7.9 streams "presentation/current" and "playlist/current", not the
    // "…/active" routes the link reads). Most wanted first: a refusal drops from the end.
    static const std::vector<std::string> endpoints{"presentation/slide_index", "presentation/current",
                                                    "playlist/current"};
    return endpoints;
}

ProPresenterClient::ProPresenterClient(ProPresenterEndpoint endpoint, double timeout)
    : endpoint_(std::move(endpoint)), http_(std::make_shared<const HTTPClient>(HTTPClientOptions{
                                          .trustedCaPem = std::nullopt,
                                          .userAgent = "KelvaneLive/0.1",
                                          .plainHTTPToAnyHost = true,
                                      })),
      timeout_(timeout)
{
}

bool ProPresenterClient::sameUUID(const std::optional<std::string>& a, const std::optional<std::string>& b)
{
    if (!a || !b) return false;
    return text::upper(*a) == text::upper(*b);
}

std::string ProPresenterClient::url(std::string_view path, const Query& query) const
{
    const auto base = endpoint_.baseURL();
    if (!base) throw ProPresenterError::invalidEndpoint();
    boost::urls::url u(*base);
    std::string segments = "/";
    segments += path;
    u.set_path(segments);
    for (const auto& [key, value] : query) u.params().append({key, value});
    return std::string(u.buffer());
}

asio::awaitable<std::string> ProPresenterClient::get(std::string path, Query query) const
{
    co_return co_await get(std::move(path), std::move(query), ppStateLimit);
}

asio::awaitable<std::string> ProPresenterClient::get(std::string path, Query query, std::size_t limit) const
{
    HTTPRequest request{.method = "GET", .url = url(path, query)};
    const auto idle = std::chrono::milliseconds(static_cast<std::int64_t>(timeout_ * 1000));
    request.connectTimeout = idle;
    request.idleTimeout = idle;
    const auto whole = std::max(2 * idle, std::chrono::milliseconds(6000));
    auto executor = co_await asio::this_coro::executor;
    asio::steady_timer deadline(executor, whole);
    auto http = http_;
    // The first to end wins, a failure included (`||` would wait for the deadline after a
    // refused connection); the loser is cancelled.
    auto fetch = asio::co_spawn(executor, http->fetch(request, limit), asio::deferred);
    auto wait = deadline.async_wait(asio::deferred);
    auto group = asio::experimental::make_parallel_group(std::move(fetch), std::move(wait));
    auto [order, failure, answer, waited] =
        co_await std::move(group).async_wait(asio::experimental::wait_for_one(), asio::use_awaitable);
    (void)waited;
    if (order[0] != 0)
        throw client::HTTPError(client::HTTPError::Kind::timeout, "Antwort von " + endpoint_.host + " dauert zu lange");
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const client::HTTPError& e) {
            ppRethrowTransport(e);
        }
    }
    HTTPResponse* response = &answer;
    if (response->status < 200 || response->status > 299) throw ProPresenterError::http(response->status);
    if (response->truncated) throw ProPresenterError::tooLarge();
    co_return std::move(response->body);
}

asio::awaitable<ProPresenterVersion> ProPresenterClient::version() const
{
    auto body = co_await get("version");
    co_return ProPresenterDecoding::version(body);
}

asio::awaitable<std::vector<ProPresenterPlaylist>> ProPresenterClient::playlists() const
{
    auto body = co_await get("v1/playlists", {}, ppContentLimit);
    co_return ProPresenterDecoding::playlists(body);
}

asio::awaitable<std::vector<ProPresenterPlaylistEntry>> ProPresenterClient::entries(std::string playlistID) const
{
    auto body = co_await get("v1/playlist/" + playlistID, {}, ppContentLimit);
    co_return ProPresenterDecoding::playlistEntries(body);
}

asio::awaitable<std::vector<ProPresenterLibrary>> ProPresenterClient::libraries() const
{
    auto body = co_await get("v1/libraries", {}, ppContentLimit);
    co_return ProPresenterDecoding::libraries(body);
}

asio::awaitable<std::vector<ProPresenterPlaylistEntry>> ProPresenterClient::libraryItems(std::string libraryID) const
{
    auto body = co_await get("v1/library/" + libraryID, {}, ppContentLimit);
    co_return ProPresenterDecoding::libraryItems(body);
}

asio::awaitable<std::optional<ProPresenterPresentation>> ProPresenterClient::activePresentation() const
{
    std::optional<std::string> body;
    try {
        body = co_await get("v1/presentation/active", {}, ppContentLimit);
    } catch (const ProPresenterError& e) {
        if (!e.isHTTP(404)) throw;
    }
    if (!body) body = co_await get("v1/presentation/current", {}, ppContentLimit);
    co_return ProPresenterDecoding::presentation(*body);
}

asio::awaitable<std::optional<ProPresenterSlideIndex>> ProPresenterClient::slideIndex() const
{
    auto body = co_await get("v1/presentation/slide_index");
    co_return ProPresenterDecoding::slideIndex(body);
}

asio::awaitable<std::optional<ProPresenterPresentation>> ProPresenterClient::presentation(std::string uuid) const
{
    auto body = co_await get("v1/presentation/" + uuid, {}, ppContentLimit);
    co_return ProPresenterDecoding::presentation(body);
}

asio::awaitable<std::optional<ProPresenterActivePlaylist>> ProPresenterClient::activePlaylist() const
{
    std::optional<ProPresenterActivePlaylist> active;
    try {
        auto body = co_await get("v1/playlist/active");
        active = ProPresenterDecoding::activePlaylist(body);
    } catch (const ProPresenterError&) {
        // The focused playlist stands in.
    } catch (const client::HTTPError&) {
        // Likewise; a host that is gone fails the second request too.
    }
    if (active) co_return active;
    auto focused = co_await get("v1/playlist/focused");
    co_return ProPresenterDecoding::focusedPlaylist(focused);
}

asio::awaitable<std::string> ProPresenterClient::thumbnail(std::string uuid, std::int64_t index,
                                                           std::int64_t quality) const
{
    Query query{{"quality", ppDecimal(quality)}};
    co_return co_await get("v1/presentation/" + uuid + "/thumbnail/" + ppDecimal(index), std::move(query),
                           ppContentLimit);
}

asio::awaitable<std::string> ProPresenterClient::activeThumbnail(std::int64_t index, std::int64_t quality) const
{
    std::optional<ProPresenterSlideIndex> live;
    try {
        auto body = co_await get("v1/presentation/slide_index");
        live = ProPresenterDecoding::slideIndex(body);
    } catch (const ProPresenterError&) {
        // The active presentation's own route stands in.
    } catch (const client::HTTPError&) {
        // Likewise.
    }
    Query query{{"quality", ppDecimal(quality)}};
    if (live)
        co_return co_await get("v1/presentation/" + live->presentationUUID + "/thumbnail/" + ppDecimal(index),
                               std::move(query), ppContentLimit);
    co_return co_await get("v1/presentation/active/thumbnail/" + ppDecimal(index), std::move(query), ppContentLimit);
}

asio::awaitable<std::vector<ProPresenterTimer>> ProPresenterClient::timersCurrent() const
{
    auto body = co_await get("v1/timers/current");
    co_return ProPresenterDecoding::timers(body);
}

asio::awaitable<std::map<std::string, bool>> ProPresenterClient::timerKinds() const
{
    auto body = co_await get("v1/timers");
    co_return ProPresenterDecoding::timerKinds(body);
}

asio::awaitable<std::optional<ProPresenterTransport>> ProPresenterClient::transportCurrent(std::string layer) const
{
    auto body = co_await get("v1/transport/" + layer + "/current");
    co_return ProPresenterDecoding::transport(body);
}

asio::awaitable<std::optional<double>> ProPresenterClient::transportTime(std::string layer) const
{
    auto body = co_await get("v1/transport/" + layer + "/time");
    co_return ProPresenterDecoding::transportTime(body);
}

template <class Handler> asio::awaitable<void> ProPresenterClient::streamLines(std::string path, Query query,
                                                                               std::optional<std::string> body,
                                                                               Handler& handler) const
{
    HTTPRequest request{.method = body ? "POST" : "GET", .url = url(path, query)};
    const auto idle = std::chrono::milliseconds(static_cast<std::int64_t>(timeout_ * 1000));
    request.connectTimeout = idle;
    request.idleTimeout = ppStreamTimeout;
    if (body) {
        request.headers.add("Content-Type", "application/json");
        request.body = std::move(*body);
    }
    auto http = http_;
    std::optional<HTTPResponseReader> reader;
    try {
        reader.emplace(co_await http->open(request));
    } catch (const client::HTTPError& e) {
        ppRethrowTransport(e);
    }
    if (reader->status() < 200 || reader->status() > 299) throw ProPresenterError::http(reader->status());
    ProPresenterStreamText text(ppUpdateLimit);
    const ProPresenterStreamText::Handler take = [&handler](std::string_view update) { return handler(update); };
    while (true) {
        std::optional<std::string> piece;
        try {
            piece = co_await reader->read();
        } catch (const client::HTTPError& e) {
            ppRethrowTransport(e);
        }
        if (!piece) break;
        text.feed(*piece, take);
    }
    text.finish(take);
}

asio::awaitable<void> ProPresenterClient::runStatusStream(ProPresenterClient client, std::vector<std::string> endpoints,
                                                          AsyncStream<ProPresenterStatusUpdate>::Continuation out)
{
    try {
        auto onUpdate = [&out](std::string_view text) {
            auto update = ProPresenterDecoding::statusUpdate(text);
            if (!update) return false;
            out.yield(std::move(*update));
            return true;
        };
        bool fallBack = false;
        // A host of another version may refuse a route of the list (400 for the whole
        // subscription): the link then asks again without the last route, down to none.
        while (!endpoints.empty()) {
            bool refused = false;
            try {
                // Named first (g++ 12 co_await temporaries, CONTRIBUTING.md).
                Query none;
                std::optional<std::string> subscription = JSON(endpoints).dump();
                co_await client.streamLines("v1/status/updates", std::move(none), std::move(subscription), onUpdate);
            } catch (const ProPresenterError& e) {
                if (e.isHTTP(400)) {
                    refused = true;
                } else if (e.isHTTP(404) || e.isHTTP(405)) {
                    fallBack = true;
                } else {
                    throw;
                }
            }
            if (!refused) break;
            endpoints.pop_back();
            if (endpoints.empty()) fallBack = true;
        }
        if (fallBack) {
            auto onIndex = [&out](std::string_view text) {
                auto streamed = ProPresenterDecoding::streamedSlideIndex(text);
                if (!streamed) return false;
                if (streamed->update) out.yield(std::move(*streamed->update));
                return true;
            };
            Query chunked{{"chunked", "true"}};
            std::optional<std::string> noBody;
            co_await client.streamLines("v1/presentation/slide_index", std::move(chunked), std::move(noBody), onIndex);
        }
        out.finish();
    } catch (...) {
        out.finish(std::current_exception());
    }
}

AsyncStream<ProPresenterStatusUpdate> ProPresenterClient::statusUpdates(asio::any_io_executor executor,
                                                                        std::vector<std::string> endpoints) const
{
    auto [stream, continuation] = AsyncStream<ProPresenterStatusUpdate>::makeStream();
    auto strand = asio::make_strand(executor);
    auto signal = std::make_shared<asio::cancellation_signal>();
    continuation.onTermination(
        [signal, strand](auto) { asio::post(strand, [signal] { signal->emit(asio::cancellation_type::terminal); }); });
    asio::co_spawn(strand, runStatusStream(*this, std::move(endpoints), continuation),
                   asio::bind_cancellation_slot(signal->slot(), [signal](std::exception_ptr) {}));
    return std::move(stream);
}

} // namespace kelvane

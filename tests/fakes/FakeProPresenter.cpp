#include "fakes/FakeProPresenter.hpp"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <future>
#include <list>
#include <mutex>
#include <set>
#include <thread>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/url/parse.hpp>
#include <nlohmann/json.hpp>

#include "core/util/JSON.hpp"

namespace kelvane::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;
using Json = nlohmann::json;
using namespace asio::experimental::awaitable_operators;

namespace {

constexpr auto fakePPTuple = asio::as_tuple(asio::use_awaitable);

struct FakePPPresentation {
    std::string name;
    std::vector<FakeGroup> groups;
};

struct FakePPList {
    std::string uuid;
    std::string name;
    std::vector<std::pair<std::string, std::string>> items;
    std::optional<std::string> folder;
};

struct FakePPAnswer {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    // A long-lived chunked reply.
    enum class Stream { none, updates, chunkedIndex } stream = Stream::none;
    // The routes of an accepted "v1/status/updates" subscription.
    std::set<std::string> routes{};
};

// The routes ProPresenter 7.9 documents as streamable through "v1/status/updates"; "{…}" is
// one path segment of any text. Every other route refuses the whole subscription with 400.
constexpr std::array<std::string_view, 24> fakePPStreamable{"announcement/active/timeline",
                                                            "audio/playlist/{id}/updates",
                                                            "capture/status",
                                                            "library/{id}",
                                                            "look/current",
                                                            "media/playlist/{id}/updates",
                                                            "messages",
                                                            "playlist/current",
                                                            "presentation/current",
                                                            "presentation/slide_index",
                                                            "presentation/active/timeline",
                                                            "presentation/focused/timeline",
                                                            "stage/message",
                                                            "status/layers",
                                                            "status/stage_screens",
                                                            "status/audience_screens",
                                                            "status/screens",
                                                            "status/slide",
                                                            "timers",
                                                            "timers/current",
                                                            "timer/system_time",
                                                            "timer/video_countdown",
                                                            "transport/{layer}/time",
                                                            "transport/{layer}/current"};

std::vector<std::string_view> fakePPSegments(std::string_view path)
{
    std::vector<std::string_view> out;
    std::size_t from = 0;
    while (true) {
        const auto slash = path.find('/', from);
        out.push_back(path.substr(from, slash == std::string_view::npos ? std::string_view::npos : slash - from));
        if (slash == std::string_view::npos) return out;
        from = slash + 1;
    }
}

bool fakePPIsStreamable(std::string_view route)
{
    const auto asked = fakePPSegments(route);
    for (const auto pattern : fakePPStreamable) {
        const auto wanted = fakePPSegments(pattern);
        if (wanted.size() != asked.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < wanted.size() && same; ++i)
            same = wanted[i].starts_with('{') ? !asked[i].empty() : wanted[i] == asked[i];
        if (same) return true;
    }
    return false;
}

} // namespace

struct FakeProPresenter::Impl : std::enable_shared_from_this<FakeProPresenter::Impl> {
    struct Subscriber {
        Subscriber(asio::io_context& io, FakePPAnswer::Stream kind, std::set<std::string> routes)
            : wake(io), kind(kind), routes(std::move(routes))
        {
            wake.expires_at(asio::steady_timer::time_point::max());
        }
        asio::steady_timer wake;
        FakePPAnswer::Stream kind;
        std::set<std::string> routes;
        std::deque<std::string> chunks;
    };

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::uint16_t port = 0;
    std::map<std::string, FakePPPresentation> presentations;
    std::vector<std::string> presentationOrder;
    std::vector<FakePPList> playlists;
    std::vector<FakePPList> libraries;
    std::map<std::string, std::string> thumbnails;
    std::optional<std::pair<std::string, std::int64_t>> slide;
    std::optional<std::tuple<std::string, std::string, std::optional<std::string>>> activePlaylist;
    std::vector<FakeTimer> timers;
    std::optional<FakeTransport> transport;
    std::optional<std::pair<std::string, std::chrono::steady_clock::time_point>> realTimeCountdown;
    double realTimeSeconds = 0;
    std::map<std::string, int> forced;
    std::map<std::string, std::size_t> oversized;
    bool statusRoute = true;
    bool streamFlood = false;
    std::vector<std::string> requests;
    std::size_t streams = 0;

    asio::io_context io;
    // Touched on the server thread only. After the context, so that the subscribers a stopped
    // server still lists, and their timers, go before the context's services do.
    std::list<std::shared_ptr<Subscriber>> subscribers;
    std::list<std::weak_ptr<beast::tcp_stream>> connections;
    bool listening = false;

    std::optional<tcp::acceptor> acceptor;
    std::thread thread;

    std::string slideIndexJSON() const
    {
        Json reply = Json::object();
        if (slide) {
            Json entry{{"index", slide->second},
                       {"presentation_id", {{"uuid", slide->first}, {"name", ""}, {"index", 0}}}};
            reply["presentation_index"] = entry;
        } else {
            reply["presentation_index"] = nullptr;
        }
        return reply.dump();
    }

    std::string presentationJSON(const std::string& uuid) const
    {
        auto it = presentations.find(uuid);
        if (it == presentations.end()) return Json{{"presentation", nullptr}}.dump();
        Json groups = Json::array();
        for (const auto& g : it->second.groups) {
            Json slides = Json::array();
            for (const auto& s : g.slides) {
                Json slide{{"enabled", s.enabled}, {"text", s.text}, {"label", s.label}, {"notes", ""}};
                slides.push_back(slide);
            }
            groups.push_back(
                Json{{"name", g.name}, {"color", {{"red", 0}, {"green", 0}, {"blue", 0}}}, {"slides", slides}});
        }
        Json p{{"id", {{"uuid", uuid}, {"name", it->second.name}, {"index", 0}}},
               {"groups", groups},
               {"has_timeline", false},
               {"presentation_path", "/Library/" + it->second.name + ".pro"}};
        return Json{{"presentation", p}}.dump();
    }

    Json timerList() const
    {
        Json list = Json::array();
        for (const auto& t : timers) {
            Json e{{"id", {{"uuid", t.uuid}, {"name", t.name}, {"index", 0}}}, {"state", t.state}};
            if (t.seconds) e["time"] = *t.seconds;
            list.push_back(e);
        }
        if (realTimeCountdown) {
            const double elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - realTimeCountdown->second).count();
            const double left = realTimeSeconds - elapsed;
            Json e{{"id", {{"uuid", "FAKE-COUNTDOWN"}, {"name", realTimeCountdown->first}, {"index", 0}}},
                   {"state", left >= 0 ? "running" : "overrunning"},
                   {"time", left}};
            list.push_back(e);
        }
        return list;
    }

    // The answer to a subscription: 400 unless the body is a non-empty list of streamable routes.
    static FakePPAnswer subscription(const std::string& body)
    {
        const Json list = Json::parse(body, nullptr, false);
        if (!list.is_array() || list.empty()) return {400, "text/plain", "expected a list of endpoints"};
        std::set<std::string> routes;
        for (const auto& route : list) {
            if (!route.is_string() || !fakePPIsStreamable(route.get<std::string>()))
                return {400, "text/plain", "not a streaming endpoint: " + route.dump()};
            routes.insert(route.get<std::string>());
        }
        return {200, "application/json", "", FakePPAnswer::Stream::updates, std::move(routes)};
    }

    // Under the lock.
    FakePPAnswer answer(const std::string& method, const std::string& path, const std::string& query,
                        const std::string& body)
    {
        requests.push_back((method == "GET" ? "" : method + " ") + path + (query.empty() ? "" : "?" + query));
        changed.notify_all();
        if (auto f = forced.find(path); f != forced.end()) return {f->second, "text/plain", "forced"};
        if (auto o = oversized.find(path); o != oversized.end())
            return {200, "application/json", std::string(o->second, ' ')};
        auto json = [](std::string body) { return FakePPAnswer{200, "application/json", std::move(body)}; };
        auto starts = [&](std::string_view prefix) { return path.rfind(prefix, 0) == 0; };
        if (method == "POST" && path == "v1/status/updates") {
            if (!statusRoute) return {404, "text/plain", "not found"};
            return subscription(body);
        }
        if (method != "GET") return {405, "text/plain", "method"};
        if (path == "version")
            return json(Json{{"name", "Fake ProPresenter"},
                             {"platform", "linux"},
                             {"os_version", "12"},
                             {"host_description", "Fake ProPresenter auf 127.0.0.1"},
                             {"api_version", "v1"}}
                            .dump());
        if (path == "v1/playlists") {
            Json tree = Json::array();
            std::map<std::string, Json> folders;
            std::vector<std::string> folderOrder;
            for (const auto& p : playlists) {
                Json node{{"id", {{"uuid", p.uuid}, {"name", p.name}, {"index", 0}}}, {"field_type", "playlist"}};
                if (!p.folder) {
                    tree.push_back(node);
                    continue;
                }
                if (!folders.contains(*p.folder)) {
                    folderOrder.push_back(*p.folder);
                    folders[*p.folder] = Json{{"id", {{"uuid", "F-" + *p.folder}, {"name", *p.folder}, {"index", 0}}},
                                              {"field_type", "group"},
                                              {"children", Json::array()}};
                }
                folders[*p.folder]["children"].push_back(node);
            }
            for (const auto& f : folderOrder) tree.push_back(folders[f]);
            return json(tree.dump());
        }
        if (path == "v1/playlist/active") {
            if (!activePlaylist) return json(R"({"presentation":null,"announcements":null})");
            const auto& [uuid, name, item] = *activePlaylist;
            Json layer{{"playlist", {{"uuid", uuid}, {"name", name}, {"index", 0}}}};
            if (item) layer["item"] = Json{{"uuid", "I-" + *item}, {"name", *item}, {"index", 0}};
            return json(Json{{"presentation", layer}, {"announcements", nullptr}}.dump());
        }
        if (path == "v1/playlist/focused") {
            if (!activePlaylist) return json(R"({"playlist":null})");
            return json(
                Json{{"playlist", {{"uuid", std::get<0>(*activePlaylist)}, {"name", std::get<1>(*activePlaylist)}}}}
                    .dump());
        }
        if (starts("v1/playlist/")) {
            const auto id = path.substr(12);
            for (const auto& p : playlists) {
                if (p.uuid != id) continue;
                Json items = Json::array();
                for (const auto& [uuid, name] : p.items)
                    items.push_back(Json{{"id", {{"uuid", "I-" + uuid}, {"name", name}, {"index", 0}}},
                                         {"type", "presentation"},
                                         {"is_hidden", false},
                                         {"presentation_info", {{"presentation_uuid", uuid}}}});
                items.push_back(Json{{"id", {{"uuid", "H-1"}, {"name", "Teil"}, {"index", 0}}}, {"type", "header"}});
                return json(Json{{"id", {{"uuid", p.uuid}, {"name", p.name}}}, {"items", items}}.dump());
            }
            return {404, "text/plain", "no playlist"};
        }
        if (path == "v1/libraries") {
            Json list = Json::array();
            for (const auto& l : libraries) list.push_back(Json{{"uuid", l.uuid}, {"name", l.name}, {"index", 0}});
            return json(list.dump());
        }
        if (starts("v1/library/")) {
            const auto id = path.substr(11);
            for (const auto& l : libraries) {
                if (l.uuid != id) continue;
                Json items = Json::array();
                for (const auto& [uuid, name] : l.items)
                    items.push_back(Json{{"uuid", uuid}, {"name", name}, {"index", 0}});
                return json(Json{{"update_type", "all"}, {"items", items}}.dump());
            }
            return {404, "text/plain", "no library"};
        }
        if (path == "v1/presentation/slide_index") {
            if (query.find("chunked=true") != std::string::npos)
                return {200, "application/json", "", FakePPAnswer::Stream::chunkedIndex};
            return json(slideIndexJSON());
        }
        if (path == "v1/presentation/active" || path == "v1/presentation/current") {
            if (!slide) return json(R"({"presentation":null})");
            return json(presentationJSON(slide->first));
        }
        if (starts("v1/presentation/")) {
            auto rest = path.substr(16);
            const auto thumb = rest.find("/thumbnail/");
            if (thumb != std::string::npos) {
                std::string uuid = rest.substr(0, thumb);
                if (uuid == "active" && slide) uuid = slide->first;
                const auto key = uuid + "#" + rest.substr(thumb + 11);
                auto it = thumbnails.find(key);
                if (it == thumbnails.end()) return {404, "text/plain", "no thumbnail"};
                return {200, "image/png", it->second};
            }
            if (!presentations.contains(rest)) return {404, "text/plain", "no presentation"};
            return json(presentationJSON(rest));
        }
        if (path == "v1/timers/current") return json(timerList().dump());
        if (path == "v1/timers") {
            Json list = Json::array();
            for (const auto& t : timers) {
                Json e{{"id", {{"uuid", t.uuid}, {"name", t.name}, {"index", 0}}}, {"allows_overrun", true}};
                if (t.kind == "countdown") e["countdown"] = Json{{"duration", 300}};
                if (t.kind == "elapsed") e["elapsed"] = Json{{"start_time", 0}};
                list.push_back(e);
            }
            if (realTimeCountdown)
                list.push_back(Json{{"id", {{"uuid", "FAKE-COUNTDOWN"}, {"name", realTimeCountdown->first}}},
                                    {"countdown", {{"duration", realTimeSeconds}}}});
            return json(list.dump());
        }
        if (path == "v1/transport/presentation/current") {
            if (!transport) return {200, "application/json", ""};
            return json(
                Json{{"name", transport->name}, {"duration", transport->duration}, {"audio_only", transport->audioOnly}}
                    .dump());
        }
        if (path == "v1/transport/presentation/time") {
            if (!transport) return {204, "application/json", ""};
            return json(Json(transport->time).dump());
        }
        return {404, "text/plain", "unknown route"};
    }

    // The chunks of one update: the object over two lines, cut in the middle of its first line.
    static std::vector<std::string> updateChunks(const std::string& url, const std::string& data)
    {
        const std::string first = "{\"url\":\"" + url + "\",";
        const std::string second = "\"data\":" + data + "}\r\n";
        return {first.substr(0, first.size() / 2), first.substr(first.size() / 2) + "\n", second};
    }

    // On the server thread. Each subscriber gets the updates of the routes it subscribed to.
    void broadcast(const std::vector<std::pair<std::string, std::string>>& updates,
                   const std::optional<std::string>& indexLine)
    {
        for (auto& s : subscribers) {
            if (s->kind == FakePPAnswer::Stream::updates) {
                for (const auto& [url, data] : updates)
                    if (s->routes.contains(url))
                        for (const auto& c : updateChunks(url, data)) s->chunks.push_back(c);
            } else if (indexLine) {
                s->chunks.push_back(*indexLine + "\n");
            }
            s->wake.cancel();
        }
    }

    void closeAll()
    {
        for (auto& weak : connections)
            if (auto c = weak.lock()) {
                boost::system::error_code ignored;
                c->socket().shutdown(tcp::socket::shutdown_both, ignored);
                c->socket().close(ignored);
            }
        connections.clear();
        for (auto& s : subscribers) s->wake.cancel();
    }

    asio::awaitable<void> serveStream(std::shared_ptr<beast::tcp_stream> stream, FakePPAnswer::Stream kind,
                                      std::set<std::string> routes, bool keepAlive)
    {
        auto subscriber = std::make_shared<Subscriber>(io, kind, std::move(routes));
        subscribers.push_back(subscriber);
        {
            std::lock_guard lock(mutex);
            ++streams;
            changed.notify_all();
        }
        bhttp::response<bhttp::empty_body> head{bhttp::status::ok, 11};
        head.set(bhttp::field::content_type, "application/json");
        head.keep_alive(keepAlive);
        head.chunked(true);
        bhttp::response_serializer<bhttp::empty_body> serializer{head};
        auto [headError, headBytes] = co_await bhttp::async_write_header(*stream, serializer, fakePPTuple);
        (void)headBytes;
        if (kind == FakePPAnswer::Stream::chunkedIndex) {
            std::lock_guard lock(mutex);
            subscriber->chunks.push_back(slideIndexJSON() + "\n");
        }
        bool flood = false;
        {
            std::lock_guard lock(mutex);
            flood = streamFlood;
        }
        // A faulty host: text without end, until the client goes.
        const std::string endless(64 * 1024, 'x');
        while (flood && !headError) {
            auto [ec, n] = co_await asio::async_write(*stream, bhttp::make_chunk(asio::buffer(endless)), fakePPTuple);
            (void)n;
            if (ec) headError = ec;
        }
        std::array<char, 256> sink{};
        while (!headError && stream->socket().is_open()) {
            while (!subscriber->chunks.empty()) {
                auto chunk = std::move(subscriber->chunks.front());
                subscriber->chunks.pop_front();
                auto [ec, n] = co_await asio::async_write(*stream, bhttp::make_chunk(asio::buffer(chunk)), fakePPTuple);
                (void)n;
                if (ec) headError = ec;
            }
            if (headError) break;
            auto waited = co_await (subscriber->wake.async_wait(fakePPTuple) ||
                                    stream->socket().async_read_some(asio::buffer(sink), fakePPTuple));
            if (waited.index() == 1 && std::get<0>(std::get<1>(waited))) break;
            subscriber->wake.expires_at(asio::steady_timer::time_point::max());
        }
        subscribers.remove(subscriber);
        std::lock_guard lock(mutex);
        --streams;
        changed.notify_all();
    }

    asio::awaitable<void> serve(tcp::socket socket)
    {
        auto stream = std::make_shared<beast::tcp_stream>(std::move(socket));
        connections.push_back(stream);
        beast::flat_buffer buffer;
        while (true) {
            bhttp::request<bhttp::string_body> request;
            auto [readError, readBytes] = co_await bhttp::async_read(*stream, buffer, request, fakePPTuple);
            (void)readBytes;
            if (readError) co_return;
            std::string target(request.target());
            std::string path = target, query;
            if (auto q = target.find('?'); q != std::string::npos) {
                path = target.substr(0, q);
                query = target.substr(q + 1);
            }
            if (!path.empty() && path.front() == '/') path.erase(0, 1);
            FakePPAnswer reply;
            {
                std::lock_guard lock(mutex);
                reply = answer(std::string(request.method_string()), path, query, request.body());
            }
            // Status 0: the connection closes without an answer, a transport failure for the client.
            if (reply.status == 0) {
                beast::error_code ignored;
                stream->socket().shutdown(tcp::socket::shutdown_both, ignored);
                co_return;
            }
            if (reply.stream != FakePPAnswer::Stream::none) {
                co_await serveStream(stream, reply.stream, std::move(reply.routes), request.keep_alive());
                co_return;
            }
            bhttp::response<bhttp::string_body> response{static_cast<bhttp::status>(reply.status), 11};
            response.set(bhttp::field::content_type, reply.contentType);
            response.body() = std::move(reply.body);
            response.keep_alive(request.keep_alive());
            response.prepare_payload();
            auto [writeError, written] = co_await bhttp::async_write(*stream, response, fakePPTuple);
            (void)written;
            if (writeError || !request.keep_alive()) co_return;
        }
    }

    asio::awaitable<void> acceptLoop()
    {
        while (acceptor && acceptor->is_open()) {
            auto [ec, socket] = co_await acceptor->async_accept(fakePPTuple);
            if (ec) co_return;
            asio::co_spawn(io, serve(std::move(socket)), asio::detached);
        }
    }

    void listen()
    {
        const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
        acceptor.emplace(io);
        acceptor->open(endpoint.protocol());
        acceptor->set_option(tcp::acceptor::reuse_address(true));
        acceptor->bind(endpoint);
        acceptor->listen();
        port = acceptor->local_endpoint().port();
        asio::co_spawn(io, acceptLoop(), asio::detached);
    }

    // Runs `step` on the server thread and waits for it.
    template <class F> void onServer(F step)
    {
        std::promise<void> done;
        auto future = done.get_future();
        asio::post(io, [&] {
            step();
            done.set_value();
        });
        future.wait();
    }
};

FakeProPresenter::FakeProPresenter(std::uint16_t port) : impl_(std::make_shared<Impl>())
{
    impl_->port = port;
    impl_->listen();
    auto work = asio::make_work_guard(impl_->io);
    impl_->thread = std::thread([impl = impl_.get(), work = std::move(work)]() mutable { impl->io.run(); });
}

FakeProPresenter::~FakeProPresenter()
{
    impl_->io.stop();
    impl_->thread.join();
}

std::uint16_t FakeProPresenter::port() const { return impl_->port; }

void FakeProPresenter::addPresentation(const std::string& uuid, const std::string& name, std::vector<FakeGroup> groups)
{
    std::lock_guard lock(impl_->mutex);
    impl_->presentations[uuid] = FakePPPresentation{name, std::move(groups)};
}

void FakeProPresenter::addPlaylist(const std::string& uuid, const std::string& name,
                                   std::vector<std::pair<std::string, std::string>> items,
                                   std::optional<std::string> folder)
{
    std::lock_guard lock(impl_->mutex);
    impl_->playlists.push_back({uuid, name, std::move(items), std::move(folder)});
}

void FakeProPresenter::addLibrary(const std::string& uuid, const std::string& name,
                                  std::vector<std::pair<std::string, std::string>> items)
{
    std::lock_guard lock(impl_->mutex);
    impl_->libraries.push_back({uuid, name, std::move(items), std::nullopt});
}

void FakeProPresenter::setThumbnail(const std::string& uuid, std::int64_t index, std::string image)
{
    std::lock_guard lock(impl_->mutex);
    impl_->thumbnails[uuid + "#" + std::to_string(index)] = std::move(image);
}

void FakeProPresenter::setSlide(std::optional<std::pair<std::string, std::int64_t>> slide)
{
    impl_->onServer([&] {
        std::optional<std::string> line;
        std::vector<std::pair<std::string, std::string>> updates;
        {
            std::lock_guard lock(impl_->mutex);
            const bool otherPresentation = !impl_->slide || !slide || impl_->slide->first != slide->first;
            impl_->slide = slide;
            line = impl_->slideIndexJSON();
            if (otherPresentation) updates.emplace_back("presentation/current", "{}");
            updates.emplace_back("presentation/slide_index", *line);
        }
        impl_->broadcast(updates, line);
    });
}

void FakeProPresenter::setActivePlaylist(const std::string& uuid, const std::string& name,
                                         std::optional<std::string> item)
{
    impl_->onServer([&] {
        {
            std::lock_guard lock(impl_->mutex);
            impl_->activePlaylist = std::make_tuple(uuid, name, item);
        }
        impl_->broadcast({{"playlist/current", "{}"}}, std::nullopt);
    });
}

void FakeProPresenter::setTimers(std::vector<FakeTimer> timers)
{
    std::lock_guard lock(impl_->mutex);
    impl_->timers = std::move(timers);
}

void FakeProPresenter::setTransport(std::optional<FakeTransport> transport)
{
    std::lock_guard lock(impl_->mutex);
    impl_->transport = std::move(transport);
}

void FakeProPresenter::startRealTimeCountdown(const std::string& name, double seconds)
{
    std::lock_guard lock(impl_->mutex);
    impl_->realTimeCountdown = std::make_pair(name, std::chrono::steady_clock::now());
    impl_->realTimeSeconds = seconds;
}

void FakeProPresenter::forceStatus(const std::string& path, int status)
{
    std::lock_guard lock(impl_->mutex);
    impl_->forced[path] = status;
}

void FakeProPresenter::clearForcedStatus(const std::string& path)
{
    std::lock_guard lock(impl_->mutex);
    impl_->forced.erase(path);
    impl_->oversized.erase(path);
}

void FakeProPresenter::forceOversized(const std::string& path, std::size_t bytes)
{
    std::lock_guard lock(impl_->mutex);
    impl_->oversized[path] = bytes;
}

void FakeProPresenter::setStatusRoute(bool on)
{
    std::lock_guard lock(impl_->mutex);
    impl_->statusRoute = on;
}

void FakeProPresenter::setStreamFlood(bool on)
{
    std::lock_guard lock(impl_->mutex);
    impl_->streamFlood = on;
}

void FakeProPresenter::dropConnections()
{
    impl_->onServer([&] { impl_->closeAll(); });
}

void FakeProPresenter::stop()
{
    impl_->onServer([&] {
        if (impl_->acceptor) {
            boost::system::error_code ignored;
            impl_->acceptor->close(ignored);
            impl_->acceptor.reset();
        }
        impl_->closeAll();
    });
}

void FakeProPresenter::start()
{
    impl_->onServer([&] {
        if (!impl_->acceptor) impl_->listen();
    });
}

std::vector<std::string> FakeProPresenter::requests() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

std::size_t FakeProPresenter::requestCount(const std::string& pathPrefix) const
{
    std::lock_guard lock(impl_->mutex);
    return static_cast<std::size_t>(std::count_if(impl_->requests.begin(), impl_->requests.end(),
                                                  [&](const std::string& r) { return r.rfind(pathPrefix, 0) == 0; }));
}

std::size_t FakeProPresenter::openStreams() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->streams;
}

bool FakeProPresenter::waitForStreams(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, timeout, [&] { return impl_->streams >= count; });
}

bool FakeProPresenter::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, timeout, [&] { return impl_->requests.size() >= count; });
}

} // namespace kelvane::test

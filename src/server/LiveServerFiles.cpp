// The visitor page, the web folder and the per-language HLS audio, the favicon and
// the pronunciation previews. Every path piece passes
// the safe-name check, and the resolved file must lie inside its root also after following
// symbolic links, so nothing outside the two folders can be read (StaticFiles.hpp).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <system_error>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/control/AudienceController.hpp"
#include "core/control/PronunciationController.hpp"
#include "server/AdminPage.hpp"
#include "server/LiveServer.hpp"
#include "server/OnlineGate.hpp"
#include "server/StaticFiles.hpp"
#include "server/format/RequestHelpers.hpp"
#include "server/http/BlockingPool.hpp"

namespace kelvane {

namespace asio = boost::asio;
namespace fs = std::filesystem;

namespace {

// What follows the last dot of the file name, as path::extension finds it ("." and ".." and
// a name that only starts with a dot have none), lower-cased; from the text, with no path
// taken apart on every request.
std::string lowerExtension(std::string_view file)
{
    const auto slash = file.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? file : file.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (name == "." || name == ".." || dot == std::string_view::npos || dot == 0) return {};
    std::string ext(name.substr(dot + 1));
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return ext;
}

// `root / relative` as path's operator/ joins them, for a relative path of safe names.
std::string staticFilePath(const fs::path& root, std::string_view relative)
{
    const std::string& base = root.native();
    std::string out;
    out.reserve(base.size() + relative.size() + 1);
    out.append(base);
    if (!out.empty() && out.back() != '/') out.push_back('/');
    out.append(relative);
    return out;
}

std::string staticFilePath(const fs::path& root, std::string_view a, std::string_view b)
{
    std::string relative;
    relative.reserve(a.size() + b.size() + 1);
    relative.append(a).push_back('/');
    relative.append(b);
    return staticFilePath(root, relative);
}

bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool existsInside(const fs::path& file, const fs::path& root) { return openInside(file, root) != nullptr; }

} // namespace

asio::awaitable<Response> LiveServer::serveFile(fs::path file, fs::path root, std::string cacheControl)
{
    co_return co_await serveKnownFile(file.native(), root, std::move(cacheControl));
}

asio::awaitable<Response> LiveServer::serveKnownFile(std::string file, const fs::path& root, std::string cacheControl)
{
    // Only a file seen for the first time, or changed since, costs a trip to the pool.
    auto entry = fileCache_->find(file);
    if (!entry) {
        // Named first (g++ 12 co_await temporaries, CONTRIBUTING.md).
        auto open = [cache = fileCache_, file = fs::path(file), root]() -> asio::awaitable<FileCache::EntryPtr> {
            co_return openForServing(*cache, file, root);
        };
        entry = co_await asio::co_spawn(blockingPool(), std::move(open), asio::use_awaitable);
    }
    if (!entry) throw HTTPError(404);
    Response r(200);
    r.set("Content-Type", contentType(lowerExtension(std::string_view(file))));
    r.set("Cache-Control", std::move(cacheControl));
    if (entry->bytes)
        r.sharedBody = entry->bytes;
    else
        r.file = entry->file;
    co_return r;
}

asio::awaitable<Response> LiveServer::serveAudio(Request& request, LiveRequestContext& context)
{
    const std::string lang(context.parameter("lang").value_or(""));
    const std::string file(context.parameter("file").value_or(""));
    if (!isSafePathComponent(lang) || !isSafePathComponent(file)) throw HTTPError(404);
    // Only what a voice lane writes goes out: playlists, the init segment and media segments,
    // never another file someone left in the folder.
    if (!endsWith(file, ".m3u8") && !endsWith(file, ".m4s") && !endsWith(file, ".mp4")) throw HTTPError(404);
    std::string cache = endsWith(file, ".m3u8") ? "no-cache" : "max-age=60";
    // Segments go out at once; HEAD only asks for the headers and is no listener. The root
    // is the server's own for as long as it serves (the route holds the server).
    if (file != "stream.m3u8" || request.method == HTTPMethod::head)
        co_return co_await serveKnownFile(staticFilePath(config_.hlsRoot, lang, file), config_.hlsRoot,
                                          std::move(cache));
    const fs::path path = config_.hlsRoot / lang / file;

    const std::string client = clientID(request, context);
    bool admin = false;
    if (request.queryParameter("admin") == std::optional<std::string>("1")) {
        try {
            co_await requireRole(Role::technician, request, context);
            admin = true;
        } catch (const HTTPError&) {
            // Without the role the fetch simply counts as an ordinary listener.
        }
    }
    if (admin)
        co_await config_.roles.get<AudienceController>()->adminAudioHeartbeat(lang, client);
    else
        co_await config_.roles.get<AudienceController>()->audioHeartbeat(lang, client);

    // The lane may write its first playlist a little after it starts.
    const auto root = config_.hlsRoot;
    auto exists = [path, root]() -> asio::awaitable<bool> { co_return existsInside(path, root); };
    asio::steady_timer timer(co_await asio::this_coro::executor);
    for (int i = 0; i < config_.timings.playlistPolls; ++i) {
        auto test = exists();
        const bool found = co_await asio::co_spawn(blockingPool(), std::move(test), asio::use_awaitable);
        if (found) break;
        timer.expires_after(config_.timings.playlistPoll);
        co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
    }
    co_return co_await serveFile(path, config_.hlsRoot, "no-cache");
}

asio::awaitable<Response> LiveServer::serveStatic(std::string path, Request&, LiveRequestContext&)
{
    std::string relative;
    if (path == "/" || path.empty()) {
        relative = "index.html";
    } else if (path == "/admin") {
        Response r(308);
        r.set("Location", "/admin/");
        co_return r;
    } else if (path == "/admin/") {
        relative = "admin/index.html";
    } else {
        // Decoding comes first, so an encoded "/" separates pieces like a plain one and an
        // encoded ".." is refused like a plain one.
        auto decoded = percentDecode(path);
        const std::string text = decoded ? *decoded : path;
        auto slash = text.find('/');
        if (slash == std::string::npos) throw HTTPError(404);
        std::string_view rest = std::string_view(text).substr(slash + 1);
        while (true) {
            auto next = rest.find('/');
            auto piece = rest.substr(0, next);
            if (!isSafePathComponent(piece)) throw HTTPError(404);
            if (!relative.empty()) relative += '/';
            relative += piece;
            if (next == std::string_view::npos) break;
            rest.remove_prefix(next + 1);
        }
    }
    if (relative == "admin/index.html") {
        const fs::path file = config_.webRoot / relative;
        const auto root = config_.webRoot;
        const bool glass = config_.glassAdmin;
        auto build = [file, root, glass]() -> asio::awaitable<std::optional<Response>> {
            co_return adminPage(file, root, glass);
        };
        auto page = co_await asio::co_spawn(blockingPool(), std::move(build), asio::use_awaitable);
        if (page) co_return std::move(*page);
    }
    const std::string ext = lowerExtension(std::string_view(relative));
    const bool fresh = ext == "html" || ext == "js" || ext == "css" || ext == "json";
    co_return co_await serveKnownFile(staticFilePath(config_.webRoot, relative), config_.webRoot,
                                      fresh ? "no-cache" : "max-age=86400");
}

asio::awaitable<Response> LiveServer::serveFavicon(Request&, LiveRequestContext&)
{
    try {
        co_return co_await serveFile(config_.webRoot / "icon.svg", config_.webRoot, "max-age=86400");
    } catch (const HTTPError& e) {
        if (e.status() != 404) throw;
    }
    co_return Response(204);
}

asio::awaitable<Response> LiveServer::voiceSample(Request& request, LiveRequestContext& context)
{
    co_await requireRole(Role::technician, request, context);
    const std::string file(context.parameter("file").value_or(""));
    std::optional<std::string> bytes;
    if (endsWith(file, ".wav") && isSafePathComponent(file))
        bytes = co_await config_.roles.get<PronunciationController>()->pronunciationPreviewAudio(
            file.substr(0, file.size() - 4));
    if (!bytes) throw HTTPError(404, "Hörprobe nicht mehr da – bitte nochmal anhören");
    co_return dataResponse(*bytes, request, "audio/wav", "private, max-age=3600");
}

} // namespace kelvane

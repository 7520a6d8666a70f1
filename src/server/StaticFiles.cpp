// What serving a file takes: the file opened only when it lies inside its root also after
// following symbolic links, so nothing outside the served folders can be read; the content
// types, byte ranges and answers from bytes.

#include "server/StaticFiles.hpp"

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

#include "server/OnlineGate.hpp"
#include "server/format/RequestHelpers.hpp"
#include "server/http/BlockingPool.hpp"

namespace kelvane {

namespace asio = boost::asio;
namespace fs = std::filesystem;

namespace {

// `file` opened when it is a regular file inside `root`, also after following symbolic
// links, with what fstat says of it. Blocking.
std::shared_ptr<OpenFile> openCheckedInside(const fs::path& file, const fs::path& root, struct stat& st)
{
    std::error_code ec;
    // canonical() fails on a path that does not exist, so a missing root or file ends in null
    // here.
    const fs::path realRoot = fs::canonical(root, ec);
    if (ec) return nullptr;
    const fs::path real = fs::canonical(file, ec);
    if (ec) return nullptr;
    // Compared component by component, not as text: with the root /srv/web, the file
    // /srv/web-old/a.js differs at the second component and is refused, though its text begins
    // with the root's. The whole root must match and something must follow it, so the root itself
    // is refused too.
    auto [rootEnd, realIt] = std::mismatch(realRoot.begin(), realRoot.end(), real.begin(), real.end());
    if (rootEnd != realRoot.end() || realIt == real.end()) return nullptr;
    // The canonical path has no link left; one put there since is not followed.
    const int fd = ::open(real.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return nullptr;
    // fstat asks the open descriptor, not the path, so type and size belong to the very file that
    // was opened. No OpenFile owns the descriptor yet, hence the close by hand.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_shared<OpenFile>(fd, static_cast<std::uint64_t>(st.st_size));
}

double wallClockNow()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

} // namespace

std::shared_ptr<OpenFile> openInside(const fs::path& file, const fs::path& root)
{
    struct stat st{};
    return openCheckedInside(file, root, st);
}

FileCache::EntryPtr openForServing(FileCache& cache, const fs::path& file, const fs::path& root)
{
    struct stat st{};
    auto opened = openCheckedInside(file, root, st);
    // st holds the file's data only after a successful open, so this check comes before the cache
    // sees it.
    if (!opened) return nullptr;
    auto entry = cache.load(std::move(opened), st);
    // The cache compares file times with the wall clock, whatever clock the server runs on.
    cache.keep(file, entry, wallClockNow());
    return entry;
}

namespace {

// Moves only the ends of the view and copies nothing; a text of blanks alone becomes empty, which
// byteRange takes as a number left out.
std::string_view trimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

} // namespace

std::string contentType(std::string_view ext) { return std::string(contentTypeText(ext)); }

std::string_view contentTypeText(std::string_view ext)
{
    // Static, so the returned views stay valid after the call. The match is exact: "HTML" or
    // ".html" finds nothing and gets the octet-stream type.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 24> table{{
        {"html", "text/html; charset=utf-8"},
        {"htm", "text/html; charset=utf-8"},
        {"js", "text/javascript; charset=utf-8"},
        {"mjs", "text/javascript; charset=utf-8"},
        {"css", "text/css; charset=utf-8"},
        {"json", "application/json; charset=utf-8"},
        {"webmanifest", "application/json; charset=utf-8"},
        {"png", "image/png"},
        {"svg", "image/svg+xml"},
        {"ico", "image/x-icon"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"webp", "image/webp"},
        {"woff2", "font/woff2"},
        {"woff", "font/woff"},
        {"txt", "text/plain; charset=utf-8"},
        {"vtt", "text/plain; charset=utf-8"},
        {"m3u8", "application/vnd.apple.mpegurl"},
        {"m4s", "video/mp4"},
        {"mp4", "video/mp4"},
        {"m4a", "audio/mp4"},
        {"wav", "audio/wav"},
        {"aac", "audio/aac"},
        {"ts", "video/mp2t"},
    }};
    for (const auto& [e, type] : table)
        if (e == ext) return type;
    return "application/octet-stream";
}

// Both bounds of the result are inclusive. For 1000 bytes, "bytes=200-299" gives 200 to 299,
// "bytes=900-" and "bytes=-100" both give 900 to 999, and "bytes=1000-" is unsatisfiable. A header
// that cannot be read falls back to the whole content instead of an error.
ByteRangeResult byteRange(std::optional<std::string_view> header, std::uint64_t size)
{
    // Empty content leaves here, so n - 1 below is at least 0.
    if (!header || size < 1 || !header->starts_with("bytes=")) return ByteRangeResult::whole();
    std::string_view set = header->substr(6);
    if (set.find(',') != std::string_view::npos) return ByteRangeResult::whole();
    auto dash = set.find('-');
    if (dash == std::string_view::npos) return ByteRangeResult::whole();
    const auto firstText = trimBlanks(set.substr(0, dash));
    const auto lastText = trimBlanks(set.substr(dash + 1));
    // Signed like the parsed numbers; the cap keeps the cast from overflowing.
    const auto n = static_cast<std::int64_t>(std::min<std::uint64_t>(size, INT64_MAX));
    if (!firstText.empty()) {
        auto first = decimalInteger(firstText);
        if (!first || *first < 0) return ByteRangeResult::whole();
        if (*first >= n) return ByteRangeResult::unsatisfiable();
        std::int64_t last = n - 1;
        // The end stays at the last byte unless a smaller number is given: for 1000 bytes,
        // "500-5000" gives 500 to 999.
        if (auto l = decimalInteger(lastText); !lastText.empty() && l && *l < n - 1) last = *l;
        // A reversed range such as "300-200" is ignored, and the whole content is served.
        if (last >= *first)
            return ByteRangeResult::partial(static_cast<std::uint64_t>(*first), static_cast<std::uint64_t>(last));
        return ByteRangeResult::whole();
    }
    if (lastText.empty()) return ByteRangeResult::whole();
    auto k = decimalInteger(lastText);
    if (!k || *k < 1) return ByteRangeResult::whole();
    // A suffix longer than the content starts at 0: "-5000" of 1000 bytes gives 0 to 999.
    const std::int64_t first = std::max<std::int64_t>(n - *k, 0);
    return ByteRangeResult::partial(static_cast<std::uint64_t>(first), static_cast<std::uint64_t>(n - 1));
}

// Starts as a plain 200 with the headers common to all outcomes; the range then decides status,
// Content-Range and body.
Response dataResponse(const std::string& bytes, const Request& request, std::string contentType,
                      std::string cacheControl)
{
    Response r(200);
    r.set("Content-Type", std::move(contentType));
    r.set("Cache-Control", std::move(cacheControl));
    r.set("Accept-Ranges", "bytes");
    const auto n = static_cast<std::uint64_t>(bytes.size());
    const auto range = byteRange(request.header("range"), n);
    switch (range.kind) {
    case ByteRangeResult::Kind::whole: r.body = bytes; break;
    case ByteRangeResult::Kind::partial:
        r.status = 206;
        r.set("Content-Range",
              "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) + "/" + std::to_string(n));
        // Both bounds count, hence the + 1: 200 to 299 is 100 bytes.
        r.body = bytes.substr(range.first, range.last - range.first + 1);
        break;
    case ByteRangeResult::Kind::unsatisfiable:
        // The body stays empty; Content-Range tells the client the real size, so it can ask again.
        r.status = 416;
        r.set("Content-Range", "bytes */" + std::to_string(n));
        break;
    }
    return r;
}

std::string clientID(const Request& request, const LiveRequestContext& context)
{
    return OnlineGate::clientID(request, context.remoteAddress ? context.remoteAddress->ip.to_string() : "?");
}

} // namespace kelvane

/*
 * Answers GET and HEAD style file requests straight from the file cache, or declines by returning
 * false. answer() first rules out what other routes or the online gate must handle, then turns the
 * path into a cache key in the reply's scratch string. fromCache() looks that key up and fills in
 * headers and content. The keys must match those of the file routes letter for letter, or a kept
 * file is not found.
 */
#include "server/KeptFileAnswers.hpp"

#include <algorithm>

#include "core/coupling/KelvaneCoupling.hpp"
#include "server/FileCache.hpp"
#include "server/OnlineGate.hpp"
#include "server/StaticFiles.hpp"
#include "server/format/RequestHelpers.hpp"

namespace kelvane {

namespace {

bool keptFileEndsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// `root` and the relative path joined as the file routes join them for the cache's key.
void keptFileKey(std::string& out, std::string_view root, std::string_view relative)
{
    // Replaces whatever the string held before. Root "/srv/web" with "icon.svg" gives
    // "/srv/web/icon.svg"; a root that already ends in a slash gets no second one.
    out.assign(root);
    if (!out.empty() && out.back() != '/') out.push_back('/');
    out.append(relative);
}

// The lower-cased extension of the path's last name, as the file routes find it, in `out`;
// an extension longer than any in the table reads as none of them.
std::string_view keptFileExtension(std::string_view path, std::array<char, 16>& out)
{
    const auto slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    // A leading dot does not start an extension, so ".profile" has none, while "app.min.JS" yields
    // "js".
    if (name == "." || name == ".." || dot == std::string_view::npos || dot == 0) return {};
    const std::string_view ext = name.substr(dot + 1);
    if (ext.size() > out.size()) return "?";
    for (std::size_t i = 0; i < ext.size(); ++i) {
        const char c = ext[i];
        out[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    // The view points into the caller's array, which must outlive it.
    return std::string_view(out.data(), ext.size());
}

void keptFileField(std::string& out, std::string_view name, std::string_view value)
{
    out.append(name).append(": ").append(value).append("\r\n");
}

} // namespace

KeptFileAnswers::KeptFileAnswers(std::shared_ptr<FileCache> cache, std::filesystem::path webRoot,
                                 std::filesystem::path hlsRoot, GuestNetworkPtr guest, Router::Reach before,
                                 std::weak_ptr<const void> server)
    : cache_(std::move(cache)), webRoot_(webRoot.native()), hlsRoot_(hlsRoot.native()), guest_(std::move(guest)),
      before_(std::move(before)), server_(std::move(server))
{
}

bool KeptFileAnswers::taken(std::string_view firstSegment) const
{
    // Binary search holds only while firstSegments is sorted in plain byte order; an unsorted list
    // could miss a taken segment and let a file answer in place of its route.
    return std::binary_search(before_.firstSegments.begin(), before_.firstSegments.end(), firstSegment,
                              [](std::string_view a, std::string_view b) { return a < b; });
}

bool KeptFileAnswers::answer(const QuickHead& head, const PeerAddressContext& peer, QuickReply& reply) const
{
    // A route before the files could match any path.
    if (before_.open || server_.expired()) return false;
    // The coupling hub checks a signed request first, and may refuse it.
    if (head.header(KelvaneCoupling::Header::signature)) return false;
    const std::string_view path = head.path();
    // The peer is looked at just for paths outside the gate's list, as && stops at the first
    // false.
    if (!OnlineGate::allowed(head.method, path) && OnlineGate::isRestricted(head, peer, *guest_)) return false;

    const std::string_view relative = path.substr(1);
    const auto firstSlash = relative.find('/');
    if (taken(relative.substr(0, firstSlash))) return false;

    // /audio/{lang}/{file}
    if (firstSlash != std::string_view::npos && relative.substr(0, firstSlash) == "audio") {
        // For "/audio/de/seg1.m4s" the rest is "de/seg1.m4s", split into "de" and "seg1.m4s". A
        // path with fewer or more parts falls through to the web folder's rules below.
        const std::string_view rest = relative.substr(firstSlash + 1);
        const auto slash = rest.find('/');
        if (slash != std::string_view::npos && rest.find('/', slash + 1) == std::string_view::npos) {
            const std::string_view lang = rest.substr(0, slash);
            const std::string_view file = rest.substr(slash + 1);
            if (!isSafePathComponent(lang) || !isSafePathComponent(file)) return false;
            const bool playlist = keptFileEndsWith(file, ".m3u8");
            // Inside a language's folder other file types are declined outright; they do not fall
            // through to the web folder.
            if (!playlist && !keptFileEndsWith(file, ".m4s") && !keptFileEndsWith(file, ".mp4")) return false;
            if (file == "stream.m3u8" && head.method == HTTPMethod::get) return false;
            keptFileKey(reply.scratch, hlsRoot_, rest);
            return fromCache(playlist ? "no-cache" : "max-age=60", reply);
        }
    }
    if (path == "/favicon.ico") {
        keptFileKey(reply.scratch, webRoot_, "icon.svg");
        return fromCache("max-age=86400", reply);
    }
    if (path == "/") {
        keptFileKey(reply.scratch, webRoot_, "index.html");
        return fromCache("no-cache", reply);
    }

    // Every other path, as the web folder's files.
    if (path == "/admin" || path == "/admin/" || relative == "admin/index.html") return false;
    // Checks the path part by part, so "css/app.css" is tested as "css" and then "app.css". One
    // refused part declines the whole request, before a key is built from it.
    for (std::string_view rest = relative;;) {
        const auto slash = rest.find('/');
        if (!isSafePathComponent(rest.substr(0, slash))) return false;
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    std::array<char, 16> buffer{};
    const std::string_view ext = keptFileExtension(relative, buffer);
    // Pages, scripts, styles and JSON must be checked again by the browser before reuse; other
    // files, also those without an extension, may be reused for a day (86400 seconds).
    const bool fresh = ext == "html" || ext == "js" || ext == "css" || ext == "json";
    keptFileKey(reply.scratch, webRoot_, relative);
    return fromCache(fresh ? "no-cache" : "max-age=86400", reply);
}

// Needs the full key in reply.scratch. On a miss the header fields and content are still
// untouched; just the scratch string has changed.
bool KeptFileAnswers::fromCache(std::string_view cacheControl, QuickReply& reply) const
{
    auto entry = cache_->find(reply.scratch);
    if (!entry) return false;
    std::array<char, 16> buffer{};
    keptFileField(reply.fields, "Content-Type", contentTypeText(keptFileExtension(reply.scratch, buffer)));
    keptFileField(reply.fields, "Cache-Control", cacheControl);
    if (entry->bytes)
        reply.bytes = entry->bytes;
    else
        reply.file = entry->file;
    // Relaxed order is enough, as the counter stands alone and no other data is published through
    // it.
    answered_.fetch_add(1, std::memory_order_relaxed);
    return true;
}

} // namespace kelvane

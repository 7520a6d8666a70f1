/*
 * Delivers the admin HTML with a version in its asset links, so a browser fetches a script or
 * stylesheet again after it changed. adminPage() reads the file, assetVersion() hashes names,
 * sizes and times of the assets, and the text replacements put the result into the links. The
 * version is computed anew per request, so changed assets need no restart.
 */
#include "server/AdminPage.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "core/text/Text.hpp"
#include "server/StaticFiles.hpp"

namespace kelvane {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t fnvOffsetBasis = 14695981039346656037ull;
constexpr std::uint64_t fnvPrime = 1099511628211ull;

// The hash carries over between calls, so hashing tokens in turn equals hashing them joined.
// unsigned char keeps bytes from 0x80 up from being sign-extended.
void fnv1a(std::uint64_t& hash, std::string_view bytes)
{
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= fnvPrime;
    }
}

// "name:size:mtime-ms;" with both numbers 0 when the attributes cannot be read, so a missing
// asset still takes part and its appearance changes the version.
std::string assetToken(const fs::path& asset)
{
    std::int64_t size = 0;
    std::int64_t millis = 0;
    struct stat st{};
    if (::stat(asset.c_str(), &st) == 0) {
        size = static_cast<std::int64_t>(st.st_size);
        // 1700000000 s and 250000000 ns become 1700000000250.
        millis = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000;
    }
    return asset.filename().string() + ":" + std::to_string(size) + ":" + std::to_string(millis) + ";";
}

// Reads to the end of the file, retrying when a signal interrupts; another error discards what was
// read. The descriptor stays the caller's to close.
std::optional<std::string> readAll(int fd)
{
    std::string text;
    char buffer[16384];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) return text;
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

// The search resumes behind the inserted text, so a replacement that contains `from` is not
// matched again. `from` must not be empty.
void replaceAll(std::string& text, std::string_view from, std::string_view to)
{
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// `at` is the result of a find for `from`; npos leaves the text as it is.
void replaceAt(std::string& text, std::size_t at, std::string_view from, std::string_view to)
{
    if (at != std::string::npos) text.replace(at, from.size(), to);
}

} // namespace

std::string assetVersion(const fs::path& webRoot)
{
    const fs::path admin = webRoot / "admin";
    std::vector<fs::path> assets{admin / "admin.js", admin / "admin.css", admin / "kf" / "glas.css",
                                 admin / "kf" / "kf.js"};
    std::vector<std::string> modules;
    std::error_code ec;
    for (fs::directory_iterator it(admin / "modules", ec), end; !ec && it != end; it.increment(ec))
        modules.push_back(it->path().filename().string());
    // A listing that broke off would give a version from a chance subset, so the modules are then
    // left out altogether.
    if (ec) modules.clear();
    // Directory order is unspecified; without sorting, the same files could give different
    // versions.
    std::sort(modules.begin(), modules.end());
    for (const auto& name : modules) assets.push_back(admin / "modules" / name);

    std::uint64_t hash = fnvOffsetBasis;
    for (const auto& asset : assets) fnv1a(hash, assetToken(asset));
    char hex[17];
    auto [end, err] = std::to_chars(hex, hex + sizeof hex, hash, 16);
    (void)err; // 16 hex digits always fit
    // to_chars writes no leading zeros and no terminator, so the length comes from `end`; at most
    // the first 10 digits are kept.
    return std::string(hex, std::min<std::size_t>(static_cast<std::size_t>(end - hex), 10));
}

// The closing quote is part of the match, so a link that already has a query stays unchanged.
std::string versionAdminAssets(std::string html, std::string_view version)
{
    const std::string v(version);
    replaceAll(html, R"(href="admin.css")", R"(href="admin.css?v=)" + v + "\"");
    replaceAll(html, R"(src="admin.js")", R"(src="admin.js?v=)" + v + "\"");
    return html;
}

// A tag that is not found skips just its own insertion. The stylesheet goes last in the head, so
// at equal specificity its rules win over earlier ones.
std::string applyGlassTheme(std::string html, std::string_view version)
{
    const std::string v(version);
    constexpr std::string_view htmlTag = R"(<html lang="de">)";
    replaceAt(html, html.find(htmlTag), htmlTag, R"(<html lang="de" class="kf">)");
    constexpr std::string_view headEnd = "</head>";
    replaceAt(html, html.find(headEnd), headEnd, R"(<link rel="stylesheet" href="kf/glas.css?v=)" + v + "\">\n</head>");
    constexpr std::string_view bodyEnd = "</body>";
    replaceAt(html, html.rfind(bodyEnd), bodyEnd, R"(<script src="kf/kf.js?v=)" + v + "\"></script>\n</body>");
    return html;
}

std::optional<Response> adminPage(const fs::path& file, const fs::path& webRoot, bool glass)
{
    auto opened = openInside(file, webRoot);
    if (!opened) return std::nullopt;
    auto text = readAll(opened->fd());
    if (!text || !text::isValidUTF8(*text)) return std::nullopt;

    const std::string version = assetVersion(webRoot);
    std::string html = versionAdminAssets(std::move(*text), version);
    if (glass) html = applyGlassTheme(std::move(html), version);
    Response r(200);
    r.set("Content-Type", "text/html; charset=utf-8");
    // The page must not be cached itself, or a browser would keep using links with an old version.
    r.set("Cache-Control", "no-store");
    r.body = std::move(html);
    return r;
}

} // namespace kelvane

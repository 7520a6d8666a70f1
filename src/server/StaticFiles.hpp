#pragma once

// What serving a file needs of no server: opening it only inside its folder, its content
// type, the byte ranges of a reply held in memory, and the visitor's identity for heartbeats.
// Plain functions; any thread.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "server/FileCache.hpp"
#include "server/http/HTTPTypes.hpp"

namespace kelvane {

// How a Range header applies to n bytes.
struct ByteRangeResult {
    enum class Kind { whole, unsatisfiable, partial };
    Kind kind = Kind::whole;
    std::uint64_t first = 0;
    std::uint64_t last = 0;

    static ByteRangeResult whole() { return {}; }
    static ByteRangeResult unsatisfiable() { return {Kind::unsatisfiable, 0, 0}; }
    static ByteRangeResult partial(std::uint64_t first, std::uint64_t last) { return {Kind::partial, first, last}; }
    bool operator==(const ByteRangeResult&) const = default;
};

// `file` when it is a regular file inside `root`, also after following symbolic links;
// none otherwise. Blocking.
std::shared_ptr<OpenFile> openInside(const std::filesystem::path& file, const std::filesystem::path& root);
// openInside, then the file's cache entry, kept in `cache` for the next request. Blocking.
FileCache::EntryPtr openForServing(FileCache& cache, const std::filesystem::path& file,
                                   const std::filesystem::path& root);

std::string contentType(std::string_view lowerCaseExtension);
// The same, as a view of the table's own text.
std::string_view contentTypeText(std::string_view lowerCaseExtension);
ByteRangeResult byteRange(std::optional<std::string_view> header, std::uint64_t size);
Response dataResponse(const std::string& bytes, const Request& request, std::string contentType,
                      std::string cacheControl);
// The visitor's identity for heartbeats: "online:<Cf-Connecting-IP>" through the tunnel,
// else the peer's IP address, else "?".
std::string clientID(const Request& request, const LiveRequestContext& context);

} // namespace kelvane

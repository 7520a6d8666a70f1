#pragma once

// The admin page is delivered rewritten: its script and style references carry a version
// query, so a browser that keeps "no-cache" copies still fetches changed assets at once, and
// the glass theme is switched on by configuration without a second page. Nothing is cached
// here; each request reads the page and the asset attributes again.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "server/http/HTTPTypes.hpp"

namespace kelvane {

// The page `file` rewritten, with "no-store"; none when it cannot be read as UTF-8 text
// inside `webRoot`. Blocking.
std::optional<Response> adminPage(const std::filesystem::path& file, const std::filesystem::path& webRoot, bool glass);
// At most 10 hex digits that change whenever an admin asset's size or time changes.
std::string assetVersion(const std::filesystem::path& webRoot);
std::string versionAdminAssets(std::string html, std::string_view version);
std::string applyGlassTheme(std::string html, std::string_view version);

} // namespace kelvane

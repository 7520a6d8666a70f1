#pragma once

// The two conversions of the remote page: the session's speaker JSON into the compact card
// list of the button panel, and any speaker photo into a small square PNG button picture.
// Stateless; safe from any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvane::RemotePhoto {

// {"cards":[{"gender","id","name","photo"}…],"currentID":…} from the speakers document;
// profiles without a non-empty text id are left out. Never fails.
std::string cardsJSON(std::string_view speakers);

// The photo upright, its centred square scaled to size × size (size clamped to 16…400), as
// PNG; none when the bytes are no readable JPEG or PNG.
std::optional<std::string> squarePNG(std::string_view image, std::int64_t size);

} // namespace kelvane::RemotePhoto

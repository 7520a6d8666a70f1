/*
 * Prepares speaker data for the button panel: cardsJSON reduces the stored speaker profiles to
 * short cards, and squarePNG cuts a photo to a small square. Neither throws for malformed JSON or
 * an unreadable picture; they answer with an empty card list or with nothing.
 */
#include "server/RemotePhoto.hpp"

#include <algorithm>

#include "core/speakers/SpeakerProfileStore.hpp"
#include "core/util/JSON.hpp"
#include "core/util/JSONSlashes.hpp"
#include "server/photo/PhotoCodec.hpp"
#include "server/photo/RowScaler.hpp"

namespace kelvane::RemotePhoto {

namespace {

constexpr std::int64_t smallestEdge = 16;
constexpr std::int64_t largestEdge = 400;

// Returns null for a profile that is no object or has no non-empty text id, and the caller skips
// it. A missing name falls back to the id, a missing gender to empty text, and the photo is
// reduced to whether there is one.
JSON cardOf(const JSON& profile)
{
    if (!profile.is_object()) return nullptr;
    const auto id = profile.find("id");
    if (id == profile.end() || !id->is_string() || id->get_ref<const std::string&>().empty()) return nullptr;
    const auto name = profile.find("name");
    const auto gender = profile.find("gender");
    const auto photo = profile.find("photo");
    JSON card = JSON::object();
    card["id"] = *id;
    card["name"] = name != profile.end() && name->is_string() ? *name : *id;
    card["gender"] = gender != profile.end() && gender->is_string() ? *gender : JSON("");
    card["photo"] = photo != profile.end() && photo->is_string() && !photo->get_ref<const std::string&>().empty();
    return card;
}

} // namespace

std::string cardsJSON(std::string_view speakers)
{
    JSON input = JSON::parse(speakers, nullptr, false);
    if (input.is_discarded() || !input.is_object()) input = JSON::object();
    JSON cards = JSON::array();
    if (const auto profiles = input.find("profiles"); profiles != input.end() && profiles->is_array())
        for (const auto& profile : *profiles) {
            // As many as the store reads; a longer list only slows the panel down.
            if (cards.size() >= SpeakerProfileStore::cardLimit) break;
            if (JSON card = cardOf(profile); !card.is_null()) cards.push_back(std::move(card));
        }
    JSON result = JSON::object();
    result["cards"] = std::move(cards);
    const auto current = input.find("currentID");
    result["currentID"] = current != input.end() ? *current : JSON(nullptr);
    try {
        // The button panel's client was written against a serializer that escapes "/".
        return json::withEscapedSlashes(result.dump());
    } catch (const JSON::exception&) {
        // dump throws on text that is not valid UTF-8; the panel then gets an empty list, without
        // currentID.
        return R"({"cards":[]})";
    }
}

std::optional<std::string> squarePNG(std::string_view image, std::int64_t size)
{
    // A size of 1 becomes 16 and 1000 becomes 400, which also keeps the cast to int and 3 * edge
    // within range.
    const int edge = static_cast<int>(std::clamp(size, smallestEdge, largestEdge));
    // Thumbnail first, so a camera photo is never decoded whole just to become a button.
    const auto thumbnail = uprightThumbnail(image, 3 * edge);
    if (!thumbnail) return std::nullopt;
    const int side = std::min(thumbnail->width, thumbnail->height);
    if (side <= 0) return std::nullopt;
    // Takes the centred square: a 300 by 200 thumbnail gives side 200 and starts at x 50, y 0. An
    // odd surplus leaves the extra pixel on the right or at the bottom.
    const RGBImage square = RowScaler::scaleRegion(*thumbnail, (thumbnail->width - side) / 2,
                                                   (thumbnail->height - side) / 2, side, side, edge, edge);
    return encodePNG(square);
}

} // namespace kelvane::RemotePhoto

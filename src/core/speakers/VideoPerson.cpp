/*
 * Maps a VideoPerson to and from JSON through one field table, so writing and reading use the same
 * keys.
 */
#include "core/speakers/VideoPerson.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// The German keys are the outside format; renaming a member leaves them unchanged.
constexpr auto videoPersonFields = std::tuple{
    json::field("nr", &VideoPerson::nr),
    json::field("geschlecht", &VideoPerson::gender),
    json::field("karte", &VideoPerson::card),
};

} // namespace

void to_json(JSON& j, const VideoPerson& p) { json::putFields(j, p, videoPersonFields); }
void from_json(const JSON& j, VideoPerson& p) { p = json::readFields(j, videoPersonFields); }

} // namespace kelvane

#include "core/propresenter/ProPresenterService.hpp"

namespace kelvane {

namespace {

constexpr auto proPresenterPlaylistFields =
    std::make_tuple(json::field("id", &ProPresenterPlaylist::id), json::field("name", &ProPresenterPlaylist::name));

} // namespace

void to_json(JSON& j, const ProPresenterPlaylist& v) { json::putFields(j, v, proPresenterPlaylistFields); }
void from_json(const JSON& j, ProPresenterPlaylist& v) { v = json::readFields(j, proPresenterPlaylistFields); }

} // namespace kelvane

/*
 * Converts the guest-network status to and from JSON, with one field table serving both
 * directions.
 */
#include "core/records/GuestNetStatus.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// Each key is spelled only here. A member added to the struct without an entry stays out of the
// JSON and holds its default after reading.
constexpr auto guestNetStatusFields = std::make_tuple(
    json::field("enabled", &GuestNetStatus::enabled), json::field("mode", &GuestNetStatus::mode),
    json::field("active", &GuestNetStatus::active), json::field("interface", &GuestNetStatus::interface),
    json::field("address", &GuestNetStatus::address), json::field("url", &GuestNetStatus::url),
    json::field("networks", &GuestNetStatus::networks), json::field("note", &GuestNetStatus::note),
    json::field("defaultRouteWarning", &GuestNetStatus::defaultRouteWarning),
    json::field("phonesGuest", &GuestNetStatus::phonesGuest), json::field("phonesLocal", &GuestNetStatus::phonesLocal),
    json::field("phonesOnline", &GuestNetStatus::phonesOnline));

} // namespace

void to_json(JSON& j, const GuestNetStatus& v) { json::putFields(j, v, guestNetStatusFields); }
// Replaces the whole record, the list of networks included, rather than merging into it.
void from_json(const JSON& j, GuestNetStatus& v) { v = json::readFields(j, guestNetStatusFields); }

} // namespace kelvane

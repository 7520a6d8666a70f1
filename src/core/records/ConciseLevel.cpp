/*
 * Delegates both JSON directions to the shared codec, so no level name is spelled here.
 */
#include "core/records/ConciseLevel.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

void to_json(JSON& j, ConciseLevel v) { j = json::encode(v); }
void from_json(const JSON& j, ConciseLevel& v) { v = json::decode<ConciseLevel>(j); }

} // namespace kelvane

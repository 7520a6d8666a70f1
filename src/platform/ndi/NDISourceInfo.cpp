#include "platform/ndi/NDISourceInfo.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

constexpr auto nDISourceInfoFields =
    std::make_tuple(json::field("name", &NDISourceInfo::name), json::field("url", &NDISourceInfo::url));

} // namespace

void to_json(JSON& j, const NDISourceInfo& v) { json::putFields(j, v, nDISourceInfoFields); }
void from_json(const JSON& j, NDISourceInfo& v) { v = json::readFields(j, nDISourceInfoFields); }

} // namespace kelvane

#include "platform/ndi/NDISourceInfo.hpp"

namespace kelvane {

namespace {

constexpr auto nDISourceInfoFields =
    std::make_tuple(json::field("name", &NDISourceInfo::name), json::field("url", &NDISourceInfo::url));

} // namespace

void to_json(Json& j, const NDISourceInfo& v) { json::putFields(j, v, nDISourceInfoFields); }
void from_json(const Json& j, NDISourceInfo& v) { v = json::readFields(j, nDISourceInfoFields); }

} // namespace kelvane

#include "server/RequestHelpers.hpp"

#include <cmath>

namespace kelvane {

bool isSafePathComponent(std::string_view text)
{
    if (text.empty() || text.size() > 200) return false;
    if (text.front() == '.') return false;
    for (unsigned char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

std::optional<Json> jsonValue(std::string_view body, std::string_view key)
{
    Json parsed = Json::parse(body, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    auto it = parsed.find(key);
    if (it == parsed.end()) return std::nullopt;
    return *it;
}

std::optional<std::string> jsonString(std::string_view body, std::string_view key)
{
    auto v = jsonValue(body, key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

std::optional<bool> jsonBool(std::string_view body, std::string_view key)
{
    auto v = jsonValue(body, key);
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

std::optional<double> jsonNumber(std::string_view body, std::string_view key)
{
    auto v = jsonValue(body, key);
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

std::optional<double> jsonSeconds(std::string_view body, std::string_view key)
{
    auto v = jsonNumber(body, key);
    if (!v || !std::isfinite(*v) || *v < 0) return std::nullopt;
    return v;
}

} // namespace kelvane

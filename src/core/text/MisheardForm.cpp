#include "core/text/MisheardForm.hpp"

namespace kelvane {

void to_json(Json& j, const MisheardForm& m)
{
    if (!m.replace && m.context.empty()) {
        j = m.heard;
        return;
    }
    j = Json::object();
    json::put(j, "heard", m.heard);
    json::put(j, "replace", m.replace);
    if (!m.context.empty()) json::put(j, "context", m.context);
}

void from_json(const Json& j, MisheardForm& m)
{
    if (j.is_string()) {
        m = MisheardForm{j.get<std::string>(), std::nullopt, {}};
        return;
    }
    if (!j.is_object()) json::typeMismatch(j, "string or object");
    m.heard = json::require<std::string>(j, "heard");
    m.replace = json::optional<std::string>(j, "replace");
    if (m.replace && m.replace->empty()) m.replace.reset();
    m.context = json::valueOr<std::vector<std::string>>(j, "context", {});
}

} // namespace kelvane

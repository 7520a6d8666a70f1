#include "core/text/GlossaryEntry.hpp"

namespace kelvane {

void to_json(Json& j, const GlossaryEntry& e)
{
    j = Json::object();
    json::put(j, "term", e.term);
    json::put(j, "translations", e.translations);
    json::put(j, "note", e.note);
    if (!e.group.empty()) json::put(j, "group", e.group);
    json::put(j, "core", e.core);
    if (!e.rule.empty()) json::put(j, "rule", e.rule);
    if (!e.misheard.empty()) json::put(j, "misheard", e.misheard);
    if (e.uncertain) json::put(j, "uncertain", e.uncertain);
}

void from_json(const Json& j, GlossaryEntry& e)
{
    e.term = json::require<std::string>(j, "term");
    e.translations = json::valueOr<std::map<std::string, std::string>>(j, "translations", {});
    e.note = json::valueOr<std::string>(j, "note", "");
    e.group = json::valueOr<std::string>(j, "group", "");
    e.core = json::optional<bool>(j, "core");
    e.rule = json::valueOr<std::string>(j, "rule", "");
    e.misheard = json::valueOr<std::vector<MisheardForm>>(j, "misheard", {});
    e.uncertain = json::valueOr<bool>(j, "uncertain", false);
}

} // namespace kelvane

#include "server/SettingsForTechnician.hpp"

#include "core/util/JSON.hpp"
#include "server/format/ServerJSON.hpp"

namespace kelvane {

std::string settingsForTechnician(std::string_view settings)
{
    JSON document = JSON::parse(settings, nullptr, false);
    if (document.is_discarded() || !document.is_object()) return std::string(settings);
    if (auto tokens = document.find("tokens"); tokens != document.end() && tokens->is_object())
        for (auto& [name, value] : tokens->items())
            if (value.is_string()) value = !value.get_ref<const std::string&>().empty();
    if (auto cueDirector = document.find("regie"); cueDirector != document.end() && cueDirector->is_object())
        if (auto token = cueDirector->find("remoteToken"); token != cueDirector->end() && token->is_string())
            *token = token->get_ref<const std::string&>().empty() ? "" : "(gesetzt)";
    return jsonText(document);
}

} // namespace kelvane

/*
 * Parses the settings, swaps the strings under tokens for true or false and the remote token for a
 * marker, then writes the document out again.
 */
#include "server/SettingsForTechnik.hpp"

#include "core/util/JSON.hpp"
#include "server/ServerJSON.hpp"

namespace kelvane {

std::string settingsForTechnik(std::string_view settings)
{
    // The final false makes a parse error a discarded value instead of an exception, so broken
    // text needs no catch.
    JSON document = JSON::parse(settings, nullptr, false);
    if (document.is_discarded() || !document.is_object()) return std::string(settings);
    if (auto tokens = document.find("tokens"); tokens != document.end() && tokens->is_object())
        for (auto& [name, value] : tokens->items())
            if (value.is_string()) value = !value.get_ref<const std::string&>().empty();
    if (auto regie = document.find("regie"); regie != document.end() && regie->is_object())
        if (auto token = regie->find("remoteToken"); token != regie->end() && token->is_string())
            *token = token->get_ref<const std::string&>().empty() ? "" : "(gesetzt)";
    return jsonText(document);
}

} // namespace kelvane

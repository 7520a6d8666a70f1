#include "core/platform_client/AccountVoice.hpp"

#include "core/platform_client/PlatformJSON.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

std::string accountVoiceText(const JSON& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

// A present key of the wrong kind fails; missing and null count as absent.
bool accountVoiceOptionalText(const JSON& object, const char* key, std::optional<std::string>& out)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

} // namespace

std::string AccountVoice::anzeige() const
{
    if (wahl && !wahl->displayName.empty()) return wahl->displayName;
    if (standard && !standard->displayName.empty()) return standard->displayName + " (Standard)";
    return "Standardstimme";
}

std::string AccountVoice::Option::anzeige() const
{
    const std::string name = displayName.value_or("");
    if (art == "standard") return name.empty() ? "Standardstimme" : name + " (Standard)";
    if (art == "klon") return "Stimme von " + name;
    return name.empty() ? wahl : name;
}

std::optional<AccountVoice> AccountVoice::off(const JSON& object)
{
    if (!object.is_object()) return std::nullopt;
    const auto sprache = object.find("sprache");
    const auto name = object.find("name");
    if (sprache == object.end() || !sprache->is_string() || name == object.end() || !name->is_string())
        return std::nullopt;
    AccountVoice stimme;
    stimme.sprache = sprache->get<std::string>();
    stimme.name = name->get<std::string>();
    if (const auto it = object.find("wahl"); it != object.end() && !it->is_null()) {
        if (!it->is_object()) return std::nullopt;
        stimme.wahl =
            Choice{accountVoiceText(*it, "art"), accountVoiceText(*it, "id"), accountVoiceText(*it, "anzeigeName")};
    }
    if (const auto it = object.find("standard"); it != object.end() && !it->is_null()) {
        if (!it->is_object()) return std::nullopt;
        stimme.standard = Standard{accountVoiceText(*it, "id"), accountVoiceText(*it, "anzeigeName")};
    }
    if (const auto it = object.find("optionen"); it != object.end() && !it->is_null()) {
        if (!it->is_array()) return std::nullopt;
        std::vector<Option> optionen;
        for (const auto& element : *it) {
            if (!element.is_object()) return std::nullopt;
            Option option{accountVoiceText(element, "wahl"), accountVoiceText(element, "art"), std::nullopt};
            if (const auto n = element.find("anzeigeName"); n != element.end() && n->is_string())
                option.displayName = n->get<std::string>();
            optionen.push_back(std::move(option));
        }
        stimme.optionen = std::move(optionen);
    }
    if (!accountVoiceOptionalText(object, "aktuell", stimme.aktuell)) return std::nullopt;
    return stimme;
}

std::optional<std::vector<AccountVoice>> AccountVoice::antwort(std::string_view bytes)
{
    auto parsed = platform::parse(bytes);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    std::vector<AccountVoice> stimmen;
    const auto choice = parsed->find("auswahl");
    if (choice == parsed->end() || !choice->is_array()) return stimmen;
    for (const auto& element : *choice)
        if (auto stimme = off(element)) stimmen.push_back(std::move(*stimme));
    return stimmen;
}

JSON accountVoiceJSON(const AccountVoice& stimme)
{
    JSON j = {{"sprache", stimme.sprache}, {"name", stimme.name}, {"anzeige", stimme.anzeige()}};
    if (stimme.wahl)
        j["wahl"] = {{"art", stimme.wahl->art}, {"id", stimme.wahl->id}, {"anzeigeName", stimme.wahl->displayName}};
    if (stimme.standard) j["standard"] = {{"id", stimme.standard->id}, {"anzeigeName", stimme.standard->displayName}};
    if (stimme.optionen) {
        JSON optionen = JSON::array();
        for (const auto& o : *stimme.optionen) {
            JSON option = {{"wahl", o.wahl}, {"art", o.art}, {"anzeige", o.anzeige()}};
            if (o.displayName) option["anzeigeName"] = *o.displayName;
            optionen.push_back(std::move(option));
        }
        j["optionen"] = std::move(optionen);
    }
    if (stimme.aktuell) j["aktuell"] = *stimme.aktuell;
    return j;
}

} // namespace kelvane

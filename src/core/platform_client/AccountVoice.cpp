/*
 * Reads the platform's voice list and writes it out again with labels for display. response()
 * parses the reply and hands each element to off(), which fills an AccountVoice or rejects the
 * element as a whole. accountVoiceJSON() writes such a value back under the keys it was read from
 * and adds the texts computed by the two display() methods.
 */
#include "core/platform_client/AccountVoice.hpp"

#include "core/platform_client/PlatformJSON.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// Missing, null and wrongly typed values all become empty text, so a bad inner field does not
// reject the voice, unlike accountVoiceOptionalText.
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

// An empty name falls through to the next source: a choice without a name and a default called
// "Anna" give "Anna (Standard)".
std::string AccountVoice::display() const
{
    if (choiceID && !choiceID->displayName.empty()) return choiceID->displayName;
    if (standard && !standard->displayName.empty()) return standard->displayName + " (Standard)";
    return "Standardstimme";
}

std::string AccountVoice::Option::display() const
{
    const std::string name = displayName.value_or("");
    if (art == "standard") return name.empty() ? "Standardstimme" : name + " (Standard)";
    if (art == "klon") return "Stimme von " + name;
    // For other kinds a missing or empty name falls back to the id that is sent back on picking.
    return name.empty() ? choiceID : name;
}

std::optional<AccountVoice> AccountVoice::off(const JSON& object)
{
    if (!object.is_object()) return std::nullopt;
    const auto language = object.find("sprache");
    const auto name = object.find("name");
    if (language == object.end() || !language->is_string() || name == object.end() || !name->is_string())
        return std::nullopt;
    AccountVoice voice;
    voice.language = language->get<std::string>();
    voice.name = name->get<std::string>();
    if (const auto it = object.find("wahl"); it != object.end() && !it->is_null()) {
        if (!it->is_object()) return std::nullopt;
        voice.choiceID =
            Choice{accountVoiceText(*it, "art"), accountVoiceText(*it, "id"), accountVoiceText(*it, "anzeigeName")};
    }
    if (const auto it = object.find("standard"); it != object.end() && !it->is_null()) {
        if (!it->is_object()) return std::nullopt;
        voice.standard = Standard{accountVoiceText(*it, "id"), accountVoiceText(*it, "anzeigeName")};
    }
    if (const auto it = object.find("optionen"); it != object.end() && !it->is_null()) {
        if (!it->is_array()) return std::nullopt;
        std::vector<Option> options;
        for (const auto& element : *it) {
            // One option that is no object rejects the whole voice, not just that option.
            if (!element.is_object()) return std::nullopt;
            Option option{accountVoiceText(element, "wahl"), accountVoiceText(element, "art"), std::nullopt};
            // A name that is no text stays unset rather than empty, so accountVoiceJSON() leaves
            // the key out.
            if (const auto n = element.find("anzeigeName"); n != element.end() && n->is_string())
                option.displayName = n->get<std::string>();
            options.push_back(std::move(option));
        }
        // An empty array is kept apart from an absent key: the first is written back as [], the
        // second not at all.
        voice.options = std::move(options);
    }
    if (!accountVoiceOptionalText(object, "aktuell", voice.current)) return std::nullopt;
    return voice;
}

std::optional<std::vector<AccountVoice>> AccountVoice::response(std::string_view bytes)
{
    auto parsed = platform::parse(bytes);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    std::vector<AccountVoice> voices;
    const auto choice = parsed->find("auswahl");
    // An object without a usable list gives an empty vector, which the caller can tell from the
    // nullopt of an unreadable reply.
    if (choice == parsed->end() || !choice->is_array()) return voices;
    // Rejected elements are dropped singly; the others keep their order.
    for (const auto& element : *choice)
        if (auto voice = off(element)) voices.push_back(std::move(*voice));
    return voices;
}

JSON accountVoiceJSON(const AccountVoice& voice)
{
    JSON j = {{"sprache", voice.language}, {"name", voice.name}, {"anzeige", voice.display()}};
    if (voice.choiceID)
        j["wahl"] = {
            {"art", voice.choiceID->art}, {"id", voice.choiceID->id}, {"anzeigeName", voice.choiceID->displayName}};
    if (voice.standard) j["standard"] = {{"id", voice.standard->id}, {"anzeigeName", voice.standard->displayName}};
    if (voice.options) {
        JSON options = JSON::array();
        for (const auto& o : *voice.options) {
            // Here "wahl" is the option's id as text, while at the top level the same key holds an
            // object.
            JSON option = {{"wahl", o.choiceID}, {"art", o.art}, {"anzeige", o.display()}};
            if (o.displayName) option["anzeigeName"] = *o.displayName;
            options.push_back(std::move(option));
        }
        j["optionen"] = std::move(options);
    }
    if (voice.current) j["aktuell"] = *voice.current;
    return j;
}

} // namespace kelvane

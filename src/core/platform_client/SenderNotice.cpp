#include "core/platform_client/SenderNotice.hpp"

#include "core/platform_client/PlatformJSON.hpp"
#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

const char* const takeoverText = "Die Übersetzung wurde auf der Website übernommen. Dieser Computer sendet nicht mehr. "
                                 "Erst wieder starten, wenn dort gestoppt wurde.";

bool isText(const JSON& object, const char* key, std::string_view expected)
{
    auto it = object.find(key);
    return it != object.end() && it->is_string() && it->get_ref<const std::string&>() == expected;
}

std::optional<std::string> textOf(const JSON* object, const char* key)
{
    if (!object || !object->is_object()) return std::nullopt;
    auto it = object->find(key);
    if (it == object->end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

SenderNotice activeSenderNotice(const JSON& error)
{
    const JSON* sender = json::member(json::member(error, "details"), "sender");
    const auto art = textOf(sender, "art");
    const auto name = textOf(sender, "name");
    const auto sinceText = textOf(sender, "seit");
    std::string who;
    if (art && *art == "browser")
        who = "die Website (Browser)";
    else if (name)
        who = "\u201e" + *name + "\u201c";
    else
        who = "ein anderes Gerät";
    std::string since;
    if (sinceText) {
        if (auto when = platform::datum(*sinceText)) since = " seit " + text::formatGermanDate(*when, "HH:mm");
    }
    return SenderNotice::senderActive("Gerade sendet schon " + who + since +
                                      ". Pro Gemeinde kann nur ein Gerät gleichzeitig übersetzen \u2013 bitte dort "
                                      "zuerst stoppen.");
}

} // namespace

std::optional<SenderNotice> SenderNotice::read(const JSON& value)
{
    if (value.is_array()) {
        for (const auto& element : value)
            if (auto found = read(element)) return found;
        return std::nullopt;
    }
    if (!value.is_object()) return std::nullopt;
    if (auto answers = value.find("antworten"); answers != value.end()) return read(*answers);
    if (isText(value, "type", "ende") && isText(value, "grund", "uebernommen")) return adopted(takeoverText);
    const JSON* error = nullptr;
    if (auto f = value.find("fehler"); f != value.end() && f->is_object())
        error = &*f;
    else if (isText(value, "type", "fehler"))
        error = &value;
    if (!error || !isText(*error, "code", "sender_aktiv")) return std::nullopt;
    return activeSenderNotice(*error);
}

std::optional<SenderNotice> SenderNotice::read(std::string_view bytes)
{
    JSON parsed = JSON::parse(bytes, nullptr, false);
    if (parsed.is_discarded() || !(parsed.is_array() || parsed.is_object())) return std::nullopt;
    return read(parsed);
}

} // namespace kelvane

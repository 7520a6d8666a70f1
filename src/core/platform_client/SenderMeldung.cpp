#include "core/platform_client/SenderMeldung.hpp"

#include <charconv>
#include <ctime>

#include "core/text/Text.hpp"

namespace kelvane {

namespace {

const char* const takeoverText = "Die Übersetzung wurde auf der Website übernommen. Dieser Mac sendet nicht mehr. "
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

bool digits(std::string_view s, std::size_t at, std::size_t count, int& out)
{
    if (at + count > s.size()) return false;
    for (std::size_t i = at; i < at + count; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    std::from_chars(s.data() + at, s.data() + at + count, out);
    return true;
}

// An internet date and time (RFC 3339), with or without fractional seconds.
std::optional<double> parseInternetTime(std::string_view s)
{
    int year, month, day, hour, minute, second;
    if (!digits(s, 0, 4, year) || s.size() < 19 || s[4] != '-' || !digits(s, 5, 2, month) || s[7] != '-' ||
        !digits(s, 8, 2, day) || (s[10] != 'T' && s[10] != 't') || !digits(s, 11, 2, hour) || s[13] != ':' ||
        !digits(s, 14, 2, minute) || s[16] != ':' || !digits(s, 17, 2, second))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    std::size_t at = 19;
    double fraction = 0;
    if (at < s.size() && s[at] == '.') {
        std::size_t start = ++at;
        double scale = 0.1;
        while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
            fraction += (s[at] - '0') * scale;
            scale /= 10;
            ++at;
        }
        if (at == start) return std::nullopt;
    }
    int offset = 0;
    if (at < s.size() && (s[at] == 'Z' || s[at] == 'z')) {
        ++at;
    } else if (at < s.size() && (s[at] == '+' || s[at] == '-')) {
        int oh, om;
        if (!digits(s, at + 1, 2, oh) || at + 3 >= s.size() || s[at + 3] != ':' || !digits(s, at + 4, 2, om))
            return std::nullopt;
        offset = (oh * 60 + om) * 60 * (s[at] == '-' ? -1 : 1);
        at += 6;
    } else {
        return std::nullopt;
    }
    if (at != s.size()) return std::nullopt;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return static_cast<double>(::timegm(&tm) - offset) + fraction;
}

SenderMeldung activeSenderNotice(const JSON& fehler)
{
    const JSON* sender = json::member(json::member(fehler, "details"), "sender");
    const auto art = textOf(sender, "art");
    const auto name = textOf(sender, "name");
    const auto seit = textOf(sender, "seit");
    std::string who;
    if (art && *art == "browser")
        who = "die Website (Browser)";
    else if (name)
        who = "\u201e" + *name + "\u201c";
    else
        who = "ein anderer Mac";
    std::string since;
    if (seit) {
        if (auto when = parseInternetTime(*seit)) since = " seit " + text::formatGermanDate(*when, "HH:mm");
    }
    return SenderMeldung::senderAktiv("Gerade sendet schon " + who + since +
                                      ". Pro Gemeinde kann nur ein Gerät gleichzeitig übersetzen \u2013 bitte dort "
                                      "zuerst stoppen.");
}

} // namespace

std::optional<SenderMeldung> SenderMeldung::lesen(const JSON& value)
{
    if (value.is_array()) {
        for (const auto& element : value)
            if (auto found = lesen(element)) return found;
        return std::nullopt;
    }
    if (!value.is_object()) return std::nullopt;
    if (auto antworten = value.find("antworten"); antworten != value.end()) return lesen(*antworten);
    if (isText(value, "type", "ende") && isText(value, "grund", "uebernommen")) return uebernommen(takeoverText);
    const JSON* fehler = nullptr;
    if (auto f = value.find("fehler"); f != value.end() && f->is_object())
        fehler = &*f;
    else if (isText(value, "type", "fehler"))
        fehler = &value;
    if (!fehler || !isText(*fehler, "code", "sender_aktiv")) return std::nullopt;
    return activeSenderNotice(*fehler);
}

std::optional<SenderMeldung> SenderMeldung::lesen(std::string_view bytes)
{
    JSON parsed = JSON::parse(bytes, nullptr, false);
    if (parsed.is_discarded() || !(parsed.is_array() || parsed.is_object())) return std::nullopt;
    return lesen(parsed);
}

} // namespace kelvane

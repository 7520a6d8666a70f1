/*
 * Holds the logic of the audio interface output: which lines are to be opened, how a change from
 * outside is checked, and how the record is stored. The main line lives in the fields language,
 * channels and gainDb, the others in extras; lines() merges both, and hasOriginal() relies on that
 * merge. apply() edits the record in place, key by key, while from_json builds a new one and
 * brings its main gain into range.
 */
#include "core/settings/InterfaceOutputSettings.hpp"

#include <cmath>
#include <set>

#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

constexpr std::size_t maxExtras = 32;
constexpr std::size_t maxConfirmedDevices = 64;
constexpr std::size_t maxDeviceUIDLength = 512;
constexpr std::size_t maxDeviceNameLength = 256;

// Counts code points; device names and identifiers are never decomposed text.
std::size_t characterCount(const std::string& s)
{
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so "Gerät" counts as 5
    // although it takes 6 bytes.
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string outputCodeWithoutBlanks(const std::string& s)
{
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t b = 0, e = s.size();
    while (b < e && blank(s[b])) ++b;
    while (e > b && blank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

} // namespace

// Decibels to an amplitude factor: 0 gives 1.0, -20 gives 0.1.
double InterfaceOutputSettings::gainLinear() const { return std::pow(10.0, gainDb / 20.0); }

std::vector<InterfaceLine> InterfaceOutputSettings::lines() const
{
    std::vector<InterfaceLine> out{InterfaceLine::make(language, channels, gainDb)};
    // Seeding the set with the main language makes the main line win over an extra of the same
    // language. With language "en" and extras "de", "en", "de" the result is "en" and the first
    // "de".
    std::set<std::string> seen{language};
    for (const auto& extra : extras)
        if (seen.insert(extra.language).second) out.push_back(extra);
    return out;
}

bool InterfaceOutputSettings::hasOriginal() const
{
    for (const auto& line : lines())
        if (line.isOriginal()) return true;
    return false;
}

// A key that is absent or has the wrong JSON type is passed over and does not count as an error;
// false comes from a change that is no object, a bad language or channel code, or a bad entry in
// extras.
bool InterfaceOutputSettings::apply(const JSON& change)
{
    if (!change.is_object()) return false;
    bool ok = true;
    auto find = [&](const char* key) -> const JSON* {
        auto it = change.find(key);
        return it == change.end() ? nullptr : &*it;
    };

    if (auto* v = find("enabled"); v && v->is_boolean()) enabled = v->get<bool>();
    if (auto* v = find("language"); v && v->is_string()) {
        std::string code = text::asciiLower(outputCodeWithoutBlanks(v->get<std::string>()));
        if (InterfaceLine::validCode(code))
            language = std::move(code);
        else
            ok = false;
    }
    if (auto* v = find("deviceUID"); v && v->is_string()) {
        const auto& text = v->get_ref<const std::string&>();
        // A text that is too long is dropped silently: the old value stays and the result is not
        // turned to false, unlike with a bad language code.
        if (characterCount(text) <= maxDeviceUIDLength) deviceUID = text;
    }
    if (auto* v = find("deviceName"); v && v->is_string()) {
        const auto& text = v->get_ref<const std::string&>();
        if (characterCount(text) <= maxDeviceNameLength) deviceName = text;
    }
    if (auto* v = find("channels"); v && v->is_string()) {
        if (auto parsed = InterfaceChannels::fromCode(v->get_ref<const std::string&>()))
            channels = *parsed;
        else
            ok = false;
    }
    if (auto* v = find("extras"); v && v->is_array()) {
        // Checked over the whole array first: one element that is no object leaves the present
        // extras untouched, without an error.
        bool allObjects = true;
        for (const auto& item : *v) allObjects = allObjects && item.is_object();
        if (allObjects) {
            std::vector<InterfaceLine> next;
            for (std::size_t i = 0; i < v->size() && i < maxExtras; ++i) {
                const JSON& item = (*v)[i];
                auto lang = item.find("language");
                auto chan = item.find("channels");
                std::optional<InterfaceChannels> parsed;
                std::string code;
                if (lang != item.end() && lang->is_string()) code = text::asciiLower(lang->get<std::string>());
                if (chan != item.end() && chan->is_string())
                    parsed = InterfaceChannels::fromCode(chan->get<std::string>());
                if (code.empty() || !InterfaceLine::validCode(code) || !parsed) {
                    // The entry is left out, yet the remaining ones still replace the old list
                    // below.
                    ok = false;
                    continue;
                }
                double gain = 0;
                if (auto g = item.find("gainDb"); g != item.end() && g->is_number()) gain = g->get<double>();
                if (!std::isfinite(gain)) gain = 0;
                next.push_back(InterfaceLine::make(std::move(code), *parsed, gain));
            }
            extras = std::move(next);
        }
    }
    if (auto* v = find("confirmedRoomDevices"); v && v->is_array()) {
        bool allStrings = true;
        for (const auto& item : *v) allStrings = allStrings && item.is_string();
        if (allStrings) {
            std::vector<std::string> next;
            for (std::size_t i = 0; i < v->size() && i < maxConfirmedDevices; ++i)
                next.push_back((*v)[i].get<std::string>());
            confirmedRoomDevices = std::move(next);
        }
    }
    if (auto* v = find("gainDb"); v && v->is_number()) {
        double gain = v->get<double>();
        // Rounded to tenths first, so -3.14 becomes -3.1; clamping comes last so that the stored
        // value ends inside the allowed range.
        if (std::isfinite(gain)) gainDb = InterfaceLine::clampGain(std::round(gain * 10.0) / 10.0);
    }
    return ok;
}

namespace {

constexpr auto interfaceOutputSettingsFields = std::tuple{
    json::field("enabled", &InterfaceOutputSettings::enabled),
    json::field("language", &InterfaceOutputSettings::language),
    json::field("deviceUID", &InterfaceOutputSettings::deviceUID),
    json::field("deviceName", &InterfaceOutputSettings::deviceName),
    json::field("channels", &InterfaceOutputSettings::channels),
    json::field("gainDb", &InterfaceOutputSettings::gainDb),
    json::field("extras", &InterfaceOutputSettings::extras),
    json::field("confirmedRoomDevices", &InterfaceOutputSettings::confirmedRoomDevices),
};

} // namespace

void to_json(JSON& j, const InterfaceOutputSettings& s) { json::putFields(j, s, interfaceOutputSettingsFields); }

void from_json(const JSON& j, InterfaceOutputSettings& s)
{
    // The function passed in works on the record after it has been read. A stored gainDb is
    // clamped here but, unlike in apply(), not rounded.
    s = json::readLenient(j, interfaceOutputSettingsFields, [](InterfaceOutputSettings read) {
        read.gainDb = InterfaceLine::clampGain(read.gainDb);
        return read;
    });
}

} // namespace kelvane

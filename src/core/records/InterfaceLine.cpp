/*
 * Builds output lines, checks their codes, turns their gain into a linear factor and converts them
 * to and from JSON. Both make and from_json bring the gain into range through clampGain, whereas a
 * line filled in member by member keeps the gain it was given. validCode is a separate step that
 * make does not run.
 */
#include "core/records/InterfaceLine.hpp"

#include <algorithm>
#include <cmath>

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

double InterfaceLine::clampGain(double gainDb) { return std::clamp(gainDb, gainMinDb, gainMaxDb); }

InterfaceLine InterfaceLine::make(std::string language, InterfaceChannels channels, double gainDb)
{
    return InterfaceLine{std::move(language), channels, clampGain(gainDb)};
}

bool InterfaceLine::validCode(std::string_view text)
{
    if (text == originalCode) return true;
    std::size_t i = 0;
    while (i < text.size() && isLower(text[i])) ++i;
    // Here i is the length of the lowercase prefix: "en" gives 2 and goes on, while "e" (1),
    // "engl" (4) and "EN" (0) end here.
    if (i < 2 || i > 3) return false;
    if (i == text.size()) return true;
    if (text[i] != '-') return false;
    std::string_view region = text.substr(i + 1);
    // For "de-at" the region is "at". A bare "de-" leaves an empty region and fails on length; a
    // second hyphen fails the character test below.
    if (region.size() < 2 || region.size() > 8) return false;
    return std::all_of(region.begin(), region.end(), [](char c) { return isLower(c) || isDigit(c); });
}

// Decibels to an amplitude factor: 0 gives 1, -40 gives 0.01 and 12 gives about 3.98.
double InterfaceLine::gainLinear() const { return std::pow(10.0, gainDb / 20.0); }

namespace {

constexpr auto interfaceLineFields = std::tuple{
    json::field("language", &InterfaceLine::language),
    json::field("channels", &InterfaceLine::channels),
    json::field("gainDb", &InterfaceLine::gainDb),
};

// Works on its own copy and hands it back: a gain of 30 becomes 12, one of -60 becomes -40.
InterfaceLine withClampedGain(InterfaceLine line)
{
    line.gainDb = InterfaceLine::clampGain(line.gainDb);
    return line;
}

} // namespace

void to_json(JSON& j, const InterfaceLine& l) { json::putFields(j, l, interfaceLineFields); }
void from_json(const JSON& j, InterfaceLine& l) { l = json::readLenient(j, interfaceLineFields, withClampedGain); }

} // namespace kelvane

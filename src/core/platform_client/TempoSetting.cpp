#include "core/platform_client/TempoSetting.hpp"

#include "core/platform_client/PlatformJSON.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

std::string_view toString(TempoSetting::Mode mode) { return mode == TempoSetting::Mode::manual ? "manuell" : "auto"; }

std::string_view toString(TempoSetting::BaseTempo baseTempo)
{
    switch (baseTempo) {
    case TempoSetting::BaseTempo::quiet: return "ruhig";
    case TempoSetting::BaseTempo::normal: return "normal";
    case TempoSetting::BaseTempo::brisk: return "zuegig";
    }
    return "normal";
}

std::optional<TempoSetting::Mode> tempoModeFromString(std::string_view text)
{
    for (auto m : TempoSetting::allModes)
        if (toString(m) == text) return m;
    return std::nullopt;
}

std::optional<TempoSetting::BaseTempo> baseTempoFromString(std::string_view text)
{
    for (auto g : TempoSetting::allBaseTempos)
        if (toString(g) == text) return g;
    return std::nullopt;
}

std::optional<TempoSetting> TempoSetting::read(const JSON* object)
{
    if (!object || !object->is_object()) return std::nullopt;
    auto modeText = platform::text(*object, "modus");
    auto reasonText = platform::text(*object, "grund");
    auto speedUp = platform::flag(*object, "beschleunigen");
    if (!modeText || !reasonText || !speedUp) return std::nullopt;
    auto mode = tempoModeFromString(*modeText);
    auto baseTempo = baseTempoFromString(*reasonText);
    if (!mode || !baseTempo) return std::nullopt;
    return TempoSetting{*mode, *baseTempo, *speedUp};
}

} // namespace kelvane

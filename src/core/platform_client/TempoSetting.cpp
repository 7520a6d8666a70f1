#include "core/platform_client/TempoSetting.hpp"

#include "core/platform_client/PlatformJSON.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

std::string_view toString(TempoSetting::Modus modus)
{
    return modus == TempoSetting::Modus::manual ? "manuell" : "auto";
}

std::string_view toString(TempoSetting::Grund grund)
{
    switch (grund) {
    case TempoSetting::Grund::quiet: return "ruhig";
    case TempoSetting::Grund::normal: return "normal";
    case TempoSetting::Grund::brisk: return "zuegig";
    }
    return "normal";
}

std::optional<TempoSetting::Modus> tempoModeFromString(std::string_view text)
{
    for (auto m : TempoSetting::allModes)
        if (toString(m) == text) return m;
    return std::nullopt;
}

std::optional<TempoSetting::Grund> tempoReasonFromString(std::string_view text)
{
    for (auto g : TempoSetting::allReasons)
        if (toString(g) == text) return g;
    return std::nullopt;
}

std::optional<TempoSetting> TempoSetting::lesen(const JSON* object)
{
    if (!object || !object->is_object()) return std::nullopt;
    auto modeText = platform::text(*object, "modus");
    auto reasonText = platform::text(*object, "grund");
    auto beschleunigen = platform::flag(*object, "beschleunigen");
    if (!modeText || !reasonText || !beschleunigen) return std::nullopt;
    auto modus = tempoModeFromString(*modeText);
    auto grund = tempoReasonFromString(*reasonText);
    if (!modus || !grund) return std::nullopt;
    return TempoSetting{*modus, *grund, *beschleunigen};
}

} // namespace kelvane

#include "core/platform_client/TempoRegler.hpp"

#include "core/platform_client/PlattformJSON.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

std::string_view toString(TempoRegler::Modus modus)
{
    return modus == TempoRegler::Modus::manuell ? "manuell" : "auto";
}

std::string_view toString(TempoRegler::Grund grund)
{
    switch (grund) {
    case TempoRegler::Grund::ruhig: return "ruhig";
    case TempoRegler::Grund::normal: return "normal";
    case TempoRegler::Grund::zuegig: return "zuegig";
    }
    return "normal";
}

std::optional<TempoRegler::Modus> tempoModusFromString(std::string_view text)
{
    for (auto m : TempoRegler::alleModi)
        if (toString(m) == text) return m;
    return std::nullopt;
}

std::optional<TempoRegler::Grund> tempoGrundFromString(std::string_view text)
{
    for (auto g : TempoRegler::alleGruende)
        if (toString(g) == text) return g;
    return std::nullopt;
}

std::optional<TempoRegler> TempoRegler::lesen(const JSON* object)
{
    if (!object || !object->is_object()) return std::nullopt;
    auto modusText = plattform::text(*object, "modus");
    auto grundText = plattform::text(*object, "grund");
    auto beschleunigen = plattform::flag(*object, "beschleunigen");
    if (!modusText || !grundText || !beschleunigen) return std::nullopt;
    auto modus = tempoModusFromString(*modusText);
    auto grund = tempoGrundFromString(*grundText);
    if (!modus || !grund) return std::nullopt;
    return TempoRegler{*modus, *grund, *beschleunigen};
}

} // namespace kelvane

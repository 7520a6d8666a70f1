#include "core/platform_client/PlattformNachricht.hpp"

#include "core/platform_client/PlattformJSON.hpp"
#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

PlattformNachricht plattformFall(auto value) { return PlattformNachricht{std::move(value)}; }

std::string plattformGekuerzt(std::string text, std::size_t grenze, bool zeichen)
{
    const std::string_view kopf = text::prefixGraphemes(text, grenze);
    if (kopf.size() == text.size()) return text;
    if (!zeichen) return std::string(kopf);
    return std::string(text::prefixGraphemes(text, grenze - 1)) + "…";
}

PlattformNachricht plattformZeitplanMeldung(const JSON& m)
{
    auto art = plattform::text(m, "art");
    if (!art) return {};
    ZeitplanMeldung z;
    z.art = std::move(*art);
    z.ende = plattform::datum(m, "ende");
    if (const JSON* liste = plattform::wert(m, "verlaengern"); liste && liste->is_array()) {
        for (const auto& element : *liste) {
            if (!element.is_number()) continue;
            auto minuten = plattform::anzahl(element);
            if (minuten && (*minuten == 15 || *minuten == 30)) z.verlaengern.push_back(*minuten);
        }
    }
    z.endeUhrzeit = plattform::text(m, "endeUhrzeit");
    z.text = plattform::text(m, "text");
    return plattformFall(PlattformNachricht::Zeitplan{std::move(z)});
}

} // namespace

PlattformNachricht PlattformNachricht::lesen(std::string_view bytes)
{
    auto parsed = plattform::parse(bytes);
    if (!parsed || !parsed->is_object()) return {};
    const JSON& m = *parsed;
    auto type = plattform::text(m, "type");
    if (!type) return {};

    if (*type == "bereit") {
        Bereit b;
        if (const JSON* laufend = plattform::objekt(m, "laufend"))
            b.laeuft = plattform::text(*laufend, "zustand") == "laeuft";
        if (const JSON* gemeinde = plattform::objekt(m, "gemeinde")) b.gemeinde = plattform::text(*gemeinde, "name");
        b.dolmetscher = plattform::flag(m, "dolmetscher").value_or(false);
        return plattformFall(b);
    }
    if (*type == "status") return plattformFall(Status{PlattformStatus::lesen(m)});
    if (*type == "satz") {
        auto sprache = plattform::text(m, "sprache");
        auto text = plattform::text(m, "text");
        if (!sprache || !text) return {};
        return plattformFall(Satz{std::move(*sprache), std::move(*text)});
    }
    if (*type == "fehler")
        return plattformFall(
            Fehler{plattformGekuerzt(plattform::text(m, "code").value_or("fehler"), codeGrenze, false),
                   plattformGekuerzt(plattform::text(m, "nachricht").value_or(std::string(fehlerStandard)), textGrenze,
                                     true)});
    if (*type == "uebernommen")
        return plattformFall(Uebernommen{plattformGekuerzt(
            plattform::text(m, "nachricht").value_or(std::string(uebernommenStandard)), textGrenze, true)});
    if (*type == "waechter") {
        auto text = plattform::text(m, "text");
        if (!text || text->empty()) return {};
        return plattformFall(Waechter{plattform::text(m, "art").value_or(""), std::move(*text)});
    }
    if (*type == "zeitplan") return plattformZeitplanMeldung(m);
    if (*type == "pong") return plattformFall(Pong{});
    return {};
}

} // namespace kelvane

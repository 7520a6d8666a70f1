#include "app/speakerpicture/ErkennungTexte.hpp"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <map>

#include "app/shell/UiText.hpp"
#include "core/speakers/VideoErkennung.hpp"

namespace kelvane {

namespace {

std::string erkennungTr(const char* text) { return QCoreApplication::translate("Kelvane", text).toStdString(); }

// "%1" of a looked-up pattern replaced by a value that is not looked up.
std::string erkennungMit(const char* muster, const std::string& wert)
{
    return QCoreApplication::translate("Kelvane", muster).arg(QString::fromStdString(wert)).toStdString();
}

std::string erkennungProzent(double anteil)
{
    return std::to_string(static_cast<long long>(std::round(anteil * 100))) + " %";
}

bool erkennungUrteilFrisch(const VideoSprecherStatus& status, double jetzt)
{
    return status.urteilGeschlecht && status.urteilT && jetzt - *status.urteilT <= erkennungUrteilSichtbar;
}

} // namespace

std::optional<std::size_t> ErkennungAnzeige::sprecherGesicht(const VideoAusschnitt& ausschnitt) const
{
    const VideoAusschnitt c = ausschnitt.clamped();
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < gesichter.size(); ++i) {
        const auto& g = gesichter[i];
        const double mx = g.x + g.b / 2;
        const double my = g.y + g.h / 2;
        const bool innen = c.x <= mx && mx <= c.x + c.b && c.y <= my && my <= c.y + c.h;
        if (innen && (!best || g.b > gesichter[*best].b)) best = i;
    }
    return best;
}

std::optional<std::string> ErkennungAnzeige::urteilText(double jetzt) const
{
    if (!erkennungUrteilFrisch(status, jetzt)) return std::nullopt;
    std::string text = *status.urteilGeschlecht == "w" ? erkennungTr(QT_TRANSLATE_NOOP("Kelvane", "Frau"))
                                                       : erkennungTr(QT_TRANSLATE_NOOP("Kelvane", "Mann"));
    if (status.urteilSicherheit) text += " · " + erkennungProzent(*status.urteilSicherheit);
    return text;
}

namespace ErkennungTexte {

std::string grundName(const std::string& grund)
{
    static const std::map<std::string, const char*> namen{
        {"start", QT_TRANSLATE_NOOP("Kelvane", "Start")},
        {"text", QT_TRANSLATE_NOOP("Kelvane", "Text")},
        {"cue", QT_TRANSLATE_NOOP("Kelvane", "Vorausschau")},
        {"bauchbinde", QT_TRANSLATE_NOOP("Kelvane", "Bauchbinde")},
        {"gesicht", QT_TRANSLATE_NOOP("Kelvane", "neues Gesicht")},
        {"gast", QT_TRANSLATE_NOOP("Kelvane", "Gast spricht")},
        {"wechsel", QT_TRANSLATE_NOOP("Kelvane", "nach Wechsel")},
        {"bild", QT_TRANSLATE_NOOP("Kelvane", "Bild")},
        {"dauernd", QT_TRANSLATE_NOOP("Kelvane", "immer")},
    };
    auto it = namen.find(grund);
    return it == namen.end() ? grund : erkennungTr(it->second);
}

ErkennungText zustandText(const VideoSprecherSettings& settings, const VideoSprecherStatus& status, bool ndiVerfuegbar)
{
    if (!settings.enabled) return {erkennungTr(QT_TRANSLATE_NOOP("Kelvane", "aus")), Farbton::grey};
    if (!ndiVerfuegbar || status.bild == "fehlt")
        return {erkennungTr(QT_TRANSLATE_NOOP("Kelvane", "NDI fehlt auf diesem Computer")), Farbton::orange};
    if (settings.ndiSource.empty())
        return {erkennungTr(QT_TRANSLATE_NOOP("Kelvane", "keine Bildquelle gewählt")), Farbton::orange};
    if (status.bild == "aus")
        return {erkennungTr(QT_TRANSLATE_NOOP("Kelvane", "bereit · startet mit der Sitzung")), Farbton::grey};
    if (status.bild == "empfaengt") {
        if (status.kostenGrenzeErreicht)
            return {erkennungTr(QT_TRANSLATE_NOOP("Kelvane", "Kostengrenze erreicht · beobachtet nur")),
                    Farbton::orange};
        if (status.scharf) {
            std::string gruende;
            for (const auto& g : status.gruende) gruende += (gruende.empty() ? "" : ", ") + grundName(g);
            std::string text = erkennungTr(QT_TRANSLATE_NOOP("Kelvane", "scharf · prüft"));
            if (!gruende.empty()) text += " (" + gruende + ")";
            return {text, Farbton::yellow};
        }
        std::string text = erkennungTr(QT_TRANSLATE_NOOP("Kelvane", "ruhig · beobachtet"));
        if (status.bildBreite > 0)
            text += " · " + std::to_string(status.bildBreite) + "×" + std::to_string(status.bildHoehe) + ", " +
                    std::to_string(static_cast<long long>(std::round(status.bildFps))) + " fps";
        return {text, Farbton::green};
    }
    return {erkennungTr(QT_TRANSLATE_NOOP("Kelvane", "sucht Bild …")), Farbton::orange};
}

std::string sprecherText(const VideoSprecherStatus& status)
{
    std::string basis;
    if (status.karte)
        basis = *status.karte;
    else if (status.geschlecht == "w")
        basis = erkennungTr(QT_TRANSLATE_NOOP("Kelvane", "Frauenstimme"));
    else if (status.geschlecht == "m")
        basis = erkennungTr(QT_TRANSLATE_NOOP("Kelvane", "Männerstimme"));
    else
        basis = erkennungTr(QT_TRANSLATE_NOOP("Kelvane", "noch niemand"));
    if (status.sprecher && !status.sprecher->empty() && *status.sprecher != basis)
        return basis + " · " + *status.sprecher;
    return basis;
}

std::string wechselText(const VideoSprecherStatus& status, const std::function<std::string(double)>& uhrzeit,
                        const NumberFormat& format)
{
    if (status.wechsel.empty()) return erkennungTr(QT_TRANSLATE_NOOP("Kelvane", "noch keiner"));
    const auto& w = status.wechsel.back();
    std::string text = uhrzeit(w.entschiedenT) + " · ";
    if (!w.von.empty()) text += w.von + " → ";
    text += w.zu + " · " + LiveTexte::seconds(w.dauer, format) + " · ";
    if (w.veto)
        text += erkennungTr(QT_TRANSLATE_NOOP("Kelvane", "Veto (Ton)"));
    else if (w.rechtzeitig == false)
        text += erkennungTr(QT_TRANSLATE_NOOP("Kelvane", "erster Satz zu spät"));
    else
        text += erkennungTr(QT_TRANSLATE_NOOP("Kelvane", "rechtzeitig"));
    return text;
}

std::vector<ErkennungText> marken(const VideoSprecherStatus& status, double jetzt)
{
    std::vector<ErkennungText> out;
    if (status.erkennung == "erkannt")
        out.push_back({erkennungTr(QT_TRANSLATE_NOOP("Kelvane", "Person erkannt")), Farbton::green});
    else if (status.erkennung == "prueft")
        out.push_back({erkennungTr(QT_TRANSLATE_NOOP("Kelvane", "prüft")), Farbton::yellow});
    else if (status.erkennung == "keine")
        out.push_back({erkennungTr(QT_TRANSLATE_NOOP("Kelvane", "keine Person")), Farbton::grey});
    else
        out.push_back({erkennungTr(QT_TRANSLATE_NOOP("Kelvane", "wartet")), Farbton::grey});
    if (erkennungUrteilFrisch(status, jetzt)) {
        std::string text = *status.urteilGeschlecht == "w" ? erkennungTr(QT_TRANSLATE_NOOP("Kelvane", "erkannt: Frau"))
                                                           : erkennungTr(QT_TRANSLATE_NOOP("Kelvane", "erkannt: Mann"));
        if (status.urteilSicherheit) text += " · " + erkennungProzent(*status.urteilSicherheit);
        out.push_back({text, Farbton::yellow});
    }
    if (status.karte && !status.karte->empty())
        out.push_back({erkennungMit(QT_TRANSLATE_NOOP("Kelvane", "Karte: %1"), *status.karte), Farbton::green});
    if (status.entscheidungText && status.entscheidungT)
        // Both come from the engine in German; the window says them in its own language.
        out.push_back({uiText(VideoErkennung::vorZeit(jetzt - *status.entscheidungT)).toStdString() + " · " +
                           uiText(*status.entscheidungText).toStdString(),
                       Farbton::grey});
    else
        out.push_back({erkennungTr(QT_TRANSLATE_NOOP("Kelvane", "noch keine Entscheidung")), Farbton::grey});
    return out;
}

ErkennungOverlay overlay(const ErkennungAnzeige& anzeige, const VideoRaster& raster, const VideoAusschnitt& ausschnitt,
                         double w, double h, double jetzt)
{
    auto inPunkten = [w, h](double x, double y, double b, double hoehe) {
        return ErkennungRechteck{x * w / 100, y * h / 100, b * w / 100, hoehe * h / 100};
    };
    ErkennungOverlay out;
    if (anzeige.status.sprecherKachel) {
        const auto n = *anzeige.status.sprecherKachel;
        if (n >= 1 && n <= 1000)
            if (auto kachel = VideoAusschnitt::kachel(raster, static_cast<int>(n)))
                out.sprecherKachel = inPunkten(kachel->x, kachel->y, kachel->b, kachel->h);
    }
    const auto sprecher = anzeige.sprecherGesicht(ausschnitt);
    for (std::size_t i = 0; i < anzeige.gesichter.size(); ++i) {
        const auto& g = anzeige.gesichter[i];
        out.gesichter.push_back({inPunkten(g.x, g.y, g.b, g.h), sprecher == i});
    }
    if (sprecher)
        if (auto text = anzeige.urteilText(jetzt)) {
            const auto& rahmen = out.gesichter[*sprecher].rahmen;
            out.urteil = ErkennungOverlay::Label{*text, rahmen.x, std::max(0.0, rahmen.y - urteilAbstand)};
        }
    return out;
}

} // namespace ErkennungTexte

} // namespace kelvane

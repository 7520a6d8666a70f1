#include "app/speakerpicture/AusschnittEditor.hpp"

#include <algorithm>
#include <cmath>

namespace kelvane {

namespace {

double editorWeg(AusschnittPunkt a, AusschnittPunkt b) { return std::hypot(b.x - a.x, b.y - a.y); }

bool editorBewegtLinks(AusschnittGriff g)
{
    return g == AusschnittGriff::lo || g == AusschnittGriff::lu || g == AusschnittGriff::l;
}
bool editorBewegtOben(AusschnittGriff g)
{
    return g == AusschnittGriff::lo || g == AusschnittGriff::o || g == AusschnittGriff::ro;
}
bool editorBewegtRechts(AusschnittGriff g)
{
    return g == AusschnittGriff::ro || g == AusschnittGriff::r || g == AusschnittGriff::ru;
}
bool editorBewegtUnten(AusschnittGriff g)
{
    return g == AusschnittGriff::ru || g == AusschnittGriff::u || g == AusschnittGriff::lu;
}

} // namespace

AusschnittPunkt AusschnittEditor::griffPunkt(AusschnittGriff griff, const ErkennungRechteck& r)
{
    const double minX = r.x, midX = r.x + r.b / 2, maxX = r.x + r.b;
    const double minY = r.y, midY = r.y + r.h / 2, maxY = r.y + r.h;
    switch (griff) {
    case AusschnittGriff::lo: return {minX, minY};
    case AusschnittGriff::o: return {midX, minY};
    case AusschnittGriff::ro: return {maxX, minY};
    case AusschnittGriff::r: return {maxX, midY};
    case AusschnittGriff::ru: return {maxX, maxY};
    case AusschnittGriff::u: return {midX, maxY};
    case AusschnittGriff::lu: return {minX, maxY};
    case AusschnittGriff::l: return {minX, midY};
    }
    return {minX, minY};
}

ErkennungRechteck AusschnittEditor::inPunkten(const VideoAusschnitt& a, double w, double h)
{
    return {a.x * w / 100, a.y * h / 100, a.b * w / 100, a.h * h / 100};
}

std::optional<VideoAusschnitt> AusschnittEditor::ziehen(const VideoAusschnitt& ausschnitt, AusschnittPunkt start,
                                                        AusschnittPunkt jetzt, double w, double h)
{
    if (!(w > 0) || !(h > 0)) return std::nullopt;
    if (!modus_) {
        const ErkennungRechteck r = inPunkten(ausschnitt, w, h);
        AusschnittGriff naechster = griffe.front();
        double abstand = editorWeg(griffPunkt(naechster, r), start);
        for (auto g : griffe) {
            const double d = editorWeg(griffPunkt(g, r), start);
            if (d < abstand) {
                naechster = g;
                abstand = d;
            }
        }
        Modus m;
        m.start = ausschnitt;
        if (abstand <= griffNaehe) {
            m.art = Modus::Art::griff;
            m.griff = naechster;
        } else if (start.x >= r.x && start.x <= r.x + r.b && start.y >= r.y && start.y <= r.y + r.h) {
            m.art = Modus::Art::schieben;
        } else {
            m.art = Modus::Art::neu;
        }
        modus_ = m;
    }
    if (editorWeg(start, jetzt) < klickWeg) return std::nullopt;

    const double dx = (jetzt.x - start.x) / w * 100;
    const double dy = (jetzt.y - start.y) / h * 100;
    const VideoAusschnitt& s = modus_->start;
    const double right0 = s.x + s.b;
    const double bottom0 = s.y + s.h;
    VideoAusschnitt out = s;
    switch (modus_->art) {
    case Modus::Art::neu: {
        const double sx = start.x / w * 100, sy = start.y / h * 100;
        const double cx = jetzt.x / w * 100, cy = jetzt.y / h * 100;
        out.x = std::max(std::min(sx, cx), 0.0);
        out.y = std::max(std::min(sy, cy), 0.0);
        out.b = std::max(std::min(std::max(sx, cx), 100.0) - out.x, VideoAusschnitt::minProzent);
        out.h = std::max(std::min(std::max(sy, cy), 100.0) - out.y, VideoAusschnitt::minProzent);
        break;
    }
    case Modus::Art::schieben:
        out.x = std::min(std::max(s.x + dx, 0.0), 100 - s.b);
        out.y = std::min(std::max(s.y + dy, 0.0), 100 - s.h);
        break;
    case Modus::Art::griff: {
        const auto g = modus_->griff;
        double left = s.x, top = s.y, right = right0, bottom = bottom0;
        if (editorBewegtLinks(g)) left = std::min(std::max(s.x + dx, 0.0), right0 - VideoAusschnitt::minProzent);
        if (editorBewegtOben(g)) top = std::min(std::max(s.y + dy, 0.0), bottom0 - VideoAusschnitt::minProzent);
        if (editorBewegtRechts(g)) right = std::max(std::min(right0 + dx, 100.0), left + VideoAusschnitt::minProzent);
        if (editorBewegtUnten(g)) bottom = std::max(std::min(bottom0 + dy, 100.0), s.y + VideoAusschnitt::minProzent);
        out = VideoAusschnitt{left, top, right - left, bottom - top};
        break;
    }
    }
    return out;
}

AusschnittEditor::Ende AusschnittEditor::loslassen(const VideoRaster& raster,
                                                   const std::optional<VideoAusschnitt>& entwurf, AusschnittPunkt start,
                                                   AusschnittPunkt jetzt, double w, double h)
{
    Ende ende;
    if (editorWeg(start, jetzt) < klickWeg) {
        if (ausschnittMehrereKacheln(raster) && w > 0 && h > 0)
            ende.kachel = VideoAusschnitt::kachelNr(raster, jetzt.x / w * 100, jetzt.y / h * 100);
    } else if (entwurf) {
        ende.fertig = entwurf->clamped();
    }
    modus_.reset();
    return ende;
}

bool ausschnittMehrereKacheln(const VideoRaster& raster) { return raster.atem || raster.spalten * raster.zeilen >= 2; }

AusschnittRasterBild ausschnittRasterBild(const VideoRaster& raster, double w, double h)
{
    AusschnittRasterBild bild;
    if (raster.atem) {
        for (int n = 1; n <= raster.anzahl(); ++n) {
            auto k = VideoAusschnitt::kachel(raster, n);
            if (!k) continue;
            const auto r = AusschnittEditor::inPunkten(*k, w, h);
            bild.linien.push_back({r.x, r.y, r.x + r.b, r.y});
            bild.linien.push_back({r.x + r.b, r.y, r.x + r.b, r.y + r.h});
            bild.linien.push_back({r.x + r.b, r.y + r.h, r.x, r.y + r.h});
            bild.linien.push_back({r.x, r.y + r.h, r.x, r.y});
        }
    } else {
        for (int i = 1; i < raster.spalten; ++i) {
            const double x = w * i / raster.spalten;
            bild.linien.push_back({x, 0, x, h});
        }
        for (int i = 1; i < raster.zeilen; ++i) {
            const double y = h * i / raster.zeilen;
            bild.linien.push_back({0, y, w, y});
        }
    }
    if (!ausschnittMehrereKacheln(raster)) return bild;
    for (int n = 1; n <= raster.anzahl(); ++n) {
        auto k = VideoAusschnitt::kachel(raster, n);
        if (!k) continue;
        std::string fuellung = "kachel";
        if (raster.atem && n == 1) fuellung = "pvw";
        if (raster.atem && n == 2) fuellung = "pgm";
        bild.kacheln.push_back({AusschnittEditor::inPunkten(*k, w, h), raster.kachelTitel(n), fuellung});
    }
    return bild;
}

} // namespace kelvane

/*
 * Builds the crop group's German source texts through the Qt translation lookup and converts its
 * percent values to and from typed text. The grid key is parsed in one place, with a fallback, and
 * the reset test relies on that. Texts that mention pixels depend on the source size and leave
 * that part out while the width is unknown. percentText and percentRead form a pair and must be
 * given the same decimal separator for a shown value to be read back.
 */
#include "app/videospeaker/CropTexts.hpp"

#include <QCoreApplication>
#include <QString>
#include <charconv>
#include <cmath>

#include "app/base/BlankTrimmed.hpp"

namespace kelvane::CropTexts {

namespace {

QString cropTr(const char* text) { return QCoreApplication::translate("Kelvane", text); }

// The separator is part of the result, so callers can append it without a test, and an unknown
// width adds nothing.
std::string cropPixelPart(const VideoCrop& a, SourceSize source)
{
    if (!(source.width > 0)) return "";
    const auto p = a.pixel(static_cast<int>(source.width), static_cast<int>(source.height));
    return " · " + std::to_string(p.b) + " × " + std::to_string(p.h) + " px";
}

} // namespace

VideoRaster raster(const VideoSpeakerSettings& settings)
{
    return VideoRaster::parse(settings.raster).value_or(VideoRaster::whole);
}

std::string placeholder(const VideoSpeakerSettings& settings, bool engineReady, bool ndiAvailable)
{
    // The order matters: without a chosen source there is nothing to wait for. A missing NDI is
    // reported only once the engine has answered, because before that ndiAvailable carries no
    // answer.
    if (settings.ndiSource.empty())
        return cropTr(QT_TRANSLATE_NOOP("Kelvane", "Keine Quelle – Platzhalter")).toStdString();
    if (engineReady && !ndiAvailable)
        return cropTr(QT_TRANSLATE_NOOP("Kelvane", "NDI fehlt auf diesem Computer")).toStdString();
    return cropTr(QT_TRANSLATE_NOOP("Kelvane", "Warte auf Bild von „%1“ …"))
        .arg(QString::fromStdString(settings.ndiSource))
        .toStdString();
}

std::string choiceTitle(const VideoRaster& raster, const VideoCrop& crop, SourceSize source)
{
    const std::string pixel = cropPixelPart(crop, source);
    // The same condition as cropSeveralTiles, which decides whether a click yields a tile. Both
    // must change together, or the hint would promise clicks that do nothing.
    const bool several = raster.breath || raster.columnCount * raster.rowCount >= 2;
    const std::string click = several ? cropTr(QT_TRANSLATE_NOOP("Kelvane", " · Kachel anklicken")).toStdString() : "";
    // Tested before the tile lookup, so the full picture is not named as a tile. A matched tile
    // below is the one case without the click hint.
    if (crop.isFull()) return cropTr(QT_TRANSLATE_NOOP("Kelvane", "Ganzes Bild")).toStdString() + pixel + click;
    const std::optional<int> n = several ? crop.tileNr(raster) : std::nullopt;
    if (n) {
        std::string text =
            cropTr(QT_TRANSLATE_NOOP("Kelvane", "Kachel %1 von %2")).arg(*n).arg(raster.count()).toStdString();
        if (raster.breath) text = raster.tileTitle(*n) + " · " + text;
        return text + pixel;
    }
    return cropTr(QT_TRANSLATE_NOOP("Kelvane", "Freier Ausschnitt")).toStdString() + pixel + click;
}

std::optional<std::string> tooNarrow(const VideoCrop& crop, SourceSize source)
{
    if (!(source.width > 0)) return std::nullopt;
    const int w = static_cast<int>(std::floor(source.width));
    if (!crop.zuKlein(w)) return std::nullopt;
    return cropTr(QT_TRANSLATE_NOOP("Kelvane", "Nur %1 px breit – zu klein für die Analyse (mindestens %2 px). "
                                               "Größer ziehen oder die Nahaufnahme als eigene NDI-Quelle senden."))
        .arg(crop.widthPixel(w))
        .arg(VideoCrop::mindestWidth)
        .toStdString();
}

bool resetPossible(const VideoSpeakerSettings& settings)
{
    // Compares the parsed grid and not the stored key, so an unreadable key is judged by its
    // fallback.
    return !(settings.crop.isFull() && raster(settings).name() == "1x1");
}

std::vector<RasterEntry> rasterTemplates()
{
    std::vector<RasterEntry> out;
    for (auto key : VideoRaster::presets) {
        auto r = VideoRaster::parse(key);
        // A preset that does not parse stays in the list with its key as title.
        out.push_back({std::string(key), r ? r->title() : std::string(key)});
    }
    return out;
}

std::string percentText(double value, const std::string& decimal)
{
    const double rounded = std::round(value * 10) / 10;
    char digits[64];
    // Decided on the rounded value, so 49.96 becomes 50 and is written "50", while 33.34 is
    // written "33.3".
    const int decimals = rounded == std::floor(rounded) ? 0 : 1;
    const auto written = std::to_chars(digits, digits + sizeof digits, rounded, std::chars_format::fixed, decimals);
    std::string text(digits, written.ptr);
    // to_chars writes a point whatever the locale, so the separator is put in afterwards.
    if (auto dot = text.find('.'); dot != std::string::npos) text.replace(dot, 1, decimal);
    return text;
}

std::optional<double> percentRead(const std::string& text, const std::string& decimal)
{
    std::string t;
    for (std::size_t i = 0; i < text.size();) {
        // An empty separator would match everywhere without advancing, hence the first test. A
        // typed point passes through unchanged, so with a comma as separator both "12,5" and
        // "12.5" give 12.5. Comparing the whole string also allows separators of several bytes.
        if (!decimal.empty() && text.compare(i, decimal.size(), decimal) == 0) {
            t += '.';
            i += decimal.size();
        } else {
            t += text[i++];
        }
    }
    t = blankTrimmed(t);
    if (t.empty()) return std::nullopt;
    // from_chars, not stod: the window sets the C locale from the environment.
    double value = 0;
    const char* begin = t.data();
    // from_chars accepts a leading minus but no plus, so the plus is skipped by hand.
    if (!t.empty() && t.front() == '+') ++begin;
    const auto [end, error] = std::from_chars(begin, t.data() + t.size(), value);
    // The whole text must be used up, which refuses "12abc" and "1.2.3". from_chars also reads
    // "inf" and "nan", so the finite test is needed as well.
    if (error != std::errc() || end != t.data() + t.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

VideoCrop withValue(VideoCrop basis, const std::string& field, double value)
{
    // An unknown field name matches none of these and returns the crop unchanged.
    if (field == "x") basis.x = value;
    if (field == "y") basis.y = value;
    if (field == "b") basis.b = value;
    if (field == "h") basis.h = value;
    return basis;
}

} // namespace kelvane::CropTexts

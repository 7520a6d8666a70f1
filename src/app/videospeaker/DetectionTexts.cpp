/*
 * Turns the polled detection status into row texts with a tone and into frames for the crop
 * editor. One freshness test governs both the verdict tag and the verdict label, so for the same
 * clock value they appear and expire together. The overlay first picks the speaker's face inside
 * the crop, then converts the faces to points and hangs the verdict on that face by its index.
 * Nothing is kept between calls apart from the constant table of reason names.
 */
#include "app/videospeaker/DetectionTexts.hpp"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <map>

#include "app/base/UiText.hpp"
#include "core/speakers/VideoDetection.hpp"

namespace kelvane {

namespace {

std::string detectionTr(const char* text) { return QCoreApplication::translate("Kelvane", text).toStdString(); }

// "%1" of a looked-up pattern replaced by a value that is not looked up.
std::string detectionWith(const char* pattern, const std::string& value)
{
    return QCoreApplication::translate("Kelvane", pattern).arg(QString::fromStdString(value)).toStdString();
}

std::string detectionPercent(double fraction)
{
    // Takes a fraction, not a percentage: 0.874 is written "87 %".
    return std::to_string(static_cast<long long>(std::round(fraction * 100))) + " %";
}

bool detectionVerdictFresh(const VideoSpeakerStatus& status, double now)
{
    // Both values must be present, so callers may dereference the gender once this is true. A
    // verdict time ahead of the clock gives a negative age and still counts as fresh.
    return status.verdictGender && status.verdictT && now - *status.verdictT <= detectionVerdictVisible;
}

} // namespace

std::optional<std::size_t> DetectionDisplay::speakerFace(const VideoCrop& crop) const
{
    const VideoCrop c = crop.clamped();
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const auto& g = faces[i];
        const double mx = g.x + g.b / 2;
        const double my = g.y + g.h / 2;
        // The crop and the faces are both percentages of the whole picture, so they compare
        // directly. A face with x = 40 and b = 20 has its centre at 50 and belongs to a crop from
        // 0 to 50, although half of it lies outside.
        const bool inner = c.x <= mx && mx <= c.x + c.b && c.y <= my && my <= c.y + c.h;
        if (inner && (!best || g.b > faces[*best].b)) best = i;
    }
    return best;
}

std::optional<std::string> DetectionDisplay::verdictText(double now) const
{
    if (!detectionVerdictFresh(status, now)) return std::nullopt;
    // Only "w" selects the first text; a different value falls to the second.
    std::string text = *status.verdictGender == "w" ? detectionTr(QT_TRANSLATE_NOOP("Kelvane", "Frau"))
                                                    : detectionTr(QT_TRANSLATE_NOOP("Kelvane", "Mann"));
    if (status.verdictConfidence) text += " · " + detectionPercent(*status.verdictConfidence);
    return text;
}

namespace DetectionTexts {

std::string reasonName(const std::string& reason)
{
    // The table holds source texts, and translation happens at lookup. Storing translated strings
    // in this static map would freeze the language of the first call.
    static const std::map<std::string, const char*> names{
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
    auto it = names.find(reason);
    return it == names.end() ? reason : detectionTr(it->second);
}

DetectionText stateText(const VideoSpeakerSettings& settings, const VideoSpeakerStatus& status, bool ndiAvailable)
{
    // The first matching condition wins, so the order ranks the messages. A switched-off feature
    // hides every problem, and a missing NDI is named before a missing source, since choosing a
    // source would not help yet.
    if (!settings.enabled) return {detectionTr(QT_TRANSLATE_NOOP("Kelvane", "aus")), Tone::grey};
    if (!ndiAvailable || status.picture == "fehlt")
        return {detectionTr(QT_TRANSLATE_NOOP("Kelvane", "NDI fehlt auf diesem Computer")), Tone::orange};
    if (settings.ndiSource.empty())
        return {detectionTr(QT_TRANSLATE_NOOP("Kelvane", "keine Bildquelle gewählt")), Tone::orange};
    if (status.picture == "aus")
        return {detectionTr(QT_TRANSLATE_NOOP("Kelvane", "bereit · startet mit der Sitzung")), Tone::grey};
    if (status.picture == "empfaengt") {
        // Checked before the armed state, so a reached cost limit is shown even while the status
        // is sharp.
        if (status.costsLimitReached)
            return {detectionTr(QT_TRANSLATE_NOOP("Kelvane", "Kostengrenze erreicht · beobachtet nur")), Tone::orange};
        if (status.sharp) {
            std::string reasons;
            // Reasons keep the order of the status: "start" and "gast" give "(Start, Gast
            // spricht)" in the source language.
            for (const auto& g : status.reasons) reasons += (reasons.empty() ? "" : ", ") + reasonName(g);
            std::string text = detectionTr(QT_TRANSLATE_NOOP("Kelvane", "scharf · prüft"));
            if (!reasons.empty()) text += " (" + reasons + ")";
            return {text, Tone::yellow};
        }
        std::string text = detectionTr(QT_TRANSLATE_NOOP("Kelvane", "ruhig · beobachtet"));
        // Size and rate are left out while no width is known. The rate is rounded, so 29.97 reads
        // "30 fps".
        if (status.pictureWidth > 0)
            text += " · " + std::to_string(status.pictureWidth) + "×" + std::to_string(status.pictureHeight) + ", " +
                    std::to_string(static_cast<long long>(std::round(status.pictureFps))) + " fps";
        return {text, Tone::green};
    }
    // Reached by each picture value not handled above, including unknown ones.
    return {detectionTr(QT_TRANSLATE_NOOP("Kelvane", "sucht Bild …")), Tone::orange};
}

std::string speakerText(const VideoSpeakerStatus& status)
{
    std::string basis;
    // A card outranks the gender, which serves only when no card is set.
    if (status.card)
        basis = *status.card;
    else if (status.gender == "w")
        basis = detectionTr(QT_TRANSLATE_NOOP("Kelvane", "Frauenstimme"));
    else if (status.gender == "m")
        basis = detectionTr(QT_TRANSLATE_NOOP("Kelvane", "Männerstimme"));
    else
        basis = detectionTr(QT_TRANSLATE_NOOP("Kelvane", "noch niemand"));
    // The comparison avoids naming the same person twice when the speaker's name equals the card.
    if (status.speaker && !status.speaker->empty() && *status.speaker != basis) return basis + " · " + *status.speaker;
    return basis;
}

std::string switchText(const VideoSpeakerStatus& status, const std::function<std::string(double)>& timeOfDay,
                       const NumberFormat& format)
{
    if (status.switchover.empty()) return detectionTr(QT_TRANSLATE_NOOP("Kelvane", "noch keiner"));
    // The last entry is taken as the latest change, so the list must be in time order. The empty
    // case has to return first, because back() on an empty list is undefined.
    const auto& w = status.switchover.back();
    std::string text = timeOfDay(w.decidedT) + " · ";
    if (!w.from.empty()) text += w.from + " → ";
    text += w.zu + " · " + LiveTexts::seconds(w.duration, format) + " · ";
    // A veto outranks the timing. Without one, only an inTime equal to false reads as late;
    // otherwise the change is reported as in time.
    if (w.veto)
        text += detectionTr(QT_TRANSLATE_NOOP("Kelvane", "Veto (Ton)"));
    else if (w.inTime == false)
        text += detectionTr(QT_TRANSLATE_NOOP("Kelvane", "erster Satz zu spät"));
    else
        text += detectionTr(QT_TRANSLATE_NOOP("Kelvane", "rechtzeitig"));
    return text;
}

std::vector<DetectionText> brands(const VideoSpeakerStatus& status, double now)
{
    // The list holds two to four tags: the detection state and the decision line are always there,
    // the verdict and the card only when they have something to say.
    std::vector<DetectionText> out;
    if (status.detection == "erkannt")
        out.push_back({detectionTr(QT_TRANSLATE_NOOP("Kelvane", "Person erkannt")), Tone::green});
    else if (status.detection == "prueft")
        out.push_back({detectionTr(QT_TRANSLATE_NOOP("Kelvane", "prüft")), Tone::yellow});
    else if (status.detection == "keine")
        out.push_back({detectionTr(QT_TRANSLATE_NOOP("Kelvane", "keine Person")), Tone::grey});
    else
        out.push_back({detectionTr(QT_TRANSLATE_NOOP("Kelvane", "wartet")), Tone::grey});
    if (detectionVerdictFresh(status, now)) {
        std::string text = *status.verdictGender == "w" ? detectionTr(QT_TRANSLATE_NOOP("Kelvane", "erkannt: Frau"))
                                                        : detectionTr(QT_TRANSLATE_NOOP("Kelvane", "erkannt: Mann"));
        if (status.verdictConfidence) text += " · " + detectionPercent(*status.verdictConfidence);
        out.push_back({text, Tone::yellow});
    }
    if (status.card && !status.card->empty())
        out.push_back({detectionWith(QT_TRANSLATE_NOOP("Kelvane", "Karte: %1"), *status.card), Tone::green});
    // Needs both the text and its time, since the age shown is the difference to `now`.
    if (status.decisionText && status.decisionT)
        // Both come from the engine in German; the window says them in its own language.
        out.push_back({uiText(VideoDetection::beforeTime(now - *status.decisionT)).toStdString() + " · " +
                           uiText(*status.decisionText).toStdString(),
                       Tone::grey});
    else
        out.push_back({detectionTr(QT_TRANSLATE_NOOP("Kelvane", "noch keine Entscheidung")), Tone::grey});
    return out;
}

DetectionOverlay overlay(const DetectionDisplay& display, const VideoRaster& raster, const VideoCrop& crop, double w,
                         double h, double now)
{
    // The same conversion as CropEditor::inPoints, but on bare numbers, because face frames and
    // tiles have different types.
    auto inPoints = [w, h](double x, double y, double b, double height) {
        return DetectionRect{x * w / 100, y * h / 100, b * w / 100, height * h / 100};
    };
    DetectionOverlay out;
    if (display.status.speakerTile) {
        const auto n = *display.status.speakerTile;
        // The range is tested before the cast to int, so a number too large for int is not
        // converted. A number inside the range that names no tile leaves the frame unset.
        if (n >= 1 && n <= 1000)
            if (auto tileCrop = VideoCrop::tileOf(raster, static_cast<int>(n)))
                out.speakerTile = inPoints(tileCrop->x, tileCrop->y, tileCrop->b, tileCrop->h);
    }
    const auto speakerFace = display.speakerFace(crop);
    for (std::size_t i = 0; i < display.faces.size(); ++i) {
        const auto& g = display.faces[i];
        // Each face is added in its original order, so an index into display.faces is also valid
        // for out.faces. An empty speakerFace equals no index, so then no box is marked.
        out.faces.push_back({inPoints(g.x, g.y, g.b, g.h), speakerFace == i});
    }
    // A fresh verdict without a face inside the crop gets no label, as there is no box to attach
    // it to.
    if (speakerFace)
        if (auto text = display.verdictText(now)) {
            const auto& box = out.faces[*speakerFace].frame;
            // With the gap of 18, a box at y = 50 puts the label at 32, and a box at y = 10 puts
            // it at 0 instead of -8.
            out.verdict = DetectionOverlay::Label{*text, box.x, std::max(0.0, box.y - verdictGap)};
        }
    return out;
}

} // namespace DetectionTexts

} // namespace kelvane

/*
 * Judges a recording for voice cloning and cuts the sample from it. evaluate has keepRanges drop
 * the sung and musical windows, measures what is left and collects problems and warnings; it
 * returns the kept ranges beside the verdict. Those ranges, with a level change from
 * CloneSampleCut::gain, are the input CloneSampleCut::samples needs to build the 16-bit audio.
 * Times are in seconds and levels in dB throughout; only samples converts to sample indices.
 */
#include "core/voice/CloneSampleCheck.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

double checkRounded(double value, int n)
{
    // JSON has no number for infinity or NaN, so -99 stands in for them.
    if (!std::isfinite(value)) return -99;
    const double f = std::pow(10.0, n);
    return std::round(value * f) / f;
}

std::string lufsText(double lufs)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.0f", lufs);
    return buffer;
}

} // namespace

std::string CloneSampleCheck::duration(double x)
{
    if (x >= 90) {
        // Cut to whole seconds before splitting, so that 125.9 reads "2:05 min" and the seconds
        // part stays below 60.
        const auto whole = static_cast<std::int64_t>(x);
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld min", static_cast<long long>(whole / 60),
                      static_cast<long long>(whole % 60));
        return buffer;
    }
    return std::to_string(static_cast<std::int64_t>(std::round(x))) + " s";
}

std::vector<CloneSampleCheck::Range> CloneSampleCheck::keepRanges(std::vector<SoundGateWindow> windows, double window,
                                                                  double total)
{
    std::vector<Range> ranges;
    // Without windows nothing can be judged, so the whole recording is kept.
    if (windows.empty()) {
        if (total > 0) ranges.emplace_back(0, total);
        return ranges;
    }
    // The merging below looks only at the last range, which works only with windows in ascending
    // order of start.
    std::stable_sort(windows.begin(), windows.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
    const double lastEnd = windows.back().start + window;
    for (const auto& w : windows) {
        // Singing drops a window unless speech scores strictly higher; music drops it only when
        // speech is below 0.5, so speech over background music stays.
        if (w.singing >= 0.5 && !(w.speech > w.singing)) continue;
        if (w.music >= 0.5 && w.speech < 0.5) continue;
        const double start = std::max(w.start, 0.0);
        const double end = std::min(w.start + window, total);
        // Skips windows that lie wholly outside the recording.
        if (!(start < end)) continue;
        // Overlapping or touching windows grow into one range, with 0.01 s of slack for rounding.
        // One-second windows at 0, 1 and 2 with music in the middle one give 0–1 and 2–3.
        if (!ranges.empty() && ranges.back().second >= start - 0.01)
            ranges.back().second = std::max(ranges.back().second, end);
        else
            ranges.emplace_back(start, end);
    }
    // The tail after the last window was never classified and follows that window: with windows up
    // to 3 s and a total of 3.4 s, a range ending at 3 is extended to 3.4, but nothing is added
    // when the last window was dropped.
    if (total > lastEnd && !ranges.empty() && std::abs(ranges.back().second - lastEnd) <= 0.01)
        ranges.back().second = total;
    return ranges;
}

std::pair<CloneSampleCheck, std::vector<CloneSampleCheck::Range>> CloneSampleCheck::evaluate(
    double total, const std::optional<std::vector<SoundGateWindow>>& windows, double window, std::optional<double> lufs,
    double peakDB)
{
    CloneSampleCheck c;
    c.totalSeconds = total;
    std::vector<Range> ranges;
    if (windows)
        ranges = keepRanges(*windows, window, total);
    else if (total > 0)
        ranges.emplace_back(0, total);
    // The ranges do not overlap, so their lengths add up without counting a second twice.
    for (const auto& r : ranges) c.speechSeconds += r.second - r.first;
    c.removedSeconds = std::max(0.0, total - c.speechSeconds);
    if (windows && !windows->empty()) {
        std::size_t speech = 0;
        for (const auto& w : *windows) {
            // A tie counts as sung, matching the test in keepRanges.
            const bool sung = w.singing >= 0.5 && w.singing >= w.speech;
            if (w.speech >= 0.5 && !sung) ++speech;
        }
        // A share of windows, not of seconds; it stays unset without windows, and the check for
        // too little speech is then skipped.
        c.speechShare = static_cast<double>(speech) / static_cast<double>(windows->size());
    }
    c.lufs = lufs;
    c.peakDB = peakDB;

    // With 3 s or more removed, the text blames the cutting, otherwise the recording's length: 20
    // s left of 50 s gets the first text, 20 s of 21 s the second.
    if (c.speechSeconds < minSeconds) {
        if (c.removedSeconds >= 3)
            c.problems.push_back("Zu wenig Sprache: " + duration(c.speechSeconds) +
                                 " nach dem Herausschneiden von Gesang/Musik, mindestens 30 s (ideal 1–3 min).");
        else
            c.problems.push_back("Zu kurz: " + duration(c.speechSeconds) + ", mindestens 30 s (ideal 1–3 min).");
    } else if (c.speechSeconds < idealSeconds) {
        c.warnings.push_back("Nur " + duration(c.speechSeconds) + " Sprache – geht, ideal sind 1–3 min.");
    }
    if (c.speechShare && *c.speechShare < 0.5)
        c.problems.push_back("Kaum Sprache erkannt (" + std::to_string(std::llround(*c.speechShare * 100)) +
                             " % der Zeit). Bitte eine Aufnahme nur mit Sprache wählen.");
    if (c.removedSeconds >= 3)
        c.warnings.push_back("Gesang/Musik (" + duration(c.removedSeconds) + ") wird herausgeschnitten.");
    if (c.speechSeconds > maxSeconds)
        c.warnings.push_back("Es gehen die ersten " + duration(maxSeconds) + " Sprache an ElevenLabs.");
    // Absent loudness means silence. The bounds are strict: exactly -40 LUFS still only warns, and
    // exactly -30 says nothing.
    if (!lufs)
        c.problems.push_back("Nur Stille in der Datei.");
    else if (*lufs < -40)
        c.problems.push_back("Viel zu leise (" + lufsText(*lufs) + " LUFS). Bitte eine lautere Aufnahme nehmen.");
    else if (*lufs < -30)
        c.warnings.push_back("Leise (" + lufsText(*lufs) + " LUFS) – wird angehoben, rauscht aber evtl. mit.");
    if (peakDB > -0.1) c.warnings.push_back("Übersteuert (Spitzen bei 0 dB) – verzerrte Stellen klont ElevenLabs mit.");
    // 170 s of speech count as 160 used, while speechSeconds keeps the full figure.
    c.usedSeconds = std::min(c.speechSeconds, maxSeconds);
    return {std::move(c), std::move(ranges)};
}

JSON CloneSampleCheck::dictionary() const
{
    JSON j{{"ok", ok()},
           {"totalSeconds", checkRounded(totalSeconds, 1)},
           {"speechSeconds", checkRounded(speechSeconds, 1)},
           {"removedSeconds", checkRounded(removedSeconds, 1)},
           {"usedSeconds", checkRounded(usedSeconds, 1)},
           {"peakDB", checkRounded(peakDB, 1)},
           {"problems", problems},
           {"warnings", warnings}};
    // The optional figures are left out of the object when unset, rather than written as null.
    if (speechShare) j["speechShare"] = checkRounded(*speechShare, 2);
    if (lufs) j["lufs"] = checkRounded(*lufs, 1);
    return j;
}

std::vector<std::int16_t> CloneSampleCut::samples(std::span<const float> in, double rate,
                                                  const std::vector<CloneSampleCheck::Range>& ranges, double maxSeconds,
                                                  double gainDB)
{
    // The limit counts output samples over all ranges together, not per range.
    const auto limit = static_cast<std::size_t>(std::max(0.0, std::floor(rate * maxSeconds)));
    // Decibels to an amplitude factor: 20 dB is 10, -20 dB is 0.1.
    const float factor = static_cast<float>(std::pow(10.0, gainDB / 20));
    std::vector<std::int16_t> out;
    out.reserve(std::min(limit, in.size()));
    for (const auto& [start, end] : ranges) {
        const auto first = static_cast<std::size_t>(std::max(0.0, std::floor(rate * start)));
        // Start and end are rounded down alike, so ranges that meet neither repeat nor lose a
        // sample. An end past the input is cut to its size.
        const auto last = std::min(in.size(), static_cast<std::size_t>(std::max(0.0, std::floor(rate * end))));
        for (std::size_t i = first; i < last; ++i) {
            if (out.size() >= limit) return out;
            // Clamped first, since converting a float outside the 16-bit range is undefined; full
            // scale becomes ±32767.
            const float v = std::clamp(in[i] * factor, -1.0f, 1.0f);
            out.push_back(static_cast<std::int16_t>(v * 32767));
        }
    }
    return out;
}

double CloneSampleCut::gain(std::optional<double> lufs, double peakDB)
{
    if (!lufs) return 0;
    // The peak has the last word: -30 LUFS asks for +10 dB, but a peak of -6 dB allows only +5. A
    // peak at 0 dB forces at least 1 dB of reduction.
    return std::min(std::clamp(-20 - *lufs, -12.0, 12.0), -1 - peakDB);
}

const std::map<std::string, std::string>& CloneProbe::sentences()
{
    static const std::map<std::string, std::string> all{
        {"de", "Herzlich willkommen! So klingt meine Stimme in der Übersetzung."},
        {"en", "Welcome! This is how my voice sounds in the translation."},
    };
    return all;
}

std::string CloneProbe::text(const std::string& code)
{
    auto it = sentences().find(code);
    // The "en" entry must stay in the table, as at() would throw for every unknown code without
    // it.
    return it != sentences().end() ? it->second : sentences().at("en");
}

} // namespace kelvane

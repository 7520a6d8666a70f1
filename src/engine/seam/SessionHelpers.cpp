/*
 * Stateless rules for durations, stream folders, input settings, samples and log lines. They work
 * on their arguments alone, apart from the folder removal, which touches the disk, and the gain,
 * which changes the caller's samples in place through saturatingSample.
 */
#include "engine/seam/SessionHelpers.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <system_error>

#include "core/text/Text.hpp"

namespace kelvane {

namespace fs = std::filesystem;

// The unit is chosen before rounding, so 119.6 gives "120 s" and 3599 gives "60 min". Whole hours
// drop the decimal: 7200 is "2 h", 5400 is "1,5 h", while 3601 becomes "1,0 h".
std::string formatDuration(double s)
{
    if (s < 120) return std::to_string(static_cast<long long>(std::round(s))) + " s";
    if (s < 3600) return std::to_string(static_cast<long long>(std::round(s / 60))) + " min";
    const double h = s / 3600;
    if (h == std::floor(h)) return std::to_string(static_cast<long long>(h)) + " h";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f", h);
    std::string out(buffer);
    for (char& c : out)
        if (c == '.') c = ',';
    return out + " h";
}

void removeStaleHLSFolder(const fs::path& folder)
{
    std::error_code error;
    // symlink_status does not follow a link, so a link to a folder is left alone, as is a missing
    // path.
    if (!fs::is_directory(fs::symlink_status(folder, error))) return;
    // The added slash lets the cache folder itself match the patterns below, not just folders
    // inside it.
    const std::string standardized = fs::weakly_canonical(folder, error).generic_string() + "/";
    bool remove = standardized.find("/Caches/KelvaneLive/") != std::string::npos ||
                  standardized.find("/.cache/KelvaneLive/") != std::string::npos;
    if (!remove) {
        fs::directory_iterator it(folder, error);
        if (error) return;
        // One entry with another extension keeps the whole folder; an empty folder passes and is
        // removed.
        for (const auto& entry : it) {
            std::string ext = text::lower(entry.path().extension().string());
            if (ext != ".m3u8" && ext != ".m4s" && ext != ".mp4") return;
        }
    }
    fs::remove_all(folder, error);
}

bool inputSettingsChanged(const AppSettings& a, const AppSettings& b)
{
    return a.audioInputKind != b.audioInputKind || a.audioInputDeviceUID != b.audioInputDeviceUID ||
           a.audioInputChannel != b.audioInputChannel || a.ndiSourceName != b.ndiSourceName ||
           a.replayFile != b.replayFile;
}

std::int16_t saturatingSample(double value)
{
    // NaN would fail both limit tests and reach the cast, which is undefined for it. The limits
    // come before the cast for the same reason.
    if (std::isnan(value)) return 0;
    const double rounded = std::round(value);
    if (rounded >= 32767.0) return 32767;
    if (rounded <= -32768.0) return -32768;
    return static_cast<std::int16_t>(rounded);
}

void applyInputGain(std::span<std::int16_t> samples, double gainDb)
{
    // Written as a negation so that NaN returns too; negative gains never attenuate.
    if (!(gainDb > 0.01)) return;
    // 6 dB gives a factor of about 1.995, so 1000 becomes 1995. An infinite gain drives samples to
    // the limit of their sign, while zeros stay zero.
    const double factor = std::pow(10.0, gainDb / 20.0);
    for (auto& s : samples) s = saturatingSample(s == 0 ? 0.0 : s * factor);
}

// Taken by value because sorting reorders it. For 3, 1, 2, 10 the middle pair is 2 and 3, giving
// 2.5.
std::optional<double> median(std::vector<double> values)
{
    if (values.empty()) return std::nullopt;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double middle = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return std::round(middle * 100) / 100;
}

// Matches the opening words exactly, so a notice reworded where it is logged would fall through to
// plain.
InputLineKind inputLineKind(std::string_view line)
{
    for (std::string_view lost :
         {"Replay-Fehler", "Audio-Eingang nicht verfügbar", "Audio-Gerät geändert oder abgezogen"})
        if (line.starts_with(lost)) return InputLineKind::lost;
    for (std::string_view back : {"Audio-Eingang läuft", "Audio-Eingang wieder da"})
        if (line.starts_with(back)) return InputLineKind::back;
    return InputLineKind::plain;
}

} // namespace kelvane

/*
 * Brings a settings block into range, applies partial changes to it and maps it to JSON. `apply`
 * edits a copy and stores it through `clamped` once the whole change has been accepted, while
 * `from_json` hands `clamped` to the lenient reader. The crop and the raster name rely on
 * `VideoCrop` and `VideoRaster` for their own rules.
 */
#include "core/settings/VideoSpeakerSettings.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// Replaces a model name without the "claude-" prefix; the same text is the member's default in the
// header, so change both together.
constexpr std::string_view standardModel = "claude-haiku-5-5";

bool isMode(std::string_view m)
{
    return std::find(VideoSpeakerSettings::modes.begin(), VideoSpeakerSettings::modes.end(), m) !=
           VideoSpeakerSettings::modes.end();
}

bool isClaude(std::string_view m) { return m.starts_with("claude-"); }

std::string trimWhitespace(const std::string& s)
{
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    std::size_t b = 0, e = s.size();
    while (b < e && space(s[b])) ++b;
    while (e > b && space(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Converting a double outside the integer's range is undefined, so large values are caught just
// inside the limits of about 9.22e18. NaN and negative infinity give 0, positive infinity the
// maximum, and 512.9 gives 512.
std::int64_t truncatedInteger(double v)
{
    if (!std::isfinite(v)) return v > 0 ? std::numeric_limits<std::int64_t>::max() : 0;
    if (v >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    if (v <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

} // namespace

VideoSpeakerSettings VideoSpeakerSettings::clamped() const
{
    VideoSpeakerSettings c = *this;
    if (!isMode(c.mode)) c.mode = "auto";
    // Infinity and NaN fall to the minimum as well. Other values are capped before rounding, so 5
    // becomes 2.0 and 0.26 becomes 0.3.
    if (!std::isfinite(c.pacer) || c.pacer < pacerMin)
        c.pacer = pacerMin;
    else
        c.pacer = std::round(std::min(c.pacer, pacerMax) * 10.0) / 10.0;
    // A non-finite limit becomes 1.0 and not 0, because 0 stands for no limit.
    c.costsLimitUSD = std::isfinite(c.costsLimitUSD) ? std::clamp(c.costsLimitUSD, costsMin, costsMax) : 1.0;
    if (!isClaude(c.model)) c.model = standardModel;
    c.ndiSource = std::string(text::prefixGraphemes(c.ndiSource, ndiSourceMaxLength));
    c.crop = c.crop.clamped();
    // The text is replaced by its canonical name, so "3 × 2" is stored as "3x2"; text that cannot
    // be parsed becomes "1x1".
    auto parsed = VideoRaster::parse(c.raster);
    c.raster = parsed ? parsed->name() : "1x1";
    c.width = std::clamp(c.width, widthMin, widthMax);
    return c;
}

// A wrong type or an unknown mode, model or raster refuses the whole change, and *this is not
// written before the end. Numbers out of range are accepted and then clamped, so a "takt" of 9 is
// stored as 2.0. Unknown keys are skipped.
bool VideoSpeakerSettings::apply(const JSON& change)
{
    if (!change.is_object()) return false;
    VideoSpeakerSettings copy = *this;
    for (const auto& [key, value] : change.items()) {
        // These are the JSON keys, which differ from several member names; they have to agree with
        // the field table further down.
        if (key == "enabled" || key == "textScharf" || key == "textHaiku" || key == "gesichtScharf" ||
            key == "gastScharf" || key == "geschlechtsVeto" || key == "tonStimmwahl") {
            if (!value.is_boolean()) return false;
            bool v = value.get<bool>();
            if (key == "enabled")
                copy.enabled = v;
            else if (key == "textScharf")
                copy.textSharp = v;
            else if (key == "textHaiku")
                copy.textHaiku = v;
            else if (key == "gesichtScharf")
                copy.faceSharp = v;
            else if (key == "gastScharf")
                copy.guestSharp = v;
            else if (key == "geschlechtsVeto")
                copy.genderVeto = v;
            else
                copy.audioStimmwahl = v;
        } else if (key == "ndiSource") {
            if (!value.is_string()) return false;
            copy.ndiSource = trimWhitespace(value.get<std::string>());
        } else if (key == "modus") {
            if (!value.is_string() || !isMode(value.get_ref<const std::string&>())) return false;
            copy.mode = value.get<std::string>();
        } else if (key == "takt" || key == "kostenGrenzeUSD") {
            if (!value.is_number()) return false;
            (key == "takt" ? copy.pacer : copy.costsLimitUSD) = value.get<double>();
        } else if (key == "breite") {
            if (!value.is_number()) return false;
            // Each kind of JSON number is read in its own type. A huge unsigned value is capped
            // first, since a plain cast could turn it negative and the clamp would then pick 256
            // instead of 1024.
            copy.width = value.is_number_float() ? truncatedInteger(value.get<double>())
                         : value.is_number_unsigned()
                             ? static_cast<std::int64_t>(std::min<std::uint64_t>(
                                   value.get<std::uint64_t>(), std::numeric_limits<std::int64_t>::max()))
                             : value.get<std::int64_t>();
        } else if (key == "model") {
            if (!value.is_string() || !isClaude(value.get_ref<const std::string&>())) return false;
            copy.model = value.get<std::string>();
        } else if (key == "ausschnitt") {
            // Null resets to the full picture, while an object patches the current crop and leaves
            // its other sides as they were.
            if (value.is_null()) {
                copy.crop = VideoCrop::full;
            } else if (value.is_object()) {
                auto patched = copy.crop.merged(value);
                if (!patched) return false;
                copy.crop = *patched;
            } else {
                return false;
            }
        } else if (key == "raster") {
            if (!value.is_string()) return false;
            auto parsed = VideoRaster::parse(value.get_ref<const std::string&>());
            if (!parsed) return false;
            copy.raster = parsed->name();
        }
    }
    // Handled after the loop so that a "raster" in the same change counts wherever it stands, and
    // so that the tile overrides an "ausschnitt" sent with it. Raster "2x2" with "kachel" 4 gives
    // x 50, y 50, b 50, h 50.
    if (auto it = change.find("kachel"); it != change.end()) {
        if (!it->is_number()) return false;
        auto parsed = VideoRaster::parse(copy.raster);
        if (!parsed) return false;
        // The range makes the cast to int fit, and both ends still lie outside the tiles of a
        // parsed raster, so `tileOf` refuses them. A value of 2.9 means tile 2.
        auto tile = VideoCrop::tileOf(*parsed, static_cast<int>(std::clamp(truncatedInteger(it->get<double>()),
                                                                           std::int64_t{-1}, std::int64_t{1000})));
        if (!tile) return false;
        copy.crop = *tile;
    }
    *this = copy.clamped();
    return true;
}

JSON VideoSpeakerSettings::dictionary() const
{
    JSON j;
    to_json(j, *this);
    return j;
}

namespace {

// The strings are the stored format, so members can be renamed freely but keys cannot without
// losing saved values. "kachel" has no entry because it is kept as the resulting crop.
constexpr auto videoSpeakerSettingsFields = std::tuple{
    json::field("enabled", &VideoSpeakerSettings::enabled),
    json::field("ndiSource", &VideoSpeakerSettings::ndiSource),
    json::field("modus", &VideoSpeakerSettings::mode),
    json::field("takt", &VideoSpeakerSettings::pacer),
    json::field("breite", &VideoSpeakerSettings::width),
    json::field("model", &VideoSpeakerSettings::model),
    json::field("textScharf", &VideoSpeakerSettings::textSharp),
    json::field("textHaiku", &VideoSpeakerSettings::textHaiku),
    json::field("gesichtScharf", &VideoSpeakerSettings::faceSharp),
    json::field("gastScharf", &VideoSpeakerSettings::guestSharp),
    json::field("geschlechtsVeto", &VideoSpeakerSettings::genderVeto),
    json::field("tonStimmwahl", &VideoSpeakerSettings::audioStimmwahl),
    json::field("kostenGrenzeUSD", &VideoSpeakerSettings::costsLimitUSD),
    json::field("ausschnitt", &VideoSpeakerSettings::crop),
    json::field("raster", &VideoSpeakerSettings::raster),
};

} // namespace

void to_json(JSON& j, const VideoSpeakerSettings& s) { json::putFields(j, s, videoSpeakerSettingsFields); }

void from_json(const JSON& j, VideoSpeakerSettings& s)
{
    s = json::readLenient(j, videoSpeakerSettingsFields, &VideoSpeakerSettings::clamped);
}

} // namespace kelvane

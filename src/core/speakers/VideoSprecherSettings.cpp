/*
 * Holds the settings of speaker recognition from the picture within their limits and carries them
 * to and from JSON. A change request goes through apply(), which edits a copy, refuses the whole
 * change on a bad value and otherwise stores the limited copy. Stored settings come in through
 * from_json(), which replaces an unknown mode or model where apply() refuses it. Both paths end in
 * clamped(), so the limits live in one place. The writer uses the same key names as the two
 * readers, so a renamed key has to change in each of them.
 */
#include "core/speakers/VideoSprecherSettings.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvane {

namespace {

// Has to start with "claude-" itself: clamped() puts it in place of a model that fails that test
// and does not test again.
constexpr std::string_view standardModel = "claude-haiku-5-5";

bool isModus(std::string_view m)
{
    return std::find(VideoSprecherSettings::modi.begin(), VideoSprecherSettings::modi.end(), m) !=
        VideoSprecherSettings::modi.end();
}

bool isClaude(std::string_view m) { return m.starts_with("claude-"); }

// The first `limit` code points.
std::string prefixCharacters(const std::string& s, std::size_t limit)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted. The cut falls
        // on the first byte after the last kept character, so no character is split: with limit 2,
        // "aöb" (4 bytes) is cut at byte 3 and gives "aö".
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (count == limit) return s.substr(0, i);
            ++count;
        }
    }
    return s;
}

std::string trimWhitespace(const std::string& s)
{
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    std::size_t b = 0, e = s.size();
    while (b < e && space(s[b])) ++b;
    while (e > b && space(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Casting a double outside the int64 range is undefined behaviour, so such values are caught
// before the cast. NaN and minus infinity give 0, plus infinity gives the maximum. The bound
// 9.2e18 lies a little below 2^63, about 9.223e18.
std::int64_t truncatedInteger(double v)
{
    if (!std::isfinite(v)) return v > 0 ? std::numeric_limits<std::int64_t>::max() : 0;
    if (v >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    if (v <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

} // namespace

VideoSprecherSettings VideoSprecherSettings::clamped() const
{
    VideoSprecherSettings c = *this;
    if (!isModus(c.modus)) c.modus = "auto";
    // The finiteness test comes first, so infinity ends at taktMin, not at taktMax. Other values
    // are limited from above and rounded to tenths: 2.34 becomes 2.3 if the limits allow it.
    if (!std::isfinite(c.takt) || c.takt < taktMin)
        c.takt = taktMin;
    else
        c.takt = std::round(std::min(c.takt, taktMax) * 10.0) / 10.0;
    c.kostenGrenzeUSD = std::isfinite(c.kostenGrenzeUSD) ? std::clamp(c.kostenGrenzeUSD, kostenMin, kostenMax) : 1.0;
    if (!isClaude(c.model)) c.model = standardModel;
    c.ndiSource = prefixCharacters(c.ndiSource, ndiSourceMaxLength);
    c.ausschnitt = c.ausschnitt.clamped();
    // Stores the name of the parsed raster, not the given text, so later readers see one spelling.
    // Text that does not parse becomes "1x1".
    auto parsed = VideoRaster::parse(c.raster);
    c.raster = parsed ? parsed->name() : "1x1";
    c.breite = std::clamp(c.breite, breiteMin, breiteMax);
    return c;
}

// All or nothing: the work is done on a copy, so a return of false leaves the settings untouched.
// Unknown keys are skipped without an error.
bool VideoSprecherSettings::apply(const Json& change)
{
    if (!change.is_object()) return false;
    VideoSprecherSettings copy = *this;
    for (const auto& [key, value] : change.items()) {
        if (key == "enabled" || key == "textScharf" || key == "textHaiku" || key == "gesichtScharf" ||
            key == "gastScharf" || key == "geschlechtsVeto" || key == "tonStimmwahl") {
            if (!value.is_boolean()) return false;
            bool v = value.get<bool>();
            if (key == "enabled")
                copy.enabled = v;
            else if (key == "textScharf")
                copy.textScharf = v;
            else if (key == "textHaiku")
                copy.textHaiku = v;
            else if (key == "gesichtScharf")
                copy.gesichtScharf = v;
            else if (key == "gastScharf")
                copy.gastScharf = v;
            else if (key == "geschlechtsVeto")
                copy.geschlechtsVeto = v;
            else
                copy.tonStimmwahl = v;
        } else if (key == "ndiSource") {
            if (!value.is_string()) return false;
            copy.ndiSource = trimWhitespace(value.get<std::string>());
        } else if (key == "modus") {
            if (!value.is_string() || !isModus(value.get_ref<const std::string&>())) return false;
            copy.modus = value.get<std::string>();
        } else if (key == "takt" || key == "kostenGrenzeUSD") {
            // Accepts numbers outside the range too; the clamped() call at the end limits them.
            if (!value.is_number()) return false;
            (key == "takt" ? copy.takt : copy.kostenGrenzeUSD) = value.get<double>();
        } else if (key == "breite") {
            if (!value.is_number()) return false;
            // Fractions are cut toward zero, so 640.9 becomes 640. An unsigned value above the
            // int64 maximum is limited before the cast, otherwise it would turn negative and end
            // at the lower bound.
            copy.breite = value.is_number_float() ? truncatedInteger(value.get<double>())
                : value.is_number_unsigned()
                ? static_cast<std::int64_t>(
                      std::min<std::uint64_t>(value.get<std::uint64_t>(), std::numeric_limits<std::int64_t>::max()))
                : value.get<std::int64_t>();
        } else if (key == "model") {
            if (!value.is_string() || !isClaude(value.get_ref<const std::string&>())) return false;
            copy.model = value.get<std::string>();
        } else if (key == "ausschnitt") {
            if (value.is_null()) {
                copy.ausschnitt = VideoAusschnitt::voll;
            } else if (value.is_object()) {
                // An object is merged into the current value, while null above resets it to voll.
                auto patched = copy.ausschnitt.merged(value);
                if (!patched) return false;
                copy.ausschnitt = *patched;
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
    // Handled after the loop because the tile is counted on the raster, which the same change may
    // set under another key. The result also replaces an "ausschnitt" sent along with it.
    if (auto it = change.find("kachel"); it != change.end()) {
        if (!it->is_number()) return false;
        auto parsed = VideoRaster::parse(copy.raster);
        if (!parsed) return false;
        // The index is limited to -1 … 1000 before it is narrowed to int, so a huge number cannot
        // wrap around to a small index.
        auto tile = VideoAusschnitt::kachel(*parsed,
            static_cast<int>(std::clamp(truncatedInteger(it->get<double>()), std::int64_t{-1}, std::int64_t{1000})));
        if (!tile) return false;
        copy.ausschnitt = *tile;
    }
    *this = copy.clamped();
    return true;
}

Json VideoSprecherSettings::dictionary() const
{
    Json j;
    to_json(j, *this);
    return j;
}

void to_json(Json& j, const VideoSprecherSettings& s)
{
    j = Json::object();
    json::put(j, "enabled", s.enabled);
    json::put(j, "ndiSource", s.ndiSource);
    json::put(j, "modus", s.modus);
    json::put(j, "takt", s.takt);
    json::put(j, "breite", s.breite);
    json::put(j, "model", s.model);
    json::put(j, "textScharf", s.textScharf);
    json::put(j, "textHaiku", s.textHaiku);
    json::put(j, "gesichtScharf", s.gesichtScharf);
    json::put(j, "gastScharf", s.gastScharf);
    json::put(j, "geschlechtsVeto", s.geschlechtsVeto);
    json::put(j, "tonStimmwahl", s.tonStimmwahl);
    json::put(j, "kostenGrenzeUSD", s.kostenGrenzeUSD);
    json::put(j, "ausschnitt", s.ausschnitt);
    json::put(j, "raster", s.raster);
}

// Fills a fresh object, with default-constructed settings as the source of fallbacks, and assigns
// it at the very end. If a read throws, the target keeps its old values.
void from_json(const Json& j, VideoSprecherSettings& s)
{
    if (!j.is_object()) json::typeMismatch(j, "object");
    const VideoSprecherSettings d;
    VideoSprecherSettings r;
    r.enabled = json::lenient<bool>(j, "enabled", d.enabled);
    r.ndiSource = json::lenient<std::string>(j, "ndiSource", d.ndiSource);
    r.modus = json::lenient<std::string>(j, "modus", d.modus);
    r.takt = json::lenient<double>(j, "takt", d.takt);
    r.breite = json::lenient<std::int64_t>(j, "breite", d.breite);
    r.model = json::lenient<std::string>(j, "model", d.model);
    r.textScharf = json::lenient<bool>(j, "textScharf", d.textScharf);
    r.textHaiku = json::lenient<bool>(j, "textHaiku", d.textHaiku);
    r.gesichtScharf = json::lenient<bool>(j, "gesichtScharf", d.gesichtScharf);
    r.gastScharf = json::lenient<bool>(j, "gastScharf", d.gastScharf);
    r.geschlechtsVeto = json::lenient<bool>(j, "geschlechtsVeto", d.geschlechtsVeto);
    r.tonStimmwahl = json::lenient<bool>(j, "tonStimmwahl", d.tonStimmwahl);
    r.kostenGrenzeUSD = json::lenient<double>(j, "kostenGrenzeUSD", d.kostenGrenzeUSD);
    r.ausschnitt = json::lenient<VideoAusschnitt>(j, "ausschnitt", d.ausschnitt);
    r.raster = json::lenient<std::string>(j, "raster", d.raster);
    s = r.clamped();
}

} // namespace kelvane

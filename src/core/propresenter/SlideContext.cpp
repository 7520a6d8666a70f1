#include "core/propresenter/SlideContext.hpp"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace kelvane {

namespace {

std::string isoTime(double seconds)
{
    const auto whole = static_cast<std::time_t>(std::floor(seconds));
    std::tm utc{};
    gmtime_r(&whole, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

double parseIsoTime(const std::string& text)
{
    std::tm utc{};
    char zone = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &utc.tm_year, &utc.tm_mon, &utc.tm_mday, &utc.tm_hour,
                    &utc.tm_min, &utc.tm_sec, &zone) != 7 ||
        zone != 'Z')
        throw DecodeError("createdAt", "keine ISO-8601-Zeit");
    utc.tm_year -= 1900;
    utc.tm_mon -= 1;
    return static_cast<double>(timegm(&utc));
}

} // namespace

std::int64_t SlideContext::slideCount() const
{
    std::int64_t n = 0;
    for (const auto& playlist : playlists)
        for (const auto& presentation : playlist.presentations)
            n += static_cast<std::int64_t>(presentation.slides.size());
    return n;
}

std::string SlideContext::fileText() const { return json::dumpPretty(json::encode(*this)); }

SlideContext SlideContext::fromFileText(std::string_view text) { return json::decode<SlideContext>(json::parse(text)); }

void to_json(Json& j, const ContextSlide& v)
{
    j = Json::object();
    json::put(j, "index", v.index);
    json::put(j, "text", v.text);
    json::put(j, "source", v.source);
    json::put(j, "confidence", v.confidence);
    json::put(j, "references", v.references);
}

void from_json(const Json& j, ContextSlide& v)
{
    v.index = json::require<std::int64_t>(j, "index");
    v.text = json::require<std::string>(j, "text");
    v.source = json::require<SlideTextSource>(j, "source");
    v.confidence = json::require<double>(j, "confidence");
    v.references = json::require<std::vector<BibleReference>>(j, "references");
}

void to_json(Json& j, const ContextPresentation& v)
{
    j = Json::object();
    json::put(j, "uuid", v.uuid);
    json::put(j, "name", v.name);
    json::put(j, "slides", v.slides);
}

void from_json(const Json& j, ContextPresentation& v)
{
    v.uuid = json::require<std::string>(j, "uuid");
    v.name = json::require<std::string>(j, "name");
    v.slides = json::require<std::vector<ContextSlide>>(j, "slides");
}

void to_json(Json& j, const ContextPlaylist& v)
{
    j = Json::object();
    json::put(j, "id", v.id);
    json::put(j, "name", v.name);
    json::put(j, "presentations", v.presentations);
}

void from_json(const Json& j, ContextPlaylist& v)
{
    v.id = json::require<std::string>(j, "id");
    v.name = json::require<std::string>(j, "name");
    v.presentations = json::require<std::vector<ContextPresentation>>(j, "presentations");
}

void to_json(Json& j, const SlideContext& v)
{
    j = Json::object();
    json::put(j, "createdAt", isoTime(v.createdAt));
    json::put(j, "playlists", v.playlists);
    json::put(j, "preparedVerses", v.preparedVerses);
}

void from_json(const Json& j, SlideContext& v)
{
    v.createdAt = parseIsoTime(json::require<std::string>(j, "createdAt"));
    v.playlists = json::require<std::vector<ContextPlaylist>>(j, "playlists");
    v.preparedVerses = json::require<std::vector<PreparedVerse>>(j, "preparedVerses");
}

} // namespace kelvane

#include "core/propresenter/SlideContext.hpp"

#include "core/util/ISOTime.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

constexpr std::string_view createdAtKey = "createdAt";

double parseCreatedAt(const std::string& text)
{
    const auto t = isotime::parse(text);
    if (!t) throw DecodeError(std::string(createdAtKey), "keine ISO-8601-Zeit");
    return *t;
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

namespace {

constexpr auto contextSlideFields =
    std::make_tuple(json::field("index", &ContextSlide::index), json::field("text", &ContextSlide::text),
                    json::field("source", &ContextSlide::source), json::field("confidence", &ContextSlide::confidence),
                    json::field("references", &ContextSlide::references));

constexpr auto contextPresentationFields =
    std::make_tuple(json::field("uuid", &ContextPresentation::uuid), json::field("name", &ContextPresentation::name),
                    json::field("slides", &ContextPresentation::slides));

constexpr auto contextPlaylistFields =
    std::make_tuple(json::field("id", &ContextPlaylist::id), json::field("name", &ContextPlaylist::name),
                    json::field("presentations", &ContextPlaylist::presentations));

// createdAt is written as an ISO time, so it is coded beside the table.
constexpr auto slideContextFields = std::make_tuple(json::field("playlists", &SlideContext::playlists),
                                                    json::field("preparedVerses", &SlideContext::preparedVerses));

} // namespace

void to_json(JSON& j, const ContextSlide& v) { json::putFields(j, v, contextSlideFields); }
void from_json(const JSON& j, ContextSlide& v) { v = json::readFields(j, contextSlideFields); }

void to_json(JSON& j, const ContextPresentation& v) { json::putFields(j, v, contextPresentationFields); }
void from_json(const JSON& j, ContextPresentation& v) { v = json::readFields(j, contextPresentationFields); }

void to_json(JSON& j, const ContextPlaylist& v) { json::putFields(j, v, contextPlaylistFields); }
void from_json(const JSON& j, ContextPlaylist& v) { v = json::readFields(j, contextPlaylistFields); }

void to_json(JSON& j, const SlideContext& v)
{
    json::putFields(j, v, slideContextFields);
    json::put(j, createdAtKey, isotime::format(v.createdAt));
}

void from_json(const JSON& j, SlideContext& v)
{
    // Read first, so that a file with several faults names the same one as always.
    const double createdAt = parseCreatedAt(json::require<std::string>(j, createdAtKey));
    v = json::readFields(j, slideContextFields);
    v.createdAt = createdAt;
}

} // namespace kelvane

/*
 * Turns a slide, its match and a time into the flat record that is shown, and converts that record
 * to and from JSON. Shortening and rounding happen in make(), so the record no longer holds the
 * full slide text; the slide's label is not carried over either.
 */
#include "core/records/ScreenState.hpp"

#include <cmath>

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// Some keys differ from their members: passages is "stellen" and matched is "eintrag".
constexpr auto screenStateFields = std::make_tuple(
    json::field("presentation", &ScreenState::presentation),
    json::field("presentationUUID", &ScreenState::presentationUUID), json::field("index", &ScreenState::index),
    json::field("gruppe", &ScreenState::group), json::field("kurztext", &ScreenState::kurztext),
    json::field("quelle", &ScreenState::source), json::field("confidence", &ScreenState::confidence),
    json::field("stellen", &ScreenState::passages), json::field("lied", &ScreenState::song),
    json::field("eintrag", &ScreenState::matched), json::field("t", &ScreenState::t));

} // namespace

ScreenState ScreenState::make(const ScreenSlide& slide, std::optional<ScreenMatch> matched, double t)
{
    ScreenState out;
    out.presentation = slide.presentation;
    out.presentationUUID = slide.presentationUUID;
    out.index = slide.index;
    out.group = slide.group;
    out.kurztext = slide.kurztext(120);
    out.source = slide.source;
    // Rounds without limiting the range, unlike ScreenMatch::make(): 0.876 becomes 0.88, and 1.5
    // stays 1.5.
    out.confidence = std::round(slide.confidence * 100.0) / 100.0;
    // Keeps the order of the references; a slide without any leaves passages empty.
    for (const auto& r : slide.references) out.passages.push_back(r.description());
    out.song = slide.song;
    out.matched = std::move(matched);
    out.t = t;
    return out;
}

void to_json(JSON& j, const ScreenState& v) { json::putFields(j, v, screenStateFields); }
void from_json(const JSON& j, ScreenState& v) { v = json::readFields(j, screenStateFields); }

} // namespace kelvane

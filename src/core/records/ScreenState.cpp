#include "core/records/ScreenState.hpp"

#include <cmath>

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

constexpr auto screenStateFields = std::make_tuple(
    json::field("presentation", &ScreenState::presentation),
    json::field("presentationUUID", &ScreenState::presentationUUID), json::field("index", &ScreenState::index),
    json::field("gruppe", &ScreenState::gruppe), json::field("kurztext", &ScreenState::kurztext),
    json::field("quelle", &ScreenState::quelle), json::field("confidence", &ScreenState::confidence),
    json::field("stellen", &ScreenState::stellen), json::field("lied", &ScreenState::lied),
    json::field("eintrag", &ScreenState::eintrag), json::field("t", &ScreenState::t));

} // namespace

ScreenState ScreenState::make(const ScreenSlide& folie, std::optional<ScreenMatch> eintrag, double t)
{
    ScreenState out;
    out.presentation = folie.presentation;
    out.presentationUUID = folie.presentationUUID;
    out.index = folie.index;
    out.gruppe = folie.gruppe;
    out.kurztext = folie.kurztext(120);
    out.quelle = folie.quelle;
    out.confidence = std::round(folie.confidence * 100.0) / 100.0;
    for (const auto& r : folie.references) out.stellen.push_back(r.description());
    out.lied = folie.lied;
    out.eintrag = std::move(eintrag);
    out.t = t;
    return out;
}

void to_json(JSON& j, const ScreenState& v) { json::putFields(j, v, screenStateFields); }
void from_json(const JSON& j, ScreenState& v) { v = json::readFields(j, screenStateFields); }

} // namespace kelvane

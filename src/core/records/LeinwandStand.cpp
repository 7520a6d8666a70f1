/*
 * Builds the compact state of a slide from the full record and converts it to and from JSON. make
 * copies the identifying fields, shortens the text through kurztext and turns the references into
 * strings; the slide's label and full text are not carried over.
 */
#include "core/records/LeinwandStand.hpp"

#include <cmath>

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

constexpr auto leinwandStandFields = std::make_tuple(
    json::field("presentation", &LeinwandStand::presentation),
    json::field("presentationUUID", &LeinwandStand::presentationUUID), json::field("index", &LeinwandStand::index),
    json::field("gruppe", &LeinwandStand::gruppe), json::field("kurztext", &LeinwandStand::kurztext),
    json::field("quelle", &LeinwandStand::quelle), json::field("confidence", &LeinwandStand::confidence),
    json::field("stellen", &LeinwandStand::stellen), json::field("lied", &LeinwandStand::lied),
    json::field("eintrag", &LeinwandStand::eintrag), json::field("t", &LeinwandStand::t));

} // namespace

LeinwandStand LeinwandStand::make(const LeinwandFolie& folie, std::optional<LeinwandZuordnung> eintrag, double t)
{
    LeinwandStand out;
    out.presentation = folie.presentation;
    out.presentationUUID = folie.presentationUUID;
    out.index = folie.index;
    out.gruppe = folie.gruppe;
    // At most 120 graphemes, the ellipsis included.
    out.kurztext = folie.kurztext(120);
    out.quelle = folie.quelle;
    // Two decimals: 0.876 becomes 0.88.
    out.confidence = std::round(folie.confidence * 100.0) / 100.0;
    // Keeps the order of the references and any repeats, since stellen gets one string for each.
    for (const auto& r : folie.references) out.stellen.push_back(r.description());
    out.lied = folie.lied;
    // The parameter is this function's own copy, so it can be moved from; it may be absent.
    out.eintrag = std::move(eintrag);
    out.t = t;
    return out;
}

void to_json(JSON& j, const LeinwandStand& v) { json::putFields(j, v, leinwandStandFields); }
void from_json(const JSON& j, LeinwandStand& v) { v = json::readFields(j, leinwandStandFields); }

} // namespace kelvane

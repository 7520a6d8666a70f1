#include "core/ablauf/LeinwandStand.hpp"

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

void to_json(JSON& j, const LeinwandStand& v) { json::putFields(j, v, leinwandStandFields); }
void from_json(const JSON& j, LeinwandStand& v) { v = json::readFields(j, leinwandStandFields); }

} // namespace kelvane

/*
 * Converts a recognizer status to and from JSON through one field table that both directions
 * share, so a key changed there changes for writing and reading alike.
 */
#include "core/records/RecognizerStatus.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

constexpr auto recognizerStatusFields =
    std::tuple{json::field("name", &RecognizerStatus::name), json::field("problem", &RecognizerStatus::problem)};

} // namespace

void to_json(JSON& j, const RecognizerStatus& v) { json::putFields(j, v, recognizerStatusFields); }
void from_json(const JSON& j, RecognizerStatus& v) { v = json::readFields(j, recognizerStatusFields); }

} // namespace kelvane

/*
 * Maps the connection test result to JSON and back through a single field table, so writing and
 * reading cannot drift apart.
 */
#include "core/control/ProPresenterTestResult.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// The strings are the JSON keys; a new member must be listed here to be carried.
constexpr auto proPresenterTestResultFields =
    std::make_tuple(json::field("ok", &ProPresenterTestResult::ok), json::field("name", &ProPresenterTestResult::name),
                    json::field("hostDescription", &ProPresenterTestResult::hostDescription),
                    json::field("apiVersion", &ProPresenterTestResult::apiVersion),
                    json::field("error", &ProPresenterTestResult::error));

} // namespace

void to_json(JSON& j, const ProPresenterTestResult& v) { json::putFields(j, v, proPresenterTestResultFields); }
// Replaces the whole of v, so no earlier values survive.
void from_json(const JSON& j, ProPresenterTestResult& v) { v = json::readFields(j, proPresenterTestResultFields); }

} // namespace kelvane

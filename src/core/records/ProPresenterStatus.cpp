/*
 * Converts the ProPresenter link status to and from JSON. One table lists the keys with their
 * members; writing and reading both use it, and nested records such as the screen state and the
 * countdown rely on their own conversions.
 */
#include "core/records/ProPresenterStatus.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// The keys are the external interface, so a changed string breaks the pages and API clients that
// read it, while a member can be renamed freely. The key "leinwand" belongs to the member screen;
// the other keys match their member names.
constexpr auto proPresenterStatusFields = std::tuple{
    json::field("connected", &ProPresenterStatus::connected),
    json::field("host", &ProPresenterStatus::host),
    json::field("port", &ProPresenterStatus::port),
    json::field("playlistName", &ProPresenterStatus::playlistName),
    json::field("presentationName", &ProPresenterStatus::presentationName),
    json::field("slideIndex", &ProPresenterStatus::slideIndex),
    json::field("slideText", &ProPresenterStatus::slideText),
    json::field("slideSource", &ProPresenterStatus::slideSource),
    json::field("slideConfidence", &ProPresenterStatus::slideConfidence),
    json::field("slideReferences", &ProPresenterStatus::slideReferences),
    json::field("preparedCount", &ProPresenterStatus::preparedCount),
    json::field("preparedVerses", &ProPresenterStatus::preparedVerses),
    json::field("lastContextUpdate", &ProPresenterStatus::lastContextUpdate),
    json::field("autoScene", &ProPresenterStatus::autoScene),
    json::field("autoSpeakerID", &ProPresenterStatus::autoSpeakerID),
    json::field("manualOverride", &ProPresenterStatus::manualOverride),
    json::field("lastError", &ProPresenterStatus::lastError),
    json::field("leinwand", &ProPresenterStatus::screen),
    json::field("countdown", &ProPresenterStatus::countdown),
    json::field("timerNames", &ProPresenterStatus::timerNames),
};

} // namespace

void to_json(JSON& j, const ProPresenterStatus& v) { json::putFields(j, v, proPresenterStatusFields); }
// The result replaces v as a whole, so values v held before the call do not survive a successful
// read.
void from_json(const JSON& j, ProPresenterStatus& v) { v = json::readFields(j, proPresenterStatusFields); }

} // namespace kelvane

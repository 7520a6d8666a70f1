/*
 * Turns a partial JSON text into complete, checked settings and decides which senders may control
 * the show. merging() lays the text over the JSON form of the current settings, decodes the result
 * and validates it, so a caller gets either a whole valid record or an exception. allowsSender()
 * works on the host text alone and gathers its candidates anew on each call.
 */
#include "server/control/ControlSettings.hpp"

#include "core/control/ControlError.hpp"
#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"
#include "server/control/VuvezivirError.hpp"
#include "server/control/VuvezivirPush.hpp"
#include "server/control/VuvezivirStyle.hpp"

namespace kelvane {

namespace {

// The port of the sibling application Torvalin.
constexpr std::int64_t torvalinPort = 8765;

constexpr auto controlSettingsFields = std::make_tuple(
    json::field("oscEnabled", &ControlSettings::oscEnabled), json::field("oscPort", &ControlSettings::oscPort),
    json::field("oscStatusHost", &ControlSettings::oscStatusHost),
    json::field("oscStatusPort", &ControlSettings::oscStatusPort),
    json::field("rossTalkEnabled", &ControlSettings::rossTalkEnabled),
    json::field("rossTalkPort", &ControlSettings::rossTalkPort),
    json::field("vuvezivirEnabled", &ControlSettings::vuvezivirEnabled),
    json::field("vuvezivirBaseURL", &ControlSettings::vuvezivirBaseURL),
    json::field("vuvezivirPage", &ControlSettings::vuvezivirPage),
    json::field("vuvezivirButtons", &ControlSettings::vuvezivirButtons),
    json::field("allowedSenders", &ControlSettings::allowedSenders));

// The three ports are checked whether or not their adapter is enabled, so switching one on later
// cannot bring up a bad number.
void checkControlPort(std::int64_t port, const char* name)
{
    if (port < 1 || port > 65535)
        throw ControlError::badArgument(std::string(name) + "-Port muss zwischen 1 und 65535 liegen");
    if (port == torvalinPort) throw ControlError::badArgument("Port 8765 gehört Torvalin");
}

} // namespace

void to_json(JSON& j, const ControlSettings& v) { json::putFields(j, v, controlSettingsFields); }

void from_json(const JSON& j, ControlSettings& v) { v = json::readFields(j, controlSettingsFields); }

ControlSettings ControlSettings::merging(std::string_view text) const
{
    const JSON parsed = json::parse(text);
    // A bare value at the top is no settings text at all, as for the JSON reader of the files.
    if (!parsed.is_object() && !parsed.is_array()) throw DecodeError("", "kein JSON-Objekt");
    // Only an array gets this far without being an object: [] ends here as a ControlError, while a
    // bare 5 has already failed as a DecodeError.
    if (!parsed.is_object()) throw ControlError::badArgument("JSON-Objekt erwartet");
    JSON combined = json::encode(*this);
    // Replaces whole top-level values: {"oscPort": 9100} changes that port alone, but a
    // "vuvezivirButtons" list takes the place of the old one and is not appended to it.
    for (const auto& [key, value] : parsed.items()) combined[key] = value;
    auto merged = json::decode<ControlSettings>(combined);
    merged.validate();
    return merged;
}

void ControlSettings::validate() const
{
    checkControlPort(oscPort, "OSC");
    checkControlPort(oscStatusPort, "OSC-Status");
    checkControlPort(rossTalkPort, "RossTalk");
    if (vuvezivirPage < 1) throw ControlError::badArgument("Vuvezivir-Seite muss mindestens 1 sein");
    // The address matters only while Vuvezivir is on, so an unfinished one can be kept while it is
    // off.
    if (vuvezivirEnabled && !VuvezivirPush::baseURL(vuvezivirBaseURL)) throw VuvezivirError::badAddress();
    const SessionInfo anyStatus;
    for (const auto& button : vuvezivirButtons) {
        if (button.row < 0 || button.column < 0) throw ControlError::badArgument("Tasten: Zeile und Spalte ab 0");
        // Only whether the role has a style is asked; the style itself is not used, so a default
        // session status will do.
        if (!VuvezivirStyle::style(button.role, anyStatus))
            throw ControlError::badArgument("Tasten-Rolle unbekannt: " + button.role);
    }
}

bool ControlSettings::allowsSender(const ControlSender& sender) const
{
    const auto host = sender.hostText();
    if (!host) return false;
    // Decided before the list is looked at, so no setting can shut out this machine itself.
    if (*host == "127.0.0.1" || *host == "::1") return true;
    std::vector<std::string> candidates;
    for (const auto& entry : allowedSenders) {
        const std::string_view trimmed = text::trimBlanks(entry);
        if (!trimmed.empty()) candidates.emplace_back(trimmed);
    }
    // The hosts that status and buttons go to count as senders without being listed; the enabled
    // flags play no part.
    if (!oscStatusHost.empty()) candidates.push_back(oscStatusHost);
    if (const auto url = VuvezivirPush::baseURL(vuvezivirBaseURL))
        if (const auto vuvezivirHost = VuvezivirPush::host(*url)) candidates.push_back(*vuvezivirHost);
    for (const auto& candidate : candidates) {
        if (candidate == "*") return true;
        // The closing mark is part of the comparison: "10.1." admits hosts beginning 10.1. but not
        // those beginning 10.12. Other entries must equal the text exactly; names are not resolved
        // and case counts.
        if (candidate.ends_with('.') || candidate.ends_with(':')) {
            if (host->starts_with(candidate)) return true;
        } else if (*host == candidate) {
            return true;
        }
    }
    return false;
}

} // namespace kelvane

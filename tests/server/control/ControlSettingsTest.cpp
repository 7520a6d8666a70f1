/*
 * Checks how a JSON body is laid over the control settings, how the result is validated and
 * encoded, and which senders the settings let through. The merge cases run as a table:
 * mergeFailure folds success and each expected exception into one string, so a row needs only a
 * body and a text. The sender cases go through senderAllowed, which turns a host text into either
 * an address or a name before asking the settings. Two further tests cover the Vuvezivir address
 * as typed by a user and the look of its buttons.
 */
#include "server/control/ControlSettings.hpp"

#include <gtest/gtest.h>

#include "core/control/ControlError.hpp"
#include "core/util/JSON.hpp"
#include "server/control/VuvezivirError.hpp"
#include "server/control/VuvezivirPush.hpp"
#include "server/control/VuvezivirStyle.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// The text a merge fails with: the ControlError or VuvezivirError message, "decode" for the
// parser's and decoder's errors, "" for success.
std::string mergeFailure(const ControlSettings& base, const std::string& body)
{
    try {
        // The merged settings are dropped, since only the outcome matters here. An exception of
        // another type is not caught and fails the test that called.
        base.merging(body);
        return "";
    } catch (const ControlError& e) {
        return e.message();
    } catch (const VuvezivirError& e) {
        return e.message();
    } catch (const DecodeError&) {
        return "decode";
    }
}

TEST(ControlSettings, MergingLaysKeysOverTheSettingsAndChecksTheResult)
{
    const ControlSettings defaults;
    EXPECT_EQ(defaults.merging("{}"), defaults);
    // Merging starts from the base: the port that is not named keeps its 7788, and the unknown key
    // is ignored without an error.
    auto merged = defaults.merging(R"({"oscEnabled":true,"oscPort":9100,"unbekannt":1})");
    EXPECT_TRUE(merged.oscEnabled);
    EXPECT_EQ(merged.oscPort, 9100);
    EXPECT_EQ(merged.rossTalkPort, 7788);

    // An array parses but is refused by its own message, while a bare text counts as a decode
    // error. Ports fail on both sides of their range, at 0 and at 65536, and 8765 fails although
    // it lies inside. The blank address is an error only while Vuvezivir is enabled. A button
    // without its column is not filled up from defaults.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"oscPort":"9100"})", "decode"},
        {"[]", "JSON-Objekt erwartet"},
        {"\"text\"", "decode"},
        {"", "decode"},
        {R"({"oscStatusPort":0})", "OSC-Status-Port muss zwischen 1 und 65535 liegen"},
        {R"({"oscPort":65536})", "OSC-Port muss zwischen 1 und 65535 liegen"},
        {R"({"rossTalkPort":8765})", "Port 8765 gehört Torvalin"},
        // The port is checked before the page.
        {R"({"oscPort":0,"vuvezivirPage":0})", "OSC-Port muss zwischen 1 und 65535 liegen"},
        {R"({"vuvezivirPage":0})", "Vuvezivir-Seite muss mindestens 1 sein"},
        {R"({"vuvezivirEnabled":true,"vuvezivirBaseURL":"   "})", "Vuvezivir-Adresse ungültig"},
        {R"({"vuvezivirEnabled":false,"vuvezivirBaseURL":"   "})", ""},
        {R"({"vuvezivirEnabled":true,"vuvezivirBaseURL":"10.0.0.9"})", ""},
        {R"({"vuvezivirButtons":[{"role":"hoerer","row":0,"column":0},{"role":"live","row":-1,"column":0}]})",
         "Tasten-Rolle unbekannt: hoerer"},
        {R"({"vuvezivirButtons":[{"role":"scene:Lied","row":0,"column":0},{"role":"live","row":0,"column":-1}]})",
         "Tasten: Zeile und Spalte ab 0"},
        {R"({"vuvezivirButtons":[{"role":"scene:5","row":0,"column":0},{"role":"listeners","row":1,"column":0}]})", ""},
        {R"({"vuvezivirButtons":[{"role":"live","row":0}]})", "decode"},
    };
    for (const auto& [body, failure] : cases) EXPECT_EQ(mergeFailure(defaults, body), failure) << body;
}

TEST(ControlSettings, JSONFormHasAllElevenKeysAndDecodesStrictly)
{
    const JSON encoded = json::encode(ControlSettings{});
    // Comparing the whole object catches an added key as well as a missing or renamed one.
    EXPECT_EQ(encoded, JSON::parse(R"({"allowedSenders":[],"oscEnabled":false,"oscPort":9000,"oscStatusHost":"",)"
                                   R"("oscStatusPort":9001,"rossTalkEnabled":false,"rossTalkPort":7788,)"
                                   R"("vuvezivirBaseURL":"","vuvezivirButtons":[],"vuvezivirEnabled":false,)"
                                   R"("vuvezivirPage":1})"));
    EXPECT_EQ(json::decode<ControlSettings>(encoded), ControlSettings{});
    // Decoding needs the full set of keys, unlike merging, which accepts any part of them because
    // the base supplies the rest.
    JSON partial = encoded;
    partial.erase("oscPort");
    EXPECT_THROW(json::decode<ControlSettings>(partial), DecodeError);
    EXPECT_THROW(ControlSettings{}.merging(R"({"oscEnabled":"yes"})"), DecodeError);
}

TEST(VuvezivirPush, BaseURLFromTheTypedAddress)
{
    // A missing scheme becomes http and a missing port 8000, even under https. User, path, query
    // and fragment are dropped, and the scheme is lowercased. Blanks around the address are
    // trimmed, but one inside it leaves no address.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"192.168.1.5", "http://192.168.1.5:8000"},
        {"  vz.local:9000 \n", "http://vz.local:9000"},
        {"HTTPS://vz.local/seite?x=1#a", "https://vz.local:8000"},
        {"http://user@vz.local:81/api", "http://vz.local:81"},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"http://", std::nullopt},
        {"vz local", std::nullopt},
    };
    for (const auto& [typed, expected] : cases) EXPECT_EQ(VuvezivirPush::baseURL(typed), expected) << typed;
}

TEST(VuvezivirStyle, StylesFollowTheSessionAndUnknownRolesHaveNone)
{
    SessionInfo status;
    status.live = true;
    status.scene = Scene::song;
    status.listeners = 12;
    EXPECT_EQ(VuvezivirStyle::style("live", status), (VuvezivirStyle{"LIVE", "#D9532B", "#FFFFFF"}));
    // The text holds a backslash and the letter n, two characters, and not a real line break.
    EXPECT_EQ(VuvezivirStyle::style("listeners", status), (VuvezivirStyle{"12\\nHörer", "#222222", "#FFFFFF"}));
    // A scene can be given by name or by number. This one is the scene now running and gets the
    // highlighted colour; scene 6 is not and gets the muted one.
    EXPECT_EQ(VuvezivirStyle::style("scene:Lied", status), (VuvezivirStyle{"Lied", "#2B4C7E", "#FFFFFF"}));
    EXPECT_EQ(VuvezivirStyle::style("scene:6", status), (VuvezivirStyle{"Fürbitten", "#222222", "#DDDDDD"}));
    // The session is still live here, so paused has to win over live.
    status.paused = true;
    EXPECT_EQ(VuvezivirStyle::style("live", status)->text, "PAUSE");
    EXPECT_EQ(VuvezivirStyle::style("live", SessionInfo{})->text, "AUS");
    // Roles are matched with their case, and a scene number with no scene behind it has no style.
    for (const char* role : {"Live", "scene:", "scene:9", "scene", ""})
        EXPECT_FALSE(VuvezivirStyle::style(role, status)) << role;
}

// Text that does not parse as an IP address goes in as a name, as it stands and without a lookup.
bool senderAllowed(const ControlSettings& settings, const std::string& host)
{
    boost::system::error_code ec;
    const auto address = boost::asio::ip::make_address(host, ec);
    if (ec) return settings.allowsSender(ControlSender::named(host));
    return settings.allowsSender(ControlSender::at(address));
}

TEST(ControlSettings, SenderFilter)
{
    ControlSettings settings;
    // With an empty list only the machine itself gets in, also in the IPv4-mapped form. The name
    // localhost is not resolved and so is refused.
    EXPECT_TRUE(senderAllowed(settings, "127.0.0.1"));
    EXPECT_TRUE(senderAllowed(settings, "::1"));
    EXPECT_TRUE(senderAllowed(settings, "::ffff:127.0.0.1"));
    EXPECT_FALSE(senderAllowed(settings, "localhost"));
    EXPECT_FALSE(senderAllowed(settings, "10.0.0.5"));
    EXPECT_FALSE(settings.allowsSender(ControlSender{}));

    settings.allowedSenders = {"  10.0.0.5\t", "", "192.168.1.", "192.168.2", "fd00:"};
    EXPECT_TRUE(senderAllowed(settings, "10.0.0.5"));
    EXPECT_TRUE(senderAllowed(settings, "::ffff:10.0.0.5"));
    EXPECT_FALSE(senderAllowed(settings, "10.0.0.6"));
    EXPECT_TRUE(senderAllowed(settings, "192.168.1.7"));
    EXPECT_TRUE(senderAllowed(settings, "192.168.1.200"));
    EXPECT_FALSE(senderAllowed(settings, "192.168.10.1"));
    EXPECT_FALSE(senderAllowed(settings, "192.168.2.1"));
    // Three numbers do not parse as an address, so this is compared as a name and equals its
    // entry.
    EXPECT_TRUE(senderAllowed(settings, "192.168.2"));
    EXPECT_TRUE(senderAllowed(settings, "fd00::12"));

    settings.allowedSenders = {"fe80::1"};
    // The zone after the percent sign is left out of the comparison.
    EXPECT_TRUE(senderAllowed(settings, "fe80::1%2"));

    // The status target and the Vuvezivir machine may always send.
    settings.allowedSenders = {};
    // Both hosts count although OSC and Vuvezivir are switched off here. Of the URL only the host
    // is compared, and names must match in case.
    settings.oscStatusHost = "desk.local";
    settings.vuvezivirBaseURL = "http://10.1.1.1:8000/x";
    EXPECT_TRUE(senderAllowed(settings, "desk.local"));
    EXPECT_TRUE(senderAllowed(settings, "10.1.1.1"));
    EXPECT_FALSE(senderAllowed(settings, "Desk.local"));
    settings.allowedSenders = {"*"};
    EXPECT_TRUE(senderAllowed(settings, "203.0.113.9"));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

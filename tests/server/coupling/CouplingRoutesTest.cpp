// The coupling hub on a real server: the signed-request middleware, the hub's routes, the
// presenter and playback states, against fake sibling apps on loopback.

#include "server/coupling/CouplingRoutes.hpp"

#include <gtest/gtest.h>

#include "core/coupling/Coupling.hpp"
#include "core/util/JSON.hpp"
#include "fakes/FakeLiveSessionController.hpp"
#include "fakes/FakeSibling.hpp"
#include "server/ServerHarness.hpp"
#include "server/coupling/CouplingHub.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace K = KelvaneCoupling;
using test::RunningServer;

// Two fixed keys: the server under test holds the first, so whatever is signed with the second
// looks like a sibling with another password.
const auto testKey = K::Key::offRawData(std::string(32, 'k'));
const auto foreign = K::Key::offRawData(std::string(32, 'x'));
const std::string admin = "Authorization: Bearer adm";

// A running server with its own folder and three tokens, one for each role used here. The folder
// is declared before the server, so it is removed only after the server has gone.
struct HubServer {
    test::TempDir dir;
    std::optional<std::filesystem::path> playbackFile;
    std::unique_ptr<RunningServer> rs;
    CouplingPtr coupling;

    explicit HubServer(CouplingPtr k = Coupling::withKey(testKey),
                       std::optional<std::filesystem::path> playback = std::nullopt)
        : playbackFile(std::move(playback)), coupling(std::move(k))
    {
        // The hub's settings go into the temporary folder, so no test sees those of another. The
        // playback path stays empty unless a test passes one.
        rs = std::make_unique<RunningServer>(RunningServer::Setup{[this](LiveServerConfig& c) {
                                                                      c.coupling = coupling;
                                                                      c.playbackFile = playbackFile;
                                                                      c.hubFile = dir.path() / "zentrale.json";
                                                                  },
                                                                  nullptr});
        rs->setTokens({{"adm", Role::admin}, {"tech", Role::technician}, {"lesen", Role::read}});
    }
    int port() const { return rs->port; }
    // Reaches into the running server, so a test can look at the hub's state without going through
    // a route.
    CouplingHub& hub() { return *rs->server->hub(); }
    JSON json(const test::HTTPReply& r) { return JSON::parse(r.body); }
};

// Signs as the sibling "Pult" of kind presenter. The offset shifts the timestamp in seconds, to
// act as a computer whose clock is wrong.
std::vector<std::string> isSigned(std::string_view method, std::string_view path, std::string_view body = "",
                                  const K::Key& key = testKey, double offset = 0)
{
    return test::signedHeads(key, method, path, body, "presenter", "Pult", offset);
}

TEST(CouplingMiddleware, AClientsOwnMarkNeverReachesARoute)
{
    HubServer h;
    // The test takes the real secret from the hub, so even the correct value sent by a client must
    // not count. The request is not signed and gets the answer for strangers.
    const auto secret = h.hub().internalSecret();
    EXPECT_EQ(secret.size(), 64u);
    // The check path shows whether the request counted as coupled.
    const auto r = test::get(h.port(), "/api/v1/kopplung", {"X-Kelvane-Intern: " + secret, "X-Kelvane-Nonce: n"});
    EXPECT_EQ(h.json(r)["gekoppelt"], false);
    EXPECT_EQ(h.json(r)["passwortGesetzt"], true);
    EXPECT_FALSE(h.json(r).contains("beweis"));
}

TEST(CouplingMiddleware, ASignedPresenterPutIsStoredBroadcastLoggedAndRefusedWhenReplayed)
{
    HubServer h;
    const std::string body = R"({"laeuft":true,"titel":"Intro","rest":90})";
    // Kept in a variable because the same headers, nonce included, are sent a second time below.
    const auto headers = isSigned("PUT", "/api/v1/presenter/video", body);
    auto r = test::put(h.port(), "/api/v1/presenter/video", body, headers);
    ASSERT_EQ(r.status, 200) << r.body;
    const auto answer = h.json(r);
    EXPECT_EQ(answer["video"]["titel"], "Intro");
    // The sender's name is built from the signed kind and device, not from anything in the body.
    EXPECT_EQ(answer["video"]["absender"], "presenter · Pult");
    const auto notes = h.rs->controller->notedLines();
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back().message, "Presenter: video an (presenter · Pult)");
    // The sender appears in the app list as coupled, with its plain address.
    const auto apps = h.hub().apps()->list();
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].name, "Pult");
    EXPECT_EQ(apps[0].host, "127.0.0.1");
    EXPECT_EQ(apps[0].status(), "gekoppelt");

    r = test::put(h.port(), "/api/v1/presenter/video", body, headers);
    EXPECT_EQ(r.status, 401);
    // The x delimiter is needed because the message contains )" itself, which would end a plain
    // raw string there.
    EXPECT_EQ(r.body, R"x({"error":{"message":"Anfrage wiederholt (Nonce schon benutzt)"}})x");
}

TEST(CouplingMiddleware, AnotherPasswordAndASkewedClockAreRefusedAndRecorded)
{
    HubServer h;
    const std::string body = R"({"an":false})";
    // The request is well formed but signed with the other key. It is refused, and the sender
    // still appears in the list with the reason.
    auto r = test::put(h.port(), "/api/v1/presenter/liedtext", body,
                       isSigned("PUT", "/api/v1/presenter/liedtext", body, foreign));
    EXPECT_EQ(r.status, 401);
    EXPECT_EQ(r.body, R"x({"error":{"message":"Passwort passt nicht"}})x");
    auto apps = h.hub().apps()->list();
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].error, "Dort ist ein anderes eingetragen – in allen Apps gleich eintragen.");
    EXPECT_EQ(apps[0].status(), "passwort_falsch");

    // Right password, but 61 seconds behind, one second beyond the tolerance of 60. The reason in
    // the list changes from the password to the clock.
    r = test::put(h.port(), "/api/v1/presenter/liedtext", body,
                  isSigned("PUT", "/api/v1/presenter/liedtext", body, testKey, -61));
    EXPECT_EQ(r.status, 401);
    EXPECT_EQ(r.body, R"x({"error":{"message":"Zeitstempel außerhalb ±60 s (Uhr prüfen)"}})x");
    apps = h.hub().apps()->list();
    EXPECT_EQ(apps.at(0).error, "Uhrzeit der Computer weicht ab (mehr als 1 Minute).");
}

TEST(CouplingMiddleware, WithoutAPasswordEverySignedRequestIsRefused)
{
    // The coupling has an empty password store and so no key to check against. The request is
    // refused although this path also answers unsigned callers.
    HubServer h(std::make_shared<Coupling>(std::make_shared<PasswordInMemory>()));
    const auto r = test::get(h.port(), "/api/v1/kopplung", isSigned("GET", "/api/v1/kopplung"));
    EXPECT_EQ(r.status, 401);
    EXPECT_EQ(r.body, R"x({"error":{"message":"kein Kopplungs-Passwort eingetragen"}})x");
}

TEST(CouplingMiddleware, ABodyOverTheLimitIsNeitherVerifiedNorRecorded)
{
    HubServer h;
    const std::string body(2162689, 'x');
    // The signature covers the whole body and would be valid. The answer 413 instead of 200,
    // together with the empty list, shows that the size is decided before the signature is looked
    // at.
    const auto r = test::put(h.port(), "/api/v1/playback", body, isSigned("PUT", "/api/v1/playback", body));
    EXPECT_EQ(r.status, 413);
    EXPECT_TRUE(h.hub().apps()->list().empty());
}

TEST(CouplingRoutes, TheCheckPathProvesTheSharedPassword)
{
    HubServer h;
    auto headers = isSigned("GET", "/api/v1/kopplung");
    std::string nonce;
    // The prefix is 17 characters long, 15 for the name and 2 for the colon and blank, so the rest
    // is the nonce.
    for (const auto& line : headers)
        if (line.starts_with("X-Kelvane-Nonce: ")) nonce = line.substr(17);
    const auto answer = h.json(test::get(h.port(), "/api/v1/kopplung", headers));
    EXPECT_EQ(answer["gekoppelt"], true);
    EXPECT_EQ(answer["app"], "translation");
    EXPECT_EQ(answer["verfahren"], "KL1");
    EXPECT_EQ(answer["version"], "1");
    // The proof is made from the key, the caller's nonce and the app's name. The caller can work
    // it out too and so knows that this side has the same password.
    EXPECT_EQ(answer["beweis"], K::proof(testKey, nonce, "translation"));
    // This field belongs to the answer for callers that are not coupled.
    EXPECT_FALSE(answer.contains("passwortGesetzt"));
}

TEST(CouplingRoutes, WithoutAPasswordTheCheckSaysSoAndTheCheckCodeIsNull)
{
    HubServer h(std::make_shared<Coupling>(std::make_shared<PasswordInMemory>()));
    // Gives the check an entry it could try, so that the unchecked entry at the end means
    // something.
    h.hub().addressSet("show", "127.0.0.1:9");
    const auto state = h.json(test::get(h.port(), "/api/v1/apps", {"Authorization: Bearer lesen"}));
    EXPECT_EQ(state["passwortGesetzt"], false);
    // The key has to be present and null; testing for null alone would not show that the key is
    // there.
    ASSERT_TRUE(state.contains("pruefzeichen"));
    EXPECT_TRUE(state["pruefzeichen"].is_null());
    const auto r = test::post(h.port(), "/api/kopplung/pruefen", "", {"Authorization: Bearer tech"});
    // The route refuses with a conflict before it contacts any app.
    EXPECT_EQ(r.status, 409);
    EXPECT_EQ(
        r.body,
        R"x({"error":{"message":"Kein Kopplungs-Passwort eingetragen – ohne Passwort wird keine App geprüft"}})x");
    // Nothing was checked.
    EXPECT_FALSE(h.hub().apps()->list().at(0).checked);
}

TEST(CouplingRoutes, PasswordRoutesAreTheAdminsAlone)
{
    HubServer h(std::make_shared<Coupling>(std::make_shared<PasswordInMemory>()));
    // "fuenf" has five characters, one fewer than the shortest password allowed.
    auto r = test::put(h.port(), "/api/kopplung/passwort", R"({"passwort":"fuenf"})", {admin});
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.body, R"x({"error":{"message":"Passwort muss 6–200 Zeichen haben"}})x");
    // A value that is not a string is treated as if the field were not there.
    r = test::put(h.port(), "/api/kopplung/passwort", R"({"passwort":5})", {admin});
    EXPECT_EQ(r.body, R"x({"error":{"message":"passwort fehlt"}})x");
    // The same body that succeeds for the admin right after this, so only the role makes the
    // difference.
    r = test::put(h.port(), "/api/kopplung/passwort", R"({"passwort":"zehn-zeichen"})", {"Authorization: Bearer tech"});
    EXPECT_EQ(r.status, 403);
    r = test::put(h.port(), "/api/kopplung/passwort", R"({"passwort":"zehn-zeichen"})", {admin});
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(h.json(r)["passwortGesetzt"], true);
    EXPECT_EQ(h.json(r)["pruefzeichen"].get<std::string>().size(), 4u);
    EXPECT_EQ(h.rs->controller->notedLines().back().message, "Kopplungs-Passwort geändert");

    // A sibling app with the same password may not change it, whatever its role.
    const auto key = *h.coupling->couplingKey();
    const std::string body = R"({"passwort":"anderes-pw"})";
    auto headers = test::signedHeads(key, "PUT", "/api/kopplung/passwort", body);
    // The request now carries a valid signature and the admin's token. It is refused all the same:
    // being signed rules it out here.
    headers.push_back(admin);
    r = test::put(h.port(), "/api/kopplung/passwort", body, headers);
    EXPECT_EQ(r.status, 403);
    EXPECT_EQ(r.body, R"x({"error":{"message":"Passwort nur über die Admin-Seite"}})x");

    // Blanks alone do not fall under the length rule; they delete the password, and the log says
    // deleted instead of changed.
    r = test::put(h.port(), "/api/kopplung/passwort", R"({"passwort":"   "})", {admin});
    EXPECT_EQ(h.json(r)["passwortGesetzt"], false);
    EXPECT_EQ(h.rs->controller->notedLines().back().message, "Kopplungs-Passwort gelöscht");
}

TEST(CouplingRoutes, AppsSettingsWithTheirRefusals)
{
    HubServer h;
    auto r = test::put(h.port(), "/api/v1/apps", "kein json", {admin});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(h.rs->controller->notedLines().back().message, "Verbundene Apps: Einstellungen geändert");
    // The address is trimmed and the kind put in lower case before both are stored.
    r = test::put(h.port(), "/api/v1/apps", R"({"manuell":[{"adresse":" 10.0.0.5:8080 ","art":"SHOW"}]})", {admin});
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(h.json(r)["manuell"], (JSON::array({JSON{{"adresse", "10.0.0.5:8080"}, {"art", "show"}}})));
    // An entry has to be an object. The same address inside one, just below, gets as far as the
    // check of its kind.
    r = test::put(h.port(), "/api/v1/apps", R"({"manuell":["10.0.0.5"]})", {admin});
    EXPECT_EQ(r.body, R"x({"error":{"message":"adresse ungültig (z. B. 10.0.0.5:8080)"}})x");
    r = test::put(h.port(), "/api/v1/apps", R"({"manuell":[{"adresse":"10.0.0.5","art":"beamer"}]})", {admin});
    EXPECT_EQ(r.body, R"x({"error":{"message":"art muss presenter, show oder bridge sein"}})x");
    JSON many = JSON::array();
    // Builds 21 valid entries, one more than the list may hold.
    for (int i = 0; i < 21; ++i) many.push_back(JSON{{"adresse", "10.0.0." + std::to_string(i + 1)}});
    r = test::put(h.port(), "/api/v1/apps", JSON{{"manuell", many}}.dump(), {admin});
    EXPECT_EQ(r.body, R"x({"error":{"message":"manuell muss eine Liste (≤ 20) sein"}})x");
    // The one entry from the accepted request is still there: a refused list changes nothing, not
    // even in part.
    EXPECT_EQ(h.hub().manualCount(), 1u);
    EXPECT_EQ(test::put(h.port(), "/api/v1/apps", "{}", {"Authorization: Bearer tech"}).status, 403);
}

TEST(CouplingRoutes, CheckNowShowsEachSiblingsState)
{
    HubServer h;
    // One sibling for each outcome: same password, another password, a clock 61 seconds ahead, and
    // an app that does not know the coupling.
    test::FakeSibling same({.art = "presenter", .device = "Pult", .password = "gemeinsam1"});
    test::FakeSibling different({.art = "show", .device = "Licht", .password = "anderes99"});
    test::FakeSibling skewed({.art = "bridge", .device = "Bruecke", .password = "gemeinsam1", .clockOffset = 61});
    test::FakeSibling alt({.art = "bridge", .device = "Alt", .asOlderApp = true});
    // Replaces the fixed test key, so that the server now shares its password with the first and
    // third sibling.
    h.coupling->setPassword(std::string("gemeinsam1"));
    // A port nobody listens on: a sibling that is off.
    int closed = 0;
    {
        // Lives only in this block: it obtains a free port and gives it back at the end, so
        // connections to that port are refused afterwards.
        test::FakeHTTPServer gone;
        closed = gone.port();
    }
    JSON manual = JSON::array({JSON{{"adresse", same.address()}, {"art", "presenter"}},
                               JSON{{"adresse", different.address()}, {"art", "show"}},
                               JSON{{"adresse", skewed.address()}, {"art", "bridge"}},
                               JSON{{"adresse", alt.address()}, {"art", "bridge"}},
                               JSON{{"adresse", "127.0.0.1:" + std::to_string(closed)}, {"art", "show"}}});
    ASSERT_EQ(test::put(h.port(), "/api/v1/apps", JSON{{"manuell", manual}}.dump(), {admin}).status, 200);
    const auto r = test::post(h.port(), "/api/kopplung/pruefen", "", {"Authorization: Bearer tech"});
    ASSERT_EQ(r.status, 200) << r.body;
    std::map<std::string, JSON> byName;
    // A named copy, because looping over a part of a temporary would leave the loop with a
    // reference to something already destroyed.
    const JSON state = h.json(r);
    // The entries were typed in by hand, so their name is the address, and that serves as the key
    // here.
    for (const auto& app : state["apps"]) byName[app["name"].get<std::string>()] = app;
    EXPECT_EQ(byName[same.address()]["zustand"], "gekoppelt");
    EXPECT_EQ(byName[different.address()]["zustand"], "passwort_falsch");
    EXPECT_EQ(byName[different.address()]["fehler"],
              "Dort ist ein anderes eingetragen – in allen Apps gleich eintragen.");
    // The password is right in this case. The hub cannot tell a wrong clock from a wrong password
    // with certainty, so the text offers the clock as another possible reason.
    EXPECT_EQ(byName[skewed.address()]["fehler"], "Oder die Uhrzeit der Computer weicht ab (mehr als 1 Minute).");
    EXPECT_EQ(byName[alt.address()]["fehler"], "App kennt die Kopplung noch nicht (älterer Stand)");
    EXPECT_EQ(byName["127.0.0.1:" + std::to_string(closed)]["zustand"], "nicht_erreichbar");
    EXPECT_EQ(byName["127.0.0.1:" + std::to_string(closed)]["fehler"], "nicht erreichbar");
    // Reading is not enough to start a check; the technician's token above is.
    EXPECT_EQ(test::post(h.port(), "/api/kopplung/pruefen", "", {"Authorization: Bearer lesen"}).status, 403);
}

TEST(CouplingRoutes, AProofInAnotherLetterCaseIsRefused)
{
    HubServer h;
    // The password is right and only the name in the answer differs, "Show" for "show". As the
    // name is part of the proof, upper and lower case must match.
    test::FakeSibling show({.art = "show", .password = "gemeinsam1", .answerApp = std::string("Show")});
    h.coupling->setPassword(std::string("gemeinsam1"));
    h.hub().addressSet("show", show.address());
    const auto r = test::post(h.port(), "/api/kopplung/pruefen", "", {"Authorization: Bearer tech"});
    const auto app = h.json(r)["apps"].at(0);
    EXPECT_EQ(app["zustand"], "passwort_falsch");
    EXPECT_EQ(app["fehler"], "Kopplung nicht bestätigt (Beweis fehlt oder falsch)");
}

TEST(CouplingRoutes, PlaybackIsStoredHandedToTheSessionAndSurvivesARestart)
{
    test::TempDir dir;
    const auto file = dir.path() / "playback.json";
    const std::string body = R"({"lieder":[{"id":"m","titel":"Morgenlicht"}],"revision":9})";
    {
        // The inner block ends the first server before the second one opens the same playback
        // file.
        HubServer h(Coupling::withKey(testKey), file);
        EXPECT_EQ(h.json(test::get(h.port(), "/api/v1/playback", {"Authorization: Bearer lesen"})),
                  (JSON{{"vorhanden", false}}));
        auto r = test::put(h.port(), "/api/v1/playback", body, isSigned("PUT", "/api/v1/playback", body));
        ASSERT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(h.json(r)["zusammenfassung"]["lieder"], 1);
        EXPECT_EQ(h.rs->controller->notedLines().back().message,
                  "Playback übernommen: 0 Setlists, 1 Lieder, 0 Warnungen (von presenter · Pult)");
        ASSERT_EQ(h.rs->controller->playbackStates().size(), 1u);
        // A lower revision than the stored 9 is no error: the state is taken over and the answer
        // carries a warning.
        const std::string older = R"({"lieder":[{"id":"m","titel":"Morgenlicht"}],"revision":7})";
        r = test::put(h.port(), "/api/v1/playback", older, {"Authorization: Bearer tech"});
        EXPECT_EQ(h.json(r)["warnungen"], (JSON{"revision 7 ist kleiner als die vorige (9) – trotzdem übernommen"}));
        r = test::put(h.port(), "/api/v1/playback/aktuell", R"({"lied":"m","takt":3})", {"Authorization: Bearer tech"});
        // The bar sent as 3 comes back as a floating-point number.
        EXPECT_EQ(h.json(r)["aktuell"], (JSON{{"lied", "m"}, {"takt", 3.0}}));
    }
    HubServer again(Coupling::withKey(testKey), file);
    const auto view = again.json(test::get(again.port(), "/api/v1/playback", {"Authorization: Bearer lesen"}));
    EXPECT_EQ(view["vorhanden"], true);
    // The warning from the last write is not stored with the state, and neither is the current
    // position checked below.
    EXPECT_EQ(view["warnungen"], JSON::array());
    // No sender is known for a state read from the file: the key is there, null.
    ASSERT_TRUE(view.contains("von"));
    EXPECT_TRUE(view["von"].is_null());
    EXPECT_FALSE(view.contains("aktuell"));
    // The second server hands the loaded state to its session in its own time, so the test waits
    // for it instead of looking once.
    EXPECT_TRUE(test::eventually([&] { return !again.rs->controller->playbackStates().empty(); }));
}

TEST(CouplingRoutes, APlaybackStateThatIsNotOnDiskIsAnsweredAsSuchAndNotTaken)
{
    test::TempDir dir;
    const auto file = dir.path() / "playback.json";
    // A folder in the file's place: every write of it fails.
    std::filesystem::create_directories(file);
    HubServer h(Coupling::withKey(testKey), file);
    const std::string body = R"({"lieder":[{"id":"m","titel":"Morgenlicht"}],"revision":9})";
    const auto r = test::put(h.port(), "/api/v1/playback", body, {"Authorization: Bearer tech"});
    EXPECT_EQ(r.status, 500);
    // The message names the cause, and the status is 500 because the request itself was fine.
    EXPECT_EQ(h.json(r)["error"]["message"], "playback.json nicht gespeichert: an Stelle der Datei steht ein Ordner");
    // Neither the view nor the session has the new state. It is taken over only after it has been
    // written, so what is shown never runs ahead of what a restart would load.
    EXPECT_EQ(h.json(test::get(h.port(), "/api/v1/playback", {"Authorization: Bearer lesen"})),
              (JSON{{"vorhanden", false}}));
    EXPECT_TRUE(h.rs->controller->playbackStates().empty());
}

TEST(CouplingRoutes, APositionBeforeAnyStateIsRefused)
{
    HubServer h;
    const auto r = test::put(h.port(), "/api/v1/playback/aktuell", R"({"lied":"m"})", {"Authorization: Bearer tech"});
    // A position refers to a song in a stored state; without one it is refused, and the message
    // names the request to send first.
    EXPECT_EQ(r.body, R"x({"error":{"message":"erst den ganzen Stand schicken (PUT /api/v1/playback)"}})x");
}

TEST(CouplingRoutes, AnUnreadablePlaybackFileIsKeptAside)
{
    test::TempDir dir;
    const auto file = dir.path() / "playback.json";
    // Not valid JSON, so the state cannot be loaded at start.
    test::writeText(file, "{kaputt");
    HubServer h(Coupling::withKey(testKey), file);
    // The server still comes up. The unreadable content is moved to a new name starting with
    // playback.json.broken-, so the next write does not overwrite it.
    EXPECT_FALSE(std::filesystem::exists(file));
    bool aside = false;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename().string().starts_with("playback.json.broken-")) aside = true;
    EXPECT_TRUE(aside);
}

TEST(CouplingRoutes, PeerAddressesLoseTheMappedPrefix)
{
    LiveRequestContext context;
    // This is how a socket that serves IPv4 and IPv6 together reports an IPv4 peer. Without the
    // prefix, the address matches the form people type in.
    context.remoteAddress = SocketAddress{boost::asio::ip::make_address("::ffff:10.0.0.5"), 1};
    EXPECT_EQ(couplingPeer(context), "10.0.0.5");
    context.remoteAddress = SocketAddress{boost::asio::ip::make_address("fe80::1"), 1};
    // A real IPv6 address stays as it is.
    EXPECT_EQ(couplingPeer(context), "fe80::1");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

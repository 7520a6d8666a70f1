/*
 * Drives the control adapter routes over HTTP against a running server whose adapters are fakes
 * and whose settings store is a vector in memory. A settings change passes the role check and
 * validation, is merged into the current settings, stored and then handed to the adapters, and the
 * tests look at the reply, the store and the fakes to see how far it got. The store callback runs
 * on behalf of the server while the test reads the same vector, so both sides take one mutex.
 */
#include <atomic>
#include <cerrno>
#include <mutex>

#include <gtest/gtest.h>

#include "ServerHarness.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"
#include "fakes/FakeControlAdapters.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::RunningServer;

// The tokens in these two headers must match the ones ControlServer registers. The technician may
// read settings and status and run self-tests; changing settings needs the admin.
const std::vector<std::string> technician = {"Authorization: Bearer technik"};
const std::vector<std::string> admin = {"Authorization: Bearer admin"};

// Parses without exceptions, so an empty or non-JSON body gives "" and the comparison in the test
// fails with a readable text instead of a throw.
std::string errorText(const test::HTTPReply& r)
{
    const JSON body = JSON::parse(r.body, nullptr, false);
    if (body.is_discarded() || !body.contains("error")) return "";
    return body["error"]["message"].get<std::string>();
}

// Members are initialised in order of declaration, so the shared objects exist before s is built
// with a setup that reads them. Destruction runs backwards, so the server goes before them. Keep s
// last.
struct ControlServer {
    std::shared_ptr<FakeControlAdapters> adapters = std::make_shared<FakeControlAdapters>();
    std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
    std::shared_ptr<std::vector<ControlSettings>> stored = std::make_shared<std::vector<ControlSettings>>();
    // Set: the store fails as on a full data disk.
    std::shared_ptr<std::atomic<bool>> diskFull = std::make_shared<std::atomic<bool>>(false);
    RunningServer s{RunningServer::Setup{
        [this](LiveServerConfig& c) {
            c.controlAdapters = adapters;
            // Copies of the shared pointers are captured, so the callback does not depend on this
            // object. Captures live in the closure and not in the coroutine frame, so the callback
            // must outlive an awaitable it has returned; settings is taken by value and lives in
            // the frame.
            c.onControlSettingsChanged = [m = mutex, st = stored,
                                          full = diskFull](ControlSettings settings) -> boost::asio::awaitable<void> {
                // Thrown inside the coroutine, so the error reaches the server where it awaits the
                // result, not where it calls the callback.
                if (*full) throw WriteError("control-adapters.json nicht gespeichert: Datenplatte voll", ENOSPC);
                // No suspension happens while the lock is held, so it is released on the thread
                // that took it.
                std::lock_guard lock(*m);
                st->push_back(std::move(settings));
                co_return;
            };
        },
        {}}};
    ControlServer() { s.setTokens({{"technik", Role::technician}, {"admin", Role::admin}}); }
    std::size_t storedCount()
    {
        std::lock_guard lock(*mutex);
        return stored->size();
    }
};

TEST(ControlAdapterRoutes, ExistOnlyWithAdapters)
{
    // A plain server has no adapters in its config. Even the admin then gets 404 with an empty
    // body, unlike the 404 for an unknown adapter kind, which carries an error text.
    RunningServer s;
    s.setTokens({{"admin", Role::admin}});
    for (const auto& r : {test::get(s.port, "/api/control-adapters/status", admin),
                          test::put(s.port, "/api/control-adapters/settings", "{}", admin),
                          test::get(s.port, "/api/control-adapters/settings", admin),
                          test::post(s.port, "/api/control-adapters/test/osc", "", admin)}) {
        EXPECT_EQ(r.status, 404);
        EXPECT_EQ(r.body, "");
    }
}

TEST(ControlAdapterRoutes, SettingsChangeMergesAppliesAndStores)
{
    ControlServer c;
    EXPECT_EQ(test::get(c.s.port, "/api/control-adapters/settings").status, 401);
    auto r = test::get(c.s.port, "/api/control-adapters/settings", technician);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.header("cache-control"), "no-store");
    EXPECT_EQ(JSON::parse(r.body), json::encode(ControlSettings{}));
    // Pins the number of settings on the wire, so a field added to ControlSettings has to be added
    // here too.
    EXPECT_EQ(JSON::parse(r.body).size(), 11u);

    r = test::put(c.s.port, "/api/control-adapters/settings", R"({"oscEnabled":true})", technician);
    EXPECT_EQ(r.status, 403);
    EXPECT_EQ(errorText(r), "Rolle admin nötig");

    r = test::put(c.s.port, "/api/control-adapters/settings", R"({"oscEnabled":true,"oscPort":9100})", admin);
    ASSERT_EQ(r.status, 200);
    // Fields missing from the request keep their values, so the reply is the full default settings
    // with two of them changed.
    ControlSettings expected;
    expected.oscEnabled = true;
    expected.oscPort = 9100;
    EXPECT_EQ(JSON::parse(r.body), json::encode(expected));
    ASSERT_EQ(c.adapters->applied().size(), 1u);
    EXPECT_EQ(c.adapters->applied()[0], expected);
    EXPECT_EQ(c.storedCount(), 1u);

    // An empty change applies and stores again, so an adapter that failed to start is retried.
    r = test::put(c.s.port, "/api/control-adapters/settings", "{}", admin);
    // Port 9100 is still there, which shows that the merge starts from the current settings and
    // not from the defaults.
    EXPECT_EQ(JSON::parse(r.body), json::encode(expected));
    EXPECT_EQ(c.adapters->applied().size(), 2u);
    EXPECT_EQ(c.storedCount(), 2u);
}

// Without the registered area the history would run the change and record nothing.
TEST(ControlAdapterRoutes, SettingsChangeIsRecordedAndUndone)
{
    ControlServer c;
    auto r = test::put(c.s.port, "/api/control-adapters/settings", R"({"oscEnabled":true,"oscPort":9100})", admin);
    ASSERT_EQ(r.status, 200);

    r = test::get(c.s.port, "/api/v1/verlauf", admin);
    ASSERT_EQ(r.status, 200);
    const JSON listed = JSON::parse(r.body);
    ASSERT_EQ(listed["eintraege"].size(), 1u) << r.body;
    EXPECT_EQ(listed["eintraege"][0]["bereich"], "zugaenge");

    r = test::post(c.s.port, "/api/v1/undo", "", admin);
    ASSERT_EQ(r.status, 200) << r.body;
    // The undo takes the same way as a change: the adapters get a second set of settings and the
    // store a second entry, here the defaults from before the change.
    ASSERT_EQ(c.adapters->applied().size(), 2u);
    EXPECT_EQ(c.adapters->applied()[1], ControlSettings{});
    EXPECT_EQ(c.storedCount(), 2u);
    r = test::get(c.s.port, "/api/control-adapters/settings", technician);
    EXPECT_EQ(JSON::parse(r.body), json::encode(ControlSettings{}));
}

TEST(ControlAdapterRoutes, RefusedSettingsChangeNothing)
{
    // An array is told apart from other wrong input, while the number 5 gets the same text as
    // broken JSON. A port given as a string and a null are refused, not converted or read as a
    // reset. Enabling an adapter is refused while its address is still the default.
    const std::pair<std::string, const char*> cases[] = {
        {"[]", "JSON-Objekt erwartet"},
        {"", "Einstellungen ungültig"},
        {"kein json", "Einstellungen ungültig"},
        {"5", "Einstellungen ungültig"},
        {R"({"oscPort":"9100"})", "Einstellungen ungültig"},
        {R"({"oscEnabled":null})", "Einstellungen ungültig"},
        {R"({"oscPort":8765})", "Port 8765 gehört Torvalin"},
        {R"({"rossTalkPort":70000})", "RossTalk-Port muss zwischen 1 und 65535 liegen"},
        {R"({"vuvezivirEnabled":true})", "Vuvezivir-Adresse ungültig"},
        {R"({"vuvezivirButtons":[{"role":"live","row":-1,"column":0}]})", "Tasten: Zeile und Spalte ab 0"},
    };
    // One server takes all the cases, so the two counts after the loop cover every refused body
    // together.
    ControlServer c;
    for (const auto& [body, text] : cases) {
        const auto r = test::put(c.s.port, "/api/control-adapters/settings", body, admin);
        EXPECT_EQ(r.status, 400) << body;
        EXPECT_EQ(errorText(r), text) << body;
    }
    EXPECT_TRUE(c.adapters->applied().empty());
    EXPECT_EQ(c.storedCount(), 0u);
    // One byte more than 256 KiB (262,144). The spaces would be invalid JSON anyway, so 413
    // instead of 400 shows that the size is checked first.
    EXPECT_EQ(test::put(c.s.port, "/api/control-adapters/settings", std::string(262'145, ' '), admin).status, 413);
}

TEST(ControlAdapterRoutes, ASettingsChangeThatIsNotStoredIsAnsweredAsSuchAndNotApplied)
{
    ControlServer c;
    *c.diskFull = true;
    const auto r = test::put(c.s.port, "/api/control-adapters/settings", R"({"oscPort":9100})", admin);
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(errorText(r), "control-adapters.json nicht gespeichert: Datenplatte voll");
    EXPECT_TRUE(c.adapters->applied().empty()) << "the adapters took a change the next start loses";
    // The settings the server answers with are unchanged too: still the default port 9000, not the
    // refused 9100.
    EXPECT_EQ(JSON::parse(test::get(c.s.port, "/api/control-adapters/settings", technician).body)["oscPort"], 9000);
}

TEST(ControlAdapterRoutes, StatusAndSelfTests)
{
    ControlServer c;
    ControlAdaptersStatus status;
    status.osc.enabled = true;
    status.osc.running = true;
    status.osc.port = 9000;
    status.osc.detail = "ohne Statusmeldungen";
    status.rosstalk.detail = "0 Clients verbunden";
    status.vuvezivir.detail = "keine Adresse";
    status.vuvezivir.lastError = "Vuvezivir-Adresse ungültig";
    c.adapters->setStatus(status);
    auto r = test::get(c.s.port, "/api/control-adapters/status", technician);
    ASSERT_EQ(r.status, 200);
    // Compares the whole object, so an unset lastError must be missing from it, while an empty
    // command list is still written as an array.
    EXPECT_EQ(JSON::parse(r.body)["osc"],
              JSON::parse(
                  R"({"detail":"ohne Statusmeldungen","enabled":true,"lastCommands":[],"port":9000,"running":true})"));
    EXPECT_EQ(JSON::parse(r.body)["vuvezivir"]["lastError"], "Vuvezivir-Adresse ungültig");

    // The fake answers a self-test with what is set here: a text becomes 200 with ok true, a
    // badArgument error becomes 400 with its message.
    c.adapters->setTest(ControlAdapterKind::osc, std::string("OSC lauscht auf UDP 9000; kein Statusziel eingetragen"));
    c.adapters->setTest(ControlAdapterKind::rosstalk, ControlError::badArgument("RossTalk ist aus"));
    r = test::post(c.s.port, "/api/control-adapters/test/osc", "", technician);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body, R"({"message":"OSC lauscht auf UDP 9000; kein Statusziel eingetragen","ok":true})");
    r = test::post(c.s.port, "/api/control-adapters/test/rosstalk", "", technician);
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(errorText(r), "RossTalk ist aus");
    // Kinds are matched by exact case, so "OSC" is as unknown as "midi".
    for (const char* kind : {"OSC", "companion", "midi"}) {
        r = test::post(c.s.port, std::string("/api/control-adapters/test/") + kind, "", technician);
        EXPECT_EQ(r.status, 404) << kind;
        EXPECT_EQ(errorText(r), "osc, rosstalk oder vuvezivir") << kind;
    }
    // The three unknown kinds were refused before they reached the adapters.
    EXPECT_EQ(c.adapters->testsRun(),
              (std::vector<ControlAdapterKind>{ControlAdapterKind::osc, ControlAdapterKind::rosstalk}));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

/*
 * Runs the diagnostics upload against a local fake HTTP server and checks what leaves the machine.
 * A package is gathered from logs, data files and recordings, with a settings copy stripped of its
 * secrets, and each file is sent to its own path under the run's folder. Starting the upload
 * answers at once with a progress object, and tests poll diagnosticsUploadJSON until the state is
 * no longer "running". File ages are set by hand, so they decide together with the names what is
 * taken.
 */
#include <sys/stat.h>

#include <chrono>
#include <set>
#include <thread>

#include <gtest/gtest.h>
#include <utime.h>

#include "core/control/DiagnosticsController.hpp"
#include "core/util/JSON.hpp"
#include "engine/SessionRig.hpp"
#include "engine/diagnostics/SessionDiagnostics.hpp"
#include "fakes/FakeHTTPServer.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Sets access and modification time to that many days ago; 6 days are 518400 s. Call it after the
// last write to the path, since writing a file or adding an entry to a folder renews its
// modification time.
void setAge(const fs::path& path, double days)
{
    const auto t = static_cast<time_t>(std::time(nullptr) - days * 86400);
    utimbuf times{t, t};
    ::utime(path.c_str(), &times);
}

struct DiagnosticsSession : test::IdleService {
    test::FakeHTTPServer server;
    fs::path logs = dir / "logs";
    fs::path recordings = dir / "aufnahmen";

    DiagnosticsSession()
    {
        // Accepts each request, so a run can end as "done" and the recorded requests show what was
        // sent.
        server.setHandler([](const test::RecordedRequest&) { return test::FakeResponse{.status = 200}; });
        // The three secret values share the word "geheim", so one search through an uploaded text
        // finds any of them.
        const std::string settings = R"({"recordingFolder": ")" + recordings.string() +
                                     R"(", "adminToken": "geheim-admin", "adminPassword": "pw-geheim",
                                        "remoteToken": "fern-geheim", "publicAddress": "kirche.example"})";
        setUp(settings, 0, [this](LiveSessionConfig& c) {
            c.diagnosticsUpload.baseURL = server.url("/translation/api/upload/");
            c.diagnosticsUpload.token = [] { return std::optional<std::string>("tok"); };
            c.diagnosticsLogFolder = logs;
            // Real time: the files' ages are measured against it.
            c.clock = std::make_shared<WallClock>();
        });
    }
    // The answer is the progress right after the start, including the name of the folder this run
    // uploads to.
    JSON startUpload()
    {
        std::string out;
        await([&]() -> boost::asio::awaitable<void> {
            out = co_await session->roles().get<DiagnosticsController>()->startDiagnosticsUpload();
        });
        return JSON::parse(out);
    }
    // Each call also drives the session, which the polling loop relies on between its sleeps.
    JSON progress()
    {
        std::string out;
        await([&]() -> boost::asio::awaitable<void> {
            out = co_await session->roles().get<DiagnosticsController>()->diagnosticsUploadJSON();
        });
        return JSON::parse(out);
    }
};

TEST(LiveSessionDiagnostics, TheSettingsCopyHasEverySectionButNoSecret)
{
    AppSettings s;
    s.adminToken = "geheim-admin";
    s.adminPassword = "pw";
    s.remoteToken = "fern";
    s.publicAddress = "https://kirche.example/x";
    // Works on plain settings without a session. Whole sections of secrets are dropped, while
    // "regie" stays and loses just its token.
    const auto text = SessionDiagnostics::settingsCopy(s);
    const auto copy = JSON::parse(text);
    EXPECT_FALSE(copy.contains("tokens"));
    EXPECT_FALSE(copy.contains("passwords"));
    ASSERT_TRUE(copy.contains("regie"));
    EXPECT_FALSE(copy["regie"].contains("remoteToken"));
    EXPECT_TRUE(copy.contains("visitorAddress"));
    EXPECT_TRUE(copy.contains("online"));
    EXPECT_EQ(text.find("geheim"), std::string::npos);
    // The text is meant to be read by people but written in a fixed style: slashes are escaped and
    // nested lines are indented by two spaces.
    EXPECT_NE(text.find("https:\\/\\/kirche.example"), std::string::npos);
    EXPECT_NE(text.find("\n  "), std::string::npos);
}

TEST(LiveSessionDiagnostics, ThePackageTakesRecentLogsDataFilesAndRecordingsOnly)
{
    DiagnosticsSession s;
    s.onSession([&] { s.session->note(LogLevel::warning, "Testzeile"); });
    fs::create_directories(s.logs);
    test::writeText(s.logs / "app-neu.log", "neu");
    test::writeText(s.logs / "app-alt.log", "alt");
    // Six and eight days lie on either side of the age limit, so one log is taken and the other
    // left out.
    setAge(s.logs / "app-neu.log", 6);
    setAge(s.logs / "app-alt.log", 8);
    test::writeText(s.dir / "glossary.json", "[]");
    test::writeText(s.dir / "secret.txt", "nein");
    // The link points at a file that must not be sent. Neither this one nor the one inside the
    // recording may be followed.
    fs::create_symlink(s.dir / "secret.txt", s.dir / "tokens.json");
    // Three folders for three outcomes: a fresh recording, one made old further down, and one
    // whose name does not begin with a date and which is therefore left alone.
    const auto recent = s.recordings / "2025-03-09 Gottesdienst";
    const auto old = s.recordings / "2025-03-01 Gottesdienst";
    const auto stranger = s.recordings / "Urlaub";
    for (const auto& f : {recent, old, stranger}) fs::create_directories(f);
    test::writeText(recent / "session.json", "{}");
    test::writeText(recent / "Predigt (1).m4a", "audio");
    fs::create_symlink(s.dir / "secret.txt", recent / "link.txt");
    test::writeText(old / "session.json", "{}");
    test::writeText(stranger / "foto.jpg", "jpg");
    // Comes after the files were written, because creating session.json would have made the folder
    // look new again. The age is that of the folder on disk, not the date in its name.
    setAge(old, 8);

    const auto started = s.startUpload();
    EXPECT_EQ(started["state"], "running");
    const std::string folder = started["folder"];
    // The size is checked first so that the indexes stay in range. The name has ten characters, an
    // underscore, four characters, another underscore and a rest.
    EXPECT_EQ(folder.size() > 16 && folder[10] == '_' && folder[15] == '_', true) << folder;
    // Waits at most 500 times 10 ms. A run that hangs then fails on the state check below, with
    // the progress as its message.
    for (int i = 0; i < 500 && s.progress()["state"] == "running"; ++i) std::this_thread::sleep_for(10ms);
    const auto end = s.progress();
    EXPECT_EQ(end["state"], "done") << end.dump();

    std::set<std::string> paths;
    std::string settingsBody, logBody;
    for (const auto& r : s.server.requests()) {
        const std::string prefix = "/translation/api/upload/" + folder + "/";
        ASSERT_TRUE(r.target.starts_with(prefix)) << r.target;
        const auto name = r.target.substr(prefix.size());
        paths.insert(name);
        if (name == "daten/settings-ohne-geheimnisse.json") settingsBody = r.body;
        if (name == "log/log-aktuell.txt") logBody = r.body;
    }
    // Comparing the complete set catches a file too many as well as one missing. Unusual
    // characters in names turn into underscores one by one: "Predigt (1).m4a" becomes
    // "Predigt__1_.m4a".
    EXPECT_EQ(paths,
              (std::set<std::string>{"log/log-aktuell.txt", "log/app-neu.log", "daten/settings-ohne-geheimnisse.json",
                                     "daten/glossary.json", "aufnahmen/2025-03-09_Gottesdienst/session.json",
                                     "aufnahmen/2025-03-09_Gottesdienst/Predigt__1_.m4a"}));
    EXPECT_EQ(settingsBody.find("geheim"), std::string::npos);
    EXPECT_NE(logBody.find("Z [warning] Testzeile"), std::string::npos) << logBody;
    // The closing log line can come after the state has changed, so it is waited for. Its six
    // files are the six paths above.
    EXPECT_TRUE(s.runUntil([&] { return s.logged("Daten-Upload fertig: 6 Dateien in " + folder); }));
    // The staging folder is gone after the run.
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("kelvanelive-upload-" + folder.substr(0, 15)))
            << entry.path();
}

TEST(LiveSessionDiagnostics, WithoutTokenTheProgressSaysSoAndNothingIsSent)
{
    test::FakeHTTPServer server;
    test::IdleService s;
    s.setUp("", 0, [&](LiveSessionConfig& c) {
        c.diagnosticsUpload.baseURL = server.url("/translation/api/upload/");
        // The token is asked for through a function, and an empty optional means that there is
        // none.
        c.diagnosticsUpload.token = [] { return std::optional<std::string>(); };
    });
    std::string out;
    s.await([&]() -> boost::asio::awaitable<void> {
        out = co_await s.session->roles().get<DiagnosticsController>()->startDiagnosticsUpload();
    });
    // The answer to the start already holds the error, so no polling is needed. A total of zero
    // files and an empty request list show that the run stopped before anything was sent.
    const auto progress = JSON::parse(out);
    EXPECT_EQ(progress["state"], "error");
    EXPECT_EQ(progress["error"], "Upload-Schlüssel fehlt in dieser Version");
    EXPECT_EQ(progress["filesTotal"], 0);
    EXPECT_TRUE(server.requests().empty());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

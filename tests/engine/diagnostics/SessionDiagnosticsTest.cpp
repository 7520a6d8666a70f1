// The diagnostics upload alone, against a fake host: what a package holds, the size cap that
// leaves out recordings first, and a start without an upload key.
#include "engine/diagnostics/SessionDiagnostics.hpp"

#include <filesystem>
#include <set>
#include <string>

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "core/util/ISOTime.hpp"
#include "engine/diagnostics/DiagnosticsUploader.hpp"
#include "fakes/FakeDiagnosticsHost.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;

// A diagnostics area over temporary folders and a fake host. The area is declared last and so
// destroyed first, while the host, the io_context and the folders still exist. No test runs the
// io_context, so what is checked must be complete when the call returns.
struct Rig {
    test::TempDir dir;
    boost::asio::io_context io;
    test::FakeDiagnosticsHost host;
    DiagnosticsUploaderOptions upload;
    std::shared_ptr<SessionDiagnostics> area;

    explicit Rig(std::optional<std::string> token = "tok")
    {
        // Nothing listens here; the tests that start a run have no key.
        upload.baseURL = "http://127.0.0.1:9/translation/api/upload/";
        upload.token = [token] { return token; };
        host.current.recordingFolder = (dir / "aufnahmen").string();
        // The host starts at the real time, which keeps the minute stamp in the last test from
        // matching folders of earlier runs.
        host.clock.set(static_cast<double>(std::time(nullptr)));
        // These folders have to exist before a test writes into them; the recordings folder is
        // left to the test that needs it.
        fs::create_directories(dir / "logs");
        fs::create_directories(dir / "daten");
        fs::create_directories(dir / "staging");
        area = SessionDiagnostics::create(host, io.get_executor(), upload, {dir / "logs", dir / "daten"});
    }
    // Returns a set, so the tests check which names are present without relying on their order.
    std::set<std::string> names(const std::vector<DiagnosticsFile>& files) const
    {
        std::set<std::string> out;
        for (const auto& f : files) out.insert(f.name);
        return out;
    }
};

TEST(SessionDiagnostics, APackageHoldsTheLogTheSettingsTheDataAndTheRecordingsThatFit)
{
    Rig rig;
    rig.host.recent = {LogLine{rig.host.now(), LogLevel::warning, "Testzeile"}};
    rig.host.current.adminPassword = "pw-geheim";
    test::writeText(rig.dir / "logs" / "app.log", "neu");
    test::writeText(rig.dir / "daten" / "glossary.json", "[]");
    // A file in the data folder that the package does not know; it has to be left out.
    test::writeText(rig.dir / "daten" / "fremd.json", "{}");
    // Two recordings of 600 MB each (sparse): the second passes the cap, only its text stays.
    for (const std::string name : {"2025-03-09 A", "2025-03-16 B"}) {
        const auto folder = rig.dir / "aufnahmen" / name;
        fs::create_directories(folder);
        test::writeText(folder / "session.json", "{}");
        test::writeText(folder / "audio.m4a", "");
        // Growing the empty file sets its size without writing 600 MB of data. Two of them make
        // 1.2 GB, so the cap must lie somewhere between one and both.
        fs::resize_file(folder / "audio.m4a", 600'000'000);
    }

    const auto files = rig.area->files(rig.dir / "staging", rig.host.now());
    const auto names = rig.names(files);
    EXPECT_TRUE(names.contains("log/log-aktuell.txt"));
    EXPECT_TRUE(names.contains("log/app.log"));
    EXPECT_TRUE(names.contains("daten/settings-ohne-geheimnisse.json"));
    EXPECT_TRUE(names.contains("daten/glossary.json"));
    EXPECT_FALSE(names.contains("daten/fremd.json"));
    EXPECT_TRUE(names.contains("aufnahmen/2025-03-09 A/session.json"));
    EXPECT_TRUE(names.contains("aufnahmen/2025-03-16 B/session.json"));
    // Which of the two recordings stays is left open; only the number is fixed.
    const int audio = static_cast<int>(names.contains("aufnahmen/2025-03-09 A/audio.m4a")) +
                      static_cast<int>(names.contains("aufnahmen/2025-03-16 B/audio.m4a"));
    EXPECT_EQ(audio, 1) << "one audio file fits under the cap";
    // Two logs, the settings, the glossary, two session.json and one audio file make seven, so an
    // unexpected extra file fails here even though no line names it.
    EXPECT_EQ(files.size(), 7u);

    EXPECT_NE(test::readText(rig.dir / "staging" / "log-aktuell.txt").find("[warning] Testzeile"), std::string::npos);
    // Searches the staged copy for the password itself, so it must not turn up under any key.
    EXPECT_EQ(test::readText(rig.dir / "staging" / "settings-ohne-geheimnisse.json").find("pw-geheim"),
              std::string::npos);
}

TEST(SessionDiagnostics, WithoutAKeyTheStartSaysSoAndLeavesNoStagingFolder)
{
    Rig rig(std::nullopt);
    const auto started = rig.area->start();
    EXPECT_EQ(started.state, "error");
    EXPECT_EQ(started.error, DiagnosticsUploader::missingToken);
    EXPECT_EQ(started.filesTotal, 0);
    // The failed start has to be remembered, not just returned: a later progress query gives the
    // same record.
    EXPECT_EQ(rig.area->progress(), started);
    // Only the beginning of the name, up to the minute, is compared, so a folder with a further
    // suffix would be found as well.
    const std::string stamp = "kelvanelive-upload-" + isotime::formatLocalMinute(rig.host.now());
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(stamp)) << entry.path();
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

/*
 * Runs DiagnosticsUploader against an HTTP server on loopback and checks what arrives there, how
 * failures are retried and what progress is reported. A test scripts statuses per path, starts an
 * upload, polls with waitForEnd until the state leaves "running", and then compares the final
 * record with what the service stored and counted. The uploader works in the background, so the
 * service's maps are guarded by a mutex that both the handler and the tests take.
 */
#include "engine/diagnostics/DiagnosticsUploader.hpp"

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "fakes/FakeHTTPServer.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The upload service on loopback: stores what arrives, answers each path with its scripted
// statuses in turn (200 once they run out).
struct FakeUploadService {
    test::FakeHTTPServer server;
    std::mutex mutex;
    std::map<std::string, std::vector<int>> script;
    std::map<std::string, std::string> stored;
    std::map<std::string, int> attempts;
    std::vector<std::string> order;

    FakeUploadService()
    {
        // The handler captures this, so the service has to stay where it was built while the
        // server runs.
        server.setHandler([this](const test::RecordedRequest& r) {
            std::lock_guard lock(mutex);
            // Counted before the checks below, so a request that is turned away still shows up in
            // attempts and order.
            ++attempts[r.target];
            order.push_back(r.target);
            // A wrong method, key or content type gets 400 and leaves the script untouched. A
            // mistake in the request therefore shows up as a failed upload in any test that
            // expects success.
            if (r.method != "PUT" || r.header("authorization") != "Bearer tok" ||
                r.header("content-type") != "application/octet-stream")
                return test::FakeResponse{.status = 400};
            auto& statuses = script[r.target];
            int status = 200;
            if (!statuses.empty()) {
                status = statuses.front();
                statuses.erase(statuses.begin());
            }
            // Only a body answered with 200 counts as stored; a scripted 201 or 500 leaves no
            // trace here.
            if (status == 200) stored[r.target] = r.body;
            return test::FakeResponse{.status = status};
        });
    }
    std::string base() const { return server.url("/translation/api/upload/"); }
    // The small piece size lets a test reach the splitting with about a thousand bytes, and the 10
    // ms retry step keeps runs with several attempts short.
    DiagnosticsUploader::Options options(std::uint64_t piece = 1000) const
    {
        DiagnosticsUploader::Options o;
        o.baseURL = base();
        o.token = [] { return std::optional<std::string>("tok"); };
        o.pieceSize = piece;
        o.retryStep = 10ms;
        return o;
    }
};

// Collects log lines from the uploader. The callback holds a pointer to the sink, so a test
// declares the sink before the uploader and it is destroyed after it.
struct LogSink {
    std::mutex mutex;
    std::vector<std::pair<std::string, LogLevel>> lines;
    DiagnosticsUploader::Log callback()
    {
        return [this](const std::string& m, LogLevel l) {
            std::lock_guard lock(mutex);
            lines.emplace_back(m, l);
        };
    }
};

// Gives up after about 10 s (1000 rounds of 10 ms) and returns the record as it stands, so a run
// that hangs fails the caller's comparison instead of blocking the test program.
DiagnosticsProgress waitForEnd(const DiagnosticsUploader& uploader)
{
    for (int i = 0; i < 1000 && uploader.current().state == "running"; ++i) std::this_thread::sleep_for(10ms);
    return uploader.current();
}

TEST(DiagnosticsUploader, RemotePathsKeepOnlySafeCharacters)
{
    // Replacement goes by character, not by UTF-8 byte: the two letters ü and ß become two
    // underscores although they take four bytes. Empty segments vanish, a segment of one or two
    // dots becomes a single underscore, and three dots stay because they name an ordinary file.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"2025-03-09_0815_Kirchen-Mac/aufnahmen/2025-03-09 Gottesdienst/Predigt (1).m4a",
         "2025-03-09_0815_Kirchen-Mac/aufnahmen/2025-03-09_Gottesdienst/Predigt__1_.m4a"},
        {"F/../etc/passwd", "F/_/etc/passwd"},
        {"F/./x", "F/_/x"},
        {"//F//daten/speakers.json/", "F/daten/speakers.json"},
        {"F/Grüße.txt", "F/Gr__e.txt"},
        {"F/...", "F/..."},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(DiagnosticsUploader::remotePath(in), out);
    // Units are decimal and the text uses a German comma. KB is rounded to a whole number, so 1500
    // bytes give 2 KB, while MB shows one decimal place and GB two.
    EXPECT_EQ(DiagnosticsUploader::byteText(999), "999 Byte");
    EXPECT_EQ(DiagnosticsUploader::byteText(1500), "2 KB");
    EXPECT_EQ(DiagnosticsUploader::byteText(12'345'678), "12,3 MB");
    EXPECT_EQ(DiagnosticsUploader::byteText(1'234'567'890), "1,23 GB");
}

TEST(DiagnosticsUploader, WithoutTokenTheStartIsAnErrorButARunningRecordStays)
{
    FakeUploadService service;
    auto options = service.options();
    bool haveToken = false;
    // Asks haveToken at each call, so the test can take the key away and give it back between
    // starts.
    options.token = [&haveToken] { return haveToken ? std::optional<std::string>("tok") : std::nullopt; };
    service.script["/translation/api/upload/F/a"] = {500, 500, 500};
    auto uploader = DiagnosticsUploader::create(options);
    int finished = 0;
    auto p = uploader->start("F", {}, {}, [&] { ++finished; });
    EXPECT_EQ(p, (DiagnosticsProgress{"error", "F", 0, 0, 0, 0, "Upload-Schlüssel fehlt in dieser Version", {}}));
    // The callback has already run when start returns, because without a key there is no run to
    // wait for.
    EXPECT_EQ(finished, 1);

    test::TempDir dir;
    test::writeText(dir / "a", "abc");
    haveToken = true;
    uploader->start("F", {{dir / "a", "a"}}, {});
    haveToken = false;
    // The run for F comes before the key check: start hands back its record instead of the missing
    // key error, and G is not taken up. The three scripted 500s keep F busy with retries in the
    // meantime.
    const auto during = uploader->start("G", {}, {});
    EXPECT_EQ(during.state, "running");
    EXPECT_EQ(during.folder, "F");
    EXPECT_EQ(waitForEnd(*uploader).state, "error");
}

TEST(DiagnosticsUploader, LargeFilesGoInNumberedPiecesAndCountWhole)
{
    FakeUploadService service;
    test::TempDir dir;
    // Sizes around the piece limit of 1000: exactly 1000 bytes go whole under the plain name, 1001
    // become pieces of 1000 and 1, and 2400 become 1000, 1000 and 400. Together that makes the
    // 4401 bytes expected below.
    test::writeText(dir / "exact", std::string(1000, 'e'));
    test::writeText(dir / "over", std::string(1001, 'o'));
    test::writeText(dir / "big", std::string(1000, 'a') + std::string(1000, 'b') + std::string(400, 'c'));
    LogSink log;
    auto uploader = DiagnosticsUploader::create(service.options(1000));
    const auto started =
        uploader->start("F", {{dir / "exact", "daten/exact"}, {dir / "over", "over"}, {dir / "big", "aufnahmen/x/big"}},
                        log.callback());
    // The totals must be known when start returns. A split file still counts as one, so the total
    // is 3 files although 6 requests follow.
    EXPECT_EQ(started, (DiagnosticsProgress{"running", "F", 0, 3, 0, 4401, "", {}}));
    const auto end = waitForEnd(*uploader);
    EXPECT_EQ(end, (DiagnosticsProgress{"done", "F", 3, 3, 4401, 4401, "", {}}));
    const std::string p = "/translation/api/upload/F/";
    std::lock_guard lock(service.mutex);
    EXPECT_EQ(service.order, (std::vector<std::string>{p + "daten/exact", p + "over.part001", p + "over.part002",
                                                       p + "aufnahmen/x/big.part001", p + "aufnahmen/x/big.part002",
                                                       p + "aufnahmen/x/big.part003"}));
    EXPECT_EQ(service.stored[p + "over.part002"], "o");
    EXPECT_EQ(service.stored[p + "aufnahmen/x/big.part003"], std::string(400, 'c'));
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0],
              (std::pair<std::string, LogLevel>{"Daten-Upload gestartet: 3 Dateien, 4 KB", LogLevel::info}));
    EXPECT_EQ(log.lines[1], (std::pair<std::string, LogLevel>{"Daten-Upload fertig: 3 Dateien in F", LogLevel::info}));
}

TEST(DiagnosticsUploader, StatusesDecideRetries)
{
    struct Case {
        std::vector<int> statuses;
        int attempts;
        bool ok;
    };
    // Refusals such as 400, 401 and 413 end the file after one attempt, while 5xx is tried up to
    // three times. 201 is treated like a server error: only 200 means the file has arrived.
    const std::vector<Case> cases{
        {{401}, 1, false},           {{413}, 1, false},     {{400}, 1, false},          {{500, 500, 500}, 3, false},
        {{201, 201, 201}, 3, false}, {{500, 200}, 2, true}, {{503, 502, 200}, 3, true},
    };
    for (const auto& c : cases) {
        FakeUploadService service;
        test::TempDir dir;
        test::writeText(dir / "f", "x");
        const std::string target = "/translation/api/upload/F/f";
        service.script[target] = c.statuses;
        auto uploader = DiagnosticsUploader::create(service.options());
        uploader->start("F", {{dir / "f", "f"}}, {});
        const auto end = waitForEnd(*uploader);
        std::lock_guard lock(service.mutex);
        EXPECT_EQ(service.attempts[target], c.attempts) << c.statuses.front();
        EXPECT_EQ(end.state, c.ok ? "done" : "error") << c.statuses.front();
    }
}

TEST(DiagnosticsUploader, FailedFilesAreNamedAndTheRunGoesOn)
{
    FakeUploadService service;
    test::TempDir dir;
    test::writeText(dir / "good", "g");
    test::writeText(dir / "target", "t");
    // The target is readable, so only the link itself can be the reason why this file is refused.
    fs::create_symlink(dir / "target", dir / "link");
    service.script["/translation/api/upload/F/aufnahmen/2025-03-09_Gottesdienst/Predigt__1_.m4a"] = {401};
    test::writeText(dir / "predigt", "p");
    LogSink log;
    auto uploader = DiagnosticsUploader::create(service.options());
    uploader->start("F",
                    {{dir / "predigt", "aufnahmen/2025-03-09 Gottesdienst/Predigt (1).m4a"},
                     {dir / "missing", "daten/missing.json"},
                     {dir / "link", "daten/link.json"},
                     {dir / "good", "daten/good.json"}},
                    log.callback());
    const auto end = waitForEnd(*uploader);
    EXPECT_EQ(end.state, "error");
    EXPECT_EQ(end.error, "3 Datei(en) nicht hochgeladen");
    // Failures carry the name given to start, with its spaces and brackets, not the cleaned remote
    // path, and they keep the order of the list.
    EXPECT_EQ(end.failed, (std::vector<std::string>{"aufnahmen/2025-03-09 Gottesdienst/Predigt (1).m4a",
                                                    "daten/missing.json", "daten/link.json"}));
    // Failed files count as done too, so the figure reaches the total even in a run that ends in
    // error.
    EXPECT_EQ(end.filesDone, 4);
    std::lock_guard lock(service.mutex);
    EXPECT_TRUE(service.stored.contains("/translation/api/upload/F/daten/good.json"));
    // The link must not even be tried: no request for it may reach the service.
    EXPECT_FALSE(service.attempts.contains("/translation/api/upload/F/daten/link.json"));
    EXPECT_EQ(log.lines.back(),
              (std::pair<std::string, LogLevel>{"Daten-Upload: 3 von 4 Dateien fehlgeschlagen", LogLevel::warning}));
}

TEST(DiagnosticsUploader, AnEmptyListEndsDoneAndASecondStartJoinsTheRun)
{
    FakeUploadService service;
    LogSink log;
    auto uploader = DiagnosticsUploader::create(service.options());
    const auto p = uploader->start("F", {}, log.callback());
    // Even an empty list is reported as running first; the end only shows in a later reading.
    EXPECT_EQ(p.state, "running");
    EXPECT_EQ(p.filesTotal, 0);
    EXPECT_EQ(waitForEnd(*uploader).state, "done");
    EXPECT_EQ(log.lines.back().first, "Daten-Upload fertig: 0 Dateien in F");

    test::TempDir dir;
    test::writeText(dir / "f", "x");
    // Two failures before the success keep G running long enough for the second start to meet it.
    service.script["/translation/api/upload/G/f"] = {500, 500};
    int finished = 0;
    uploader->start("G", {{dir / "f", "f"}}, {}, [&] { ++finished; });
    const auto second = uploader->start("H", {}, {}, [&] { ++finished; });
    EXPECT_EQ(second.folder, "G");
    // This is the second start's callback, called at once because H never runs. G's own callback
    // brings the count to 2 when its run ends.
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(waitForEnd(*uploader), (DiagnosticsProgress{"done", "G", 1, 1, 1, 1, "", {}}));
    EXPECT_EQ(finished, 2);
}

TEST(DiagnosticsUploader, PlainHTTPAwayFromThisMachineIsRefused)
{
    test::TempDir dir;
    test::writeText(dir / "f", "x");
    DiagnosticsUploader::Options options;
    options.baseURL = "http://upload.kelvanelive.invalid/translation/api/upload/";
    options.token = [] { return std::optional<std::string>("tok"); };
    options.retryStep = 10ms;
    auto uploader = DiagnosticsUploader::create(options);
    // The address is neither HTTPS nor this machine. The refusal shows up as a failed file in the
    // finished run, so the test looks at that list and not at what start returns.
    uploader->start("F", {{dir / "f", "f"}}, {});
    EXPECT_EQ(waitForEnd(*uploader).failed, std::vector<std::string>{"f"});
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

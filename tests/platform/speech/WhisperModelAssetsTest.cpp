/*
 * Runs model downloads against fake servers and then looks at the installed file, the text of the
 * error and what is left in the target folder. Catalogue answers with a checksum and a model under
 * plain paths; Hub offers a file list and the files of two repositories. A test spoils one of them
 * first and then calls the downloader. The environment decides between catalogue and hub, so tests
 * that change it hold a ScopedEnvironment, which puts the old values back. An interrupted hub
 * download keeps its hidden piece for the next call, while one stopped by a filling disk must
 * leave nothing.
 */
#include "platform/speech/WhisperModelAssets.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "engine/TinyDisk.hpp"
#include "fakes/FakeHTTPServer.hpp"
#include "fakes/FakeHuggingFaceHub.hpp"
#include "fakes/WhisperModelWriter.hpp"
#include "platform/models/HuggingFaceHub.hpp"
#include "platform/speech/HubWhisperFolder.hpp"
#include "platform/speech/OnDeviceRecognizer.hpp"
#include "platform/speech/SpeechModelError.hpp"
#include "platform/speech/WhisperModels.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;
using test::FakeResponse;

// Gives the digest in the hex form that the catalogue's checksum file carries, so a test that
// swaps the model can serve a checksum that fits it.
std::string sha256Hex(const std::string& data)
{
    auto digest = ContentDigest::sha256();
    digest.add(data);
    return digest.hex();
}

// Lists hidden entries and subfolders too, so a forgotten piece of a download shows up in the
// comparison. The order is the file system's, which is why the tests compare with at most one
// name. A folder that cannot be opened gives an empty list instead of an exception.
std::vector<std::string> filesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    return names;
}

// A catalogue on 127.0.0.1 serving one small model.
struct Catalogue {
    // The handler captures this, so a Catalogue must stay where it was built. It reads digest and
    // modelAnswer at each request, which lets a test change them after construction and before the
    // download.
    Catalogue()
    {
        test::TempDir source;
        model = test::readText(test::writeWhisperModel(source / "m.bin", {"base", 8, 1, 1, 8, 1, 1, 51865}));
        digest = sha256Hex(model);
        server.setHandler([this](const test::RecordedRequest& r) {
            // One line as sha256sum writes it: the hex digest, two spaces, the file name. The
            // target is compared whole, so a base address with or without a trailing slash has to
            // end in the same path.
            if (r.target == "/models/ggml-base.bin.sha256") return FakeResponse{.body = digest + "  ggml-base.bin\n"};
            if (r.target == "/models/ggml-base.bin") return modelAnswer;
            return FakeResponse{.status = 404};
        });
        modelAnswer.body = model;
    }
    std::string model;
    std::string digest;
    FakeResponse modelAnswer;
    // Declared last and therefore destroyed first, while the strings and the answer its handler
    // reads still exist.
    test::FakeHTTPServer server;
};

// The folder "models" does not exist beforehand, so the download has to create it. The base
// address ends in a slash here; the failure cases below leave it off.
TEST(WhisperModelAssets, DownloadsChecksAndInstallsTheModelUnderItsName)
{
    Catalogue catalogue;
    test::TempDir dir;
    std::vector<double> fractions;
    auto path = WhisperModelAssets::download(catalogue.server.url("/models/"), "base", dir / "models",
                                             [&](double f) { fractions.push_back(f); });
    EXPECT_EQ(path, dir / "models" / "ggml-base.bin");
    EXPECT_EQ(test::readText(path), catalogue.model);
    // The model is the single entry: the temporary piece has been renamed or removed by the time
    // download returns.
    EXPECT_EQ(filesIn(dir / "models"), std::vector<std::string>{"ggml-base.bin"});
    // Fatal, because back() on an empty vector is undefined.
    ASSERT_FALSE(fractions.empty());
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
    // Equal neighbours pass, so progress may stand still but must not go backwards.
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
}

TEST(WhisperModelAssets, AFailedDownloadLeavesNoFile)
{
    // The function spoil changes a working catalogue before the download, and says is a part of
    // the message expected from it.
    struct Case {
        const char* name;
        std::function<void(Catalogue&)> spoil;
        const char* says;
    };
    // The cases fail at different steps. Sixty-four letters a have the form of a digest but belong
    // to other content, while "nichts" cannot be read as a digest at all.
    std::vector<Case> cases{
        {"wrong checksum", [](Catalogue& c) { c.digest = std::string(64, 'a'); }, "Prüfsumme stimmt nicht"},
        {"no checksum", [](Catalogue& c) { c.digest = "nichts"; }, "Prüfsummendatei unlesbar"},
        {"model refused", [](Catalogue& c) { c.modelAnswer = FakeResponse{.status = 403}; }, "HTTP 403"},
        {"cut off",
         [](Catalogue& c) {
             // The server sends the first 1000 bytes of the model and then drops the connection,
             // so a piece has arrived when the failure comes.
             c.modelAnswer = FakeResponse{.chunks = {{c.model.substr(0, 1000)}}, .disconnectMidStream = true};
         },
         "Download fehlgeschlagen"},
        {"no model inside",
         [](Catalogue& c) {
             c.modelAnswer.body = "<html>gone</html>";
             // The checksum is made to fit the HTML text, so the checksum test passes and the look
             // at the content has to refuse the file.
             c.digest = sha256Hex(c.modelAnswer.body);
         },
         "keine ggml-Datei"},
    };
    // Each case gets its own catalogue and folder, so neither a spoiled answer nor a leftover file
    // reaches the next one.
    for (const auto& c : cases) {
        Catalogue catalogue;
        c.spoil(catalogue);
        test::TempDir dir;
        try {
            WhisperModelAssets::download(catalogue.server.url("/models"), "base", dir.path());
            // Reached when download returns normally, which would mean that the spoiled model was
            // accepted.
            ADD_FAILURE() << c.name;
        } catch (const SpeechModelError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.name << ": " << e.what();
        }
        EXPECT_TRUE(filesIn(dir.path()).empty()) << c.name;
    }
}

// Plain http is refused for a host other than this machine, and ftp is refused even on this
// machine. The message must say so, which tells a refusal from a failed connection.
TEST(WhisperModelAssets, OnlyHTTPSOrThisMachineIsAsked)
{
    test::TempDir dir;
    for (const char* url : {"http://192.0.2.10/models", "ftp://127.0.0.1/models", "file:///etc"}) {
        try {
            WhisperModelAssets::download(url, "base", dir.path());
            ADD_FAILURE() << url;
        } catch (const SpeechModelError& e) {
            EXPECT_NE(std::string(e.what()).find("abgelehnt"), std::string::npos) << e.what();
        }
    }
    // The scheme is an allowed one here, but the name holds a path that would lead out of the
    // target folder.
    EXPECT_THROW(WhisperModelAssets::download("https://example.invalid", "../base", dir.path()), SpeechModelError);
    EXPECT_TRUE(filesIn(dir.path()).empty());
}

// Sets environment variables for one test and restores them.
class ScopedEnvironment {
public:
    // Each call adds an entry, even for a name already set, so the first entry for a name holds
    // the value from before the test.
    void set(const char* name, const std::string& value)
    {
        const char* old = std::getenv(name);
        // The old value is copied before setenv runs, since the pointer from getenv may not
        // survive the change. A variable that did not exist is kept as nullopt, so that it is
        // removed later and not set to something.
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment()
    {
        // Backwards, so that with two calls for one name the value from before the first call is
        // written last. Forwards, the first test value would stay in the environment.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }

private:
    // One entry per call of set, oldest first.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A fresh machine fetches base in eight bits; a name from the environment wins when it is one.
TEST(WhisperModelAssets, TheModelFetchedWithoutANameIsBaseInEightBits)
{
    // Pairs of the value set and the name expected. "small" is a model's name and is taken as it
    // is; "huge" is not one and "../base" is a path, so both fall back to base-q8_0.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "base-q8_0"}, {"base", "base"}, {"small", "small"}, {"../base", "base-q8_0"}, {"huge", "base-q8_0"}};
    for (const auto& [set, chosen] : cases) {
        // Built inside the loop, so the variable is back at its old value before the next case
        // sets it.
        ScopedEnvironment env;
        env.set("KELVANELIVE_WHISPER_MODEL", set);
        EXPECT_EQ(WhisperModels::chosenDownload(), chosen) << set;
    }
}

// Follows a model from missing to installed through the recognizer, which looks for models in the
// temporary folder alone. The environment has to be set before prepare, as that call reads the
// catalogue's address and the model's name from it or from what was read earlier.
TEST(WhisperModelAssets, PrepareDownloadsAMissingModelFromTheConfiguredCatalogue)
{
    Catalogue catalogue;
    test::TempDir dir;
    ScopedEnvironment env;
    env.set("KELVANELIVE_WHISPER_MODEL_URL", catalogue.server.url("/models"));
    env.set("KELVANELIVE_WHISPER_MODEL", "base");
    OnDeviceRecognizer recognizer(true, {}, std::make_shared<SpeechModels>(std::vector{dir.path()}));
    std::vector<double> fractions;
    auto first = recognizer.prepare(SourceLanguage::de(), [&](double f) { fractions.push_back(f); });
    EXPECT_EQ(first.statusBefore, OnDeviceRecognizer::statusMissing);
    EXPECT_EQ(first.statusAfter, OnDeviceRecognizer::statusInstalled);
    EXPECT_TRUE(first.downloaded);
    EXPECT_FALSE(fractions.empty());
    // The same recognizer names the new model, so it must not hold on to the state it found before
    // the download.
    EXPECT_EQ(recognizer.engine(SourceLanguage::de()), "Whisper base");

    // The second call finds the file in the folder, so the status is installed already before it
    // does anything.
    auto second = recognizer.prepare(SourceLanguage::de());
    EXPECT_FALSE(second.downloaded);
    EXPECT_EQ(second.statusBefore, OnDeviceRecognizer::statusInstalled);
    // Two requests belong to the first prepare, the checksum and the model; the second prepare
    // must add none.
    EXPECT_EQ(catalogue.server.requests().size(), 2u);
}

// Nothing is fetched here, so the report has to tell the operator what to do by hand.
TEST(WhisperModelAssets, WithoutACatalogueTheReportSaysWhichFileGoesWhere)
{
    test::TempDir dir;
    ScopedEnvironment env;
    env.set("KELVANELIVE_WHISPER_MODEL_URL", "");
    OnDeviceRecognizer recognizer(true, {}, std::make_shared<SpeechModels>(std::vector{dir.path()}));
    auto report = recognizer.prepare(SourceLanguage::de());
    EXPECT_EQ(report.statusAfter, OnDeviceRecognizer::statusUnsupported);
    EXPECT_FALSE(report.downloaded);
    // The whole text is compared, folder included. The file name follows the default choice, so
    // the expectation holds where KELVANELIVE_WHISPER_MODEL names no other model.
    EXPECT_EQ(recognizer.missingText(SourceLanguage::de()),
              "Sprachmodell für de fehlt: ggml-base-q8_0.bin in " + dir.path().string() + " ablegen");
    EXPECT_EQ(recognizer.engine(SourceLanguage::de()), "");
}

// The hub with whisper.cpp's file of a small model, or (refused) only the openai form of it.
struct Hub {
    // The openai files are offered in both forms of the fixture; ggml decides whether
    // whisper.cpp's repository has the model or refuses. With false, a download can succeed by
    // converting the openai weights and in no other way.
    explicit Hub(bool ggml = true)
    {
        if (ggml) {
            test::TempDir source;
            model = test::readText(test::writeWhisperModel(source / "m.bin", {"base", 8, 1, 1, 8, 1, 1, 51865}));
            hub.addFile("ggerganov/whisper.cpp", "ggml-base.bin", model);
            // A second file in the same repository, so the model has to be picked from the list by
            // its name.
            hub.addFile("ggerganov/whisper.cpp", "README.md", "whisper.cpp models", false);
        } else {
            hub.refuse("ggerganov/whisper.cpp");
        }
        test::TempDir source;
        test::HubFolder folder(source / "hub");
        folder.write();
        // The configuration and the vocabulary go with the weights added below; the conversion to
        // a ggml file starts from these files.
        for (const char* file : {"config.json", "vocab.json"})
            hub.addFile("openai/whisper-base", file, test::readText(folder.path / file), false);
        hub.addFile("openai/whisper-base", "model.safetensors", test::readText(folder.path / "model.safetensors"));
    }
    // Gives the request paths in the order the server keeps them, so a test can check the course
    // of a download and not just its result.
    std::vector<std::string> targets() const
    {
        std::vector<std::string> out;
        for (const auto& r : hub.server.requests()) out.push_back(r.target);
        return out;
    }
    // Stays empty when ggml is false, so tests compare a file with it only where whisper.cpp's own
    // file was served.
    std::string model;
    test::FakeHuggingFaceHub hub;
};

TEST(WhisperModelAssets, TheHubGivesWhisperCppsOwnFileCheckedAgainstItsList)
{
    Hub hub;
    test::TempDir dir;
    std::vector<double> fractions;
    auto path = WhisperModelAssets::downloadFromHub(hub.hub.url(), "base", dir / "models",
                                                    [&](double f) { fractions.push_back(f); });
    EXPECT_EQ(path, dir / "models" / "ggml-base.bin");
    EXPECT_EQ(test::readText(path), hub.model);
    EXPECT_EQ(filesIn(dir / "models"), std::vector<std::string>{"ggml-base.bin"});
    ASSERT_FALSE(fractions.empty());
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
    // Three requests in a fixed order: the repository's list, the address of the file, and the
    // content stored under its SHA-256.
    EXPECT_EQ(hub.targets(), (std::vector<std::string>{"/api/models/ggerganov/whisper.cpp/tree/main",
                                                       "/ggerganov/whisper.cpp/resolve/main/ggml-base.bin",
                                                       "/lfs/" + test::FakeHuggingFaceHub::sha256(hub.model)}));

    // Installed is installed: the hub is not asked again.
    WhisperModelAssets::downloadFromHub(hub.hub.url(), "base", dir / "models");
    // Still the three requests of the first download.
    EXPECT_EQ(hub.targets().size(), 3u);
}

// The endpoint carries a trailing slash here, which must not spoil the paths built from it.
TEST(WhisperModelAssets, WhereTheHubRefusesWhisperCppTheOpenAIWeightsAreConverted)
{
    Hub hub(false);
    test::TempDir dir;
    std::vector<double> fractions;
    auto path = WhisperModelAssets::downloadFromHub(hub.hub.url() + "/", "base", dir / "models",
                                                    [&](double f) { fractions.push_back(f); });
    // The file is made on this machine, so there are no served bytes to compare it with; it has to
    // pass the model check instead.
    EXPECT_NO_THROW(WhisperModels::check(path));
    // The hidden folder that held the openai files must be gone once the conversion is done.
    EXPECT_EQ(filesIn(dir / "models"), std::vector<std::string>{"ggml-base.bin"});
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    // The result must also be found by the ordinary search for a language, under the name it was
    // asked for.
    auto found = WhisperModels(dir / "models").find(SourceLanguage::de());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "base");
}

// Runs through four combinations: whisper.cpp's file or the openai weights, each with a server
// that honours ranges and one that ignores them.
TEST(WhisperModelAssets, AnInterruptedDownloadResumesWhereItStopped)
{
    for (bool ggml : {true, false}) {
        for (bool rangeIgnored : {false, true}) {
            Hub hub(ggml);
            hub.hub.ignoreRange(rangeIgnored);
            test::TempDir dir;
            hub.hub.cutNextDownloadAfter(100000);
            EXPECT_THROW(WhisperModelAssets::downloadFromHub(hub.hub.url(), "base", dir.path()), SpeechModelError);
            EXPECT_FALSE(fs::exists(dir / "ggml-base.bin"));
            // The two ways keep their pieces in different places: whisper.cpp's file as a hidden
            // file in the models folder, the openai weights inside a hidden folder of their own.
            auto partial = ggml ? dir / ".ggml-base.bin.part" : dir / ".hub-whisper-base" / "model.safetensors.part";
            ASSERT_TRUE(fs::exists(partial)) << ggml;
            // All bytes that arrived before the cut are kept. The next request starts from this
            // size, so a lost or doubled byte would shift the rest.
            EXPECT_EQ(fs::file_size(partial), 100000u);
            // What the next start of the program finds to offer for resuming.
            EXPECT_EQ(WhisperModelAssets::unfinished(dir.path()), std::optional<std::string>("base")) << ggml;

            // The same call again, with no flag for resuming: the piece on disk is enough.
            auto path = WhisperModelAssets::downloadFromHub(hub.hub.url(), "base", dir.path());
            EXPECT_NO_THROW(WhisperModels::check(path));
            if (ggml) {
                EXPECT_EQ(test::readText(path), hub.model);
            }
            // The piece has become the model or been cleared away, so nothing is offered for
            // resuming any more.
            EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"ggml-base.bin"});
            EXPECT_EQ(WhisperModelAssets::unfinished(dir.path()), std::nullopt);
            auto last = hub.hub.server.requests();
            std::string range;
            // Later requests overwrite earlier ones, so range ends up as the header of the last
            // content request, which belongs to the second attempt.
            for (const auto& r : last)
                if (r.target.starts_with("/lfs/")) range = r.header("range");
            // Offsets count from zero: with bytes 0 to 99999 on disk, the next one wanted is
            // 100000. The client asks this way even when the server will ignore it, and must then
            // still end up with a good file.
            EXPECT_EQ(range, "bytes=100000-") << ggml << rangeIgnored;
        }
    }
}

// A folder that does not exist counts as having nothing unfinished and raises no error.
TEST(WhisperModelAssets, AnUnfinishedDownloadIsFoundByItsPartsAlone)
{
    test::TempDir dir;
    EXPECT_EQ(WhisperModelAssets::unfinished(dir / "fehlt"), std::nullopt);
    // None of these four entries counts: a finished model, a hidden piece with no name between
    // prefix and ending, a piece without the leading dot, and a hub folder with no name after its
    // prefix.
    test::writeText(dir / "ggml-base.bin", "fertig");
    test::writeText(dir / ".ggml-.bin.part", "");
    test::writeText(dir / "ggml-small.bin.part", "ohne Punkt davor");
    fs::create_directories(dir / ".hub-whisper-");
    EXPECT_EQ(WhisperModelAssets::unfinished(dir.path()), std::nullopt);
    test::writeText(dir / ".ggml-tiny.bin.part", "x");
    fs::create_directories(dir / ".hub-whisper-base-q8_0");
    // With a hidden piece for tiny and a hub folder both present, the folder's model is given. The
    // name is what follows ".hub-whisper-", and the folder need not hold any file.
    EXPECT_EQ(WhisperModelAssets::unfinished(dir.path()), std::optional<std::string>("base-q8_0"));
}

TEST(WhisperModelAssets, TheHubsFailuresAreToldInGermanAndLeaveNoModel)
{
    // An empty spoil stands for a hub that cannot be reached at all.
    struct Case {
        const char* name;
        std::function<void(Hub&)> spoil;
        const char* says;
    };
    std::vector<Case> cases{
        {"checksum", [](Hub& h) { h.hub.corruptNextDownload(); }, "Prüfsumme stimmt nicht"},
        {"both refused", [](Hub& h) { h.hub.refuse("openai/whisper-base"); },
         "der Hub liefert weder ggerganov/whisper.cpp/ggml-base.bin noch openai/whisper-base"},
        {"hub down", {}, "nicht erreichbar"},
    };
    for (const auto& c : cases) {
        // Built without whisper.cpp's file, so the openai way is tried and its failures are the
        // ones reported.
        Hub hub(false);
        std::string endpoint = hub.hub.url();
        // Calling an empty std::function would throw bad_function_call, so it is tested first.
        if (c.spoil) {
            c.spoil(hub);
        } else {
            // This server lives to the end of the block, so its address is dead by the time the
            // download uses it.
            test::FakeHTTPServer gone;
            endpoint = gone.url();
        }
        test::TempDir dir;
        try {
            WhisperModelAssets::downloadFromHub(endpoint, "base", dir.path());
            ADD_FAILURE() << c.name;
        } catch (const SpeechModelError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.name << ": " << e.what();
        }
        // Looks for the finished model alone; a hidden piece is not ruled out here.
        EXPECT_FALSE(fs::exists(dir / "ggml-base.bin")) << c.name;
    }
    test::TempDir dir;
    // The rules of the catalogue hold for the hub as well: no plain http to another host, and no
    // name that is a path.
    EXPECT_THROW(WhisperModelAssets::downloadFromHub("http://192.0.2.10", "base", dir.path()), SpeechModelError);
    EXPECT_THROW(WhisperModelAssets::downloadFromHub("https://example.invalid", "../base", dir.path()),
                 SpeechModelError);
}

// What the operator reads names the model and says the cause in German: no words of the
// network library, no hidden file of the models folder.
TEST(WhisperModelAssets, FailuresOfTheNetworkAreToldInGermanWords)
{
    // The function endpoint returns the address to use and may prepare the hub on the way, as the
    // first case does when it orders the cut.
    struct Case {
        const char* name;
        std::function<std::string(Hub&)> endpoint;
        const char* says;
    };
    // A port where nothing listens any more.
    const std::string goneURL = test::FakeHTTPServer().url();
    std::vector<Case> cases{
        {"cut off",
         [](Hub& h) {
             h.hub.cutNextDownloadAfter(1000);
             return h.hub.url();
         },
         "nicht erreichbar: Verbindung abgebrochen"},
        {"no server", [&](Hub&) { return goneURL; }, "nicht erreichbar: keine Verbindung"},
        {"no name", [](Hub&) { return std::string("https://hub.invalid"); },
         "nicht erreichbar: Name nicht auflösbar (keine Netzverbindung?)"},
    };
    for (const auto& c : cases) {
        Hub hub;
        // Has to run before the download, because the cut applies to the next one.
        const auto endpoint = c.endpoint(hub);
        test::TempDir dir;
        try {
            WhisperModelAssets::downloadFromHub(endpoint, "base", dir.path());
            ADD_FAILURE() << c.name;
        } catch (const SpeechModelError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(c.says), std::string::npos) << c.name << ": " << what;
            for (const char* hidden : {"partial message", "Connection refused", "Host not found", ".part", "Lesen"})
                EXPECT_EQ(what.find(hidden), std::string::npos) << c.name << ": " << what;
        }
    }
}

// The announced size is compared with the free space before a byte is fetched: 2^40 bytes are
// refused at once, saying what is needed and what is free.
TEST(WhisperModelAssets, AModelLargerThanTheDiskIsRefusedBeforeTheDownload)
{
    // Both ways are tried, since each takes the announced size from a different repository. The
    // content behind the announcement stays small.
    for (bool ggml : {true, false}) {
        Hub hub(ggml);
        if (ggml)
            hub.hub.announceSize("ggerganov/whisper.cpp", "ggml-base.bin", 1ull << 40);
        else
            hub.hub.announceSize("openai/whisper-base", "model.safetensors", 1ull << 40);
        test::TempDir dir;
        try {
            WhisperModelAssets::downloadFromHub(hub.hub.url(), "base", dir.path());
            ADD_FAILURE() << ggml;
        } catch (const SpeechModelError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("zu wenig Platz auf der Platte: "), std::string::npos) << what;
            // In units of 10^9 bytes with a German comma, 2^40 = 1099511627776 bytes read as
            // 1099,5 GB. The openai way asks for twice that, 2199,0 GB.
            EXPECT_NE(what.find(ggml ? "1099,5 GB nötig" : "2199,0 GB nötig"), std::string::npos) << what;
            EXPECT_NE(what.find(" frei"), std::string::npos) << what;
        }
        // Asking for the list is allowed, as the size comes from there; a request for content is
        // not.
        for (const auto& target : hub.targets()) EXPECT_FALSE(target.starts_with("/lfs/")) << target;
        EXPECT_FALSE(fs::exists(dir / ".ggml-base.bin.part"));
        EXPECT_FALSE(fs::exists(dir / ".hub-whisper-base" / "model.safetensors.part"));
    }
}

// On a real small disk: a model that does not fit beside the stores' reserve is not begun, and
// one that fits at first but finds the disk filling meanwhile stops before the reserve and
// leaves no piece behind, so the stores can still write.
TEST(WhisperModelAssets, ADownloadLeavesTheStoresTheirReserve)
{
    constexpr std::uint64_t mib = 1024 * 1024;
    const auto reserve = HuggingFaceHub::storeReserve;
    // The size is passed in KiB. It leaves 24 MiB above the reserve, too little for the 32 MiB
    // announced first and enough for the 16 MiB sent later.
    test::TinyDisk disk((reserve + 24 * mib) / 1024);
    if (!disk.available()) GTEST_SKIP() << "mounting a tmpfs is not allowed here";

    {
        Hub hub;
        hub.hub.announceSize("ggerganov/whisper.cpp", "ggml-base.bin", 32 * mib);
        // An optional, compared as a whole below: the free space must be the same to the byte, so
        // nothing may have been written.
        const auto before = HuggingFaceHub::freeBytes(disk.path());
        EXPECT_THROW(WhisperModelAssets::downloadFromHub(hub.hub.url(), "base", disk.path()), SpeechModelError);
        EXPECT_EQ(HuggingFaceHub::freeBytes(disk.path()), before);
        EXPECT_EQ(filesIn(disk.path()), std::vector<std::string>{});
    }

    // Puts a different value at the start of neighbouring 4 KiB blocks, so the content is not all
    // zeros. It is no model, but the download has to stop before that matters.
    std::string big(16 * mib, '\0');
    for (std::size_t i = 0; i < big.size(); i += 4096) big[i] = char(i / 4096);
    Hub hub;
    hub.hub.addFile("ggerganov/whisper.cpp", "ggml-base.bin", big);
    // 16 MiB in pieces of 256 KiB make 64 pieces, and 20 ms for each stretch the download to more
    // than a second. That gives the other writer time to step in.
    hub.hub.sendSlowly(256 * 1024, std::chrono::milliseconds(20));
    Catalogue catalogue;
    catalogue.digest = sha256Hex(big);
    // Drops the small model set by the constructor, so that the chunks alone make up the answer.
    catalogue.modelAnswer = FakeResponse{};
    for (std::size_t at = 0; at < big.size(); at += 256 * 1024)
        catalogue.modelAnswer.chunks.push_back({big.substr(at, 256 * 1024), std::chrono::milliseconds(20)});
    // The member piece is the name of the temporary file while the download runs; the catalogue's
    // way puts the process id into it.
    struct Source {
        const char* name;
        std::function<void()> download;
        std::string piece;
    };
    const Source sources[] = {
        {"hub", [&] { WhisperModelAssets::downloadFromHub(hub.hub.url(), "base", disk.path()); },
         ".ggml-base.bin.part"},
        {"catalogue", [&] { WhisperModelAssets::download(catalogue.server.url("/models/"), "base", disk.path()); },
         ".ggml-base.bin.download-" + std::to_string(::getpid())},
    };
    for (const auto& source : sources) {
        const auto partial = disk.path() / source.piece;
        std::thread filler([&] {
            std::error_code ec;
            // Waits until 1 MiB has arrived, for about 5 seconds at most. While the file does not
            // exist, file_size returns the largest value and sets ec, so the test of ec is what
            // keeps the loop waiting. With 1 MiB loaded, some 23 MiB above the reserve are free;
            // the other writer then takes about 31 MiB and leaves 8 MiB less than the reserve.
            for (int i = 0; i < 500 && (fs::file_size(partial, ec) < mib || ec); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // Another writer takes the room meanwhile, leaving less than the reserve.
            test::writeText(disk.path() / "andere-daten",
                            std::string(*HuggingFaceHub::freeBytes(disk.path()) - (reserve - 8 * mib), 'x'));
        });
        try {
            source.download();
            ADD_FAILURE() << source.name << ": installed";
        } catch (const SpeechModelError& e) {
            EXPECT_NE(std::string(e.what()).find("Platte fast voll, Download angehalten und verworfen"),
                      std::string::npos)
                << source.name << ": " << e.what();
            EXPECT_EQ(std::string(e.what()).find(".part"), std::string::npos) << e.what();
        }
        // Joined before the folder is read, so the other writer's file is complete.
        filler.join();
        // Unlike after a broken connection, the piece is not kept for resuming, because it would
        // go on taking room the stores need.
        EXPECT_EQ(filesIn(disk.path()), std::vector<std::string>{"andere-daten"}) << source.name;
        EXPECT_GE(*HuggingFaceHub::freeBytes(disk.path()), reserve - 8 * mib) << source.name;
        // Gives the room back, so the second source starts with as much free space as the first.
        fs::remove(disk.path() / "andere-daten");
    }
}

// A trailing slash in the variable is taken off, so paths that begin with a slash can be appended.
TEST(WhisperModelAssets, TheHubIsHFEndpointOrHuggingFace)
{
    ScopedEnvironment env;
    env.set("HF_ENDPOINT", "");
    EXPECT_EQ(WhisperModelAssets::hubEndpoint(), "https://huggingface.co");
    env.set("HF_ENDPOINT", "http://127.0.0.1:9/");
    EXPECT_EQ(WhisperModelAssets::hubEndpoint(), "http://127.0.0.1:9");
}

TEST(WhisperModelAssets, InstallTakesTheCatalogueWhenOneIsSetElseTheHub)
{
    Hub hub;
    Catalogue catalogue;
    ScopedEnvironment env;
    // Points the hub at the fake one, so install does not turn to the public hub.
    env.set("HF_ENDPOINT", hub.hub.url());
    env.set("KELVANELIVE_WHISPER_MODEL_URL", "");
    test::TempDir dir;
    EXPECT_EQ(test::readText(WhisperModelAssets::install("base", dir / "a")), hub.model);
    env.set("KELVANELIVE_WHISPER_MODEL_URL", catalogue.server.url("/models"));
    // A folder of its own, since a model already installed in "a" would be returned without a
    // download. HF_ENDPOINT is still set, so the catalogue has to win over it.
    EXPECT_EQ(test::readText(WhisperModelAssets::install("base", dir / "b")), catalogue.model);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

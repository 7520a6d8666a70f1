// A session whose data disk takes nothing: every change that is not on disk fails with the
// reason, the status says so until a write works again, a start on such a folder says so at
// once, and speaker cards are never stored beyond what the next start reads.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/control/GlossaryController.hpp"
#include "core/control/SpeakerController.hpp"
#include "core/control/TrainingController.hpp"
#include "core/speakers/SpeakerProfileStore.hpp"
#include "core/text/GlossaryStore.hpp"
#include "core/translation/TrainingStore.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/Base64.hpp"
#include "core/util/JSON.hpp"
#include "engine/SessionRig.hpp"
#include "engine/TinyDisk.hpp"
#include "engine/recording/ServiceFolderRecorder.hpp"
#include "server/photo/PhotoCodec.hpp"
#include "support/RenameCount.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;

GlossaryEntry diskTerm(const std::string& term)
{
    GlossaryEntry e;
    e.term = term;
    e.translations = {{"en", term}};
    return e;
}

struct DiskSession : test::IdleService {
    std::vector<std::string> hints()
    {
        std::vector<std::string> out;
        onSession([&] { out = probe().statusSnapshot().systemHints; });
        return out;
    }
    // Waits for the hints to be `wanted` (a store's report reaches the strand by a post).
    bool hintsBecome(const std::vector<std::string>& wanted)
    {
        return runUntil([&] { return hints() == wanted; }, std::chrono::seconds(5));
    }
    std::optional<std::string> failure(std::function<boost::asio::awaitable<void>()> op)
    {
        try {
            await(std::move(op));
        } catch (const std::exception& e) {
            return e.what();
        }
        return std::nullopt;
    }
    std::vector<GlossaryEntry> glossary()
    {
        std::vector<GlossaryEntry> out;
        await([&]() -> boost::asio::awaitable<void> {
            out = co_await session->roles().get<GlossaryController>()->glossary();
        });
        return out;
    }
};

TEST(LiveSessionFullDisk, AChangeThatIsNotOnDiskFailsAndTheStatusSaysSoUntilAWriteWorks)
{
    test::TinyDisk disk(768);
    if (!disk.available()) GTEST_SKIP() << "tmpfs nicht einhängbar";
    DiskSession s;
    s.dataDir = disk.path();
    s.setUp("");
    EXPECT_EQ(s.hints(), std::vector<std::string>{});
    s.await([&] { return s.session->roles().get<GlossaryController>()->setGlossary({diskTerm("Segen")}); });
    disk.fill();

    EXPECT_EQ(s.failure([&] {
        return s.session->roles().get<GlossaryController>()->setGlossary({diskTerm("Segen"), diskTerm("Gnade")});
    }),
              "glossary.json nicht gespeichert: Datenplatte voll");
    EXPECT_EQ(s.glossary().size(), 1u) << "what is not on disk is not shown either";
    ASSERT_TRUE(s.hintsBecome({"glossary.json nicht gespeichert: Datenplatte voll"}));

    TrainingData training;
    TranslationExample example;
    example.source = SourceLanguage::de();
    example.text = "Die Gnade ist groß.";
    example.translations = {{"en", "Grace is great."}};
    training.examples.push_back(example);
    EXPECT_EQ(s.failure([&] { return s.session->roles().get<TrainingController>()->setTraining(training); }),
              "training.json nicht gespeichert: Datenplatte voll");
    const JSON cards = JSON::array({JSON{{"id", "anna"}, {"name", "Anna"}}});
    EXPECT_EQ(s.failure([&]() -> boost::asio::awaitable<void> {
        co_await s.session->roles().get<SpeakerController>()->importSpeakers(cards.dump());
    }),
              "speakers.json nicht gespeichert: Datenplatte voll");

    fs::remove(disk.path() / "fueller");
    s.await([&] {
        return s.session->roles().get<GlossaryController>()->setGlossary({diskTerm("Segen"), diskTerm("Gnade")});
    });
    EXPECT_TRUE(s.hintsBecome({}));
    GlossaryStore again(disk.path() / "glossary.json");
    again.load();
    EXPECT_EQ(again.entries().size(), 2u);
}

// A folder the system turned read-only: said at the start, where the technician looks; the
// glossary that could be read is not called unreadable; the service runs unrecorded and says so.
TEST(LiveSessionFullDisk, AStartOnAReadOnlyFolderSaysSoAtOnce)
{
    test::TinyDisk disk(768);
    if (!disk.available()) GTEST_SKIP() << "tmpfs nicht einhängbar";
    ASSERT_TRUE(disk.makeReadOnly());
    DiskSession s;
    s.dataDir = disk.path();
    ServiceRecorderOptions options;
    options.clock = s.clock;
    s.setUp(R"()", 0, [&](LiveSessionConfig& c) { c.makeRecorder = ServiceFolderRecorder::factory(options); });
    const std::string said = "Datenordner nicht beschreibbar: Datenordner schreibgeschützt";
    EXPECT_EQ(s.hints(), std::vector<std::string>{said});
    EXPECT_TRUE(s.logged(said));
    // What could not be written is no file that could not be read.
    for (const auto& line : s.logMessages())
        EXPECT_FALSE(line.starts_with("Glossar nicht lesbar") || line.starts_with("Einstellungen nicht lesbar"))
            << line;

    s.goLive();
    const std::string recording =
        "Aufzeichnung nicht gestartet: Aufnahme-Ordner nicht anlegbar: Datenordner schreibgeschützt";
    // The start stores a little of its own (the remote key): the hint names the last store that
    // failed.
    EXPECT_TRUE(s.runUntil([&] {
        const auto hints = s.hints();
        return hints.size() == 2 && hints[0] == recording && hints[1].ends_with(" Datenordner schreibgeschützt");
    })) << ::testing::PrintToString(s.hints());
    s.await([&] { return s.session->stop(); });
}

std::string smallPNG()
{
    RGBImage image(96, 96);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<std::uint8_t>(i % 251);
    return encodePNG(image).value();
}

TEST(LiveSessionFullDisk, CardsWithPhotosAreImportedInOneWriteAndNeverBeyondTheBound)
{
    DiskSession s;
    s.setUp("");
    const std::string photo = base64Encode(smallPNG());
    JSON list = JSON::array();
    for (int i = 0; i < 40; ++i)
        list.push_back(
            JSON{{"id", "k" + std::to_string(i)}, {"name", "Karte " + std::to_string(i)}, {"photoBase64", photo}});
    std::string answer;
    const int writes = test::renamesOnto(s.dir.path(), "speakers.json", [&] {
        s.await([&]() -> boost::asio::awaitable<void> {
            answer = co_await s.session->roles().get<SpeakerController>()->importSpeakers(list.dump());
        });
    });
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(JSON::parse(answer)["imported"]["photos"], 40);

    JSON many = JSON::array();
    for (std::size_t i = 0; i < SpeakerProfileStore::cardLimit; ++i)
        many.push_back(JSON{{"id", "m" + std::to_string(i)}, {"name", "M " + std::to_string(i)}});
    const std::string before = test::readText(s.dir / "speakers.json");
    EXPECT_EQ(s.failure([&]() -> boost::asio::awaitable<void> {
        co_await s.session->roles().get<SpeakerController>()->importSpeakers(many.dump());
    }),
              "Zu viele Sprecherkarten: 40 vorhanden und 2000 neu, höchstens 2000; nichts importiert");
    EXPECT_EQ(test::readText(s.dir / "speakers.json"), before);
    EXPECT_EQ(SpeakerProfileStore(s.dir / "speakers.json").profiles().size(), 40u);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

// Every store of the data folder against a file it cannot take: garbage bytes, a file cut off
// in the middle, and a byte that is no UTF-8 inside a string. Opening never ends the program,
// every error text is UTF-8 (it goes into the log and into JSON), the next write leaves a
// well-formed file, and what the user had stays on disk unless the store could read it.
// Opening also clears the temp files that a writer killed mid-write left behind.

#include <functional>
#include <string>
#include <vector>

#include <boost/asio/thread_pool.hpp>
#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include "core/propresenter/PlaylistMapping.hpp"
#include "core/secrets/FileSecretStore.hpp"
#include "core/settings/SettingsStore.hpp"
#include "core/text/GlossaryStore.hpp"
#include "core/text/Text.hpp"
#include "core/translation/TokenUsageStore.hpp"
#include "core/translation/TrainingStore.hpp"
#include "core/translation/TranslationMinuteMeter.hpp"
#include "core/util/JSON.hpp"
#include "core/voice/ElevenCreditMeter.hpp"
#include "server/LoginStore.hpp"
#include "support/TestSupport.hpp"
#include "support/UnopenableFile.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;

struct StoreCase {
    std::string name;
    std::string file;
    // Opens the store on the folder; the text of the error it reported, empty when none.
    // Then makes it write a change.
    std::function<std::string(const fs::path& folder)> openAndWrite;
};

std::string errorOf(const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::exception& e) {
        return std::string("Fehler: ") + e.what();
    }
    return {};
}

std::vector<StoreCase> stores()
{
    return {
        {"settings", "settings.json",
         [](const fs::path& folder) {
             SettingsStore store(folder / "settings.json");
             std::string error = errorOf([&] { store.load(); });
             store.settings().port = 8123;
             store.save();
             return error;
         }},
        {"glossary", "glossary.json",
         [](const fs::path& folder) {
             GlossaryStore store(folder / "glossary.json");
             std::string error = errorOf([&] { store.load(); });
             GlossaryEntry entry;
             entry.term = "Gnade";
             store.upsert(entry);
             return error;
         }},
        {"sessions", "admin-sessions.json",
         [](const fs::path& folder) {
             boost::asio::thread_pool writer(1);
             auto store = LoginStore::create(folder / "admin-sessions.json", writer.get_executor());
             store->create(Role::admin);
             store->waitUntilWritten();
             writer.join();
             return std::string();
         }},
        {"tokens", "tokens.json",
         [](const fs::path& folder) {
             TokenUsageStore store(folder / "tokens.json");
             store.record(TokenUsage{10, 5, 0, 0}, 1'700'000'000);
             return std::string();
         }},
        {"minutes", "claude-minutes.json",
         [](const fs::path& folder) {
             TranslationMinuteMeter meter(folder / "claude-minutes.json");
             meter.sessionStarted(0, 1000);
             meter.sessionEnded(1, 1100);
             return std::string();
         }},
        {"training", "training.json",
         [](const fs::path& folder) {
             TrainingStore store(folder / "training.json");
             store.load();
             TrainingData data;
             data.ignored = {"Amen"};
             store.replace(data);
             return std::string();
         }},
        {"propresenter mapping", "propresenter-mapping.json",
         [](const fs::path& folder) {
             PlaylistMappingStore store(folder / "propresenter-mapping.json");
             std::string error = errorOf([&] { store.load(); });
             store.importJSON(R"([{"name":"Predigt","scene":"predigt"}])");
             return error;
         }},
        {"secrets", FileSecretStore::fileName,
         [](const fs::path& folder) {
             FileSecretStore store(folder / FileSecretStore::fileName);
             store.find("claude", std::nullopt);
             store.replace("claude", "api", "Claude", "sk-test");
             return std::string();
         }},
    };
}

// Well-formed contents of the store's file, as the store writes it.
std::string validFile(const StoreCase& store)
{
    test::TempDir dir;
    store.openAndWrite(dir.path());
    return test::readText(dir / store.file);
}

struct Damage {
    std::string name;
    std::function<std::string(const std::string& valid)> apply;
};

std::vector<Damage> damages()
{
    return {
        {"garbage", [](const std::string&) { return std::string("\x00\xff\xfe{[\x80\xc3 garbage \x9f\"", 18); }},
        {"truncated", [](const std::string& valid) { return valid.substr(0, valid.size() / 2); }},
        {"invalid UTF-8 in a string",
         [](const std::string& valid) {
             std::string damaged = valid;
             const auto quote = damaged.find('"');
             damaged.insert(quote == std::string::npos ? 0 : quote + 1, "\xc3\x28\xff");
             return damaged;
         }},
    };
}

bool someFileHolds(const fs::path& folder, const std::string& bytes)
{
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file() && test::readText(entry.path()) == bytes) return true;
    return false;
}

TEST(BrokenStoreFiles, everyStoreOpensKeepsWhatItCannotReadAndWritesAWellFormedFile)
{
    for (const auto& store : stores()) {
        const std::string valid = validFile(store);
        ASSERT_FALSE(valid.empty()) << store.name;
        for (const auto& damage : damages()) {
            SCOPED_TRACE(store.name + ", " + damage.name);
            test::TempDir dir;
            const std::string bytes = damage.apply(valid);
            test::writeText(dir / store.file, bytes);

            std::string error;
            ASSERT_NO_THROW(error = store.openAndWrite(dir.path()));

            EXPECT_TRUE(text::isValidUTF8(error)) << error;
            const std::string written = test::readText(dir / store.file);
            EXPECT_TRUE(text::isValidUTF8(written));
            EXPECT_FALSE(JSON::parse(written, nullptr, false).is_discarded()) << written;
            // A store that reported nothing took the damage as an empty or repaired file.
            if (!error.empty()) {
                EXPECT_TRUE(someFileHolds(dir.path(), bytes)) << error;
            }
        }
    }
}

// A file that is there but cannot be opened is no missing file: whatever the store makes of it,
// it stays on disk, in its place or kept aside, and no write replaces it.
TEST(BrokenStoreFiles, aFileThatCannotBeOpenedIsNeverOverwritten)
{
    for (const auto& store : stores()) {
        for (const auto kind : test::unopenableKinds()) {
            SCOPED_TRACE(store.name + ", " + test::toString(kind));
            test::TempDir dir;
            ASSERT_TRUE(test::makeUnopenable(dir / store.file, kind));
            std::string error;
            ASSERT_NO_THROW(error = errorOf([&] { store.openAndWrite(dir.path()); }));
            EXPECT_TRUE(text::isValidUTF8(error)) << error;
            bool kept = false;
            for (const auto& entry : fs::directory_iterator(dir.path()))
                kept = kept || test::stillUnopenable(entry.path(), kind);
            EXPECT_TRUE(kept);
        }
    }
}

// The lines logged through the default logger while it lives.
class LoggedLines {
public:
    LoggedLines() : previous_(spdlog::default_logger())
    {
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("stores", sink_));
    }
    ~LoggedLines() { spdlog::set_default_logger(previous_); }
    std::vector<std::string> lines() const { return sink_->last_formatted(); }

private:
    std::shared_ptr<spdlog::logger> previous_;
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_ = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64);
};

std::string joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const auto& line : lines) all += line;
    return all;
}

// The stores whose damaged file the probes saw replaced or left without a word, each with a
// damage the general table does not make.
struct SilentCase {
    std::string name;
    std::string file;
    std::string bytes;
    std::function<void(const fs::path& folder)> openAndWrite;
};

std::vector<SilentCase> silentCases()
{
    const auto credits = [](const fs::path& folder) {
        ElevenCreditMeter meter(folder / "elevenlabs-credits.json");
        meter.setPaidLanguages({"en"}, 0);
        meter.recordAccount(1000, 100000, 1.8e9, "creator", 0);
        meter.recordCharacters(600, "en", 100);
        meter.recordAccount(1700, 100000, 1.8e9, "creator", 200);
        (void)meter.snapshot(200);
    };
    const auto sessions = [](const fs::path& folder) {
        boost::asio::thread_pool writer(1);
        auto store = LoginStore::create(folder / "admin-sessions.json", writer.get_executor());
        store->create(Role::admin);
        store->waitUntilWritten();
        writer.join();
    };
    const auto glossary = [](const fs::path& folder) {
        GlossaryStore store(folder / "glossary.json");
        store.load();
        GlossaryEntry entry;
        entry.term = "Gnade";
        store.upsert(entry);
    };
    const auto training = [](const fs::path& folder) {
        TrainingStore store(folder / "training.json");
        store.load();
        TrainingData data;
        data.ignored = {"Amen"};
        store.replace(data);
    };
    return {
        {"credits, no JSON", "elevenlabs-credits.json", "{kaputt", credits},
        {"credits, no object", "elevenlabs-credits.json", "[0.5, 1000]", credits},
        {"sessions, no JSON", "admin-sessions.json", "{\"abc\": \"admin", sessions},
        {"sessions, a value of another type", "admin-sessions.json", R"({"abc":"admin","def":5})", sessions},
        {"sessions, no object", "admin-sessions.json", R"(["admin"])", sessions},
        {"glossary, invalid UTF-8 in a value", "glossary.json",
         "[{\"term\": \"Gn\xc3\x28"
         "de\", \"translations\": {}}]",
         glossary},
        {"training, an array", "training.json", "[]", training},
        {"training, a text", "training.json", "\"Beispiele\"", training},
        {"training, a number", "training.json", "5", training},
    };
}

TEST(BrokenStoreFiles, aStoreThatCannotUseItsFileKeepsItAsideAndSaysSo)
{
    for (const auto& c : silentCases()) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        test::writeText(dir / c.file, c.bytes);
        LoggedLines log;
        ASSERT_NO_THROW(c.openAndWrite(dir.path()));
        EXPECT_TRUE(someFileHolds(dir.path(), c.bytes)) << "the file was written over";
        EXPECT_FALSE(log.lines().empty()) << "nothing logged";
        EXPECT_NE(joined(log.lines()).find(c.file), std::string::npos) << joined(log.lines());
    }
}

TEST(BrokenStoreFiles, aFolderInPlaceOfTheFileIsLogged)
{
    std::vector<std::pair<std::string, std::function<void(const fs::path&)>>> all;
    for (const auto& store : stores())
        all.emplace_back(store.file, [store](const fs::path& folder) { store.openAndWrite(folder); });
    for (const auto& c : silentCases()) all.emplace_back(c.file, c.openAndWrite);
    for (const auto& [file, openAndWrite] : all) {
        SCOPED_TRACE(file);
        test::TempDir dir;
        fs::create_directories(dir / file / "inhalt");
        LoggedLines log;
        // A write may fail on the folder; the folder stays, in its place or set aside.
        (void)errorOf([&] { openAndWrite(dir.path()); });
        bool kept = false;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            kept = kept || fs::is_directory(entry.path() / "inhalt");
        EXPECT_TRUE(kept);
        EXPECT_FALSE(log.lines().empty()) << "nothing logged";
    }
}

TEST(BrokenStoreFiles, everyStoreRemovesTheTemporaryFilesAKilledWriterLeft)
{
    for (const auto& store : stores()) {
        SCOPED_TRACE(store.name);
        test::TempDir dir;
        const fs::path stale = dir / ("." + store.file + ".tmp-k1LLed");
        test::writeText(stale, "{\"halb");
        store.openAndWrite(dir.path());
        EXPECT_FALSE(fs::exists(stale));
        EXPECT_TRUE(fs::exists(dir / store.file));
    }
}

TEST(BrokenStoreFiles, aParseErrorQuotingHalfACharacterIsUTF8)
{
    // The parser stops at the first byte of "ä" and quotes that byte alone.
    for (const std::string& bytes : {std::string("[\xc3\xa4]"), std::string("{\"a\": \xff}")}) {
        try {
            (void)json::parse(bytes);
            ADD_FAILURE() << "parsed";
        } catch (const DecodeError& e) {
            EXPECT_TRUE(text::isValidUTF8(e.what())) << e.what();
            EXPECT_TRUE(text::isValidUTF8(e.problem()));
        }
    }
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

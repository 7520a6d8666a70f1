// Store files longer than their store may hold: each store starts as without its file, and the
// file lies aside whole, so neither the start nor the next save pays for it or loses it.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/settings/SettingsStore.hpp"
#include "core/speakers/SpeakerProfileStore.hpp"
#include "core/text/GlossaryStore.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/voice/VoiceCloneLedger.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;

// Where `name` was put aside for its length; none when it was not.
std::vector<fs::path> tooLargeAside(const fs::path& folder, const std::string& name)
{
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(name + ".too-large-")) out.push_back(entry.path());
    return out;
}

struct BoundCase {
    std::string file;
    // Valid content that the store would take, were it read.
    std::string content;
    std::size_t limit;
    // Opens the store on the file and says whether it holds what the content gave.
    std::function<bool(const fs::path&)> opensWithContent;
};

TEST(StoreFileBounds, AFileBeyondItsStoresBoundIsKeptAsideAndTheStoreStartsWithout)
{
    const std::vector<BoundCase> cases{
        {"settings.json", R"({"port":9123})", storeFileLimit,
         [](const fs::path& file) {
             SettingsStore store(file);
             store.load();
             return store.settings().port == 9123;
         }},
        {"glossary.json", R"([{"term":"Abendmahl","translations":{"en":"Communion"}}])", largeStoreFileLimit,
         [](const fs::path& file) {
             GlossaryStore store(file);
             store.load();
             return !store.entries().empty();
         }},
        {"eleven-clones.json",
         R"([{"voiceID":"v","cardID":"c","name":"n","createdAt":"2026-05-03T09:30:00Z",)"
         R"("consentAt":"2026-05-03T09:30:00Z","sampleSeconds":1}])",
         storeFileLimit, [](const fs::path& file) { return !VoiceCloneLedger(file).all().empty(); }},
        {"speakers.json", R"([{"id":"a","name":"Anna"}])", std::size_t{32} << 20,
         [](const fs::path& file) { return !SpeakerProfileStore(file).profiles().empty(); }},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        const fs::path file = dir / c.file;
        test::writeText(file, c.content);
        EXPECT_TRUE(c.opensWithContent(file)) << c.file << " as a fixture";

        // The same content, padded with white space past the bound.
        const std::string padded = c.content + std::string(c.limit + 1 - c.content.size(), ' ');
        fs::remove(file);
        test::writeText(file, padded);
        EXPECT_FALSE(c.opensWithContent(file)) << c.file;
        const auto aside = tooLargeAside(dir.path(), c.file);
        ASSERT_EQ(aside.size(), 1u) << c.file;
        EXPECT_EQ(fs::file_size(aside[0]), padded.size()) << c.file;
        // What the store wrote on its start, if anything, is its own small file.
        if (fs::exists(file)) EXPECT_LT(fs::file_size(file), c.limit) << c.file;
    }
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

/*
 * Checks how training examples are cleaned in memory and kept in a JSON file. Cleaning merges
 * equal sentences, drops unusable entries and bounds both lists. The store reads the file with
 * load and writes it with replace; a file it cannot read counts as empty and is set aside before
 * the first overwrite. Examples without an id get one derived from their content, and load writes
 * it back. Each file test has its own temporary folder, and several open a second store on the
 * same path to see what really reached the disk.
 */
#include "core/translation/TrainingStore.hpp"

#include <filesystem>

#include <gtest/gtest.h>

#include "core/util/AtomicFile.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;

TranslationExample example(std::string id, std::string text, std::map<std::string, std::string> translations,
                           double created = 1, SourceLanguage source = SourceLanguage::de())
{
    return TranslationExample{std::move(id), std::move(source), std::move(text), std::move(translations), created};
}

TEST(TrainingData, MergesTheSameSentence)
{
    // A and B are the same sentence once case, spacing and the final mark are ignored; C has the
    // same text but another source language and stays apart. The merged entry keeps the id, text
    // and place of A. B is newer, 9 against 5, so its "en" and its date win, while "fr" survives
    // from A.
    TrainingData data{{example("A", "Gott ist gut.", {{"en", "God is good."}, {"fr", "Dieu est bon."}}, 5),
                       example("B", "gott ist   gut", {{"en", "God is good!"}}, 9),
                       example("C", "Gott ist gut.", {{"de", "x"}, {"en", "God is good"}}, 2, SourceLanguage::en())},
                      {}};
    auto clean = data.sanitized();
    ASSERT_EQ(clean.examples.size(), 2u);
    EXPECT_EQ(clean.examples[0].id, "A");
    EXPECT_EQ(clean.examples[0].text, "Gott ist gut.");
    EXPECT_EQ(clean.examples[0].translations,
              (std::map<std::string, std::string>{{"en", "God is good!"}, {"fr", "Dieu est bon."}}));
    EXPECT_EQ(clean.examples[0].created, 9);
    EXPECT_EQ(clean.examples[1].id, "C");
}

TEST(TrainingData, DropsUnusableAndBoundsBothLists)
{
    TrainingData data;
    data.examples.push_back(example("leer", "   ", {{"en", "x"}}));
    data.examples.push_back(example("ohne", "Text", {{"en", "  "}}));
    // With the two unusable entries gone, 501 remain for 500 places. The one at the front goes, so
    // the list then begins with id "1".
    for (int i = 0; i < 501; ++i)
        data.examples.push_back(example(std::to_string(i), "Satz " + std::to_string(i), {{"en", "x"}}));
    const std::string longItem(300, 'x');
    // Items are cut to 200 characters before duplicates are removed: both long ones become the
    // same 200 letters and count once.
    data.ignored = {"a", "", "a", longItem, std::string(200, 'x') + "y"};
    auto clean = data.sanitized();
    ASSERT_EQ(clean.examples.size(), 500u);
    EXPECT_EQ(clean.examples.front().id, "1");
    EXPECT_EQ(clean.ignored, (std::vector<std::string>{"a", std::string(200, 'x')}));

    TrainingData many;
    for (int i = 0; i < 2001; ++i) many.ignored.push_back("i" + std::to_string(i));
    auto bounded = many.sanitized();
    ASSERT_EQ(bounded.ignored.size(), 2000u);
    EXPECT_EQ(bounded.ignored.front(), "i1");
}

class TrainingStoreTest : public ::testing::Test {
protected:
    test::TempDir dir;
    // The "data" folder does not exist yet, so saving has to create it. The path is built from
    // dir, which must be declared first.
    fs::path url = dir / "data" / "training.json";
};

TEST_F(TrainingStoreTest, ReplaceCreatesFolderAndLoadReadsBack)
{
    TrainingStore store(url);
    store.replace(TrainingData{{example("A", "Gnade", {{"en", "grace"}})}, {"x/y"}});
    const std::string written = test::readText(url);
    // The slash must be written plainly, not as an escaped "\/", and the file is indented by two
    // spaces.
    EXPECT_NE(written.find("\"x/y\""), std::string::npos);
    EXPECT_NE(written.find("\n  \"examples\""), std::string::npos);
    TrainingStore again(url);
    again.load();
    EXPECT_EQ(again.data(), store.data());
}

TEST_F(TrainingStoreTest, TolerantKeysAndWholeFileFailure)
{
    writeFileAtomically(url, R"({"examples":null})");
    TrainingStore store(url);
    store.load();
    EXPECT_EQ(store.data(), TrainingData{});

    writeFileAtomically(url, R"({"examples":[{"id":"A","text":"Gnade","translations":{"en":"grace"}}]})");
    store.load();
    EXPECT_EQ(store.data().examples.size(), 1u);
    EXPECT_TRUE(store.data().ignored.empty());

    // The second entry has neither text nor translations, and that rejects the whole file, the
    // good entry included. What the same store had loaded before is replaced by empty data as
    // well.
    writeFileAtomically(url, R"({"examples":[{"id":"A","text":"Gnade","translations":{"en":"grace"}},{"id":"B"}],
                               "ignored":["a"]})");
    store.load();
    EXPECT_EQ(store.data(), TrainingData{});
}

TEST_F(TrainingStoreTest, BrokenFileIsKeptAsideBeforeTheFirstOverwrite)
{
    const std::string broken = R"({"examples":[{"id":"B"}]})";
    writeFileAtomically(url, broken);
    TrainingStore store(url);
    store.load();
    // Loading alone leaves the unreadable file in place; it is the first replace that moves its
    // content aside.
    EXPECT_EQ(test::readText(url), broken);
    store.replace(TrainingData{{example("A", "Gnade", {{"en", "grace"}})}, {}});
    ASSERT_TRUE(store.keptAside());
    EXPECT_EQ(test::readText(*store.keptAside()), broken);
    EXPECT_EQ(store.keptAside()->filename().string().rfind("training.json.unlesbar-", 0), 0u);
    // By now the file is one that this store wrote itself, so a second replace must not set
    // another copy aside.
    store.replace(TrainingData{});
    int aside = 0;
    for (const auto& f : fs::directory_iterator(url.parent_path()))
        aside += f.path().filename().string().starts_with("training.json.unlesbar-");
    EXPECT_EQ(aside, 1);
}

TEST_F(TrainingStoreTest, ExampleWithoutIDGetsAStableIDWrittenBackOnce)
{
    writeFileAtomically(url,
                        R"({"examples":[{"text":"Gnade","source":"de","translations":{"en":"grace"},"created":3}]})");
    TrainingStore first(url);
    first.load();
    ASSERT_EQ(first.data().examples.size(), 1u);
    const std::string id = first.data().examples[0].id;
    EXPECT_EQ(id, TrainingStore::stableExampleID("de", "Gnade"));
    EXPECT_EQ(id.size(), 36u);
    const std::string rewritten = test::readText(url);
    EXPECT_NE(rewritten.find(id), std::string::npos);

    // The id is now in the file, so this load has no reason to write. The time stamp also reveals
    // a rewrite with the same bytes, which comparing the text would miss.
    const auto stamp = fs::last_write_time(url);
    TrainingStore second(url);
    second.load();
    EXPECT_EQ(second.data().examples[0].id, id);
    EXPECT_EQ(fs::last_write_time(url), stamp);
    EXPECT_EQ(test::readText(url), rewritten);
}

TEST_F(TrainingStoreTest, StableIDEvenWhenTheFileCannotBeWritten)
{
    writeFileAtomically(url, R"({"examples":[{"text":"Gnade","translations":{"en":"grace"}}]})");
    // Without write permission on the folder the new id cannot be saved, so each store has to work
    // it out for itself. Equal ids then show that it depends on the content and not on chance.
    fs::permissions(url.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    TrainingStore a(url), b(url);
    a.load();
    b.load();
    // Restored before the assertions, since a fatal one returns at once and would leave a folder
    // that cannot be cleaned up.
    fs::permissions(url.parent_path(), fs::perms::owner_all);
    ASSERT_EQ(a.data().examples.size(), 1u);
    EXPECT_EQ(a.data().examples[0].id, b.data().examples[0].id);
}

TEST(TrainingStore, NextToAnotherFile)
{
    EXPECT_EQ(TrainingStore::nextTo("/data/church/settings.json").url(), fs::path("/data/church/training.json"));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

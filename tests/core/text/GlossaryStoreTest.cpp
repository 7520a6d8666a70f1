#include "core/text/GlossaryStore.hpp"

#include <filesystem>
#include <stdexcept>

#include <gtest/gtest.h>

#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"
#include "support/GlossaryTerms.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;

GlossaryEntry notedEntry(std::string term, std::string note = "")
{
    GlossaryEntry e;
    e.term = std::move(term);
    e.note = std::move(note);
    return e;
}

MisheardForm form(std::string heard, std::optional<std::string> replace = std::nullopt,
                  std::vector<std::string> context = {})
{
    return MisheardForm{std::move(heard), std::move(replace), std::move(context)};
}

std::vector<fs::path> asideFiles(const fs::path& folder)
{
    std::vector<fs::path> out;
    for (const auto& f : fs::directory_iterator(folder))
        if (f.path().filename().string().starts_with("glossary.json.unlesbar-")) out.push_back(f.path());
    return out;
}

const char* const fullFile = R"([
  {
    "core": false,
    "group": "Namen",
    "misheard": [
      "Jesus Kristus",
      {
        "context": [
          "herr"
        ],
        "heard": "Krist",
        "replace": "Christus"
      }
    ],
    "note": "Name",
    "rule": "bleibt englisch",
    "term": "Jesus Christus",
    "translations": {
      "en": "Jesus Christ"
    },
    "uncertain": true
  },
  {
    "note": "",
    "term": "Wort/Tat",
    "translations": {}
  }
])";

TEST(GlossaryStoreTest, RoundTripWithTheExactFileForm)
{
    test::TempDir dir;
    GlossaryEntry full{"Jesus Christus",
                       {{"en", "Jesus Christ"}},
                       "Name",
                       "Namen",
                       false,
                       "bleibt englisch",
                       {form("Jesus Kristus"), form("Krist", "Christus", {"herr"})},
                       true};
    GlossaryStore store(dir / "glossary.json");
    store.replace({full, notedEntry("Wort/Tat")});
    EXPECT_EQ(test::readText(dir / "glossary.json"), fullFile);
    EXPECT_EQ(store.exportJSON(), fullFile);

    GlossaryStore again(dir / "glossary.json");
    again.load();
    EXPECT_EQ(again.entries(), store.entries());
    EXPECT_EQ(again.entries()[0], full);
}

TEST(GlossaryStoreTest, MinimalEntryReadsWithDefaults)
{
    auto entries = GlossaryStore::decodeEntries(
        R"([{"term": "Gnade"}, {"term": "Segen", "misheard": ["Segel", {"heard": "Seegen", "replace": ""}], "x": 1}])");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], notedEntry("Gnade"));
    EXPECT_FALSE(entries[0].core);
    EXPECT_EQ(entries[1].misheard, (std::vector<MisheardForm>{form("Segel"), form("Seegen")}));
    EXPECT_EQ(GlossaryStore::encode({entries[0]}), "[\n  {\n    \"note\": \"\",\n    \"term\": \"Gnade\",\n"
                                                   "    \"translations\": {}\n  }\n]");
}

TEST(GlossaryStoreTest, MissingFileIsCreatedEmpty)
{
    test::TempDir dir;
    GlossaryStore store(dir / "neu" / "glossary.json");
    store.load();
    EXPECT_TRUE(store.entries().empty());
    EXPECT_EQ(test::readText(dir / "neu" / "glossary.json"), "[]");
}

TEST(GlossaryStoreTest, BlankFileReadsEmptyAndStaysUntouched)
{
    for (const char* blank : {"", "  \n\t\r\n"}) {
        test::TempDir dir;
        test::writeText(dir / "glossary.json", blank);
        GlossaryStore store(dir / "glossary.json");
        store.load();
        EXPECT_TRUE(store.entries().empty());
        EXPECT_EQ(test::readText(dir / "glossary.json"), blank);
    }
}

TEST(GlossaryStoreTest, UnreadableFileFailsAndKeepsTheList)
{
    for (const char* bad : {R"({"term": "Gnade"})", R"([{"note": "ohne Begriff"}])", "[{", R"([{"term": 5}])",
                            R"([{"term": "Gnade", "core": 1e400}])"}) {
        test::TempDir dir;
        GlossaryStore store(dir / "glossary.json");
        store.replace({notedEntry("Gnade")});
        test::writeText(dir / "glossary.json", bad);
        EXPECT_THROW(store.load(), DecodeError) << bad;
        EXPECT_EQ(test::termsOf(store.entries()), std::vector<std::string>{"Gnade"});
        EXPECT_EQ(test::readText(dir / "glossary.json"), bad);
        EXPECT_TRUE(asideFiles(dir.path()).empty());
    }
}

TEST(GlossaryStoreTest, UnreadableFileIsCopiedAsideBeforeItIsWrittenOver)
{
    test::TempDir dir;
    test::writeText(dir / "glossary.json", "[{\"term\": \"Gna");
    GlossaryStore store(dir / "glossary.json");
    EXPECT_THROW(store.load(), DecodeError);
    store.upsert(notedEntry("Segen"));
    auto aside = asideFiles(dir.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(test::readText(aside[0]), "[{\"term\": \"Gna");
    EXPECT_EQ(store.keptAside(), aside[0]);
    EXPECT_EQ(test::termsOf(GlossaryStore::decodeEntries(test::readText(dir / "glossary.json"))),
              std::vector<std::string>{"Segen"});
    store.upsert(notedEntry("Gnade"));
    EXPECT_EQ(asideFiles(dir.path()).size(), 1u);
}

TEST(GlossaryStoreTest, InvalidUTF8IsRepairedOnReading)
{
    auto entries = GlossaryStore::decodeEntries("[{\"term\": \"Gott\xFF\"}]");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].term, "Gott\uFFFD");
}

TEST(GlossaryStoreTest, UnencodableListWritesNothing)
{
    test::TempDir dir;
    GlossaryStore store(dir / "glossary.json");
    store.replace({notedEntry("Gnade")});
    const std::string before = test::readText(dir / "glossary.json");
    EXPECT_THROW(store.upsert(notedEntry("Se\xFFgen")), EncodeError);
    EXPECT_EQ(test::readText(dir / "glossary.json"), before);
    EXPECT_EQ(store.entries().size(), 1u); // what is not written is not kept either
    EXPECT_EQ(store.exportJSON(), before);
}

TEST(GlossaryStoreTest, NormalizationMergesTrimmedAndEquivalentTerms)
{
    auto second = notedEntry("Gnade ", "zweite");
    auto list = GlossaryStore::normalized({notedEntry(" Gnade", "erste"), notedEntry("gnade"), notedEntry(" \n\t"),
                                           second, notedEntry("Gemeinde\u0308"), notedEntry("Segen"),
                                           notedEntry("Gemeinde\u0308 ", "b")});
    EXPECT_EQ(test::termsOf(list), (std::vector<std::string>{"Gnade", "gnade", "Gemeinde\u0308", "Segen"}));
    EXPECT_EQ(list[0].note, "zweite");
    EXPECT_EQ(list[2].note, "b");

    // Canonically equivalent spellings are one term; the text stays as it came.
    auto composed = GlossaryStore::normalized({notedEntry("Gr\u00fc\u00dfe"), notedEntry("Gru\u0308\u00dfe", "x")});
    ASSERT_EQ(composed.size(), 1u);
    EXPECT_EQ(composed[0].term, "Gru\u0308\u00dfe");
}

TEST(GlossaryStoreTest, BlankTermsDisappearOnLoadImportAndReplace)
{
    test::TempDir dir;
    const std::string file = R"([{"term": "  "}, {"term": " Gnade "}])";
    test::writeText(dir / "glossary.json", file);
    GlossaryStore store(dir / "glossary.json");
    store.load();
    EXPECT_EQ(test::termsOf(store.entries()), std::vector<std::string>{"Gnade"});
    store.importJSON(R"([{"term": "\n"}, {"term": "Segen"}])");
    EXPECT_EQ(test::termsOf(store.entries()), std::vector<std::string>{"Segen"});
    store.replace({notedEntry(" "), notedEntry("Amen")});
    EXPECT_EQ(test::termsOf(store.entries()), std::vector<std::string>{"Amen"});
    store.importJSON(" ");
    EXPECT_TRUE(store.entries().empty());
    EXPECT_EQ(test::readText(dir / "glossary.json"), "[]");
}

TEST(GlossaryStoreTest, FailedImportChangesNothing)
{
    test::TempDir dir;
    GlossaryStore store(dir / "glossary.json");
    store.replace({notedEntry("Gnade")});
    const std::string before = test::readText(dir / "glossary.json");
    EXPECT_THROW(store.importJSON(R"({"term": "x"})"), DecodeError);
    EXPECT_EQ(test::termsOf(store.entries()), std::vector<std::string>{"Gnade"});
    EXPECT_EQ(test::readText(dir / "glossary.json"), before);
}

TEST(GlossaryStoreTest, UpsertAndRemove)
{
    test::TempDir dir;
    GlossaryStore store(dir / "glossary.json");
    store.replace({notedEntry("Gnade"), notedEntry("Segen"), notedEntry("Amen")});
    store.upsert(notedEntry(" Gnade\n", "neu"));
    EXPECT_EQ(test::termsOf(store.entries()), (std::vector<std::string>{"Segen", "Amen", "Gnade"}));
    EXPECT_EQ(store.entries().back().note, "neu");
    EXPECT_THROW(store.upsert(notedEntry(" \t")), std::invalid_argument);
    EXPECT_EQ(store.entries().size(), 3u);

    store.remove("Segen");
    EXPECT_EQ(test::termsOf(store.entries()), (std::vector<std::string>{"Amen", "Gnade"}));

    // Removing an absent term rewrites the file all the same.
    test::writeText(dir / "glossary.json", "[ ]");
    store.remove("gnade");
    EXPECT_EQ(test::termsOf(store.entries()), (std::vector<std::string>{"Amen", "Gnade"}));
    EXPECT_EQ(test::termsOf(GlossaryStore::decodeEntries(test::readText(dir / "glossary.json"))),
              (std::vector<std::string>{"Amen", "Gnade"}));
}

// A list the next start would not have is not shown either.
TEST(GlossaryStoreTest, AWriteFailureKeepsTheOldList)
{
    test::TempDir dir;
    test::writeText(dir / "datei", "kein Ordner");
    GlossaryStore store(dir / "datei" / "glossary.json");
    try {
        store.replace({notedEntry("Gnade")});
        FAIL();
    } catch (const WriteError& e) {
        EXPECT_EQ(std::string(e.what()), "glossary.json nicht gespeichert: an Stelle eines Ordners steht eine Datei");
    }
    EXPECT_TRUE(store.entries().empty());
}

TEST(GlossaryStoreTest, DefaultLocationIsInTheSupportFolder)
{
    EXPECT_EQ(GlossaryStore::defaultURL().filename(), "glossary.json");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

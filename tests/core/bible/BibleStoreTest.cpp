/*
 * Runs a Bible store against files in a temporary folder and checks which file answers for a
 * language, what survives a damaged file and which verses a reference yields. A store takes one
 * folder or an ordered list of them, or ready Bibles held in memory. Files are read when a
 * language is first asked for, and a language that was not found stays missing until reset(), so
 * the tests write a file before the first request for it unless that miss is the point. Verse
 * texts such as "de John 3:16" name their own language and place, so a wrong hit shows at once.
 */
#include "core/bible/BibleStore.hpp"

#include <algorithm>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "BibleFiles.hpp"
#include "core/util/Inflate.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;
using test::smallBible;
using test::writeCompressed;
using test::writePlain;

// Reduces verses to their texts so that one comparison covers content, count and order.
std::vector<std::string> texts(const std::vector<BibleVerse>& verses)
{
    std::vector<std::string> out;
    for (const auto& v : verses) out.push_back(v.text);
    return out;
}

class BibleStoreTest : public ::testing::Test {
protected:
    // Must stay the first member: user and shipped are built from it, and members are initialised
    // in the order of their declaration.
    test::TempDir dir;
    fs::path user = dir / "user";
    fs::path shipped = dir / "shipped";

    void SetUp() override
    {
        fs::create_directories(user);
        fs::create_directories(shipped);
    }
};

TEST_F(BibleStoreTest, FirstFolderWinsAndIsNotBundled)
{
    writePlain(user, "de", smallBible("de", "Nutzer"));
    writePlain(shipped, "de", smallBible("de", "Mitgeliefert"));
    writePlain(shipped, "en", smallBible("en", "Shipped"));
    // "de" lies in both folders under different translation names, so installed() shows which file
    // was taken. The list has two entries, not three, since the hidden second "de" is not
    // reported. "en" comes from the second folder and counts as bundled.
    BibleStore store(std::vector<fs::path>{user, shipped});
    EXPECT_EQ(store.lookup(BibleReference("John", 3, 16), "de"), std::vector<std::string>{"de John 3:16"});
    auto installed = store.installed();
    ASSERT_EQ(installed.size(), 2u);
    EXPECT_EQ(installed[0].translation, "Nutzer");
    EXPECT_FALSE(installed[0].bundled);
    EXPECT_EQ(installed[0].verses, 5);
    EXPECT_EQ(installed[1].language, "en");
    EXPECT_TRUE(installed[1].bundled);
}

TEST_F(BibleStoreTest, PlainFileWinsOverCompressedInOneFolder)
{
    writePlain(user, "de", smallBible("de", "Klartext"));
    JSON other = smallBible("de", "Gepackt");
    // Only the compressed copy has this text at John 3,16, so the lookup tells which of the two
    // files was read.
    other["John"]["3"]["16"] = "gepackt";
    writeCompressed(user, "de", other);
    BibleStore store(user);
    EXPECT_EQ(store.lookup(BibleReference("John", 3, 16), "de"), std::vector<std::string>{"de John 3:16"});
}

TEST_F(BibleStoreTest, CompressedFileLoads)
{
    writeCompressed(user, "fr", smallBible("fr"));
    BibleStore store(user);
    EXPECT_EQ(store.lookup(BibleReference("Ps", 23, 2), "fr"), std::vector<std::string>{"fr Ps 23:2"});
    EXPECT_TRUE(store.hasLanguage("fr"));
}

TEST_F(BibleStoreTest, BrokenCompressedFileIsMissing)
{
    test::writeText(user / "fr.json.deflate", "not deflate at all");
    BibleStore store(user);
    // A file that cannot be inflated does not make the store throw; the language counts as
    // missing. It still appears in availableLanguages(), so being listed there does not prove that
    // a Bible can be loaded.
    EXPECT_FALSE(store.hasLanguage("fr"));
    EXPECT_EQ(store.missingCount(), 1u);
    EXPECT_EQ(store.availableLanguages(), std::vector<std::string>{"fr"});
}

TEST_F(BibleStoreTest, InflationIsCapped)
{
    // 65 MiB of blanks compress to a few kilobytes.
    std::string huge = "{\"John\":{\"3\":{\"16\":\"x\"}}" + std::string(65u << 20, ' ') + "}";
    // The blanks stand before the last closing brace, where JSON allows them. The text would parse
    // if it were inflated in full, so the language is missing because of the size cap and not
    // because of bad syntax.
    writeFileAtomically(user / "xx.json.deflate", deflateRaw(huge));
    EXPECT_THROW(inflateRaw(deflateRaw(huge)), InflateError);
    BibleStore store(user);
    EXPECT_FALSE(store.hasLanguage("xx"));
}

TEST_F(BibleStoreTest, MalformedChapterIsDroppedAndTheRestLoads)
{
    JSON bible = smallBible("de");
    // Three different defects in one file. Verse 2 is a number, which costs the whole of chapter 4
    // including its good verse 1; a book that is a string is dropped; an empty object remains as a
    // book without chapters. The final count of 5 is that of the untouched sample, so nothing from
    // chapter 4 slips in.
    bible["John"]["4"] = {{"1", "text"}, {"2", 5}};
    bible["Rom"] = "kein Buch";
    bible["Luke"] = JSON::object();
    writePlain(user, "de", bible);
    BibleStore store(user);
    auto loaded = store.bibleFor("de");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->chapter("John", 4), nullptr);
    EXPECT_NE(loaded->chapter("John", 3), nullptr);
    EXPECT_EQ(loaded->book("Rom"), nullptr);
    ASSERT_NE(loaded->book("Luke"), nullptr);
    EXPECT_TRUE(loaded->book("Luke")->empty());
    EXPECT_EQ(loaded->verseCount(), 5u);
}

TEST_F(BibleStoreTest, WholeChapterInNumericOrderSkippingNonNumbers)
{
    JSON bible = JSON::object();
    // Sorted as text the keys would run 1, 10, 2; the expected order is 1, 2, 10. "titel" is left
    // out although its value is a proper string.
    bible["Ps"]["1"] = {{"10", "zehn"}, {"2", "zwei"}, {"1", "eins"}, {"titel", "Titel"}};
    writePlain(user, "de", bible);
    BibleStore store(user);
    auto verses = store.verses(BibleReference("Ps", 1), "de");
    EXPECT_EQ(texts(verses), (std::vector<std::string>{"eins", "zwei", "zehn"}));
    // Each verse carries a reference to itself, not the chapter reference that was asked for.
    EXPECT_EQ(verses[2].reference, BibleReference("Ps", 1, 10));
    EXPECT_EQ(verses[2].reference.matchedText, "");
}

TEST_F(BibleStoreTest, RangesWalkExistingVersesOnly)
{
    JSON bible = smallBible("de");
    // Leaves a hole in the middle of 16 to 18. The range must then give two verses, with 18
    // following 16 directly and no empty entry for 17.
    bible["John"]["3"].erase("17");
    writePlain(user, "de", bible);
    BibleStore store(user);

    auto range = store.verses(BibleReference("John", 3, 16, 18, "Joh 3,16-18"), "de");
    ASSERT_EQ(range.size(), 2u);
    EXPECT_EQ(range[0].reference, BibleReference("John", 3, 16));
    EXPECT_EQ(range[1].text, "de John 3:18");
    EXPECT_EQ(range[1].reference.matchedText, "");

    BibleReference reversed("John", 3, 18);
    // Set after construction so that the end really lies before the start. prepare() gives nothing
    // for such a range even though a fallback text is passed.
    reversed.verseEnd = 16;
    EXPECT_TRUE(store.verses(reversed, "de").empty());
    EXPECT_TRUE(store.prepare(reversed, "de", {"de"}, "Text").empty());

    // A huge end walks the chapter's verses, not two billion numbers.
    auto wide = store.verses(BibleReference("John", 3, 1, std::numeric_limits<int>::max()), "de");
    // The chapter has only 16 and 18 left, and both lie between 1 and the largest int.
    EXPECT_EQ(wide.size(), 2u);
}

TEST_F(BibleStoreTest, OnlyPlainDecimalKeysAnswerSingleVerses)
{
    JSON bible = JSON::object();
    // A lenient number parser would read the first two keys as 16 and 17. Neither may answer: the
    // lookup of 16 finds nothing, and the range 16 to 18 yields only the text of 18.
    bible["John"]["3"] = {{"016", "mit Null"}, {"+17", "mit Plus"}, {"18", "richtig"}};
    writePlain(user, "de", bible);
    BibleStore store(user);
    EXPECT_TRUE(store.lookup(BibleReference("John", 3, 16), "de").empty());
    EXPECT_EQ(store.lookup(BibleReference("John", 3, 16, 18), "de"), std::vector<std::string>{"richtig"});
}

TEST_F(BibleStoreTest, PrepareWithTranslationsAndFallback)
{
    writePlain(user, "de", smallBible("de"));
    writePlain(user, "en", smallBible("en"));
    BibleStore store(user);

    // The first language supplies the text and the list supplies the translations. "fr" has no
    // Bible here and gets no entry in the map, rather than an empty one.
    auto prepared = store.prepare(BibleReference("John", 3, 16, 17), "de", {"en", "fr"});
    ASSERT_EQ(prepared.size(), 2u);
    EXPECT_EQ(prepared[1].reference, BibleReference("John", 3, 17));
    EXPECT_EQ(prepared[1].text, "de John 3:17");
    EXPECT_EQ(prepared[1].translations, (std::map<std::string, std::string>{{"en", "en John 3:17"}}));

    JSON enOnly = JSON::object();
    enOnly["Rom"]["8"]["28"] = "en Rom 8:28";
    // Written after the store was built, but before "es" is first asked for, so it is still found.
    writePlain(user, "es", enOnly);
    // The German Bible has no Rom 8,28, so the caller's text takes the place of the verse while
    // the Spanish translation is still looked up.
    auto fallback = store.prepare(BibleReference("Rom", 8, 28, std::nullopt, "Römer 8,28"), "de", {"es"}, "gesprochen");
    ASSERT_EQ(fallback.size(), 1u);
    EXPECT_EQ(fallback[0].text, "gesprochen");
    EXPECT_EQ(fallback[0].reference.matchedText, "");
    EXPECT_EQ(fallback[0].translations.at("es"), "en Rom 8:28");

    // One fallback text can stand for one verse only: the range 28 to 29 gives nothing. Without a
    // fallback a missing verse gives nothing either, even if a translation exists.
    EXPECT_TRUE(store.prepare(BibleReference("Rom", 8, 28, 29), "de", {"es"}, "gesprochen").empty());
    EXPECT_TRUE(store.prepare(BibleReference("Rom", 8, 28), "de", {"es"}).empty());
    EXPECT_EQ(store.prepare(BibleReference("Rom", 8, 28), "de", {"es"}, "")[0].text, "");
}

TEST_F(BibleStoreTest, TranslationsSkipLanguagesWithoutBible)
{
    writePlain(user, "de", smallBible("de"));
    BibleStore store(user);
    auto t = store.translations(BibleReference("John", 3, 16, 18), {"de", "xy"});
    // For a range just the first verse is translated: 16 to 18 yields the text of 16 alone.
    EXPECT_EQ(t, (std::map<std::string, std::string>{{"de", "de John 3:16"}}));
}

TEST_F(BibleStoreTest, MissingLanguageStaysMissingUntilReset)
{
    BibleStore store(user);
    EXPECT_FALSE(store.hasLanguage("de"));
    writePlain(user, "de", smallBible("de"));
    // The file exists by now, but the earlier miss is remembered and the disk is not asked again.
    EXPECT_FALSE(store.hasLanguage("de"));
    store.reset();
    EXPECT_TRUE(store.hasLanguage("de"));
}

TEST_F(BibleStoreTest, CodesThatCannotNameAFileNeverTouchTheDisk)
{
    // Puts real files where a careless path would lead: one in the parent of the store's folder
    // for "../de", and one named "DE" inside it.
    writePlain(dir.path(), "de", smallBible("de"));
    writePlain(user, "DE", smallBible("de"));
    BibleStore store(user);
    for (const char* code : {"../de", "DE", "d", "deutsch", "de/x", "de-", "de--x", "de-abcdefghi", "", "de\n"}) {
        EXPECT_FALSE(store.hasLanguage(code)) << code;
        EXPECT_EQ(store.bibleFor(code), nullptr) << code;
    }
    // Refused codes are not recorded as missing, so bad requests do not make that record grow.
    EXPECT_EQ(store.missingCount(), 0u);
    // Lower-case parts joined by single hyphens are accepted. From the list above, a trailing or
    // double hyphen, a nine-letter part and a line break are not.
    EXPECT_TRUE(BibleStore::isFileLanguageCode("pt-br"));
    EXPECT_TRUE(BibleStore::isFileLanguageCode("zh-hant-tw"));
    EXPECT_FALSE(BibleStore::isFileLanguageCode("pt-BR"));
}

TEST_F(BibleStoreTest, AvailableLanguagesListFilesAndMemory)
{
    writePlain(user, "de", smallBible("de"));
    writeCompressed(shipped, "ar", smallBible("ar"));
    // Has the ending of a Bible file but must not be taken for a language, and neither must the
    // text file beside it.
    test::writeText(shipped / "index.json", "{}");
    test::writeText(shipped / "notes.txt", "x");
    BibleStore store(std::vector<fs::path>{user, shipped});
    // Sorted by code, not by folder: "ar" from the second folder comes before "de" from the first.
    EXPECT_EQ(store.availableLanguages(), (std::vector<std::string>{"ar", "de"}));

    BibleStore memory(std::map<std::string, Bible>{{"la", Bible(BibleText{{"John", {{"3", {{"16", "Sic enim"}}}}}})}});
    EXPECT_EQ(memory.availableLanguages(), std::vector<std::string>{"la"});
    EXPECT_EQ(memory.lookup(BibleReference("John", 3, 16), "la"), std::vector<std::string>{"Sic enim"});
    // rfind with start position 0 can match only at the beginning, so the result 0 means the
    // folder name has this prefix.
    EXPECT_EQ(memory.directory().filename().string().rfind("kelvanelive-embedded-", 0), 0u);
    const std::string folder = memory.directory().filename().string();
    EXPECT_TRUE(std::none_of(folder.begin(), folder.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) << folder;
    // A store in memory still names a directory, but does not create it.
    EXPECT_FALSE(fs::exists(memory.directory()));
    auto installed = memory.installed();
    ASSERT_EQ(installed.size(), 1u);
    EXPECT_EQ(installed[0].translation, "eingebettet");
    EXPECT_EQ(installed[0].verses, std::nullopt);
}

TEST_F(BibleStoreTest, ConcurrentFirstLoadsParseOnce)
{
    writePlain(user, "de", smallBible("de"));
    BibleStore store(user);
    std::vector<std::thread> threads;
    // Sized before the threads start, so each one writes its own element without a lock and
    // nothing is reallocated. The index is captured by value because the loop goes on changing i,
    // and all threads are joined before the results are read.
    std::vector<BiblePtr> seen(8);
    for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { seen[i] = store.bibleFor("de"); });
    for (auto& t : threads) t.join();
    for (const auto& b : seen) EXPECT_EQ(b, seen[0]);
    // Needed besides the comparison, since eight null pointers would be equal to each other too.
    ASSERT_TRUE(seen[0]);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

#include <filesystem>

#include <gtest/gtest.h>

#include "core/text/GlossaryStore.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/BundledResources.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;

GlossaryEntry standardEntry(std::string term, std::map<std::string, std::string> translations = {},
                            std::string group = {}, std::optional<bool> core = false)
{
    GlossaryEntry e;
    e.term = std::move(term);
    e.translations = std::move(translations);
    e.group = std::move(group);
    e.core = core;
    return e;
}

StandardGlossary standard(std::string version = "1")
{
    StandardGlossary s;
    s.version = std::move(version);
    s.entries = {standardEntry("Abendmahl", {{"en", "Communion"}, {"fr", "sainte cène"}}),
                 standardEntry("Taufe", {{"en", "baptism"}})};
    s.replaced = {{"Abendmahl", {{"en", {"Last Supper"}}}}};
    return s;
}

class GlossaryStandardTest : public ::testing::Test {
protected:
    test::TempDir dir;
    fs::path url = dir / "data" / "glossary.json";
    fs::path versionFile = dir / "data" / "glossary.standard-version";
};

TEST_F(GlossaryStandardTest, FirstStartWritesBothFilesAndSecondWritesNothing)
{
    GlossaryStore store(url);
    EXPECT_EQ(store.loadMergingStandard(standard()), 2);
    EXPECT_EQ(store.entries().size(), 2u);
    EXPECT_EQ(test::readText(versionFile), "1");
    const auto written = fs::last_write_time(url);

    fs::remove(versionFile);
    writeFileAtomically(versionFile, "1\n");
    GlossaryStore again(url);
    EXPECT_EQ(again.loadMergingStandard(standard()), 0);
    EXPECT_EQ(fs::last_write_time(url), written);
    EXPECT_EQ(again.entries(), store.entries());
}

TEST_F(GlossaryStandardTest, MissingUserFileMergesEvenWithCurrentVersionFile)
{
    writeFileAtomically(versionFile, "1");
    GlossaryStore store(url);
    EXPECT_EQ(store.loadMergingStandard(standard()), 2);
    EXPECT_TRUE(fs::exists(url));
}

TEST_F(GlossaryStandardTest, EmptyStandardMergesNothingAndLeavesVersionFile)
{
    GlossaryStore store(url);
    StandardGlossary empty;
    empty.version = "9";
    EXPECT_EQ(store.loadMergingStandard(empty), 0);
    EXPECT_TRUE(fs::exists(url));
    EXPECT_FALSE(fs::exists(versionFile));
    EXPECT_EQ(store.loadMergingStandard(std::nullopt), 0);
}

TEST_F(GlossaryStandardTest, UnreadableUserFileFailsBeforeMerging)
{
    test::writeText(url, "{kaputt");
    GlossaryStore store(url);
    EXPECT_ANY_THROW(store.loadMergingStandard(standard()));
    EXPECT_EQ(test::readText(url), "{kaputt");
    EXPECT_FALSE(fs::exists(versionFile));
}

TEST_F(GlossaryStandardTest, NewVersionUpdatesReplacedRenderingsAndKeepsTheUsers)
{
    GlossaryStore store(url);
    store.replace({standardEntry("Abendmahl", {{"en", "Last Supper"}, {"fr", "  "}, {"pl", "Wieczerza"}}),
                   standardEntry("Taufe", {{"en", "my baptism"}})});
    writeFileAtomically(versionFile, "0");
    GlossaryStore next(url);
    EXPECT_EQ(next.loadMergingStandard(standard("1")), 0);
    ASSERT_EQ(next.entries().size(), 2u);
    EXPECT_EQ(next.entries()[0].translations,
              (std::map<std::string, std::string>{{"en", "Communion"}, {"fr", "sainte cène"}, {"pl", "Wieczerza"}}));
    EXPECT_EQ(next.entries()[1].translations.at("en"), "my baptism");
    EXPECT_EQ(test::readText(versionFile), "1");
}

TEST_F(GlossaryStandardTest, AVersionFileThatIsNoTextIsKeptAsideAndAFolderInItsPlaceIsSaid)
{
    GlossaryStore first(url);
    first.loadMergingStandard(standard("1"));
    const std::string broken = "1\xff\xfe";
    fs::remove(versionFile);
    test::writeText(versionFile, broken);
    GlossaryStore store(url);
    EXPECT_EQ(store.loadMergingStandard(standard("1")), 0);
    EXPECT_EQ(test::readText(versionFile), "1");
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(versionFile.parent_path()))
        if (entry.path().filename().string().starts_with("glossary.standard-version.unlesbar-"))
            aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(test::readText(aside[0]), broken);
    ASSERT_EQ(store.loadNotes().size(), 1u);
    EXPECT_TRUE(
        store.loadNotes()[0].starts_with("glossary.standard-version enthält ungültiges UTF-8, beiseitegelegt als "
                                         "glossary.standard-version.unlesbar-"))
        << store.loadNotes()[0];

    fs::remove(versionFile);
    fs::create_directories(versionFile / "inhalt");
    GlossaryStore blocked(url);
    EXPECT_EQ(blocked.loadMergingStandard(standard("2")), 0);
    EXPECT_TRUE(fs::is_directory(versionFile / "inhalt"));
    ASSERT_EQ(blocked.loadNotes().size(), 1u);
    // In words and without the machine's path.
    EXPECT_EQ(blocked.loadNotes()[0], "glossary.standard-version nicht lesbar, bleibt liegen; das Standard-Glossar "
                                      "wird bei jedem Start abgeglichen (an Stelle der Datei steht ein Ordner)");
    EXPECT_EQ(blocked.entries(), first.entries());
}

TEST(GlossaryMerge, FieldsMisheardAndCore)
{
    GlossaryEntry user = standardEntry("Lobpreis", {}, "", std::nullopt);
    user.misheard = {MisheardForm{"Lob Preis", std::nullopt, {}}};
    GlossaryEntry keepsCore = standardEntry("Gebet", {}, "", false);
    GlossaryEntry std1 = standardEntry("Lobpreis", {{"en", "worship"}}, "Christliche Fachbegriffe", true);
    std1.note = "Singen";
    std1.rule = "wird übersetzt";
    std1.misheard = {MisheardForm{"lob preis", std::nullopt, {}}, MisheardForm{"Lohbpreis", std::nullopt, {}}};
    GlossaryEntry std2 = standardEntry("Gebet", {}, "", true);
    GlossaryEntry newTwice1 = standardEntry("Segen", {{"en", "first"}});
    GlossaryEntry newTwice2 = standardEntry("Segen", {{"en", "second"}});
    GlossaryEntry lobpreisAgain = standardEntry("Lobpreis", {{"en", "ignored"}});

    auto merged = GlossaryStore::merge({user, keepsCore}, {std1, std2, newTwice1, lobpreisAgain, newTwice2}, {});
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_EQ(merged[0].translations.at("en"), "worship");
    EXPECT_EQ(merged[0].note, "Singen");
    EXPECT_EQ(merged[0].group, "Christliche Fachbegriffe");
    EXPECT_EQ(merged[0].rule, "wird übersetzt");
    EXPECT_EQ(merged[0].core, true);
    ASSERT_EQ(merged[0].misheard.size(), 2u);
    EXPECT_EQ(merged[0].misheard[1].heard, "Lohbpreis");
    EXPECT_EQ(merged[1].core, false);
    EXPECT_EQ(merged[2].term, "Segen");
    EXPECT_EQ(merged[2].translations.at("en"), "second");

    // Running it again with the same standard changes nothing.
    EXPECT_EQ(GlossaryStore::merge(merged, {std1, std2, newTwice1, lobpreisAgain, newTwice2}, {}), merged);
}

TEST(GlossaryHints, RanksByCoreThenGroupOrder)
{
    std::vector<GlossaryEntry> entries{
        standardEntry("Fremd", {}, "Sonstiges"), standardEntry("Bibelwort", {}, "Bibel"),
        standardEntry("Anna", {}, "Namen"),      standardEntry("Immer", {}, "", std::nullopt),
        standardEntry("klein", {}, "namen"),     standardEntry("Ohne", {}, "")};
    EXPECT_EQ(GlossaryStore::contextualStrings(entries, 80),
              (std::vector<std::string>{"Immer", "Anna", "Bibelwort", "Fremd", "klein", "Ohne"}));
    EXPECT_EQ(GlossaryStore::contextualStrings(entries, 2), (std::vector<std::string>{"Immer", "Anna"}));
}

TEST(GlossaryHints, CaseVariantsCountOnceAndTheLimitIsExact)
{
    std::vector<GlossaryEntry> entries{standardEntry("Gemeinde", {}, "Namen"), standardEntry("gemeinde", {}, "Namen")};
    EXPECT_EQ(GlossaryStore::contextualStrings(entries, 80), std::vector<std::string>{"Gemeinde"});

    std::vector<GlossaryEntry> many;
    for (int i = 0; i < 120; ++i)
        many.push_back(standardEntry("Begriff" + std::to_string(i), {}, i < 60 ? "Bibel" : "Namen"));
    auto hints = GlossaryStore::contextualStrings(many, GlossaryStore::contextualLimit);
    ASSERT_EQ(hints.size(), 80u);
    EXPECT_EQ(hints.front(), "Begriff60");
    EXPECT_EQ(hints[59], "Begriff119");
    EXPECT_EQ(hints.back(), "Begriff19");
}

TEST(GlossaryPromptText, LinesWithRenderingsNotesAndGaps)
{
    GlossaryEntry a = standardEntry("Abendmahl", {{"en", "Communion"}, {"fr", " "}, {"es", "santa cena"}});
    a.note = " Brot und Wein ";
    GlossaryEntry blank = standardEntry("   ");
    GlossaryEntry b = standardEntry(" Amen ");
    b.note = "   ";
    EXPECT_EQ(GlossaryStore::promptText({a, blank, b}, {"fr", "en", "es"}),
              "Abendmahl \u2192 en: Communion; es: santa cena (Brot und Wein)\nAmen \u2192 unverändert übernehmen");
    EXPECT_EQ(GlossaryStore::promptText({a}, {}), "Abendmahl \u2192 unverändert übernehmen (Brot und Wein)");
    EXPECT_EQ(GlossaryStore::promptText({}, {"en"}), "");
}

TEST(StandardGlossaryFile, ShippedFileDecodesAndIsFoundByTheResourceLookup)
{
    auto url = StandardGlossary::bundledURL();
    ASSERT_TRUE(url);
    auto shipped = StandardGlossary::bundled();
    ASSERT_TRUE(shipped);
    EXPECT_FALSE(shipped->version.empty());
    EXPECT_GE(shipped->entries.size(), 10u);
    EXPECT_TRUE(BundledResources::url("glossar"));
    EXPECT_FALSE(BundledResources::url("gibt-es-nicht/datei.json"));
    EXPECT_FALSE(BundledResources::url("/etc/passwd"));
}

TEST(StandardGlossaryFile, ResourcesFolderComesFirstAndFoldersAreFound)
{
    test::TempDir dir;
    fs::create_directories(dir / "res" / "bibles");
    fs::create_directories(dir / "a" / "b" / "c");
    test::writeText(dir / "a" / "glossar.json", "{}");
    EXPECT_EQ(BundledResources::find("bibles", dir / "res", dir / "a"), dir / "res" / "bibles");
    EXPECT_EQ(BundledResources::find("glossar.json", dir / "res", dir / "a" / "b" / "c"), dir / "a" / "glossar.json");
    EXPECT_FALSE(BundledResources::find("glossar.json", std::nullopt, dir / "a" / "b" / "c" / "d" / "e"));
}

TEST(StandardGlossaryFile, MalformedFileGivesNothing)
{
    test::TempDir dir;
    test::writeText(dir / "s.json", R"({"version":"1"})");
    EXPECT_FALSE(StandardGlossary::read(dir / "s.json"));
    test::writeText(dir / "s.json", R"({"version":"1","entries":[],"replaced":null})");
    ASSERT_TRUE(StandardGlossary::read(dir / "s.json"));
    EXPECT_TRUE(StandardGlossary::read(dir / "s.json")->replaced.empty());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

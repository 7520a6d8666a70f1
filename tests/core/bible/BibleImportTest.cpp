#include <gtest/gtest.h>

#include "BibleFiles.hpp"
#include "core/bible/BibleStore.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;

class BibleImportTest : public ::testing::Test {
protected:
    test::TempDir dir;
    fs::path user = dir / "user";
    fs::path shipped = dir / "shipped";
    std::string full = json::dump(test::bibleWithVerses(7000, "uk"));
};

TEST_F(BibleImportTest, CodeIsLowerCasedAndWritten)
{
    BibleStore store(user);
    BibleInfo info = store.importBible("UK", full);
    EXPECT_EQ(info.language, "uk");
    EXPECT_EQ(info.verses, 7000);
    EXPECT_FALSE(info.bundled);
    EXPECT_EQ(test::readText(user / "uk.json"), full);
    EXPECT_EQ(store.installed(), std::vector<BibleInfo>{info});
    fs::remove(user / "uk.json");
    EXPECT_EQ(store.lookup(BibleReference("John", 3, 16), "uk"), std::vector<std::string>{"Vers 16"});
}

TEST_F(BibleImportTest, BadLanguageCodesKeepTheirSpelling)
{
    BibleStore store(user);
    for (const char* code : {"u", "ukra", "üb", "UK1", "", "../de"}) {
        try {
            store.importBible(code, full);
            ADD_FAILURE() << code;
        } catch (const BibleImportError& e) {
            EXPECT_EQ(e, BibleImportError::badLanguage(code));
        }
    }
    EXPECT_STREQ(BibleImportError::badLanguage("UK1").what(),
                 "Sprachcode \u201eUK1\u201c ungültig (zwei oder drei Buchstaben, z. B. uk)");
    EXPECT_FALSE(fs::exists(user));
}

TEST_F(BibleImportTest, NotABibleReasons)
{
    BibleStore store(user);
    auto reasonOf = [&](const std::string& code, const std::string& data) -> std::string {
        try {
            store.importBible(code, data);
        } catch (const BibleImportError& e) {
            EXPECT_EQ(e.kind(), BibleImportError::Kind::notABible);
            return e.detail();
        }
        return "angenommen";
    };
    EXPECT_EQ(reasonOf("uk", "[1,2]"), "kein JSON-Objekt");
    EXPECT_EQ(reasonOf("uk", "\xff{"), "kein JSON-Objekt");
    EXPECT_EQ(reasonOf("uk", deflateRaw(full)), "kein JSON-Objekt");
    EXPECT_EQ(reasonOf("uk", json::dump(test::bibleWithVerses(6999, "uk"))),
              "6999 Verse, Johannes 3,16 fehlt oder Buchnamen sind nicht OSIS (John, Ps, Rom …)");
    JSON otherCodes = test::bibleWithVerses(8000, "uk");
    otherCodes["Joh"] = otherCodes["John"];
    otherCodes.erase("John");
    EXPECT_EQ(reasonOf("uk", json::dump(otherCodes)).substr(0, 10), "8000 Verse");
    EXPECT_EQ(reasonOf("en", full), "Datei ist für \u201euk\u201c, nicht \u201een\u201c");
    EXPECT_EQ(reasonOf("en", json::dump(test::bibleWithVerses(7000, "EN"))), "angenommen");
    EXPECT_STREQ(BibleImportError::notABible("kein JSON-Objekt").what(),
                 "keine vollständige Bibel im erwarteten Format: kein JSON-Objekt");
}

TEST_F(BibleImportTest, OversizedUploadIsRefused)
{
    BibleStore store(user);
    std::string huge = full;
    huge.append((64u << 20) + 1 - huge.size(), ' ');
    EXPECT_THROW(store.importBible("uk", huge), BibleImportError);
    EXPECT_FALSE(fs::exists(user / "uk.json"));
}

TEST_F(BibleImportTest, ImportClearsMissingAndShadowsCompressedFile)
{
    BibleStore store(user);
    EXPECT_FALSE(store.hasLanguage("uk"));
    test::writeCompressed(user, "uk", test::smallBible("uk"));
    store.importBible("uk", full);
    EXPECT_TRUE(store.hasLanguage("uk"));
    BibleStore next(user);
    EXPECT_EQ(next.lookup(BibleReference("John", 3, 16), "uk"), std::vector<std::string>{"Vers 16"});
}

TEST_F(BibleImportTest, InstalledUsesIndexAndHeadMetaWithoutLoading)
{
    fs::create_directories(user);
    test::writePlain(shipped, "de", test::smallBible("de", "Kopf"));
    test::writeCompressed(shipped, "fr", test::smallBible("fr", "Gepackt"));
    test::writePlain(shipped, "es", test::smallBible("es", "Datei"));
    test::writeText(shipped / "index.json",
                    R"({"es":{"translation":"Aus dem Index","license":"frei","source":"x","verses":31102}})");
    BibleStore store(std::vector<fs::path>{user, shipped});
    auto installed = store.installed();
    ASSERT_EQ(installed.size(), 3u);
    EXPECT_EQ(installed[0], (BibleInfo{"de", "Kopf", "frei", "generiert", std::nullopt, true}));
    EXPECT_EQ(installed[1], (BibleInfo{"es", "Aus dem Index", "frei", "x", 31102, true}));
    EXPECT_EQ(installed[2], (BibleInfo{"fr", "", "", "", std::nullopt, true}));
    EXPECT_EQ(store.missingCount(), 0u);

    test::writeText(shipped / "index.json", R"({"es":{"translation":"Index"},"de":"kaputt"})");
    EXPECT_EQ(BibleStore(std::vector<fs::path>{user, shipped}).installed()[1].translation, "Datei");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

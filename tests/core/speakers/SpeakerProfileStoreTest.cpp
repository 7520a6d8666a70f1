#include "core/speakers/SpeakerProfileStore.hpp"

#include <gtest/gtest.h>

#include "core/util/AtomicFile.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::TempDir;

TEST(SpeakerProfileStore, IdsComeFromTheNames)
{
    SpeakerProfileStore store(std::nullopt);
    EXPECT_EQ(store.upsert(std::nullopt, "  ", "", std::nullopt).id, "sprecher");
    EXPECT_EQ(store.upsert(std::nullopt, "", "", std::nullopt).id, "sprecher-2");
    EXPECT_EQ(store.profiles()[1].name, "Sprecher 2");
    EXPECT_EQ(store.upsert(std::nullopt, "Pastorin Jäger", "", "female").id, "pastorin-jager");
    EXPECT_EQ(store.upsert(std::nullopt, "Pastorin Jäger", "", std::nullopt).id, "pastorin-jager-2");
    EXPECT_EQ(store.upsert(std::nullopt, "Gast", "", std::nullopt).id, "sprecher-3");
    EXPECT_EQ(store.upsert(std::nullopt, "Auto", "", "divers").gender, "male");
    const std::string longName(80, 'x');
    const auto card = store.upsert(std::nullopt, longName, "", std::nullopt);
    EXPECT_EQ(card.name, std::string(60, 'x'));
    EXPECT_EQ(card.id, std::string(30, 'x'));
    EXPECT_EQ(SpeakerProfileStore::makeID("Straße & Co.", {}), "strasse-co");
}

TEST(SpeakerProfileStore, UpsertUpdatesOnlyAKnownCard)
{
    SpeakerProfileStore store(std::nullopt);
    const auto anna = store.upsert(std::nullopt, "Anna", "v1", "female");
    const auto updated = store.upsert(anna.id, "", "", "divers");
    EXPECT_EQ(updated.name, "Anna");
    EXPECT_EQ(updated.elevenVoiceID, "");
    EXPECT_EQ(updated.gender, "female");
    const auto other = store.upsert(std::string("gibtsnicht"), "Bert", "", std::nullopt);
    EXPECT_EQ(other.id, "bert");
    EXPECT_EQ(store.profiles().size(), 2u);
}

TEST(SpeakerProfileStore, TheFileHoldsEveryChangeInItsForm)
{
    TempDir dir;
    const auto file = dir / "speakers.json";
    {
        SpeakerProfileStore store(file);
        const auto card = store.upsert(std::nullopt, "Anna/B", "", "female");
        store.setLook(card.id, std::int64_t{9}, false);
        store.setClone(card.id, "v1", 1777800600);
        store.setEmbedding(card.id, {0.5f, -0.25f}, 30, "datei", 1777800600);
    }
    EXPECT_EQ(test::readText(file), R"([
  {
    "cloneConsentAt": "2026-05-03T09:30:00Z",
    "color": 7,
    "elevenVoiceID": "v1",
    "embedding": [
      0.5,
      -0.25
    ],
    "enrolledAt": "2026-05-03T09:30:00Z",
    "enrolledFrom": "datei",
    "enrolledSeconds": 30.0,
    "gender": "female",
    "id": "anna-b",
    "name": "Anna\/B"
  }
])");
    SpeakerProfileStore again(file);
    ASSERT_EQ(again.profiles().size(), 1u);
    EXPECT_TRUE(again.profiles()[0].isEnrolled());
    again.setLook("anna-b", SpeakerProfileStore::ClearColor{}, true);
    again.setLook("anna-b", std::int64_t{-3}, std::nullopt);
    EXPECT_EQ(again.profile("anna-b")->color, 0);
    EXPECT_EQ(again.profile("anna-b")->hidden, true);
}

TEST(SpeakerProfileStore, AnUndecodableFileIsKeptAsideAndTheStoreStartsEmpty)
{
    // The last two hold values a save could not write back readably (a float beyond its range,
    // a date before the year 1 in UTC): read, the next start would find the file broken.
    for (const char* broken : {R"([{"id":"a"}])", R"([{"id":"a","name":"A","enrolledAt":"2026-05-03T09:30:00.5Z"}])",
                               R"({"id":"a"})", "kaputt", R"([{"id":"a","name":"A","embedding":[0.5,1e39]}])",
                               R"([{"id":"a","name":"A","enrolledAt":"0001-01-01T00:30:00+01:00"}])"}) {
        TempDir dir;
        test::writeText(dir / "speakers.json", broken);
        SpeakerProfileStore store(dir / "speakers.json");
        EXPECT_TRUE(store.profiles().empty()) << broken;
        ASSERT_TRUE(store.keptAside()) << broken;
        EXPECT_EQ(test::readText(*store.keptAside()), broken);
        store.upsert(std::nullopt, "Neu", "", std::nullopt);
        EXPECT_EQ(test::readText(*store.keptAside()), broken);
    }
}

TEST(SpeakerProfileStore, OfAFileWithMoreCardsThanAnyChurchOnlyTheFirstAreReadAndTheFileIsKept)
{
    TempDir dir;
    const std::size_t inFile = SpeakerProfileStore::cardLimit + 500;
    std::string cards = "[";
    for (std::size_t i = 0; i < inFile; ++i)
        cards += (i ? "," : "") + std::string(R"({"id":"c)") + std::to_string(i) + R"(","name":"C)" +
                 std::to_string(i) + "\"}";
    cards += "]";
    test::writeText(dir / "speakers.json", cards);
    SpeakerProfileStore store(dir / "speakers.json");
    const auto read = store.profiles();
    ASSERT_EQ(read.size(), SpeakerProfileStore::cardLimit);
    EXPECT_EQ(read.front().id, "c0");
    EXPECT_EQ(read.back().id, "c" + std::to_string(SpeakerProfileStore::cardLimit - 1));
    EXPECT_EQ(store.cardsInFile(), inFile);
    ASSERT_TRUE(store.keptAside());
    EXPECT_EQ(test::readText(*store.keptAside()), cards);
    // A card beyond what the next start reads is refused before anything is written.
    EXPECT_THROW(store.upsert(std::nullopt, "Neu", "", std::nullopt), StoreLimitError);
    EXPECT_EQ(test::readText(*store.keptAside()), cards);
    EXPECT_EQ(store.profiles().size(), SpeakerProfileStore::cardLimit);

    // At the limit the file is read whole and stays.
    TempDir exact;
    std::string full = "[";
    for (std::size_t i = 0; i < SpeakerProfileStore::cardLimit; ++i)
        full += (i ? "," : "") + std::string(R"({"id":"c)") + std::to_string(i) + R"(","name":"C"})";
    full += "]";
    test::writeText(exact / "speakers.json", full);
    SpeakerProfileStore whole(exact / "speakers.json");
    EXPECT_EQ(whole.profiles().size(), SpeakerProfileStore::cardLimit);
    EXPECT_FALSE(whole.keptAside());
    EXPECT_FALSE(whole.cardsInFile());
}

TEST(SpeakerProfileStore, MissingVoiceAndGenderReadAsDefaults)
{
    TempDir dir;
    test::writeText(dir / "speakers.json", R"([{"id":"a","name":"A","extra":1}])");
    SpeakerProfileStore store(dir / "speakers.json");
    EXPECT_EQ(store.profile("a")->elevenVoiceID, "");
    EXPECT_EQ(store.profile("a")->gender, "male");
    EXPECT_FALSE(store.keptAside());
}

TEST(SpeakerProfileStore, ImportMergesByIdAndMakesUnusableIdsAnew)
{
    SpeakerProfileStore store(std::nullopt);
    store.upsert(std::nullopt, "Anna", "", std::nullopt);
    store.setEmbedding("anna", {1.0f}, 20, "live", 100);
    SpeakerProfile incoming;
    incoming.id = "anna";
    incoming.name = "Anna B.";
    incoming.elevenVoiceID = "v9";
    incoming.embedding = std::vector<float>{};
    SpeakerProfile odd;
    odd.id = "mit leer";
    odd.name = "Jörg";
    odd.photo = "x.jpg";
    SpeakerProfile tooLong;
    tooLong.id = std::string(61, 'a');
    tooLong.name = "Lang";
    const auto result = store.importProfiles({incoming, odd, tooLong, odd}).cards;
    EXPECT_EQ(result, (std::vector<std::pair<std::string, bool>>{
                          {"anna", false}, {"jorg", true}, {"lang", true}, {"jorg-2", true}}));
    const auto anna = *store.profile("anna");
    EXPECT_EQ(anna.name, "Anna B.");
    EXPECT_EQ(anna.elevenVoiceID, "v9");
    EXPECT_EQ(anna.embedding, std::vector<float>{1.0f});
    EXPECT_FALSE(store.profile("jorg")->photo);
}

TEST(SpeakerProfileStore, PhotosLieBesideTheFile)
{
    TempDir dir;
    SpeakerProfileStore store(dir / "speakers.json");
    store.upsert(std::nullopt, "Anna", "", std::nullopt);
    EXPECT_FALSE(store.setPhoto("gibtsnicht", "jpeg"));
    const auto name = store.setPhoto("anna", "jpeg-bytes");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->size(), std::string("anna-12345678.jpg").size());
    ASSERT_TRUE(store.photoFile("anna"));
    EXPECT_EQ(test::readText(*store.photoFile("anna")), "jpeg-bytes");
    std::filesystem::remove(*store.photoFile("anna"));
    EXPECT_FALSE(store.photoFile("anna"));
    store.setPhoto("anna", "again");
    const auto path = *store.photoFile("anna");
    store.remove("anna");
    EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

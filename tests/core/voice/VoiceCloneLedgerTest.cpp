#include "core/voice/VoiceCloneLedger.hpp"

#include <gtest/gtest.h>

#include "core/util/AtomicFile.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::TempDir;

AppVoiceClone cloneOf(std::string voice, std::string card, double at = 1777800600)
{
    return AppVoiceClone{std::move(voice), std::move(card), "Anna (Kelvane)", at, at, 61.25};
}

TEST(VoiceCloneLedger, KeepsTheAppsClonesInTheirFile)
{
    TempDir dir;
    const auto file = dir / "eleven-clones.json";
    {
        VoiceCloneLedger ledger(file);
        EXPECT_FALSE(ledger.contains("v1"));
        EXPECT_TRUE(ledger.clones("anna").empty());
        ledger.add(cloneOf("v1", "anna"));
        ledger.add(cloneOf("v2", "bert"));
        ledger.add(cloneOf("v1", "anna", 1777800700)); // again: replaces and moves to the end
    }
    EXPECT_EQ(test::readText(file), R"j([
  {
    "cardID": "bert",
    "consentAt": "2026-05-03T09:30:00Z",
    "createdAt": "2026-05-03T09:30:00Z",
    "name": "Anna (Kelvane)",
    "sampleSeconds": 61.25,
    "voiceID": "v2"
  },
  {
    "cardID": "anna",
    "consentAt": "2026-05-03T09:31:40Z",
    "createdAt": "2026-05-03T09:31:40Z",
    "name": "Anna (Kelvane)",
    "sampleSeconds": 61.25,
    "voiceID": "v1"
  }
])j");
    VoiceCloneLedger again(file);
    EXPECT_EQ(again.all().size(), 2u);
    EXPECT_EQ(again.clones("anna"), (std::vector<AppVoiceClone>{cloneOf("v1", "anna", 1777800700)}));
    again.remove("nix");
    EXPECT_EQ(again.all().size(), 2u);
    again.remove("v2");
    EXPECT_FALSE(again.contains("v2"));
}

TEST(VoiceCloneLedger, ADamagedFileIsKeptAsideAndTheLedgerStartsEmpty)
{
    for (const char* broken : {"kaputt", R"([{"voiceID":"v1"}])",
                               R"([{"voiceID":"v","cardID":"c","name":"n","createdAt":"2026-05-03T09:30:00.5Z",)"
                               R"("consentAt":"2026-05-03T09:30:00Z","sampleSeconds":1}])",
                               // After the year 9999 in UTC: it would be written as a date that reads as none.
                               R"([{"voiceID":"v","cardID":"c","name":"n","createdAt":"9999-12-31T23:30:00-01:00",)"
                               R"("consentAt":"2026-05-03T09:30:00Z","sampleSeconds":1}])"}) {
        TempDir dir;
        test::writeText(dir / "eleven-clones.json", broken);
        VoiceCloneLedger ledger(dir / "eleven-clones.json");
        EXPECT_TRUE(ledger.all().empty()) << broken;
        ASSERT_TRUE(ledger.keptAside()) << broken;
        EXPECT_EQ(test::readText(*ledger.keptAside()), broken);
        ledger.add(cloneOf("v1", "anna"));
        EXPECT_EQ(VoiceCloneLedger(dir / "eleven-clones.json").all().size(), 1u);
    }
}

TEST(VoiceCloneLedger, AFailedWriteIsReportedAndNotKeptAndWithoutAFileNothingIsWritten)
{
    TempDir dir;
    // A file where the folder should be: no one can write below it, not even root.
    test::writeText(dir / "blockiert", "x");
    std::vector<std::string> reasons;
    VoiceCloneLedger ledger(dir / "blockiert" / "eleven-clones.json",
                            [&](const std::string& r) { reasons.push_back(r); });
    EXPECT_THROW(ledger.add(cloneOf("v1", "anna")), WriteError);
    // Only what is on disk proves a voice ours to delete after a restart.
    EXPECT_FALSE(ledger.contains("v1"));
    EXPECT_EQ(reasons, (std::vector<std::string>{"eleven-clones.json nicht gespeichert: an Stelle eines Ordners "
                                                 "steht eine Datei"}));

    VoiceCloneLedger memory(std::nullopt);
    memory.add(cloneOf("v1", "anna"));
    EXPECT_TRUE(memory.contains("v1"));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

// Stores on a data disk that takes nothing: a full tmpfs and one mounted read-only. A change
// either is on disk or fails with the reason in words, and the store keeps what it had, so
// what the operator sees is what the next start reads.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/platform_client/PlatformSettings.hpp"
#include "core/speakers/SpeakerProfileStore.hpp"
#include "core/text/GlossaryStore.hpp"
#include "core/translation/TrainingStore.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/AtomicFileNotices.hpp"
#include "core/util/JSON.hpp"
#include "core/voice/VoiceCloneLedger.hpp"
#include "engine/TinyDisk.hpp"
#include "support/RenameCount.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;
using test::TinyDisk;

// The translation is derived from the term, "Gnade" giving "Gnade-en", so entries made from
// different terms differ in both fields.
GlossaryEntry glossaryTerm(const std::string& term)
{
    GlossaryEntry e;
    e.term = term;
    e.translations = {{"en", term + "-en"}};
    return e;
}

// Source language and creation time are fixed, so two examples differ by their text and by the
// translation derived from it.
TranslationExample example(const std::string& text)
{
    TranslationExample e;
    e.source = SourceLanguage::de();
    e.text = text;
    e.translations = {{"en", "translated " + text}};
    e.created = 1000;
    return e;
}

// Only the voice ID varies: "v1" from seed() and "v2" from the change stand for two clones that
// are alike in everything else.
AppVoiceClone clone(const std::string& voiceID)
{
    return AppVoiceClone{voiceID, "anna", "Anna (Kelvane)", 1000, 1000, 40};
}

// One store under test, reduced to three closures so the test can treat unlike stores the same
// way. Each closure opens its own store object on the folder, so nothing is carried from one to
// the next in memory; what they share is the file alone.
struct StoreCase {
    const char* name;
    const char* file;
    // Opens the store in `folder` and makes one change; throws what the store throws.
    std::function<void(const fs::path& folder)> change;
    // Opens the store again and says whether the change is there.
    std::function<bool(const fs::path& folder)> holdsChange;
    // Opens the store, makes the change, lets it fail, and says whether the store still has
    // what it had before (nothing of the change).
    std::function<bool(const fs::path& folder)> keepsOldWhenFailing;
};

// The expected counts rest on seed(), which leaves one item in each store: two items mean the
// change arrived, one means it did not. A store added here needs its item in seed() too, or its
// counts are off by one.
std::vector<StoreCase> storeCases()
{
    return {
        {"glossary", "glossary.json",
         [](const fs::path& f) {
             GlossaryStore store(f / "glossary.json");
             store.upsert(glossaryTerm("Gnade"));
         },
         [](const fs::path& f) {
             GlossaryStore store(f / "glossary.json");
             store.load();
             return store.entries().size() == 2;
         },
         [](const fs::path& f) {
             GlossaryStore store(f / "glossary.json");
             store.load();
             try {
                 // Only WriteError is swallowed, because the question here is what the store
                 // object still holds in memory afterwards. Any other exception leaves the closure
                 // and fails the test. Should the write work after all, the count is 2 and the
                 // closure answers false.
                 store.upsert(glossaryTerm("Gnade"));
             } catch (const WriteError&) {
             }
             return store.entries().size() == 1;
         }},
        {"training", "training.json",
         [](const fs::path& f) {
             TrainingStore store(f / "training.json");
             store.load();
             // The store is replaced as a whole, so the change is made on a copy of its data: the
             // seeded example stays in it and the new one is appended.
             TrainingData data = store.data();
             data.examples.push_back(example("Die Gnade ist groß."));
             store.replace(data);
         },
         [](const fs::path& f) {
             TrainingStore store(f / "training.json");
             store.load();
             return store.data().examples.size() == 2;
         },
         [](const fs::path& f) {
             TrainingStore store(f / "training.json");
             store.load();
             TrainingData data = store.data();
             data.examples.push_back(example("Die Gnade ist groß."));
             try {
                 store.replace(data);
             } catch (const WriteError&) {
             }
             return store.data().examples.size() == 1;
         }},
        {"speakers", "speakers.json",
         [](const fs::path& f) {
             SpeakerProfileStore store(f / "speakers.json");
             store.upsert(std::nullopt, "Anna", "", "female");
         },
         [](const fs::path& f) { return SpeakerProfileStore(f / "speakers.json").profiles().size() == 2; },
         [](const fs::path& f) {
             SpeakerProfileStore store(f / "speakers.json");
             try {
                 store.upsert(std::nullopt, "Anna", "", "female");
             } catch (const WriteError&) {
             }
             return store.profiles().size() == 1;
         }},
        {"online settings", "online-senden.json",
         [](const fs::path& f) {
             PlatformSettings store(f / "online-senden.json");
             store.write(PlatformSettings::sendeweg, "online");
         },
         [](const fs::path& f) {
             return PlatformSettings(f / "online-senden.json").read(PlatformSettings::sendeweg) == JSON("online");
         },
         [](const fs::path& f) {
             PlatformSettings store(f / "online-senden.json");
             try {
                 // This change overwrites a key instead of adding an item, so the old state is
                 // recognised by the seeded value "lokal" and not by a count.
                 store.write(PlatformSettings::sendeweg, "online");
             } catch (const WriteError&) {
             }
             return store.read(PlatformSettings::sendeweg) == JSON("lokal");
         }},
        {"clone ledger", "eleven-clones.json",
         [](const fs::path& f) {
             VoiceCloneLedger store(f / "eleven-clones.json");
             store.add(clone("v2"));
         },
         [](const fs::path& f) { return VoiceCloneLedger(f / "eleven-clones.json").all().size() == 2; },
         [](const fs::path& f) {
             VoiceCloneLedger store(f / "eleven-clones.json");
             try {
                 store.add(clone("v2"));
             } catch (const WriteError&) {
             }
             return store.all().size() == 1;
         }},
    };
}

// Each store holds one item before the disk fills.
void seed(const fs::path& folder)
{
    // Runs on a disk that still takes writes; an exception from any store here ends the test
    // before the change is tried.
    GlossaryStore glossary(folder / "glossary.json");
    glossary.replace({glossaryTerm("Segen")});
    TrainingStore training(folder / "training.json");
    training.load();
    training.replace(TrainingData{{example("Der Segen ist da.")}, {}});
    SpeakerProfileStore speakers(folder / "speakers.json");
    speakers.upsert(std::nullopt, "Bernd", "", "male");
    PlatformSettings online(folder / "online-senden.json");
    online.write(PlatformSettings::sendeweg, "lokal");
    VoiceCloneLedger clones(folder / "eleven-clones.json");
    clones.add(clone("v1"));
}

// One way a disk stops taking writes. `spoil` answers whether the disk really is in that state,
// and `reason` is the ending the operator's message must then have. Filling always answers true,
// while mounting read-only passes on its own result.
struct DiskCase {
    const char* name;
    std::function<bool(TinyDisk&)> spoil;
    const char* reason;
};

TEST(StoreWriteFailure, AChangeThatIsNotOnDiskFailsInWordsAndIsNotKept)
{
    const std::vector<DiskCase> disks = {
        {"full", [](TinyDisk& d) { return d.fill(), true; }, "Datenplatte voll"},
        {"read-only", [](TinyDisk& d) { return d.makeReadOnly(); }, "Datenordner schreibgeschützt"},
    };
    // Two disks and five stores make ten rounds; the trace names the pair, such as "full
    // glossary", in any failure message.
    for (const auto& disk : disks) {
        for (const auto& store : storeCases()) {
            SCOPED_TRACE(std::string(disk.name) + " " + store.name);
            // Each round needs a disk of its own: the one before it is full or read-only, and
            // seed() could not write to it.
            TinyDisk tiny(512);
            // The skip returns from the whole test, so the remaining rounds are dropped as well
            // and not only this one.
            if (!tiny.available()) GTEST_SKIP() << "tmpfs nicht einhängbar";
            seed(tiny.path());
            // Comes after seed() and must hold before going on: on a disk that still takes writes,
            // the change would succeed and the checks below would blame the store.
            ASSERT_TRUE(disk.spoil(tiny));
            // Stays empty when the change returns normally, which tells a write wrongly reported
            // as done from one that failed in words.
            std::optional<std::string> failure;
            try {
                store.change(tiny.path());
            } catch (const WriteError& e) {
                failure = e.what();
            }
            ASSERT_TRUE(failure) << "the change was answered as saved";
            // The message is put together from the bare file name and the disk's reason, for
            // example "glossary.json nicht gespeichert: Datenplatte voll".
            EXPECT_EQ(*failure, std::string(store.file) + " nicht gespeichert: " + disk.reason);
            // No path of the machine and no temporary name reaches the operator.
            EXPECT_EQ(failure->find('/'), std::string::npos);
            // Tries the change a second time on the same spoiled disk and looks at the store in
            // memory. The line after it opens the file afresh, so neither of the two failed
            // attempts may have left anything on disk.
            EXPECT_TRUE(store.keepsOldWhenFailing(tiny.path()));
            EXPECT_FALSE(store.holdsChange(tiny.path()));
        }
    }
}

// The listener hears turns, not single writes: the failure with its text, then the first working
// write after it as an empty optional. Working writes before a failure or after the recovery are
// silent.
TEST(StoreWriteFailure, TheFolderIsHeardFailingUntilAWriteWorksAgain)
{
    TinyDisk tiny(512);
    if (!tiny.available()) GTEST_SKIP() << "tmpfs nicht einhängbar";
    std::vector<std::optional<std::string>> heard;
    const auto owner = std::make_shared<int>();
    listenToStoreWrites(tiny.path(), owner, [&](const std::optional<std::string>& f) { heard.push_back(f); });

    writeFileAtomically(tiny.path() / "a.json", "{}");
    EXPECT_TRUE(heard.empty()) << "a working write says nothing";
    tiny.fill();
    EXPECT_THROW(writeFileAtomically(tiny.path() / "a.json", std::string(8192, 'x')), WriteError);
    // Asserted and not just expected, since the next line reads the first element.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], "a.json nicht gespeichert: Datenplatte voll");
    // Removing this file gives the full disk its room back, so the same folder can go from failing
    // to working within one test.
    fs::remove(tiny.path() / "fueller");
    writeFileAtomically(tiny.path() / "a.json", "{}");
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1], std::nullopt);
    // A second working write after the recovery: the count stays at 2, so the all-clear is given
    // once.
    writeFileAtomically(tiny.path() / "a.json", "{}");
    EXPECT_EQ(heard.size(), 2u);
}

// A recording below the data folder tells its own failures: a store's failure stays heard
// while the recording's files fail or work.
TEST(StoreWriteFailure, AFolderLeftOutIsNotHeardAndClearsNothing)
{
    TinyDisk tiny(512);
    if (!tiny.available()) GTEST_SKIP() << "tmpfs nicht einhängbar";
    // Made while the disk has room; the write further down needs the folder to be there.
    fs::create_directories(tiny.path() / "recordings");
    std::vector<std::optional<std::string>> heard;
    const auto owner = std::make_shared<int>();
    // The list at the end names the folders left out. Both folders lie on the same disk, so they
    // fail and recover together and only that list can make the difference in what is heard.
    listenToStoreWrites(tiny.path(), owner, [&](const std::optional<std::string>& f) { heard.push_back(f); },
                        {tiny.path() / "recordings"});
    tiny.fill();
    // Being left out concerns the listener alone: the caller still gets its WriteError.
    EXPECT_THROW(writeFileAtomically(tiny.path() / "recordings" / "session.json", std::string(8192, 'x')), WriteError);
    EXPECT_TRUE(heard.empty()) << "the recording's failure was heard as a store's";
    EXPECT_THROW(writeFileAtomically(tiny.path() / "a.json", std::string(8192, 'x')), WriteError);
    ASSERT_EQ(heard.size(), 1u);
    fs::remove(tiny.path() / "fueller");
    // Must come before the next write to a.json. That one clears the failure itself, and it would
    // then no longer show whether the recording's write had done so.
    writeFileAtomically(tiny.path() / "recordings" / "session.json", "{}");
    EXPECT_EQ(heard.size(), 1u) << "the recording's working write cleared the store's failure";
    writeFileAtomically(tiny.path() / "a.json", "{}");
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1], std::nullopt);
}

// The probe answers with nothing for a folder that takes writes and with a whole sentence for one
// that does not. Unlike a store's message it names no file, since no store has tried to save yet.
TEST(StoreWriteFailure, AFolderThatTakesNothingIsFoundAtOnce)
{
    {
        TinyDisk tiny(512);
        if (!tiny.available()) GTEST_SKIP() << "tmpfs nicht einhängbar";
        EXPECT_EQ(dataFolderWriteFailure(tiny.path()), std::nullopt);
        EXPECT_TRUE(fs::is_empty(tiny.path())) << "the probe leaves nothing behind";
        tiny.fill();
        EXPECT_EQ(dataFolderWriteFailure(tiny.path()), "Datenordner nicht beschreibbar: Datenplatte voll");
    }
    // A second disk, made after the first has gone out of scope. Where tmpfs cannot be mounted the
    // skip above has already ended the test, so here read-only is a requirement.
    TinyDisk tiny(512);
    ASSERT_TRUE(tiny.makeReadOnly());
    EXPECT_EQ(dataFolderWriteFailure(tiny.path()), "Datenordner nicht beschreibbar: Datenordner schreibgeschützt");
}

// The voice ID serves as ballast: its length sets how much room the card takes in the file, so a
// few cards can make a large one.
SpeakerProfile card(const std::string& id, std::size_t voiceIDLength = 0)
{
    SpeakerProfile c;
    c.id = id;
    c.name = "Karte " + id;
    c.elevenVoiceID = std::string(voiceIDLength, 'v');
    return c;
}

// The store is never written larger than its next start reads: more cards than it reads, or a
// file beyond its 32 MiB, are refused before anything is written.
TEST(StoreWriteFailure, SpeakerCardsBeyondWhatTheStoreReadsAreRefusedBeforeWriting)
{
    test::TempDir dir;
    const fs::path file = dir / "speakers.json";
    SpeakerProfileStore store(file);
    store.upsert(std::nullopt, "Bernd", "", "male");
    const std::string before = test::readText(file);

    std::vector<SpeakerProfile> many;
    // The bound counts cards present and new together: 1 + 2000 = 2001 is one more than the 2000
    // allowed, though the import alone would fit.
    for (std::size_t i = 0; i < SpeakerProfileStore::cardLimit; ++i) many.push_back(card("c" + std::to_string(i)));
    try {
        store.importProfiles(many);
        FAIL() << "imported beyond the bound";
    } catch (const StoreLimitError& e) {
        EXPECT_EQ(std::string(e.what()), "Zu viele Sprecherkarten: 1 vorhanden und 2000 neu, höchstens 2000; "
                                         "nichts importiert");
    }
    // Few cards of long texts, a file beyond 32 MiB.
    std::vector<SpeakerProfile> heavy;
    // 33 voice IDs of 1 MiB each make 33 MiB before anything else is counted, past the 32 MiB.
    // With 1 + 33 = 34 cards the card bound is far off, so only the file's size can be the reason
    // for refusing.
    for (int i = 0; i < 33; ++i) heavy.push_back(card("h" + std::to_string(i), std::size_t{1} << 20));
    try {
        store.importProfiles(heavy);
        FAIL() << "imported beyond the file's bound";
    } catch (const StoreLimitError& e) {
        // Start and end are compared separately, which leaves the size named between them open.
        EXPECT_TRUE(std::string(e.what()).starts_with("speakers.json würde zu groß (")) << e.what();
        EXPECT_TRUE(std::string(e.what()).ends_with(", höchstens 32 MiB); nichts geändert")) << e.what();
    }
    // A refusal must leave all three alike: the cards in memory, the bytes of the file, and what a
    // newly opened store reads.
    EXPECT_EQ(store.profiles().size(), 1u);
    EXPECT_EQ(test::readText(file), before);
    EXPECT_EQ(SpeakerProfileStore(file).profiles().size(), 1u);

    // With one card less, 1 + 1999 = 2000 meets the bound exactly and is accepted. The reopened
    // store then reads all 2000, so what may be written and what is read agree at the edge.
    many.pop_back();
    EXPECT_EQ(store.importProfiles(many).cards.size(), SpeakerProfileStore::cardLimit - 1);
    EXPECT_EQ(SpeakerProfileStore(file).profiles().size(), SpeakerProfileStore::cardLimit);
}

// Counts how often a file is renamed onto speakers.json during the import: once for 60 cards with
// photos, not once per card or per photo.
TEST(StoreWriteFailure, CardsImportedWithPhotosAreOneWriteOfTheStore)
{
    test::TempDir dir;
    const fs::path file = dir / "speakers.json";
    SpeakerProfileStore store(file);
    std::vector<SpeakerProfile> cards;
    std::map<std::size_t, std::string> photos;
    for (std::size_t i = 0; i < 60; ++i) {
        cards.push_back(card("p" + std::to_string(i)));
        // A photo is tied to its card by the card's position in the import list, so the key must
        // be the index just pushed.
        photos[i] = "jpeg " + std::to_string(i);
    }
    SpeakerProfileStore::Imported imported;
    EXPECT_EQ(test::renamesOnto(dir.path(), "speakers.json", [&] { imported = store.importProfiles(cards, photos); }),
              1);
    EXPECT_EQ(imported.photos, 60u);
    // Opened anew, so the link from card to photo is read from disk and not from the importing
    // store's memory.
    const SpeakerProfileStore again(file);
    ASSERT_EQ(again.profiles().size(), 60u);
    for (const auto& c : again.profiles()) {
        const auto photo = again.photoFile(c.id);
        ASSERT_TRUE(photo) << c.id;
        // The number is taken from the card's own ID, "p17" giving "jpeg 17". A photo given to the
        // wrong card is therefore noticed whatever order the cards come back in.
        EXPECT_EQ(test::readText(*photo), "jpeg " + c.id.substr(1));
    }
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

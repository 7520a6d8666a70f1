#include <gtest/gtest.h>

#include "engine/TinyDisk.hpp"
#include "engine/session/Resume.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;

ResumeState liveState(bool live, double savedAt)
{
    ResumeState state;
    state.live = live;
    state.savedAt = savedAt;
    return state;
}

// On a full disk the file keeps what was written last: for a service that has ended since,
// that would make the next start resume it. The failure is told once, the file goes.
TEST(ResumeStore, AnEndedServiceThatCannotBeWrittenLeavesNothingToResume)
{
    test::TinyDisk disk(64);
    if (!disk.available()) GTEST_SKIP() << "no right to mount a small file system";
    auto store = std::make_shared<ResumeStore>(disk.path());
    ResumeRecorder recorder(store);
    ASSERT_TRUE(recorder.observe(liveState(true, 0), 1000));
    ASSERT_TRUE(fs::exists(store->path()));
    EXPECT_EQ(recorder.takeFailure(), std::nullopt);
    disk.fill();

    // Still live: the older live state on disk is the truth, only older.
    EXPECT_FALSE(recorder.observe(liveState(true, 0), 1100));
    EXPECT_TRUE(ResumeRules::plan(store->load(), 1100));
    const auto whileLive = recorder.takeFailure();
    ASSERT_TRUE(whileLive);
    EXPECT_TRUE(whileLive->starts_with("Fortsetzungsdatei nicht geschrieben: ")) << *whileLive;

    // The service ends.
    EXPECT_FALSE(recorder.observe(liveState(false, 0), 1200));
    EXPECT_FALSE(fs::exists(store->path()));
    EXPECT_EQ(ResumeRules::plan(ResumeStore(disk.path()).load(), 1200), std::nullopt);
    const auto ended = recorder.takeFailure();
    ASSERT_TRUE(ended);
    EXPECT_NE(ended->find("setzt der nächste Start nichts fort"), std::string::npos) << *ended;
    // The quit may find the room the removed file left; whatever it writes resumes nothing.
    recorder.finish(liveState(false, 0), "quit", 1300);
    EXPECT_EQ(ResumeRules::plan(ResumeStore(disk.path()).load(), 1300), std::nullopt);
}

TEST(ResumeStore, TheFileHoldsAnISOTimeAndReadsTheOlderForm)
{
    test::TempDir folder;
    const ResumeStore store(folder.path());
    ResumeState live = liveState(true, 0);
    live.speakerMode = "pastorin-jager";
    live.source = "en";
    ASSERT_TRUE(store.save([&] {
        auto s = live;
        s.savedAt = 1'798'531'200.75; // 2026-12-29T08:00:00.75Z
        return s;
    }()));
    EXPECT_EQ(test::readText(store.path()),
              R"({"live":true,"paused":false,"savedAt":"2026-12-29T08:00:00Z","source":"en",)"
              R"("sourceLocked":true,"speakerMode":"pastorin-jager"})");
    ASSERT_TRUE(store.load());
    EXPECT_EQ(store.load()->savedAt, 1'798'531'200);

    struct Case {
        const char* file;
        std::optional<ResumeState> expected;
    };
    ResumeState older;
    older.live = true;
    older.paused = true;
    older.speakerMode = "anna";
    older.source = "de";
    older.sourceLocked = false;
    older.savedAt = 978'307'200 + 600'000'000; // the fraction cut off
    older.ending = "update";
    ResumeState stopped = liveState(false, 1'798'531'200);
    stopped.source = "de";
    stopped.sourceLocked = false;
    const std::vector<Case> cases{
        {R"({"savedAt":600000000.25,"paused":true,"speakerMode":"anna"})", older},
        {R"({"live":false,"paused":false,"savedAt":"2026-12-29T08:00:00Z","source":"de","sourceLocked":false,)"
         R"("speakerMode":null,"ending":null,"andere":1})",
         stopped},
        // A fraction is not the written form, and no number of the older one either.
        {R"({"live":true,"paused":false,"savedAt":"2026-12-29T08:00:00.5Z","source":"de","sourceLocked":true})",
         std::nullopt},
        {R"({"live":true,"savedAt":"2026-12-29T08:00:00Z","source":"de","sourceLocked":true})", std::nullopt},
        {R"({"live":true,"paused":false,"savedAt":"2026-12-29T08:00:00Z","sourceLocked":true})", std::nullopt},
        {R"({"savedAt":1e300,"paused":true})", std::nullopt},
        {R"({"savedAt":"600000000","paused":true})", std::nullopt},
    };
    for (const auto& c : cases) {
        test::writeText(store.path(), c.file);
        EXPECT_EQ(store.load(), c.expected) << c.file;
    }
    // A number of seconds is the older form's, counted from 2001, whatever else the file holds:
    // read from 1970, the record lies decades ahead and resumes nothing.
    test::writeText(store.path(),
                    R"({"live":true,"paused":false,"savedAt":1798531200,"source":"en","sourceLocked":true})");
    ASSERT_TRUE(store.load());
    EXPECT_EQ(store.load()->savedAt, 978'307'200.0 + 1'798'531'200.0);
    EXPECT_EQ(store.load()->source, "de");
    EXPECT_EQ(ResumeRules::plan(store.load(), 1'798'531'210), std::nullopt);

    // The older form's reason is the update it was written for.
    test::writeText(store.path(), cases[0].file);
    const auto plan = ResumeRules::plan(store.load(), older.savedAt + 10);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->reason, "Update");
    EXPECT_EQ(plan->lockSource, std::nullopt);
}

TEST(ResumeStore, TheFirstObservationComparesWithWhatTheLastRunLeft)
{
    test::TempDir folder;
    auto store = std::make_shared<ResumeStore>(folder.path());
    ASSERT_TRUE(store->save(liveState(false, 1000)));
    const auto before = test::readText(store->path());
    {
        ResumeRecorder recorder(store);
        // An ended session, still ended: nothing to write at every start.
        EXPECT_FALSE(recorder.observe(liveState(false, 0), 5000));
        EXPECT_EQ(test::readText(store->path()), before);
        EXPECT_TRUE(recorder.observe(liveState(true, 0), 5001));
    }
    ResumeRecorder again(store);
    EXPECT_FALSE(again.observe(liveState(true, 0), 5060)) << "59 s after the last write";
    EXPECT_TRUE(again.observe(liveState(true, 0), 5061));
    EXPECT_TRUE(ResumeRules::needsWrite(std::nullopt, liveState(false, 0), 0));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

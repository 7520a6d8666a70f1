/*
 * Calls the session's controllers from outside its own strand, as a server connection would, and
 * checks that results and errors come back intact. fromOutside starts a coroutine on a separate
 * strand and drives the rig until it is done; the controllers move the work onto the session by
 * themselves. Tests collect values inside that coroutine and check them after it has ended. Log
 * and sentence queries are also tried with limits that are negative, zero or too large.
 */
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/strand.hpp>
#include <gtest/gtest.h>

#include "core/control/AudienceController.hpp"
#include "core/control/ControllerError.hpp"
#include "core/control/CostsController.hpp"
#include "core/control/SessionLogController.hpp"
#include "core/control/SettingsController.hpp"
#include "core/control/SpeakerController.hpp"
#include "core/settings/AdminSettings.hpp"
#include "engine/AreaRole.hpp"
#include "engine/SessionRig.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/session_log/SessionLog.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
using test::IdleService;
using test::SessionRig;

// Runs `op` on a strand of its own, as a server connection does, and waits for it.
void fromOutside(SessionRig& rig, const std::function<asio::awaitable<void>()>& op)
{
    // The flag and the error live on this stack frame, and so does what the coroutine captured.
    // The function must therefore not return before the completion handler has run.
    bool done = false;
    std::exception_ptr error;
    // The handler stores the exception instead of throwing it, so it does not surface in the
    // middle of driving the context.
    asio::co_spawn(asio::make_strand(rig.io), op(), [&](std::exception_ptr e) {
        error = e;
        done = true;
    });
    rig.runUntil([&] { return done; });
    // A failed ASSERT leaves just this helper. The calling test goes on and then compares values
    // that were not filled in.
    ASSERT_TRUE(done);
    // Rethrown on the caller's side, so an unexpected controller error fails the test that caused
    // it.
    if (error) std::rethrow_exception(error);
}

TEST(LiveSessionAdapter, OperationsFromAnotherStrandRunOnTheSession)
{
    IdleService s;
    s.setUp("");
    const auto roles = s.session->roles();
    const auto status = roles.get<SessionStatusController>();
    const auto control = roles.get<SessionControlController>();
    const auto audience = roles.get<AudienceController>();
    // Two copies of the status, one from before the start and one with both visitors connected.
    // Reading them after the stop shows that they are snapshots.
    SessionInfo before, during;
    fromOutside(s, [&]() -> asio::awaitable<void> {
        before = co_await status->status();
        co_await control->start();
        // With or without audio, a visitor counts as one reader.
        co_await audience->clientConnected("fr", true);
        co_await audience->clientConnected("fr", false);
        during = co_await status->status();
        co_await control->stop();
    });
    EXPECT_FALSE(before.live);
    EXPECT_TRUE(during.live);
    auto fr = std::find_if(during.languages.begin(), during.languages.end(),
                           [](const LanguageStatus& l) { return l.code == "fr"; });
    // Stops here if the language is missing, because the next line dereferences the iterator.
    ASSERT_NE(fr, during.languages.end());
    EXPECT_EQ(fr->readers, 2);
    EXPECT_TRUE(s.logged("Sitzung beendet, 0 Sätze"));
}

TEST(LiveSessionAdapter, RecentLogAndStatusWithLog)
{
    SessionRig rig;
    rig.build("");
    // Lines the session wrote while it was built (the standard glossary's merge) stay first.
    std::size_t before = 0;
    rig.onSession([&] {
        // The number of earlier lines is measured and not assumed, so the test holds when building
        // a session logs more or less.
        before = rig.session->service().log.size();
        for (int i = 1; i <= 120; ++i) rig.session->note(LogLevel::info, "Zeile " + std::to_string(i));
    });
    const auto status = rig.session->roles().get<SessionStatusController>();
    const auto log = rig.session->roles().get<SessionLogController>();
    std::vector<LogLine> negative, two, all;
    StatusWithLog withLog;
    fromOutside(rig, [&]() -> asio::awaitable<void> {
        // A negative count gives an empty list, and a count beyond the log's size gives the whole
        // log.
        negative = co_await log->recentLog(-5);
        two = co_await log->recentLog(2);
        all = co_await log->recentLog(100000);
        // Read before the next call adds its line, so the last line in this copy is still "Zeile
        // 120".
        withLog = co_await status->statusWithLog();
        co_await log->noteLine(LogLevel::warning, "von außen");
    });
    EXPECT_TRUE(negative.empty());
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].message, "Zeile 119");
    EXPECT_EQ(two[1].message, "Zeile 120");
    ASSERT_EQ(all.size(), before + 120u);
    EXPECT_EQ(all[before].message, "Zeile 1");
    // The status carries the last 50 lines, oldest first: of 120 lines, those from 71 to 120.
    ASSERT_EQ(withLog.log.size(), 50u);
    EXPECT_EQ(withLog.log.front().message, "Zeile 71");
    EXPECT_EQ(withLog.log.back().message, "Zeile 120");
    EXPECT_EQ(rig.session->service().log.back().level, LogLevel::warning);
    EXPECT_EQ(rig.session->service().log.back().message, "von außen");
}

TEST(LiveSessionLog, TheRoleIsTheAreaAndEntersTheStrandFromAnyExecutor)
{
    SessionRig rig;
    rig.build("");
    const auto role = rig.session->roles().get<SessionLogController>();
    // The role is the session's own log area and not a wrapper around it, so the area itself has
    // to enter the strand. That is why the call below starts on the bare context.
    EXPECT_TRUE(test::isTheArea<SessionLog>(role, rig.session));
    // From the context itself, off the session's strand.
    std::vector<LogLine> last;
    test::runOffStrand(
        rig.io.get_executor(),
        [&]() -> asio::awaitable<void> {
            co_await role->noteLine(LogLevel::info, "vom Kontext");
            last = co_await role->recentLog(1);
        },
        [&](const auto& done) { rig.runUntil(done); });
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].message, "vom Kontext");
}

TEST(LiveSessionAdapter, SentencesAfterANumber)
{
    IdleService s;
    s.start("");
    // Commits five sentences, which get the numbers 1 to 5 that the table counts on.
    for (int i = 1; i <= 5; ++i) s.commitText("Satz Nummer " + std::to_string(i) + ".", i, i + 0.5);
    struct Case {
        std::int64_t since, limit;
        std::vector<std::int64_t> seqs;
    };
    // `since` is exclusive, and the limit keeps the newest: since 0 with limit 2 gives 4 and 5,
    // not 1 and 2. A limit of zero or less gives nothing, and a negative `since` counts from the
    // beginning.
    const std::vector<Case> cases{
        {0, 2, {4, 5}}, {5, 10, {}}, {0, -1, {}}, {2, 10, {3, 4, 5}}, {0, 0, {}}, {-3, 5, {1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        std::vector<Sentence> got;
        fromOutside(s, [&]() -> asio::awaitable<void> { got = co_await s.session->sentences(c.since, c.limit); });
        std::vector<std::int64_t> seqs;
        for (const auto& sentence : got) seqs.push_back(sentence.seq);
        EXPECT_EQ(seqs, c.seqs) << "since " << c.since << ", limit " << c.limit;
    }
}

TEST(LiveSessionAdapter, FoldersAreAlwaysThereAndTheAccountAndCardOperationsAnswer)
{
    SessionRig rig;
    rig.build(R"({"recordingFolder": "/srv/aufnahmen"})");
    const auto log = rig.session->roles().get<SessionLogController>();
    std::optional<SessionLogController::Path> recordings, logs;
    std::string account;
    std::optional<ControllerError> saveError;
    fromOutside(rig, [&]() -> asio::awaitable<void> {
        recordings = co_await log->recordingsFolder();
        logs = co_await log->logFolder();
        account = co_await rig.session->roles().get<CostsController>()->elevenLabsAccountJSON();
        // Caught inside the coroutine, so the refusal can be looked at without losing the answers
        // collected before it. An array is not a speaker card, hence badRequest.
        try {
            co_await rig.session->roles().get<SpeakerController>()->saveSpeaker("[]");
        } catch (const ControllerError& e) {
            saveError = e;
        }
    });
    ASSERT_TRUE(recordings);
    EXPECT_EQ(*recordings, SessionLogController::Path("/srv/aufnahmen"));
    ASSERT_TRUE(logs);
    EXPECT_FALSE(logs->empty());
    // Without an ElevenLabs key the account answers the failure form, not an empty object.
    EXPECT_EQ(account, "{\"error\":\"kein Schlüssel\"}");
    ASSERT_TRUE(saveError);
    EXPECT_EQ(saveError->kind(), ControllerError::Kind::badRequest);
}

TEST(LiveSessionAdapter, AnUpdateErrorReachesTheCallerUnchanged)
{
    SessionRig rig;
    rig.build("");
    const auto settings = rig.session->roles().get<SettingsController>();
    std::optional<AdminSettings::MergeError::Kind> kind;
    fromOutside(rig, [&]() -> asio::awaitable<void> {
        try {
            // The text is valid JSON but an array, so the merge refuses it. The catch names the
            // merge's own error type: if the strand hop wrapped it in another one, it would pass
            // this catch and fail the test through fromOutside.
            co_await settings->updateSettings("[1]");
        } catch (const AdminSettings::MergeError& e) {
            kind = e.kind();
        }
    });
    EXPECT_EQ(kind, AdminSettings::MergeError::Kind::notAnObject);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

/*
 * Drives a CueCoordinator step by step against fake services that hold each call until the test
 * lets it go. A typical test starts a request through CueCoordinatorProbe, calls settle() so the
 * request reaches the fake, changes something or releases the call, and settles again before it
 * looks at the results. Everything runs on one io_context polled by the test itself, so a
 * coroutine advances only inside settle() and the order of events is fixed. Rig owns all the parts
 * and collects what the coordinator reports through its callbacks, while the log and its reasoning
 * feed are read directly.
 */
#include "core/cues/CueCoordinator.hpp"

#include <deque>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include "core/translation/TranslationError.hpp"
#include "core/util/JSON.hpp"
#include "fakes/ManualClock.hpp"
#include "support/CueCoordinatorProbe.hpp"

namespace kelvane {

namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;

// Answers only when the test releases the call; a cancelled call answers all the same when
// `ignoresCancellation` is set (a service that answers while the connection closes).
struct HeldService {
    explicit HeldService(asio::any_io_executor executor) : executor(std::move(executor)) {}

    // The timer is set to the latest possible time, so it serves as a gate and not as a delay: the
    // wait ends when something cancels it. Both release() and a cancellation of the coroutine can
    // do that, and both give the same error code. The code is therefore redirected and ignored,
    // and the cancellation state decides which of the two happened.
    asio::awaitable<void> hold()
    {
        auto gate = std::make_shared<asio::steady_timer>(executor, asio::steady_timer::time_point::max());
        // Stored before the wait starts, so that release() can find the gate as soon as the
        // coroutine is suspended.
        gates.push_back(gate);
        boost::system::error_code code;
        co_await gate->async_wait(asio::redirect_error(asio::use_awaitable, code));
        const auto state = co_await asio::this_coro::cancellation_state;
        // Checked before `failure`: a cancelled call reports its cancellation even when the test
        // has also set an error.
        if (state.cancelled() != asio::cancellation_type::none && !ignoresCancellation)
            throw boost::system::system_error(asio::error::operation_aborted);
        if (failure) std::rethrow_exception(failure);
    }
    // Releases the oldest waiting call.
    void release()
    {
        // Releasing with nothing held does nothing.
        if (gates.empty()) return;
        // cancel() merely queues the completion; the held call resumes at the next settle().
        // Dropping the deque's pointer right after is fine because the coroutine keeps its own.
        gates.front()->cancel();
        gates.pop_front();
    }

    asio::any_io_executor executor;
    // One gate per hold(), oldest first. A cancelled call leaves its gate here, so the next
    // release() uses up that gate before it reaches a newer call.
    std::deque<std::shared_ptr<asio::steady_timer>> gates;
    // Must be set before the call resumes, since it is read after the gate opens.
    bool ignoresCancellation = false;
    // Thrown in place of an answer by each released call for as long as it is set.
    std::exception_ptr failure;
};

// `answer` is read after the gate opens, so a test may still change it while the call is held.
struct HeldLookahead final : LookaheadClient, HeldService {
    using HeldService::HeldService;
    std::string name() const override { return "gehalten"; }
    bool isAvailable() const override { return true; }
    asio::awaitable<LookaheadAnswer> ask(LookaheadRequest request) override
    {
        // Recorded before the wait, so a test can inspect the request while it is in flight.
        asked.push_back(request);
        co_await hold();
        co_return answer;
    }
    LookaheadAnswer answer;
    std::vector<LookaheadRequest> asked;
};

// Has its own gates, separate from the lookahead's, so a test can finish one service and leave the
// other waiting.
struct HeldCueDirector final : CueDirectorClient, HeldService {
    using HeldService::HeldService;
    std::string name() const override { return "gehalten (Regie)"; }
    bool isAvailable() const override { return true; }
    asio::awaitable<CueDirectorPlan> think(CueDirectorRequest request) override
    {
        asked.push_back(request);
        co_await hold();
        co_return plan;
    }
    CueDirectorPlan plan;
    std::vector<CueDirectorRequest> asked;
};

// The ids matter to the director plan test: "V1" is found here and shown as "vers", while "X9" is
// absent and shown as "?".
RunningOrder coordinatorOrder()
{
    const std::string json = R"({"titel":"Test","eintraege":[
        {"id":"V1","art":"vers","stelle":"Johannes 3,16-17"},
        {"id":"N1","art":"name","name":"Anna Muster","rolle":"Predigt"},
        {"id":"A1","art":"ansage","titel":"Kinderkirche"}]})";
    return RunningOrder::parse(json, 1'700'000'000).runningOrder;
}

// Every test builds a fresh Rig, and tests with a case table build one per case, so counters and
// feed start empty.
struct Rig {
    // Without clients the coordinator gets null pointers, but both fakes still exist. A test can
    // then check that they were not asked, and attach them later.
    Rig(bool withClients = true)
        : strand(asio::make_strand(io)), lookahead(std::make_shared<HeldLookahead>(strand)),
          cueDirector(std::make_shared<HeldCueDirector>(strand)), clock(std::make_shared<test::ManualClock>())
    {
        CueCoordinator::Callbacks callbacks;
        // The callbacks capture `this` and write into the vectors below, so the Rig must stay
        // where it was built and must outlive the coordinator's activity.
        callbacks.onCue = [this](const Cue& c) { cues.push_back(c); };
        callbacks.onUsage = [this](const TokenUsage& u, double usd) { usages.emplace_back(u, usd); };
        callbacks.onLog = [this](LogLevel level, const std::string& text) { lines.emplace_back(level, text); };
        LookaheadSettings settings;
        settings.enabled = true;
        coordinator = CueCoordinator::create(
            strand, settings, coordinatorOrder(), withClients ? LookaheadClientPtr(lookahead) : nullptr,
            withClients ? CueDirectorClientPtr(cueDirector) : nullptr, clock, {}, log, callbacks);
    }
    ~Rig()
    {
        // Stops the coordinator while the vectors its callbacks write to still exist. The pointer
        // can be null because the ticker test gives the coordinator up early.
        if (coordinator) coordinator->stop();
        io.poll();
    }
    // Runs whatever is ready and returns without waiting for held calls or timers. An io_context
    // that has run out of work counts as stopped, and without restart() the next poll() would
    // return at once and run nothing.
    void settle()
    {
        io.restart();
        io.poll();
    }
    // The caller picks the id, which lets a test send the same number twice.
    LookaheadRequest request(std::int64_t id) const
    {
        LookaheadRequest r;
        r.id = id;
        r.at = clock->now();
        r.trigger = LookaheadRequest::Trigger::partial;
        // Three lines plus a partial: the feed is expected to show only "zwei", "drei" and the
        // partial, so the cut is visible.
        r.context = {"eins", "zwei", "drei"};
        r.partial = "wir lesen";
        return r;
    }
    // Has no partial text, and the feed is expected to show all three context lines.
    CueDirectorRequest cueDirectorRequest(std::int64_t id) const
    {
        CueDirectorRequest r;
        r.id = id;
        r.at = clock->now();
        r.trigger = CueDirectorRequest::Trigger::passage;
        r.context = {"a", "b", "c"};
        return r;
    }
    std::vector<ReasoningEntry> feed() const { return log->reasoning()->recent(100); }
    std::size_t warnings() const
    {
        std::size_t n = 0;
        // The comparison is a bool, which adds 1 for a warning and 0 otherwise.
        for (const auto& [level, text] : lines) n += level == LogLevel::warning;
        return n;
    }

    // Declared first so that it is destroyed last: the strand, the timers in the fakes and the
    // coordinator all depend on it. The coordinator comes last and goes first for the same reason.
    asio::io_context io;
    asio::any_io_executor strand;
    std::shared_ptr<HeldLookahead> lookahead;
    std::shared_ptr<HeldCueDirector> cueDirector;
    std::shared_ptr<test::ManualClock> clock;
    CueLogPtr log = std::make_shared<CueLog>();
    std::vector<Cue> cues;
    std::vector<std::pair<TokenUsage, double>> usages;
    std::vector<std::pair<LogLevel, std::string>> lines;
    CueCoordinatorPtr coordinator;
};

// The four token counts all differ, so swapped fields would show. The two last ones appear in the
// feed as one sum, 30 + 4 = 34.
LookaheadAnswer paidAnswer(double latency)
{
    LookaheadAnswer a;
    a.usage = TokenUsage{100, 20, 30, 4};
    a.usd = 0.002;
    a.latency = latency;
    return a;
}

TEST(CueCoordinatorTest, EmitRecordsCallsFeedsAndLogsEveryCue)
{
    Rig rig;
    const Cue a(1, Cue::Kind::verse, Cue::Level::sure, {Cue::Candidate("V1", "L3b", std::nullopt, std::nullopt, 0.874)},
                "Folie", 0, Cue::Source::screen, rig.clock->now());
    const Cue b(2, Cue::Kind::speaker, Cue::Level::hunch, {}, "", 0, Cue::Source::speakerVoice, rig.clock->now());
    // Both cues go in as one batch; callback, log and feed must each keep their order, oldest
    // first.
    CueCoordinatorProbe::emit(*rig.coordinator, {a, b});
    EXPECT_EQ(rig.cues, (std::vector<Cue>{a, b}));
    EXPECT_EQ(rig.log->recent(10), (std::vector<Cue>{a, b}));
    const auto feed = rig.feed();
    ASSERT_EQ(feed.size(), 2u);
    EXPECT_EQ(feed[0].art, ReasoningEntry::Kind::cue);
    EXPECT_EQ(feed[0].cue, a);
    // The entry carries the manual clock's time, not the system's.
    EXPECT_EQ(feed[0].t, rig.clock->now());
    ASSERT_EQ(rig.lines.size(), 2u);
    // The more specific "L3b" is named instead of "V1", and 0.874 becomes 87 %.
    EXPECT_EQ(rig.lines[0].second, "Vorausschau: vers sicher L3b (leinwand, 87 %)");
    // Without candidates the line shows a dash and 0 % and does not touch an empty list.
    EXPECT_EQ(rig.lines[1].second, "Vorausschau: sprecher vorahnung - (stimme, 0 %)");
    // An empty batch must leave no trace.
    CueCoordinatorProbe::emit(*rig.coordinator, {});
    EXPECT_EQ(rig.cues.size(), 2u);
}

struct LogTextCase {
    std::vector<Cue::Candidate> candidates;
    std::string expected;
};

TEST(CueCoordinatorTest, TheLogLineNamesTheTopCandidate)
{
    // The name falls back step by step: second argument, then first, then the word "frei". Scores
    // of 0.875 and 0.125 are exact in binary and give 87.5 and 12.5, so the expected 88 and 13 fix
    // rounding of halves upwards; rounding to even would give 12. The case with two candidates
    // shows that the second one, at 0.2, has no influence.
    const std::vector<LogTextCase> cases{
        {{Cue::Candidate("V1", "L3b", std::nullopt, std::nullopt, 0.874)}, "vers sicher L3b (regie, 87 %)"},
        {{Cue::Candidate("V1", std::nullopt, std::nullopt, std::nullopt, 0.875)}, "vers sicher V1 (regie, 88 %)"},
        {{Cue::Candidate(std::nullopt, std::nullopt, "Joh 3,16", std::nullopt, 0.125)},
         "vers sicher frei (regie, 13 %)"},
        {{Cue::Candidate("V1", std::nullopt, std::nullopt, std::nullopt, 1.0),
          Cue::Candidate("N1", std::nullopt, std::nullopt, std::nullopt, 0.2)},
         "vers sicher V1 (regie, 100 %)"},
        {{}, "vers sicher - (regie, 0 %)"},
    };
    for (const auto& c : cases) {
        const Cue cue(7, Cue::Kind::verse, Cue::Level::sure, c.candidates, "", 0, Cue::Source::cueDirector, 0);
        EXPECT_EQ(CueCoordinator::logText(cue), "Vorausschau: " + c.expected);
    }
}

struct TimingCase {
    std::string word;
    std::optional<double> inS;
    std::string expected;
};

TEST(CueCoordinatorTest, TimingWordsAndCueLines)
{
    // Seconds count for "in_s" alone: the 3.0 and 2.0 given to other words are ignored. They are
    // rounded, so 4.6 reads "in 5 s", and a missing value turns into "gleich".
    const std::vector<TimingCase> cases{
        {"bei_beginn_lesen", std::nullopt, "bei Lesebeginn"},
        {"nach_lesen", 3.0, "nach dem Lesen"},
        {"in_s", std::nullopt, "gleich"},
        {"in_s", 4.6, "in 5 s"},
        {"in_s", 4.0, "in 4 s"},
        {"jetzt", std::nullopt, "jetzt"},
        {"warten", 2.0, "warten"},
    };
    for (const auto& c : cases) EXPECT_EQ(CueCoordinator::timingWords(c.word, c.inS), c.expected) << c.word;

    Cue timed(12, Cue::Kind::verse, Cue::Level::sure, {}, "", 0, Cue::Source::cueDirector, 0);
    timed.when = "in_s";
    timed.inS = 4;
    const Cue plain(3, Cue::Kind::song, Cue::Level::over, {}, "", 0, Cue::Source::singing, 0);
    // The bracket appears only for a cue that has a timing; `plain` has none and ends after its
    // level.
    EXPECT_EQ(CueCoordinator::cueLines({timed, plain}),
              (std::vector<std::string>{"#12 vers sicher (in 4 s)", "#3 lied vorbei"}));
}

TEST(CueCoordinatorTest, AnAnswerIsCountedPaidAppliedAndShown)
{
    Rig rig;
    rig.lookahead->answer = paidAnswer(0.25);
    LookaheadAnswer::Proposal verse;
    verse.reason = "wir lesen";
    // The first three candidates each name their target another way: id with slide, free text, and
    // a person's name. The last two name nothing and have the lowest scores, 0.6 and 0.5.
    for (int i = 0; i < 5; ++i)
        verse.candidates.push_back(Cue::Candidate(i == 0 ? std::optional<std::string>("V1") : std::nullopt,
                                                  i == 0 ? std::optional<std::string>("a") : std::nullopt,
                                                  i == 1 ? std::optional<std::string>("Psalm 23") : std::nullopt,
                                                  i == 2 ? std::optional<std::string>("Anna") : std::nullopt,
                                                  0.9 - 0.1 * i));
    rig.lookahead->answer.verse = verse;
    rig.coordinator->setAllowed(true);
    CueCoordinatorProbe::startLookahead(*rig.coordinator, rig.request(5));
    // Lets the request run until it is held; before that, nothing is sure to have been asked.
    rig.settle();
    EXPECT_EQ(rig.coordinator->requestsRunning(), 1u);
    ASSERT_EQ(rig.lookahead->asked.size(), 1u);
    rig.lookahead->release();
    rig.settle();
    EXPECT_EQ(rig.coordinator->requestsRunning(), 0u);
    EXPECT_EQ(rig.log->calls(), 1);
    EXPECT_DOUBLE_EQ(rig.log->usd(), 0.002);
    // The latency is given in seconds and reported in milliseconds: 0.25 becomes 250.
    EXPECT_EQ(rig.log->avgLatencyMs(), 250);
    ASSERT_EQ(rig.usages.size(), 1u);
    EXPECT_EQ(rig.usages[0].first, (TokenUsage{100, 20, 30, 4}));
    const auto feed = rig.feed();
    ASSERT_FALSE(feed.empty());
    const ReasoningEntry& e = feed.back();
    EXPECT_EQ(e.art, ReasoningEntry::Kind::fast);
    EXPECT_EQ(e.requestID, 5);
    EXPECT_EQ(e.occasion, "partial");
    EXPECT_EQ(e.durationMs, 250);
    EXPECT_EQ(e.tokensIn, 100);
    EXPECT_EQ(e.tokensOut, 20);
    EXPECT_EQ(e.tokensCache, 34);
    // The answer brings no count for thinking, and that must stay empty instead of turning into 0.
    EXPECT_EQ(e.tokensThink, std::nullopt);
    EXPECT_EQ(e.context, (std::vector<std::string>{"zwei", "drei", "wir lesen"}));
    // Five candidates give three lines; only the first carries the reason.
    ASSERT_EQ(e.textLines.size(), 3u);
    EXPECT_EQ(e.textLines[0].art, "vers");
    // Entry id and slide are joined with a slash.
    EXPECT_EQ(e.textLines[0].id, "V1/a");
    EXPECT_EQ(e.textLines[0].reason, "wir lesen");
    // A free text candidate has no id; its text goes into the label instead.
    EXPECT_EQ(e.textLines[1].id, std::nullopt);
    EXPECT_EQ(e.textLines[1].label, "Psalm 23");
    EXPECT_EQ(e.textLines[1].reason, "");
    EXPECT_EQ(e.textLines[2].label, "Anna");
    EXPECT_EQ(e.hint, std::nullopt);
}

struct UnreadableCase {
    std::optional<std::string> raw;
    std::optional<std::string> hint;
};

TEST(CueCoordinatorTest, AnAnswerWithoutProposalsIsMarkedUnreadableOnlyWhenItsTextIsNoJSON)
{
    // Only text that is present and fails to parse earns the hint. Empty or missing text does not,
    // and neither does valid JSON whose "vers" is null.
    const std::vector<UnreadableCase> cases{
        {"das ist kein JSON", "Antwort nicht lesbar"},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
        {R"({"vers":null})", std::nullopt},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.lookahead->answer.raw = c.raw;
        CueCoordinatorProbe::startLookahead(*rig.coordinator, rig.request(1));
        rig.settle();
        rig.lookahead->release();
        rig.settle();
        const auto feed = rig.feed();
        ASSERT_FALSE(feed.empty());
        EXPECT_TRUE(feed.back().textLines.empty());
        EXPECT_EQ(feed.back().hint, c.hint) << c.raw.value_or("(none)");
        // No usage: no token fields.
        EXPECT_EQ(feed.back().tokensIn, std::nullopt);
        // Without usage the callback stays silent; it is not called with zeros.
        EXPECT_TRUE(rig.usages.empty());
    }
}

// What stops a request in flight, and what its late answer still does.
struct CancelCase {
    std::string name;
    // Gets the coordinator itself, so each case can use a different public call to end the
    // requests.
    std::function<void(CueCoordinator&)> cancel;
};

TEST(CueCoordinatorTest, ALateAnswerOfACancelledRequestIsCountedAndPaidButNotApplied)
{
    const std::vector<CancelCase> cases{
        {"seek", [](CueCoordinator& c) { c.seek(true); }},
        {"pause", [](CueCoordinator& c) { c.setPaused(true); }},
        {"stop", [](CueCoordinator& c) { c.stop(); }},
        {"reset", [](CueCoordinator& c) { c.reset(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        // Both fakes answer in spite of the cancellation, which produces the late answers this
        // test is about.
        rig.lookahead->ignoresCancellation = true;
        rig.cueDirector->ignoresCancellation = true;
        rig.lookahead->answer = paidAnswer(0.5);
        rig.cueDirector->plan.usd = 0.01;
        rig.cueDirector->plan.usage = TokenUsage{1, 2, 3, 4};
        CueCoordinatorProbe::startLookahead(*rig.coordinator, rig.request(1));
        CueCoordinatorProbe::startCueDirector(*rig.coordinator, rig.cueDirectorRequest(1));
        rig.settle();
        EXPECT_EQ(rig.coordinator->requestsRunning(), 2u);
        // Taken before the cancelling call, so the comparison below also covers entries that call
        // itself might add.
        const auto feedBefore = rig.feed().size();
        c.cancel(*rig.coordinator);
        // No settle() in between: the requests stop counting as running at once, although their
        // coroutines have not finished yet.
        EXPECT_EQ(rig.coordinator->requestsRunning(), 0u);
        rig.lookahead->release();
        rig.cueDirector->release();
        rig.settle();
        // The service did the work, so the call and its cost still count. In the "reset" case the
        // log was emptied before the answer came, so this 1 is counted after the reset.
        EXPECT_EQ(rig.log->calls(), 1);
        EXPECT_EQ(rig.log->cueDirectorCalls(), 1);
        EXPECT_EQ(rig.usages.size(), 2u);
        EXPECT_EQ(rig.feed().size(), feedBefore);
        EXPECT_EQ(rig.log->errors(), 0);
    }
}

// Request numbers can repeat after a reset, so the number alone must not decide whether an answer
// belongs to the current request.
TEST(CueCoordinatorTest, TheOldServicesAnswerNeverTakesTheNewServicesRequest)
{
    Rig rig;
    rig.lookahead->ignoresCancellation = true;
    rig.lookahead->answer = paidAnswer(0.5);
    CueCoordinatorProbe::startLookahead(*rig.coordinator, rig.request(1));
    rig.settle();
    rig.coordinator->reset();
    // The new service's request has the same number as the old one's.
    CueCoordinatorProbe::startLookahead(*rig.coordinator, rig.request(1));
    rig.settle();
    const auto feedBefore = rig.feed().size();
    // Opens the older gate first, so this is the answer to the request from before the reset. The
    // new request must still be running afterwards and the feed unchanged.
    rig.lookahead->release();
    rig.settle();
    EXPECT_EQ(rig.coordinator->requestsRunning(), 1u);
    EXPECT_EQ(rig.feed().size(), feedBefore);
    rig.lookahead->release();
    rig.settle();
    EXPECT_EQ(rig.coordinator->requestsRunning(), 0u);
    EXPECT_EQ(rig.feed().size(), feedBefore + 1);
    // Both answers count as calls, although only the second one reached the feed.
    EXPECT_EQ(rig.log->calls(), 2);
}

// Here the fake respects the cancellation and throws operation_aborted. As the coordinator caused
// that itself, it is neither an error nor a completed call.
TEST(CueCoordinatorTest, ACancelledRequestThatFailsLeavesNoTrace)
{
    Rig rig;
    CueCoordinatorProbe::startLookahead(*rig.coordinator, rig.request(1));
    rig.settle();
    rig.coordinator->setPaused(true);
    // The held call sees its cancellation and fails with it.
    rig.lookahead->release();
    rig.settle();
    EXPECT_EQ(rig.log->errors(), 0);
    EXPECT_EQ(rig.warnings(), 0u);
    EXPECT_EQ(rig.log->calls(), 0);
}

struct FailureCase {
    std::string name;
    std::exception_ptr error;
    // Whether the failure should give a warning and a feed entry; the error counters rise in both
    // cases.
    bool logged;
};

TEST(CueCoordinatorTest, FailuresAreCountedLoggedAndShownUnlessTheyAreCancellations)
{
    // Longer than the 200 characters the feed keeps, so the full log line and the shortened hint
    // can be told apart.
    const std::string longText(500, 'x');
    const std::vector<FailureCase> cases{
        {"translation", std::make_exception_ptr(TranslationError::unavailable(longText)), true},
        {"cancellation", std::make_exception_ptr(boost::system::system_error(asio::error::operation_aborted)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.lookahead->failure = c.error;
        rig.cueDirector->failure = c.error;
        CueCoordinatorProbe::startLookahead(*rig.coordinator, rig.request(3));
        CueCoordinatorProbe::startCueDirector(*rig.coordinator, rig.cueDirectorRequest(4));
        rig.settle();
        rig.lookahead->release();
        rig.cueDirector->release();
        rig.settle();
        // Unlike in the test before, the coordinator has cancelled nothing. An abort that comes
        // from the service by itself is therefore counted as an error, but is not logged or shown.
        EXPECT_EQ(rig.log->errors(), 1);
        EXPECT_EQ(rig.log->cueDirectorErrors(), 1);
        EXPECT_EQ(rig.coordinator->requestsRunning(), 0u);
        const auto feed = rig.feed();
        if (!c.logged) {
            EXPECT_EQ(rig.warnings(), 0u);
            EXPECT_TRUE(feed.empty());
            continue;
        }
        ASSERT_EQ(rig.warnings(), 2u);
        // Taken from the exception, so the check holds whatever text the error type puts around
        // the message.
        const std::string d = TranslationError::unavailable(longText).what();
        // The log gets the whole message, while the feed entries checked below are cut. The
        // lookahead comes first because it was released first.
        EXPECT_EQ(rig.lines[0].second, "Vorausschau: Anfrage 3 gescheitert: " + d);
        EXPECT_EQ(rig.lines[1].second, "Regie-Denker: Anfrage 4 gescheitert: " + d);
        ASSERT_EQ(feed.size(), 2u);
        EXPECT_EQ(feed[0].art, ReasoningEntry::Kind::fast);
        EXPECT_EQ(feed[0].hint, "Fehler: " + d.substr(0, 200));
        EXPECT_EQ(feed[0].occasion, "partial");
        EXPECT_EQ(feed[0].context, (std::vector<std::string>{"zwei", "drei", "wir lesen"}));
        EXPECT_EQ(feed[1].art, ReasoningEntry::Kind::cueDirector);
        EXPECT_EQ(feed[1].occasion, "stelle");
        EXPECT_EQ(feed[1].context, (std::vector<std::string>{"a", "b", "c"}));
    }
}

TEST(CueCoordinatorTest, TheFeedShortensAnErrorByCharactersNotBytes)
{
    // 300 umlauts are 600 bytes: a cut after 200 bytes would leave half a character and make
    // the feed's JSON unreadable for the director view.
    std::string umlauts;
    for (int i = 0; i < 300; ++i) umlauts += "ä";
    Rig rig;
    rig.lookahead->failure = std::make_exception_ptr(std::runtime_error(umlauts));
    CueCoordinatorProbe::startLookahead(*rig.coordinator, rig.request(1));
    rig.settle();
    rig.lookahead->release();
    rig.settle();
    const auto feed = rig.feed();
    ASSERT_EQ(feed.size(), 1u);
    // 200 characters of two bytes each make 400 bytes; the prefix "Fehler: " is not part of the
    // limit.
    EXPECT_EQ(*feed[0].hint, "Fehler: " + umlauts.substr(0, 400));
    // Serialising the entry is the real check, as a character cut in half would show up here.
    EXPECT_NO_THROW(JSON(feed[0]).dump());
    EXPECT_EQ(rig.lines.back().second, "Vorausschau: Anfrage 1 gescheitert: " + umlauts);
}

struct CutCase {
    std::optional<std::string> stopReason;
    bool truncated;
    std::optional<std::string> hint;
};

TEST(CueCoordinatorTest, DirectorPlansShowStepsFadeOutAndWhetherTheyWereCutOff)
{
    // A cut plan names its stop reason if there is one and otherwise counts as rescued. A plan
    // that ended normally gets no hint, even though it has a stop reason.
    const std::vector<CutCase> cases{
        {"max_tokens", true, "abgeschnitten (max_tokens)"},
        {std::nullopt, true, "abgeschnitten, gerettet"},
        {"end_turn", false, std::nullopt},
    };
    for (const auto& c : cases) {
        Rig rig;
        // A reference into the fake, so the lines below fill the very plan that is handed out on
        // release.
        CueDirectorPlan& plan = rig.cueDirector->plan;
        plan.truncated = c.truncated;
        plan.stopReason = c.stopReason;
        plan.latency = 1.2344;
        plan.reasoningTokens = 77;
        plan.denktext = "erst lesen";
        // One step points to an entry of the running order and has a slide and a time; the other
        // has an unknown id and neither of them.
        plan.next = {CueDirectorStep("V1", "b", CueDirectorStep::When::inS, 4.0, 0.9, "gleich"),
                     CueDirectorStep("X9", std::nullopt, CueDirectorStep::When::wait, std::nullopt, 0.4, "")};
        plan.hide = CueDirectorHide{"N1", CueDirectorHide::When::inS, 4.6, "fertig"};
        CueCoordinatorProbe::startCueDirector(*rig.coordinator, rig.cueDirectorRequest(2));
        rig.settle();
        rig.cueDirector->release();
        rig.settle();
        EXPECT_EQ(rig.log->cueDirectorTruncated(), c.truncated ? 1 : 0);
        const auto feed = rig.feed();
        ASSERT_FALSE(feed.empty());
        const ReasoningEntry& e = feed.back();
        EXPECT_EQ(e.art, ReasoningEntry::Kind::cueDirector);
        EXPECT_EQ(e.hint, c.hint);
        // 1.2344 s are 1234.4 ms, shown as whole milliseconds.
        EXPECT_EQ(e.durationMs, 1234);
        EXPECT_EQ(e.tokensThink, 77);
        EXPECT_EQ(e.denktext, "erst lesen");
        ASSERT_EQ(e.textLines.size(), 2u);
        EXPECT_EQ(e.textLines[0].art, "vers");
        EXPECT_EQ(e.textLines[0].id, "V1/b");
        EXPECT_EQ(e.textLines[0].when, "in_s");
        EXPECT_EQ(e.textLines[0].inS, 4.0);
        // An unknown id does not drop the step: its kind becomes "?" and the id is still shown.
        EXPECT_EQ(e.textLines[1].art, "?");
        EXPECT_EQ(e.textLines[1].id, "X9");
        ASSERT_TRUE(e.hide);
        // Checks just the end of the text, where 4.6 s is rounded to 5 as in the timing words.
        EXPECT_NE(e.hide->find(" · in 5 s – fertig"), std::string::npos) << *e.hide;
    }
}

TEST(CueCoordinatorTest, WithoutClientsNothingIsSent)
{
    Rig rig(false);
    EXPECT_FALSE(rig.coordinator->clientAvailable());
    EXPECT_FALSE(rig.coordinator->cueDirectorAvailable());
    // Starting without a client must be harmless: no request is counted as running and nothing
    // waits for an answer.
    CueCoordinatorProbe::startLookahead(*rig.coordinator, rig.request(1));
    CueCoordinatorProbe::startCueDirector(*rig.coordinator, rig.cueDirectorRequest(1));
    rig.settle();
    EXPECT_EQ(rig.coordinator->requestsRunning(), 0u);
    EXPECT_TRUE(rig.lookahead->asked.empty());
    EXPECT_TRUE(rig.cueDirector->asked.empty());
    // Clients can be set after construction, and availability follows at once.
    rig.coordinator->setClient(rig.lookahead);
    rig.coordinator->setCueDirector(rig.cueDirector);
    EXPECT_TRUE(rig.coordinator->clientAvailable());
    EXPECT_TRUE(rig.coordinator->cueDirectorAvailable());
}

// The pause switch: what each call changes.
struct PauseCase {
    std::string name;
    // Passed to setPaused() in this order while one request is in flight.
    std::vector<bool> calls;
    bool paused;
    // How many requests are left after the calls. Resuming does not bring back a cancelled one, so
    // "pause and resume" ends at 0, while a resume without a pause leaves the 1 alone.
    std::size_t running;
};

TEST(CueCoordinatorTest, ThePauseSwitch)
{
    const std::vector<PauseCase> cases{
        {"pause", {true}, true, 0},
        {"pause twice", {true, true}, true, 0},
        {"resume while running", {false}, false, 1},
        {"pause and resume", {true, false}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        CueCoordinatorProbe::startLookahead(*rig.coordinator, rig.request(1));
        rig.settle();
        for (bool call : c.calls) rig.coordinator->setPaused(call);
        EXPECT_EQ(rig.coordinator->paused(), c.paused);
        EXPECT_EQ(rig.coordinator->requestsRunning(), c.running);
    }
    // A second pause cancels nothing: the request started after the first one runs on.
    Rig rig;
    rig.coordinator->setPaused(true);
    // The probe starts a request even during a pause, which is what makes the second pause
    // testable.
    CueCoordinatorProbe::startLookahead(*rig.coordinator, rig.request(2));
    rig.coordinator->setPaused(true);
    // No settle() is needed, because a request counts as running from the moment it is started.
    EXPECT_EQ(rig.coordinator->requestsRunning(), 1u);
    // Countdown and sound are not looked at while paused.
    const auto before = rig.cues.size();
    rig.coordinator->countdown(CountdownState{});
    rig.coordinator->sound(true, false);
    EXPECT_EQ(rig.cues.size(), before);
    EXPECT_EQ(rig.coordinator->songPhase(), SongHint::Phase::quiet);
}

TEST(CueCoordinatorTest, OneTickerHeldWeakly)
{
    Rig rig;
    // An hour is far longer than the test runs, so the ticker exists but does not fire.
    rig.coordinator->startTicker(std::chrono::hours(1));
    rig.coordinator->startTicker(std::chrono::hours(1));
    EXPECT_TRUE(rig.coordinator->hasTicker());
    rig.coordinator->stop();
    // Holds directly after stop(), before the ticker's pending work has had a chance to run.
    EXPECT_FALSE(rig.coordinator->hasTicker());
    rig.settle();
    // Stopping is not final: a new ticker can be started afterwards.
    rig.coordinator->startTicker(std::chrono::hours(1));
    EXPECT_TRUE(rig.coordinator->hasTicker());
    rig.settle();
    // The ticker does not keep the coordinator alive.
    std::weak_ptr<CueCoordinator> weak = rig.coordinator;
    // This is the reset() of the shared pointer, not the coordinator's own. It gives up the last
    // strong reference, so the weak one expires unless the waiting ticker holds another.
    rig.coordinator.reset();
    EXPECT_TRUE(weak.expired());
}

TEST(CueCoordinatorTest, DrainWaitsForTheRunningRequests)
{
    Rig rig;
    bool drained = false;
    // Kept in a named variable because the coroutine reaches its captures through the lambda
    // object, which must live until the coroutine has finished. A temporary would be gone at the
    // first suspension.
    auto waitDrained = [&]() -> asio::awaitable<void> {
        co_await rig.coordinator->drain();
        drained = true;
    };
    // With no request running, drain() has nothing to wait for and finishes within one settle().
    asio::co_spawn(rig.strand, waitDrained(), asio::detached);
    rig.settle();
    EXPECT_TRUE(drained);

    drained = false;
    CueCoordinatorProbe::startLookahead(*rig.coordinator, rig.request(1));
    CueCoordinatorProbe::startCueDirector(*rig.coordinator, rig.cueDirectorRequest(1));
    asio::co_spawn(rig.strand, waitDrained(), asio::detached);
    rig.settle();
    EXPECT_FALSE(drained);
    rig.lookahead->release();
    rig.settle();
    // One of the two requests has finished; drain() must wait for both services.
    EXPECT_FALSE(drained);
    rig.cueDirector->release();
    rig.settle();
    EXPECT_TRUE(drained);
}

TEST(CueCoordinatorTest, ResetEmptiesTheLogButKeepsTheFeed)
{
    Rig rig;
    CueCoordinatorProbe::emit(*rig.coordinator,
                              {Cue(1, Cue::Kind::verse, Cue::Level::sure, {}, "", 0, Cue::Source::passage, 1)});
    // Makes the call count non-zero, so that the 0 after the reset proves something.
    rig.log->noteCall(1, 1);
    rig.coordinator->reset();
    EXPECT_EQ(rig.log->calls(), 0);
    EXPECT_TRUE(rig.log->recent(10).empty());
    // The entry written by emit() is still there, because the feed outlives a reset that clears
    // calls and cues.
    EXPECT_GE(rig.log->reasoning()->count(), 1);
}

TEST(CueCoordinatorTest, TheLiedablaufIsTakenOnlyWhenItChanged)
{
    Rig rig;
    rig.coordinator->setLiedablauf({"Lieder:", "1. Amazing Grace"});
    // A copy, so the comparison below is against the text as it was before the second call.
    const std::string prompt = rig.coordinator->planner().cueDirectorStable;
    // An equal list must leave both the director's prompt and the stored lines as they were.
    rig.coordinator->setLiedablauf({"Lieder:", "1. Amazing Grace"});
    EXPECT_EQ(rig.coordinator->planner().cueDirectorStable, prompt);
    EXPECT_EQ(rig.coordinator->liedablauf(), (std::vector<std::string>{"Lieder:", "1. Amazing Grace"}));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

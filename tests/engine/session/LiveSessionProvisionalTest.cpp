/*
 * Tests the provisional lines, which give readers a first translation of pending sentences
 * together with the text still being spoken. The fixture puts in a translator that the test
 * answers itself and a sleeper driven by hand, so a test can look at a request before its answer
 * exists. Sentences are committed first; the partial text after them leads to the one request that
 * is compared.
 */
#include <gtest/gtest.h>

#include "core/control/AudienceController.hpp"
#include "engine/ProvisionalTestSupport.hpp"
#include "engine/SessionRig.hpp"
#include "engine/session/LiveSession.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::IdleService;

struct ProvisionalService : IdleService {
    std::shared_ptr<test::AnsweredTranslator> interim = std::make_shared<test::AnsweredTranslator>();
    test::ManualSleeper sleeper{io.get_executor(), clock};

    void begin()
    {
        // The real translations take far longer than the test: the sentences stay pending.
        start(R"({"speed": {"provisionalText": true}})", 100, [&](LiveSessionConfig& c) {
            c.provisionalTranslator = interim;
            c.provisionalSleep = sleeper.function();
        });
        // Makes French a language with a reader, which is what the requests are made for.
        await([&] { return session->roles().get<AudienceController>()->clientConnected("fr", false); });
    }
    void partial(const std::string& text)
    {
        await([&] {
            // The event is passed with the generation of the current pipeline, so it belongs to
            // the running one.
            return probe().handleRecognition(RecognitionEvent::partial(text, 9), probe().pipeline().generation);
        });
        runFor(std::chrono::milliseconds(2));
    }
};

TEST(LiveSessionProvisional, PendingSentencesAndTheOpenTextGoToReadLanguages)
{
    ProvisionalService s;
    s.begin();
    s.commitText("Satz eins.", 1, 2);
    s.commitText("Satz zwei.", 2, 3);
    s.partial("und jetzt");
    ASSERT_EQ(s.interim->requests.size(), 1u) << "only the language with readers, not the source";
    EXPECT_EQ(s.interim->requests[0].targets, std::vector<std::string>{"fr"});
    // The request has the number of its oldest sentence, and the shown line comes back under the
    // same number.
    EXPECT_EQ(s.interim->requests[0].seq, 1);
    EXPECT_EQ(s.interim->requests[0].text, "Satz eins. Satz zwei. und jetzt");

    s.interim->answer(0, "Phrase un. Phrase deux. et maintenant");
    // The answer comes back through the translator's stream and the strand: wait for it, not
    // for a fixed time, which a slow machine overruns.
    ASSERT_TRUE(s.runUntil([&] { return !s.all<PipelineEvent::Provisional>().empty(); }));
    auto shown = s.all<PipelineEvent::Provisional>();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], (PipelineEvent::Provisional{1, "fr", "Phrase un. Phrase deux. et maintenant"}));

    s.await([&] { return s.session->pause(); });
    shown = s.all<PipelineEvent::Provisional>();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], (PipelineEvent::Provisional{1, "fr", ""})) << "a pause clears the shown line";
}

TEST(LiveSessionProvisional, OldSentencesEndThePendingList)
{
    ProvisionalService s;
    s.begin();
    s.commitText("Schon lange her.", 1, 2);
    s.clock->advance(9);
    // Six sentences now have the numbers 1 to 6, counted by commit and not taken from the
    // arguments here. The newest four are 3 to 6, so the request starts with "Neu 1." and leaves
    // out "Neu 0.", which is number 2.
    for (int i = 0; i < 5; ++i) s.commitText("Neu " + std::to_string(i) + ".", 3 + i, 4 + i);
    s.partial("offen");
    ASSERT_EQ(s.interim->requests.size(), 1u);
    EXPECT_EQ(s.interim->requests[0].seq, 3) << "the newest four only";
    EXPECT_EQ(s.interim->requests[0].text, "Neu 1. Neu 2. Neu 3. Neu 4. offen");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

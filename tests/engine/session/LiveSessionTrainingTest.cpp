// The running session's training: the data it keeps in training.json beside the settings, and
// a test sentence through the chain its settings make, outside the pipeline.
#include <gtest/gtest.h>

#include "core/control/ControllerError.hpp"
#include "core/control/ControllerRoles.hpp"
#include "core/control/GlossaryController.hpp"
#include "core/control/TrainingController.hpp"
#include "core/translation/TrainingStore.hpp"
#include "engine/SessionRig.hpp"
#include "engine/training/SessionTraining.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

struct TrainingRig : test::SessionRig {
    std::shared_ptr<TrainingController> training() const { return session->roles().get<TrainingController>(); }
};

// The training role is the training area, not the session; a role the session answers itself is the session.
TEST(LiveSessionTraining, TheTrainingRoleIsTheAreaAndHoldsTheSession)
{
    TrainingRig rig;
    rig.build("");
    const ControllerRoles roles = rig.session->roles();
    const auto training = roles.get<TrainingController>();
    ASSERT_NE(training, nullptr);
    EXPECT_NE(dynamic_cast<SessionTraining*>(training.get()), nullptr);
    EXPECT_EQ(roles.get<SessionStatusController>().get(), static_cast<SessionStatusController*>(rig.session.get()));
    EXPECT_EQ(roles.get<SessionControlController>().get(), static_cast<SessionControlController*>(rig.session.get()));
    EXPECT_EQ(roles.get<BibleController>().get(), static_cast<BibleController*>(rig.session.get()));
    EXPECT_FALSE(training.owner_before(rig.session) || rig.session.owner_before(training))
        << "the area's role shares the session's ownership";
}

TEST(LiveSessionTraining, TrainingIsStoredBesideTheSettings)
{
    TrainingData data{
        {TranslationExample{"a", SourceLanguage::de(), " Gnade sei mit euch. ", {{"en", "Grace to you."}}, 1}},
        {"name:emmaus"}};
    {
        TrainingRig rig;
        rig.build("");
        rig.await([&]() -> boost::asio::awaitable<void> { co_await rig.training()->setTraining(data); });
        TrainingData stored;
        rig.await([&]() -> boost::asio::awaitable<void> { stored = co_await rig.training()->training(); });
        ASSERT_EQ(stored.examples.size(), 1u);
        EXPECT_EQ(stored.examples[0].text, "Gnade sei mit euch.");
        TrainingStore file(rig.dir / "training.json");
        file.load();
        EXPECT_EQ(file.data(), stored);
    }
}

TEST(LiveSessionTraining, TheTestSentenceGoesThroughTheChainAndNotIntoTheService)
{
    TrainingRig rig;
    rig.build("");
    GlossaryEntry zacharias;
    zacharias.term = "Zacharias";
    zacharias.core = false;
    zacharias.misheard = {MisheardForm{"Sacharja", std::nullopt, {}}};
    // Named first (g++ 12 co_await temporaries, CONTRIBUTING.md).
    std::vector<GlossaryEntry> entries{zacharias};
    rig.await([&]() -> boost::asio::awaitable<void> {
        co_await rig.session->roles().get<GlossaryController>()->setGlossary(entries);
    });
    const std::size_t eventsBefore = rig.events.size();
    TrainingTranslation result;
    rig.await([&]() -> boost::asio::awaitable<void> {
        std::string sentence = " Sacharja betet. ";
        std::string language = "en";
        result = co_await rig.training()->trainingTranslate(std::move(sentence), std::move(language));
    });
    EXPECT_EQ(result.text, "Sacharja betet.");
    EXPECT_EQ(result.corrected, "Zacharias betet.");
    EXPECT_EQ(result.translator, "Attrappe");
    EXPECT_EQ(result.glossary, std::vector<std::string>{"Zacharias"});
    EXPECT_FALSE(result.translation.empty());
    std::vector<Sentence> sentences;
    rig.await([&]() -> boost::asio::awaitable<void> { sentences = co_await rig.session->sentences(0, 10); });
    EXPECT_TRUE(sentences.empty());
    for (std::size_t i = eventsBefore; i < rig.events.size(); ++i)
        EXPECT_FALSE(rig.events[i].get<PipelineEvent::Translation>());

    bool refused = false;
    rig.await([&]() -> boost::asio::awaitable<void> {
        try {
            std::string sentence = "Amen.";
            std::string language = "de";
            co_await rig.training()->trainingTranslate(std::move(sentence), std::move(language));
        } catch (const ControllerError& e) {
            refused = e == ControllerError::badRequest("Sprache ungültig");
        }
    });
    EXPECT_TRUE(refused);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

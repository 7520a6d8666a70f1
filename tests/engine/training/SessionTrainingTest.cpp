// The training area alone, against a fake host: storing the data (also when the file cannot
// be written), and the test sentence through the translator chain: its checks, the order of
// the translators, what the request carries and the two ways it fails.
#include "engine/training/SessionTraining.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "core/control/ControllerError.hpp"
#include "core/translation/TranslationError.hpp"
#include "core/util/AtomicFile.hpp"
#include "fakes/FakeTrainingHost.hpp"
#include "support/RunAwaitable.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;

// Available or not, then its pieces, then a normal end or a failure; keeps the request.
class TrialTranslator final : public Translator {
public:
    // A translator built without the last argument ends its stream normally, so a failing one has
    // to be asked for explicitly.
    TrialTranslator(std::string name, bool available, std::vector<TranslationPiece> pieces, bool fails = false)
        : name_(std::move(name)), available_(available), pieces_(std::move(pieces)), fails_(fails)
    {
    }
    std::string name() const override { return name_; }
    asio::awaitable<bool> isAvailable(std::vector<std::string>, SourceLanguage) override { co_return available_; }
    // The stream is filled and finished before it is handed back, so a test needs no second
    // coroutine to feed it. With fails_ set, the pieces still come first and the error follows as
    // the end of the stream, as when an answer breaks off halfway.
    AsyncStream<TranslationPiece> translate(const TranslationRequest& request) override
    {
        // Recorded before a piece or error is produced, so a translator that fails counts as asked
        // too.
        requests.push_back(request);
        auto [stream, continuation] = AsyncStream<TranslationPiece>::makeStream();
        for (const auto& piece : pieces_) continuation.yield(piece);
        if (fails_)
            continuation.finish(std::make_exception_ptr(TranslationError::badResponse("Antwort abgerissen")));
        else
            continuation.finish();
        return std::move(stream);
    }
    // Public for the tests: the content shows what was sent, and an empty list proves the
    // translator was passed over. Calls to isAvailable leave no trace here.
    std::vector<TranslationRequest> requests;

private:
    std::string name_;
    bool available_;
    std::vector<TranslationPiece> pieces_;
    bool fails_;
};

// The order of the members matters. They are built from top to bottom: host takes its path from
// dir, and area takes host and a strand on io. They are destroyed in reverse, so area goes before
// the host and context it was given, and the directory goes last.
struct Rig {
    test::TempDir dir;
    test::FakeTrainingHost host{dir / "training.json"};
    asio::io_context io;
    SessionTraining area{host, asio::make_strand(io.get_executor())};

    // Calls the area's own translate directly, without the hop onto the strand that the role's
    // trainingTranslate makes.
    TrainingTranslation translate(std::string text, std::string language = "en")
    {
        return test::runAwaitable(area.translate(std::move(text), std::move(language)));
    }
    // Turns an expected refusal into a value that can be compared. Only ControllerError is caught;
    // an exception of another type leaves this method and fails the test by itself.
    ControllerError refusal(std::string text, std::string language = "en")
    {
        try {
            translate(std::move(text), std::move(language));
        } catch (const ControllerError& e) {
            return e;
        }
        // ADD_FAILURE records the failure and goes on. FAIL would not compile here, because it
        // returns without a value and this method has to return one. The error below merely
        // satisfies the return type.
        ADD_FAILURE() << "no ControllerError";
        return ControllerError::unavailable("");
    }
};

// Builds an example with a German source text and a single English translation, so tests vary no
// more than the id and the two texts.
TranslationExample example(std::string id, std::string text, std::string en)
{
    return TranslationExample{std::move(id), SourceLanguage::de(), std::move(text), {{"en", std::move(en)}}, 1.0};
}

TEST(SessionTraining, SetTrainingStoresTheCleanedDataHandsTheExamplesOnAndLogsTheCounts)
{
    Rig rig;
    // The two texts differ only in the spaces around them, so after trimming they are the same
    // sentence and one example is left. The ignored key is given twice for the same reason. The
    // test leaves open which of the two ids survives.
    TrainingData data{{example("a", "  Gnade sei mit euch.  ", "Grace be with you."),
                       example("b", "Gnade sei mit euch.", "Grace to you.")},
                      {"name:emmaus", "name:emmaus"}};
    rig.area.replace(data);
    // ASSERT rather than EXPECT, because the next line reads element 0 and must not run on an
    // empty list.
    ASSERT_EQ(rig.area.current().examples.size(), 1u);
    EXPECT_EQ(rig.area.current().examples[0].text, "Gnade sei mit euch.");
    EXPECT_EQ(rig.area.current().ignored, std::vector<std::string>{"name:emmaus"});
    ASSERT_EQ(rig.host.handedOver.size(), 1u);
    // The host receives the cleaned list, one example, not the two that were passed in. The log
    // line below counts after cleaning as well.
    EXPECT_EQ(rig.host.handedOver[0], rig.area.current().examples);
    EXPECT_TRUE(rig.host.logged("Training: 1 Beispiele, 1 ignoriert"));
    // Written to the file: a store reading it again has the same.
    TrainingStore again(rig.dir / "training.json");
    again.load();
    EXPECT_EQ(again.data(), rig.area.current());
}

// What is not on disk is not taken either: the caller learns it, and the next start would not
// have the data.
TEST(SessionTraining, AFileThatCannotBeWrittenFailsTheCallAndKeepsTheOldData)
{
    test::TempDir dir;
    // A directory with the file's name blocks the write without the test having to change any
    // access rights.
    std::filesystem::create_directories(dir / "training.json");
    // Put together by hand, since Rig builds its directory, host and area in one go and leaves no
    // moment to create the blocking directory in between.
    test::FakeTrainingHost host(dir / "training.json");
    asio::io_context io;
    SessionTraining area(host, asio::make_strand(io.get_executor()));
    try {
        area.replace(TrainingData{{example("a", "Gnade sei mit euch.", "Grace be with you.")}, {}});
        FAIL() << "answered as saved";
    } catch (const WriteError& e) {
        EXPECT_EQ(std::string(e.what()), "training.json nicht gespeichert: an Stelle der Datei steht ein Ordner");
    }
    EXPECT_TRUE(host.logged("Training nicht gespeichert: "));
    // The old data is the empty state the area started with, so the refused example must not show
    // up here.
    EXPECT_TRUE(area.current().examples.empty());
}

TEST(SessionTraining, TheTestSentenceIsCheckedBeforeAnyTranslatorIsAsked)
{
    Rig rig;
    // It is available, so a sentence that slipped past the checks would reach it and appear in its
    // requests.
    auto translator = std::make_shared<TrialTranslator>("Claude", true, std::vector<TranslationPiece>{});
    rig.host.chain = {translator};
    struct Case {
        std::string text, language, refusal;
    };
    // Each row breaks one rule and keeps the other, so the refusal can be traced to its cause.
    // Blanks and a line break count as no sentence, 601 characters are one too many, and "de" is
    // refused although it is a well-formed language code.
    const std::vector<Case> cases{{"   \n ", "en", "Testsatz fehlt"},
                                  {std::string(601, 'a'), "en", "Testsatz zu lang (max. 600 Zeichen)"},
                                  {"Gnade sei mit euch.", "de", "Sprache ungültig"},
                                  {"Gnade sei mit euch.", "", "Sprache ungültig"},
                                  {"Gnade sei mit euch.", "../en", "Sprache ungültig"}};
    for (const auto& c : cases) {
        const auto e = rig.refusal(c.text, c.language);
        // Ten characters are enough to identify the row without printing the text of 601.
        EXPECT_EQ(e, ControllerError::badRequest(c.refusal)) << c.text.substr(0, 10) << " " << c.language;
    }
    EXPECT_TRUE(translator->requests.empty());
    // Exactly 600 characters are still accepted. This call does reach the translator, so it has to
    // come after the check that nothing was requested. The text compared is the sentence itself,
    // not a translation.
    EXPECT_EQ(rig.translate(std::string(600, 'a')).text.size(), 600u);
}

TEST(SessionTraining, TheFirstAvailableTranslatorTranslatesTheCorrectedSentenceWithItsContext)
{
    Rig rig;
    GlossaryEntry zacharias;
    zacharias.term = "Zacharias";
    // The misheard form is what the test sentence contains: "Sacharja betet" has to become
    // "Zacharias betet" before it is translated.
    zacharias.misheard = {MisheardForm{"Sacharja", std::nullopt, {}}};
    zacharias.core = false;
    rig.host.glossary = {zacharias};
    rig.host.hints = "Predigt über Lukas 1";
    rig.host.current.fillerFilter = false;
    std::vector<TranslationExample> examples;
    // The running number keeps the ten examples distinct, so cleaning does not merge them. They
    // all share words with the test sentence, yet three of the ten are picked, both for the
    // request and for the result.
    for (int i = 0; i < 10; ++i)
        examples.push_back(example("e" + std::to_string(i), "Zacharias betet im Tempel, Tag " + std::to_string(i),
                                   "Zechariah prays, day " + std::to_string(i)));
    rig.area.replace(TrainingData{examples, {}});

    // First in the chain but unavailable: the search has to move on to the next translator without
    // sending this one a request.
    auto missing = std::make_shared<TrialTranslator>("Konto", false, std::vector<TranslationPiece>{});
    // For the target "en" the later piece replaces the earlier one instead of being appended, and
    // the "fr" piece in between is ignored. What remains is "Zechariah prays in the temple."
    auto claude = std::make_shared<TrialTranslator>(
        "Claude", true,
        std::vector<TranslationPiece>{
            {"en", "Zechariah prays"}, {"fr", "Zacharie"}, {"en", "Zechariah prays in the temple."}});
    rig.host.chain = {missing, claude};
    const auto result = rig.translate("  Sacharja betet im Tempel.  ");
    // The result keeps both forms: text is the input with its outer spaces removed, corrected has
    // the misheard name replaced. The translator is given the corrected one.
    EXPECT_EQ(result.text, "Sacharja betet im Tempel.");
    EXPECT_EQ(result.corrected, "Zacharias betet im Tempel.");
    EXPECT_EQ(result.language, "en");
    EXPECT_EQ(result.translation, "Zechariah prays in the temple.");
    EXPECT_EQ(result.translator, "Claude");
    EXPECT_EQ(result.glossary, std::vector<std::string>{"Zacharias"});
    EXPECT_EQ(result.examples.size(), 3u);
    EXPECT_TRUE(missing->requests.empty());
    ASSERT_EQ(claude->requests.size(), 1u);
    const auto& request = claude->requests[0];
    EXPECT_EQ(request.seq, 0);
    EXPECT_EQ(request.text, "Zacharias betet im Tempel.");
    EXPECT_EQ(request.targets, std::vector<std::string>{"en"});
    EXPECT_EQ(request.hints, "Predigt über Lukas 1");
    EXPECT_FALSE(request.fillerFilter);
    ASSERT_EQ(request.glossaryHits.size(), 1u);
    EXPECT_EQ(request.examples.size(), 3u);
    EXPECT_TRUE(rig.host.logged("Training: Testsatz mit Claude übersetzt (3 Beispiele)"));
}

TEST(SessionTraining, AStreamWithoutThePieceIsAnEmptyTranslation)
{
    Rig rig;
    // The only piece is for "fr" while "en" was asked for. The stream ended normally, so this
    // counts as a success with nothing in it and not as a failure.
    rig.host.chain = {std::make_shared<TrialTranslator>("Attrappe", true, std::vector<TranslationPiece>{{"fr", "x"}})};
    const auto result = rig.translate("Gnade sei mit euch.");
    EXPECT_EQ(result.translation, "");
    EXPECT_EQ(result.translator, "Attrappe");
}

TEST(SessionTraining, FailuresNameTheLastErrorOrThatNoTranslatorWasThere)
{
    {
        Rig rig;
        // The first translator fails and the second is unavailable. The refusal must still carry
        // the first one's error and not be replaced by the message that no translator was there.
        rig.host.chain = {std::make_shared<TrialTranslator>("Claude", true, std::vector<TranslationPiece>{}, true),
                          std::make_shared<TrialTranslator>("Konto", false, std::vector<TranslationPiece>{})};
        const auto e = rig.refusal("Gnade sei mit euch.");
        EXPECT_EQ(e.kind(), ControllerError::Kind::unavailable);
        EXPECT_TRUE(e.text().starts_with("Übersetzung gescheitert: ")) << e.text();
        EXPECT_NE(e.text().find("Antwort abgerissen"), std::string::npos) << e.text();
        // One warning for two translators: the failure is logged as a warning, being unavailable
        // is not.
        int warnings = 0;
        for (const auto& line : rig.host.log)
            if (line.level == LogLevel::warning) ++warnings;
        EXPECT_EQ(warnings, 1);
        EXPECT_TRUE(rig.host.logged("Training: Testsatz mit Claude gescheitert: "));
    }
    // An empty chain and a chain with nobody available must give the caller the same refusal.
    for (const bool empty : {true, false}) {
        Rig rig;
        if (!empty)
            rig.host.chain = {std::make_shared<TrialTranslator>("Konto", false, std::vector<TranslationPiece>{})};
        EXPECT_EQ(rig.refusal("Gnade sei mit euch."), ControllerError::unavailable("Kein Übersetzer verfügbar"));
    }
}

// The role from outside the strand: each operation enters the session's strand, where the host
// is called, and hands back the area's answer or its refusal.
TEST(SessionTraining, TheRoleEntersTheStrandFromAnyExecutor)
{
    Rig rig;
    TrainingController& role = rig.area;
    TrainingData data{{example("a", " Gnade sei mit euch. ", "Grace be with you.")}, {}};
    // The operation has to get onto the strand of rig.io, so that context must run until the
    // answer is back; this is why runOn is given it.
    test::runOn(rig.io, role.setTraining(data));
    const TrainingData stored = test::runOn(rig.io, role.training());
    ASSERT_EQ(stored.examples.size(), 1u);
    EXPECT_EQ(stored.examples[0].text, "Gnade sei mit euch.");
    EXPECT_EQ(stored, rig.area.current());
    // outcomeOn returns the error as a value next to the result, so the test can check that there
    // is no translation and that the refusal crossed the strand with its type and text intact.
    const auto [translation, error] = test::outcomeOn(rig.io, role.trainingTranslate("Amen.", "de"));
    EXPECT_FALSE(translation);
    EXPECT_EQ(test::errorOf<ControllerError>(error), ControllerError::badRequest("Sprache ungültig"));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

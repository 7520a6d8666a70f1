/*
 * Runs OnDeviceTranslator against a fake catalog and fake models, so neither weights nor downloads
 * are involved. The fixture gives each test its own io_context, a catalog and a translator built
 * on it. Requests travel from `translate` through a stream into CollectedPieces, and the tests
 * then compare these pieces with what the fake recorded: calls, loads and stops. Consumers run as
 * detached coroutines on `ctx`, so nothing arrives there until the test pumps it. The table at the
 * end checks the static `cleaned` without fixture or model.
 */
#include "platform/translation/OnDeviceTranslator.hpp"

#include <thread>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "fakes/FakeOnDeviceModel.hpp"
#include "support/PieceCollector.hpp"
#include "support/RunAwaitable.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;

using Status = OnDeviceTranslator::PairStatus;

// The source is fixed to German, so "de" as a target means the source language itself in the tests
// below.
TranslationRequest request(std::string text, std::vector<std::string> targets)
{
    return TranslationRequest(7, std::move(text), SourceLanguage::de(), std::move(targets));
}

class OnDeviceTranslatorTest : public ::testing::Test {
protected:
    OnDeviceTranslatorTest()
    {
        // Two overlapping language sets produce the three statuses: "en" and "uk" are in the local
        // model and count as installed, "fr" and "es" are just in the chosen one and count as
        // downloadable, and a code in neither is unsupported.
        catalog->setChosen("hub/multi", {"de", "en", "fr", "uk", "es"});
        model = catalog->add("local/de-en-uk", {"de", "en", "uk"});
    }

    // The detached coroutine writes into the local `out`, so the context is pumped until `done` is
    // set before the result is returned. An error from the stream lands in `out.error` and does
    // not leave this method.
    test::CollectedPieces run(const TranslationRequest& r)
    {
        test::CollectedPieces out;
        asio::co_spawn(ctx, test::collectPieces(translator->translate(r), out), asio::detached);
        EXPECT_TRUE(test::runOnUntil(ctx, [&] { return out.done; }));
        return out;
    }
    bool available(std::vector<std::string> targets)
    {
        return test::runOn(ctx, translator->isAvailable(std::move(targets), SourceLanguage::de()));
    }

    // Members are destroyed in reverse order, so the context outlives the translator and the
    // catalog.
    asio::io_context ctx;
    std::shared_ptr<test::FakeOnDeviceModelCatalog> catalog = std::make_shared<test::FakeOnDeviceModelCatalog>();
    std::shared_ptr<test::FakeOnDeviceModel> model;
    // Needs `catalog` initialised first, hence the order of the declarations. The constructor body
    // adds the models after this line has run, so the translator has to look at the catalog when
    // it is asked, not when it is built.
    std::shared_ptr<OnDeviceTranslator> translator = std::make_shared<OnDeviceTranslator>(catalog);
};

TEST_F(OnDeviceTranslatorTest, NameAndPairStatusFromTheFolderAndTheChosenModel)
{
    EXPECT_EQ(translator->name(), "Apple (offline)");
    struct Row {
        SourceLanguage from;
        std::string to;
        Status expected;
    };
    for (const auto& row : std::vector<Row>{{SourceLanguage::de(), "en", Status::installed},
                                            {SourceLanguage::en(), "uk", Status::installed},
                                            {SourceLanguage::de(), "fr", Status::downloadable},
                                            {SourceLanguage::de(), "fa", Status::unsupported},
                                            // The codes are not compared with each other.
                                            {SourceLanguage::de(), "de", Status::installed}})
        EXPECT_EQ(translator->status(row.from, row.to), row.expected) << row.from.rawValue << ">" << row.to;
    // Each status must survive the way to its raw value and back.
    for (auto s : {Status::installed, Status::downloadable, Status::unsupported})
        EXPECT_EQ(OnDeviceTranslator::pairStatusFromRawValue(OnDeviceTranslator::rawValue(s)), s);
    // The lookup is exact: a capital letter or an empty string gives no status instead of a
    // default.
    EXPECT_FALSE(OnDeviceTranslator::pairStatusFromRawValue("Installed"));
    EXPECT_FALSE(OnDeviceTranslator::pairStatusFromRawValue(""));
    // Nothing was loaded or downloaded to answer.
    EXPECT_EQ(catalog->loads(), 0);
    EXPECT_TRUE(catalog->installs().empty());
}

TEST_F(OnDeviceTranslatorTest, NoPieceAndNoErrorWithoutAnInstalledTarget)
{
    // No targets, the source itself, a language that is just downloadable, and a mix with an
    // unsupported one. `status` calls de to de installed, yet a request drops that target, so
    // {"de"} is neither available nor translated.
    for (const auto& targets : std::vector<std::vector<std::string>>{{}, {"de"}, {"fr"}, {"de", "fr", "fa"}}) {
        EXPECT_FALSE(available(targets));
        auto out = run(request("Gott ist treu.", targets));
        EXPECT_TRUE(out.pieces.empty());
        EXPECT_FALSE(out.error);
    }
    EXPECT_TRUE(model->calls().empty());
    // One installed target is enough: "uk" makes the request available although "fr" is not
    // installed.
    EXPECT_TRUE(available({"fr", "uk"}));
}

TEST_F(OnDeviceTranslatorTest, InstalledTargetsInOneCallOffTheCallersThreadInTheOrderTheyFinish)
{
    // The fake now answers the targets back to front. "uk" therefore has to come out before "en",
    // which shows that pieces are passed on as they finish and are not sorted back into request
    // order.
    model->setReversed(true);
    // "de" is the source and "fr" is not installed, so of the four targets "en" and "uk" reach the
    // model, together in one call.
    auto r = request("Gott ist treu.", {"en", "de", "fr", "uk"});
    // Glossary, context and hints are filled in to show that they do not get mixed into the text:
    // the call recorded below holds the bare sentence.
    r.glossary = {GlossaryEntry{}};
    r.context = {"Vorher"};
    r.hints = "Predigt";
    auto out = run(r);
    EXPECT_FALSE(out.error);
    EXPECT_EQ(out.pieces,
              (std::vector<TranslationPiece>{{"uk", "[uk] Gott ist treu."}, {"en", "[en] Gott ist treu."}}));
    const auto calls = model->calls();
    // An ASSERT, because the lines after it index into `calls`.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "Gott ist treu.");
    EXPECT_EQ(calls[0].source, "de");
    EXPECT_EQ(calls[0].targets, (std::vector<std::string>{"en", "uk"}));
    EXPECT_NE(calls[0].thread, std::this_thread::get_id());
}

TEST_F(OnDeviceTranslatorTest, OnePairSharesOneSessionAndPairsOfOneModelShareOneLoad)
{
    // Sized before the spawns, because each coroutine keeps writing to its own element; growing
    // the vector later would move the elements away from under them.
    std::vector<test::CollectedPieces> outs(3);
    // All three requests are made before a single stream is read, so they compete for the same
    // session and the same load.
    std::vector<AsyncStream<TranslationPiece>> streams;
    streams.push_back(translator->translate(request("Eins.", {"en"})));
    streams.push_back(translator->translate(request("Zwei.", {"en"})));
    streams.push_back(translator->translate(request("Drei.", {"uk"})));
    for (std::size_t i = 0; i < streams.size(); ++i)
        asio::co_spawn(ctx, test::collectPieces(std::move(streams[i]), outs[i]), asio::detached);
    ASSERT_TRUE(test::runOnUntil(ctx, [&] { return outs[0].done && outs[1].done && outs[2].done; }));
    EXPECT_EQ(outs[1].pieces, (std::vector<TranslationPiece>{{"en", "[en] Zwei."}}));
    EXPECT_EQ(outs[2].pieces, (std::vector<TranslationPiece>{{"uk", "[uk] Drei."}}));
    // Two sessions for three requests: de to en serves "Eins." and "Zwei.", de to uk serves
    // "Drei.". Both pairs belong to one model, hence a single load, while each request still makes
    // its own call.
    EXPECT_EQ(translator->sessionCount(), 2u);
    EXPECT_EQ(catalog->loads(), 1);
    EXPECT_EQ(model->calls().size(), 3u);
}

TEST_F(OnDeviceTranslatorTest, OneFailingLanguageLeavesTheOtherAndTheStreamEndsNormally)
{
    // The failed language is simply missing from the pieces; the stream reports no error for it.
    model->setFailing({"en"});
    auto out = run(request("Amen.", {"en", "uk"}));
    EXPECT_FALSE(out.error);
    EXPECT_EQ(out.pieces, (std::vector<TranslationPiece>{{"uk", "[uk] Amen."}}));

    // A model that throws midway keeps what it reported and says why.
    model->setFailing({});
    model->setError("Speicher voll");
    out = run(request("Amen.", {"en", "uk"}));
    EXPECT_FALSE(out.error);
    EXPECT_EQ(out.pieces.size(), 2u);
    EXPECT_EQ(translator->problem(), "local/de-en-uk: Speicher voll");
    model->setError(std::nullopt);
    // The result is ignored here. What counts is that a run without trouble clears the problem
    // left by the one before.
    run(request("Amen.", {"en"}));
    EXPECT_FALSE(translator->problem());
}

TEST_F(OnDeviceTranslatorTest, AConsumerThatStopsListeningStopsTheModel)
{
    // Held calls do not finish by themselves, so a call that ends below must have been stopped.
    model->hold();
    {
        // Nobody reads this stream and `ctx` is not pumped, yet the call arrives: `translate`
        // starts the work itself. Leaving the block destroys the stream, which is what must stop
        // the model.
        auto stream = translator->translate(request("Lange Predigt.", {"en", "uk"}));
        ASSERT_TRUE(model->waitForCalls(1));
    }
    // Waits until the held call has ended as well, because the counter on the next line could
    // otherwise be read too early.
    ASSERT_TRUE(model->waitForCalls(1, 1));
    EXPECT_EQ(model->stopped(), 1);

    // Cancelling the waiting consumer does the same.
    test::CollectedPieces out;
    asio::cancellation_signal cancel;
    asio::co_spawn(ctx, test::collectPieces(translator->translate(request("Noch eine.", {"en"})), out),
                   asio::bind_cancellation_slot(cancel.slot(), asio::detached));
    ASSERT_TRUE(test::runOnUntil(ctx, [&] { return model->calls().size() == 2; }));
    // A coroutine started with `co_spawn` reacts by default to terminal cancellation and ignores
    // the weaker kinds, so the type matters here.
    cancel.emit(asio::cancellation_type::terminal);
    ASSERT_TRUE(test::runOnUntil(ctx, [&] { return out.done; }));
    ASSERT_TRUE(model->waitForCalls(2, 2));
    EXPECT_TRUE(out.pieces.empty());
}

TEST_F(OnDeviceTranslatorTest, AFinalRequestStopsTheProvisionalOnesAndNoneBeginsWhileItRuns)
{
    auto provisional = translator->forProvisionalText();
    EXPECT_EQ(provisional->name(), "Apple (offline)");
    EXPECT_TRUE(test::runOn(ctx, provisional->isAvailable({"en"}, SourceLanguage::de())));
    // Keeps the provisional request inside the model, so that the final one finds it busy.
    model->hold();
    test::CollectedPieces running, final, meanwhile;
    asio::co_spawn(ctx, test::collectPieces(provisional->translate(request("und jetzt", {"en", "uk"})), running),
                   asio::detached);
    ASSERT_TRUE(model->waitForCalls(1));

    // The final sentence stops the provisional request that holds the model.
    asio::co_spawn(ctx, test::collectPieces(translator->translate(request("Gott ist treu.", {"en"})), final),
                   asio::detached);
    // The second call has begun and the first has ended although the model is still held, so the
    // provisional call was stopped and did not finish.
    ASSERT_TRUE(model->waitForCalls(2, 1));
    ASSERT_TRUE(test::runOnUntil(ctx, [&] { return running.done; }));
    EXPECT_TRUE(running.pieces.empty());
    EXPECT_FALSE(running.error);

    // While the final one runs, a provisional request never reaches the model.
    asio::co_spawn(ctx, test::collectPieces(provisional->translate(request("und jetzt sehen", {"en"})), meanwhile),
                   asio::detached);
    // This request ends while the model is still held. It was turned away with an empty stream
    // instead of being queued behind the final one.
    ASSERT_TRUE(test::runOnUntil(ctx, [&] { return meanwhile.done; }));
    EXPECT_TRUE(meanwhile.pieces.empty());
    EXPECT_EQ(model->calls().size(), 2u);

    model->release();
    ASSERT_TRUE(test::runOnUntil(ctx, [&] { return final.done; }));
    EXPECT_EQ(final.pieces, (std::vector<TranslationPiece>{{"en", "[en] Gott ist treu."}}));
    // One for the request that was stopped and one for the request that was turned away. The
    // counter is read from the translator although both went through `provisional`, so the two
    // share their state.
    EXPECT_EQ(translator->provisionalYielded(), 2u);

    // Once the final one is through, the provisional text is served again.
    test::CollectedPieces after;
    asio::co_spawn(ctx, test::collectPieces(provisional->translate(request("und jetzt sehen wir", {"en"})), after),
                   asio::detached);
    ASSERT_TRUE(test::runOnUntil(ctx, [&] { return after.done; }));
    EXPECT_EQ(after.pieces, (std::vector<TranslationPiece>{{"en", "[en] und jetzt sehen wir"}}));
    EXPECT_EQ(translator->provisionalYielded(), 2u);
}

TEST_F(OnDeviceTranslatorTest, ABrokenModelGivesNoPieceNoErrorAndAClearProblemAndIsNotLoadedAgain)
{
    catalog->setBroken("local/de-en-uk");
    // The damage shows only on loading, so before the first request the model is still offered.
    EXPECT_TRUE(available({"en"}));
    auto out = run(request("Amen.", {"en"}));
    EXPECT_FALSE(out.error);
    EXPECT_TRUE(out.pieces.empty());
    EXPECT_EQ(translator->problem(), "Übersetzungsmodell local/de-en-uk unbrauchbar: Datei beschädigt");
    // Known broken: not offered, and not loaded again for the next request.
    EXPECT_FALSE(available({"en"}));
    run(request("Amen.", {"en", "uk"}));
    EXPECT_EQ(catalog->loads(), 1);
    // The pair is still there as far as the folder goes.
    EXPECT_EQ(translator->status(SourceLanguage::de(), "en"), Status::installed);
}

TEST_F(OnDeviceTranslatorTest, ATargetTheSecondModelCoversRunsOnThatModel)
{
    // Added after the translator was built and still found. The request is split by model: "fr"
    // goes to this one and "en" stays with the first, each model getting a call with just its own
    // target.
    auto french = catalog->add("local/de-fr", {"de", "fr"});
    auto out = run(request("Amen.", {"fr", "en"}));
    EXPECT_EQ(out.pieces.size(), 2u);
    ASSERT_EQ(french->calls().size(), 1u);
    EXPECT_EQ(french->calls()[0].targets, std::vector<std::string>{"fr"});
    EXPECT_EQ(model->calls()[0].targets, std::vector<std::string>{"en"});
}

TEST_F(OnDeviceTranslatorTest, OnlyTheTranslationIsHandedOn)
{
    // The English answer carries a label, quotation marks and an explanation, and the other is
    // nothing but spaces. This checks that `translate` applies the cleaning that the table below
    // tests directly.
    model->setAnswer([](const std::string&, const std::string& target) -> std::optional<std::string> {
        if (target == "en") return "Translation: \"God is faithful.\" This means that God keeps his word.";
        return "   ";
    });
    auto out = run(request("Gott ist treu.", {"en", "uk"}));
    // An answer that is empty once cleaned is no translation.
    EXPECT_EQ(out.pieces, (std::vector<TranslationPiece>{{"en", "God is faithful."}}));
}

TEST(OnDeviceTranslatorCleaned, KeepsTheTranslationAlone)
{
    struct Row {
        std::string output;
        std::string source;
        std::string expected;
    };
    // The source decides how much stays. "Gott ist treu." is one sentence, so "He keeps his
    // promises." is dropped, while "Amen. Amen." keeps both. The dots in "3. Sunday" and "St.
    // Paul's" must not count as sentence ends, or the text would be cut there. Quotation marks and
    // brackets stay when the source has them too.
    for (const auto& row : std::vector<Row>{
             {"God is faithful.", "Gott ist treu.", "God is faithful."},
             {"  \"God is faithful.\"  ", "Gott ist treu.", "God is faithful."},
             {"\u201CGod is faithful\u201D.", "Gott ist treu.", "God is faithful."},
             {"\u00ABDieu est fid\u00E8le.\u00BB", "Gott ist treu.", "Dieu est fid\u00E8le."},
             {"English translation: God is faithful.", "Gott ist treu.", "God is faithful."},
             {"Here is the translation:\nGod is faithful.\n\nNote: literal.", "Gott ist treu.", "God is faithful."},
             {"God is faithful. He keeps his promises.", "Gott ist treu.", "God is faithful."},
             {"God is faithful (literally: true).", "Gott ist treu.", "God is faithful."},
             // What the source has stays.
             {"Jesus said: \"Follow me.\"", "Jesus sagte: \u201EFolge mir.\u201C", "Jesus said: \"Follow me.\""},
             {"Amen. Amen.", "Amen. Amen.", "Amen. Amen."},
             {"Read Mt. 5 and St. Paul's letter.", "Lest Mt. 5 und den Brief des Paulus.",
              "Read Mt. 5 and St. Paul's letter."},
             {"On the 3. Sunday we pray. Then we eat.", "Am 3. Sonntag beten wir.", "On the 3. Sunday we pray."},
             {"Who is he? He is the Lord! Truly.", "Wer ist er? Er ist der Herr!", "Who is he? He is the Lord!"},
             {"(God is faithful)", "(Gott ist treu)", "(God is faithful)"},
             {"", "Gott ist treu.", ""},
         })
        EXPECT_EQ(OnDeviceTranslator::cleaned(row.output, row.source), row.expected) << row.output;
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

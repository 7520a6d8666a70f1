// Speaker cards carried from one data folder to another, and the cards supplied with the program.
#include <gtest/gtest.h>

#include "core/control/ControllerError.hpp"
#include "core/control/SpeakerController.hpp"
#include "core/speakers/SpeakerProfileStore.hpp"
#include "core/util/Base64.hpp"
#include "core/util/BundledResources.hpp"
#include "core/util/JSON.hpp"
#include "engine/SessionRig.hpp"
#include "server/photo/PhotoCodec.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;

// Exercises a live session's speaker cards: moving them between data folders, refusing bad import
// files, preparing photos and installing supplied cards. A CardSession seeds its folder, starts,
// and then runs SpeakerController operations as coroutines, handing back their JSON replies. Its
// cards() reads speakers.json from disk, so the tests compare what was stored as well as what was
// answered. Where a later start matters, files read from one session's folder seed the next.
SpeakerProfile exchangeCard(const std::string& id, const std::string& name, std::size_t values)
{
    SpeakerProfile card;
    card.id = id;
    card.name = name;
    card.gender = "female";
    // With zero values the fingerprint and the enrolment fields stay unset, which gives a card
    // that has only a name and gender.
    if (values > 0) {
        card.embedding = std::vector<float>(values);
        // The values run 0, 0.125 up to 0.75 and start over. Eighths are exact in binary floating
        // point, so a fingerprint can be compared with plain equality after its trip through JSON.
        for (std::size_t i = 0; i < values; ++i) (*card.embedding)[i] = static_cast<float>(i % 7) / 8.0f;
        card.enrolledAt = 1'700'000'000;
        card.enrolledSeconds = 30;
        card.enrolledFrom = "datei";
    }
    return card;
}

std::string exchangePNG()
{
    // Larger than the 400 pixels of width expected of a stored photo, so that the reduction shows.
    RGBImage image(800, 600);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<std::uint8_t>(i % 199);
    return encodePNG(image).value();
}

struct CardSession : test::IdleService {
    // Everything is written before start(), so the session finds the files when it comes up.
    // Without cards no speakers.json is written here, unless the files bring one.
    explicit CardSession(const std::vector<SpeakerProfile>& cards = {},
                         const std::function<void(LiveSessionConfig&)>& adjust = {},
                         const std::map<std::string, std::string>& files = {})
    {
        if (!cards.empty()) test::writeText(dir / "speakers.json", SpeakerProfileStore::encode(cards));
        for (const auto& [name, text] : files) test::writeText(dir / name, text);
        start("", 0, adjust);
    }
    std::string raw(std::function<LiveSession::Task<std::string>()> op)
    {
        std::string reply;
        // The wrapper writes into the local reply by reference, so it has to finish before raw()
        // returns. The parameter op stays alive for the same time.
        await([&]() -> boost::asio::awaitable<void> { reply = co_await op(); });
        return reply;
    }
    JSON call(std::function<LiveSession::Task<std::string>()> op) { return JSON::parse(raw(std::move(op))); }
    // Returns the message of a refused import. A refusal of the wrong kind fails the test but
    // still yields its text; any other exception type passes through to the caller.
    std::string refusal(const std::string& body)
    {
        try {
            raw([&] { return session->roles().get<SpeakerController>()->importSpeakers(body); });
        } catch (const ControllerError& e) {
            EXPECT_EQ(e.kind(), ControllerError::Kind::badRequest);
            return e.what();
        }
        // An accepted import gives this text, which matches no expected message, so the comparison
        // fails with a readable reason.
        return "<keine Ablehnung>";
    }
    JSON exported()
    {
        return call([&] { return session->roles().get<SpeakerController>()->speakerCardsJSON(); });
    }
    JSON import(const std::string& body)
    {
        return call([&] { return session->roles().get<SpeakerController>()->importSpeakers(body); });
    }
    // Opens a new store on the file at each call, so changes made since the last call are seen.
    std::vector<SpeakerProfile> cards() { return SpeakerProfileStore(dir / "speakers.json").profiles(); }
};

TEST(LiveSessionSpeakerCards, AnExportCarriesCardsFingerprintsAndPhotosToAnotherFolder)
{
    CardSession from({exchangeCard("jaeger", "Pastorin Jäger", 256), exchangeCard("gast", "Gast", 0)});
    from.call([&] { return from.session->roles().get<SpeakerController>()->setSpeakerPhoto("jaeger", exchangePNG()); });
    const JSON exported = from.exported();
    ASSERT_TRUE(exported.is_array());
    ASSERT_EQ(exported.size(), 2u);
    // The export carries the image itself instead of the card's photo entry, and a card without a
    // photo has neither key.
    EXPECT_FALSE(exported[0].contains("photo"));
    EXPECT_TRUE(exported[0].contains("photoBase64"));
    EXPECT_FALSE(exported[1].contains("photoBase64"));
    EXPECT_EQ(exported[0]["embedding"].size(), 256u);

    CardSession to;
    const JSON answer = to.import(exported.dump());
    // The whole object is compared, so an extra or missing counter fails too. One photo is counted
    // because only the first card has one.
    EXPECT_EQ(answer["imported"], (JSON{{"added", 2}, {"updated", 0}, {"photos", 1}, {"photoFailed", JSON::array()}}));
    ASSERT_EQ(answer["profiles"].size(), 2u);
    const auto here = to.cards();
    const auto there = from.cards();
    ASSERT_EQ(here.size(), 2u);
    // Comparing by index also requires that the import keeps the order of the cards.
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(here[i].id, there[i].id);
        EXPECT_EQ(here[i].name, there[i].name);
        EXPECT_EQ(here[i].embedding, there[i].embedding);
        EXPECT_EQ(here[i].enrolledAt, there[i].enrolledAt);
    }
    ASSERT_TRUE(here[0].photo);
    EXPECT_FALSE(here[1].photo);
    // The photo is prepared again on the way in: a JPEG of its own, under a new name.
    const auto photo = base64Decode(to.exported()[0].value("photoBase64", std::string()));
    ASSERT_TRUE(photo);
    // A JPEG starts with these three bytes, while the photo that was set was a PNG.
    EXPECT_EQ(photo->substr(0, 3), std::string("\xFF\xD8\xFF"));
    const auto messages = to.logMessages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Sprecherkarten importiert: 2 neu, 0 aktualisiert, 1 Fotos"),
              1);

    // The same file again adds nothing.
    const JSON again = to.import(exported.dump());
    EXPECT_EQ(again["imported"]["added"], 0);
    EXPECT_EQ(again["imported"]["updated"], 2);
    EXPECT_EQ(to.cards().size(), 2u);
}

TEST(LiveSessionSpeakerCards, AnImportThatIsNoCardListChangesNothing)
{
    CardSession s;
    const JSON good = SpeakerProfileStore::encode({exchangeCard("a", "A", 0)});
    JSON third = JSON::parse(SpeakerProfileStore::encode({exchangeCard("a", "A", 0), exchangeCard("b", "B", 0)}));
    // Two good cards come first, then one without a name. The message counts from one, so index 2
    // is reported as entry 3.
    third.push_back(JSON{{"id", "c"}});
    const JSON shortPrint = JSON::parse(SpeakerProfileStore::encode({exchangeCard("k", "Kurz", 192)}));
    struct Case {
        std::string body, refusal;
    };
    const std::vector<Case> cases{
        {"{}", "Importdatei: Liste von Sprecherkarten nötig"},
        {R"({"karten":[]})", "Importdatei: Liste von Sprecherkarten nötig"},
        {"[1,2]", "Importdatei: Liste von Sprecherkarten nötig"},
        {"kein JSON", "Importdatei: Liste von Sprecherkarten nötig"},
        {"[]", "Importdatei ist leer"},
        {third.dump(), "Importdatei: Eintrag 3 ist keine Sprecherkarte (id und name nötig)"},
        {shortPrint.dump(), "„Kurz“: Fingerabdruck hat 192 statt 256 Werte"},
    };
    // All cases run against one session, so the empty store checked afterwards also proves that
    // the two good cards ahead of the bad third entry were not saved.
    for (const auto& c : cases) EXPECT_EQ(s.refusal(c.body), c.refusal) << c.body;
    EXPECT_TRUE(s.cards().empty());
    // The object form and an empty fingerprint are accepted.
    JSON wrapped{{"profiles", JSON::array({JSON{{"id", "leer"}, {"name", "Leer"}, {"embedding", JSON::array()}}})}};
    EXPECT_EQ(s.import(wrapped.dump())["imported"]["added"], 1);
    EXPECT_EQ(s.cards().size(), 1u);
}

TEST(LiveSessionSpeakerCards, APhotoAsDataURLBecomesASmallJPEGAndABadOneIsNamed)
{
    CardSession s;
    // Three kinds of photo text: a PNG behind a data URL prefix, valid base64 that holds no image,
    // and text that is not base64.
    const JSON list =
        JSON::array({JSON{{"id", "bild"},
                          {"name", "Mit Bild"},
                          {"photoBase64", "data:image/png;base64," + base64Encode(exchangePNG())}},
                     JSON{{"id", "kaputt"}, {"name", "Kaputt"}, {"photoBase64", base64Encode("kein Bild")}},
                     JSON{{"id", "unsinn"}, {"name", "Unsinn"}, {"photoBase64", "@@@"}}});
    const JSON answer = s.import(list.dump());
    EXPECT_EQ(answer["imported"]["photos"], 1);
    // Only the decoded text that is no image is named. The one that is not base64 is neither
    // counted nor listed, yet all three cards are stored.
    EXPECT_EQ(answer["imported"]["photoFailed"], JSON::array({"Kaputt"}));
    const auto messages = s.logMessages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Foto nicht lesbar: Kaputt"), 1);
    std::optional<fs::path> file;
    // This operation yields a path and not a JSON string, so it goes through await() directly.
    s.await([&]() -> boost::asio::awaitable<void> {
        file = co_await s.session->roles().get<SpeakerController>()->speakerPhotoFile("bild");
    });
    ASSERT_TRUE(file);
    const std::string jpeg = test::readText(*file);
    EXPECT_EQ(jpeg.substr(0, 3), std::string("\xFF\xD8\xFF"));
    // The limit of 4000 lies above both sides of the source picture, so the width of 400 is that
    // of the stored file and not a result of this call.
    const auto picture = uprightThumbnail(jpeg, 4000);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 400);
    EXPECT_EQ(s.cards().size(), 3u);
}

TEST(LiveSessionSpeakerCards, SuppliedCardsAreOfferedOnceEach)
{
    test::TempDir shared;
    const fs::path supplied = shared.path() / "Sprecherkarten.json";
    test::writeText(supplied,
                    SpeakerProfileStore::encode({exchangeCard("gast", "Gast", 0), exchangeCard("chor", "Chor", 0)}));
    auto bundled = [&](LiveSessionConfig& c) {
        c.bundledSpeakers = true;
        c.bundledSpeakersURL = supplied;
    };
    // Declared outside the block so that the files outlast the first session.
    std::map<std::string, std::string> kept;
    {
        CardSession first({}, bundled);
        EXPECT_EQ(first.cards().size(), 2u);
        // The marker lists the offered ids in sorted order, not in the order of the supplied file.
        EXPECT_EQ(JSON::parse(test::readText(first.dir / "speakers-bundled.json")), JSON::parse(R"(["chor","gast"])"));
        const auto messages = first.logMessages();
        EXPECT_EQ(std::count(messages.begin(), messages.end(), "Mitgelieferte Sprecherkarten angelegt: 2"), 1);
        first.call([&] { return first.session->roles().get<SpeakerController>()->deleteSpeaker("chor"); });
        // Read after the deletion: speakers.json no longer has "chor", but the marker still does,
        // and that keeps the card from being offered again.
        for (const char* name : {"speakers.json", "speakers-bundled.json"})
            kept[name] = test::readText(first.dir / name);
    }
    // A later version supplies one more; the deleted one stays deleted.
    test::writeText(supplied,
                    SpeakerProfileStore::encode({exchangeCard("gast", "Gast", 0), exchangeCard("chor", "Chor", 0),
                                                 exchangeCard("neu", "Neu", 0)}));
    CardSession second({}, bundled, kept);
    std::vector<std::string> ids;
    for (const auto& card : second.cards()) ids.push_back(card.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"gast", "neu"}));
    EXPECT_EQ(JSON::parse(test::readText(second.dir / "speakers-bundled.json")),
              JSON::parse(R"(["chor","gast","neu"])"));
    // All supplied cards there or offered before: the marker is written, nothing is logged.
    kept["speakers-bundled.json"] = "[]";
    // The store already holds "gast" while the marker is empty. The card is therefore not added a
    // second time, only entered in the marker.
    kept["speakers.json"] = test::readText(second.dir / "speakers.json");
    test::writeText(supplied, SpeakerProfileStore::encode({exchangeCard("gast", "Gast", 0)}));
    CardSession third({}, bundled, kept);
    EXPECT_EQ(JSON::parse(test::readText(third.dir / "speakers-bundled.json")), JSON::parse(R"(["gast"])"));
    for (const auto& m : third.logMessages()) EXPECT_FALSE(m.starts_with("Mitgelieferte")) << m;
}

TEST(LiveSessionSpeakerCards, TheCardsThatComeWithTheProgramAreInstalledOnce)
{
    const auto file = BundledResources::url("sprecher/Sprecherkarten.json");
    ASSERT_TRUE(file);
    const auto shipped = JSON::parse(test::readText(*file));
    ASSERT_TRUE(shipped.is_array());
    std::vector<std::string> expected;
    for (const auto& card : shipped) expected.push_back(card.at("id"));
    // With an empty list the comparisons below would pass without showing that anything was
    // installed.
    ASSERT_FALSE(expected.empty());
    // No bundledSpeakersURL is set here, so the session has to find the program's own file.
    CardSession s({}, [](LiveSessionConfig& c) { c.bundledSpeakers = true; });
    std::vector<std::string> ids;
    for (const auto& card : s.cards()) ids.push_back(card.id);
    EXPECT_EQ(ids, expected);
    EXPECT_TRUE(s.logged("Mitgelieferte Sprecherkarten angelegt: " + std::to_string(expected.size())));
    // The cards are expected in file order but the marker in sorted order, hence the separate
    // copy.
    std::vector<std::string> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(JSON::parse(test::readText(s.dir / "speakers-bundled.json")), JSON(sorted));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

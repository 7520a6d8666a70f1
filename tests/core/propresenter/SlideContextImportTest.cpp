/*
 * Runs the slide import against a fake ProPresenter host and checks what ends up in the resulting
 * context. A test first fills the fake with presentations, playlists and libraries and may force a
 * status for single paths, then imports either everything or one playlist, and finally looks at
 * names, texts, request counts and log lines. The import itself is a coroutine, which the helpers
 * run to its end, so a test can check results right after the call. Forced statuses, request
 * counts and logged lines persist in a Host between imports, so the order of steps within a test
 * matters.
 */
#include <gtest/gtest.h>

#include "core/propresenter/ProPresenterClient.hpp"
#include "core/propresenter/ProPresenterError.hpp"
#include "core/propresenter/SlideContext.hpp"
#include "fakes/FakeProPresenter.hpp"
#include "support/RunAwaitable.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;

// A host with the import's requests counted, and a recogniser that reads "BILD x" as "x".
struct Host {
    test::FakeProPresenter fake;
    int recognitions = 0;
    std::vector<std::string> logged;

    ProPresenterClient client() const { return ProPresenterClient(ProPresenterEndpoint{"127.0.0.1", fake.port()}); }
    // The returned function holds a pointer to this Host and must not be run after the Host is
    // gone.
    SlideOCRFunction ocr()
    {
        return [this](std::string image) -> asio::awaitable<SlideReading> {
            // Counted when the recognition really runs, not when the function is handed out.
            ++recognitions;
            // Cuts off the five characters of "BILD ", so "BILD Text 0" reads as "Text 0". An
            // image shorter than that would make substr throw.
            co_return SlideReading{image.substr(5), 0.9};
        };
    }
    // A presentation of `slides` slides with texts "<uuid>.<n>".
    void song(const std::string& uuid, int slides)
    {
        std::vector<test::FakeSlide> list;
        for (int s = 0; s < slides; ++s) list.push_back({uuid + "." + std::to_string(s)});
        fake.addPresentation(uuid, "Lied " + uuid, {{"Strophe", std::move(list)}});
    }
    SlideContext importAll(bool libraries, bool withOCR = true, std::int64_t maxSlides = 300, std::int64_t maxOCR = 50)
    {
        // Left empty when withOCR is false, which tells the import that there is no recogniser.
        SlideOCRFunction recogniser;
        if (withOCR) recogniser = ocr();
        return test::runAwaitable(SlideContext::importAll(client(), libraries, recogniser, maxSlides, maxOCR,
                                                          [this](const std::string& line) { logged.push_back(line); }));
    }
    ContextPlaylist importPlaylist(const std::string& id, std::int64_t maxSlides = 300, std::int64_t maxOCR = 50)
    {
        // The playlist record is made by hand, so the host's list of playlists is not consulted
        // and a failure reaches the caller as an exception instead of a log line.
        return test::runAwaitable(SlideContext::importFromPlaylist(ProPresenterPlaylist{id, "Liste " + id}, client(),
                                                                   ocr(), maxSlides, maxOCR));
    }
};

std::vector<std::string> namesOf(const SlideContext& context)
{
    std::vector<std::string> out;
    for (const auto& p : context.playlists) out.push_back(p.name);
    return out;
}

// Flattens all presentations in order, so a comparison also shows where a slide budget ran out.
std::vector<std::string> textsOf(const ContextPlaylist& playlist)
{
    std::vector<std::string> out;
    for (const auto& p : playlist.presentations)
        for (const auto& s : p.slides) out.push_back(s.text);
    return out;
}

TEST(SlideContextImport, EveryPlaylistThenEveryLibraryAndUnreadableOnesLeftOut)
{
    Host host;
    host.song("A", 2);
    host.song("B", 1);
    host.fake.addPlaylist("L-1", "Vorher", {{"A", "Lied A"}});
    host.fake.addPlaylist("L-2", "Kaputt", {{"B", "Lied B"}});
    host.fake.addPlaylist("L-3", "Leer", {});
    host.fake.addPlaylist("L-4", "Nachher", {{"A", "Lied A"}});
    host.fake.addLibrary("LIB", "Lieder", {{"B", "Lied B"}});
    // Only the reading of this playlist fails; its presentation B stays readable and is later
    // imported through the library.
    host.fake.forceStatus("v1/playlist/L-2", 500);

    const auto plain = host.importAll(false);
    // An empty playlist that could be read is kept, unlike one whose reading failed.
    EXPECT_EQ(namesOf(plain), (std::vector<std::string>{"Vorher", "Leer", "Nachher"}));
    // The list left out is named in the log, with its reason.
    ASSERT_EQ(host.logged.size(), 1u);
    // rfind with position 0 only matches at the start, which makes this a prefix test. The size
    // check after it demands that some reason follows the prefix.
    EXPECT_EQ(host.logged[0].rfind("ProPresenter: Playlist „Kaputt“ nicht gelesen: ", 0), 0u) << host.logged[0];
    EXPECT_GT(host.logged[0].size(), std::string("ProPresenter: Playlist „Kaputt“ nicht gelesen: ").size());
    EXPECT_TRUE(plain.playlists[1].presentations.empty());
    // Without the library option the host is not even asked for its libraries.
    EXPECT_EQ(host.fake.requestCount("v1/libraries"), 0u);
    // The same presentation in two playlists is read for each.
    EXPECT_EQ(host.fake.requestCount("v1/presentation/A"), 2u);
    EXPECT_GT(plain.createdAt, 1.6e9);

    const auto withLibraries = host.importAll(true);
    // Libraries come after all playlists, in the same list.
    EXPECT_EQ(namesOf(withLibraries), (std::vector<std::string>{"Vorher", "Leer", "Nachher", "Lieder"}));
    EXPECT_EQ(textsOf(withLibraries.playlists.back()), (std::vector<std::string>{"B.0"}));
    EXPECT_TRUE(withLibraries.preparedVerses.empty());

    host.fake.forceStatus("v1/library/LIB", 500);
    // The two imports before this each logged the unreadable playlist. After clearing, the next
    // one logs exactly two lines: the playlist first, then the library.
    host.logged.clear();
    EXPECT_EQ(namesOf(host.importAll(true)), (std::vector<std::string>{"Vorher", "Leer", "Nachher"}));
    ASSERT_EQ(host.logged.size(), 2u);
    EXPECT_EQ(host.logged[1].rfind("ProPresenter: Bibliothek „Lieder“ nicht gelesen: ", 0), 0u) << host.logged[1];

    // Without the lists themselves there is nothing to import.
    host.fake.forceStatus("v1/libraries", 500);
    // A single unreadable playlist or library is skipped, but a failure to get the list of
    // libraries ends the whole import, although the playlists were readable.
    EXPECT_THROW(host.importAll(true), ProPresenterError);
    host.fake.forceStatus("v1/playlists", 500);
    EXPECT_THROW(host.importAll(false), ProPresenterError);
}

TEST(SlideContextImport, PresentationFailuresSkipOrEndTheList)
{
    struct Case {
        const char* what;
        std::vector<int> statuses; // per entry: 200 read, other forced, 0 a dropped connection
        bool fails;
        std::size_t presentations;
    };
    // In the second case three dropped connections come before any success, so the list fails even
    // though the fourth entry could be read. In the third case P2 is read after two drops, and the
    // three later drops no longer matter: P2 and P6 make 2. In the last case only the two zeros
    // count, which stays below three, and P4 is read.
    const Case cases[] = {
        {"ten host errors are only skipped", std::vector<int>(10, 404), false, 0},
        {"three transport failures first end the list", {0, 0, 0, 200}, true, 0},
        {"a read presentation keeps later failures from ending it", {0, 0, 200, 0, 0, 0, 200}, false, 2},
        {"unreadable replies are not counted", {500, 0, 404, 0, 200}, false, 1},
    };
    for (const auto& c : cases) {
        // A new host for each case, so forced statuses and request counts do not carry over.
        Host host;
        std::vector<std::pair<std::string, std::string>> items;
        for (std::size_t i = 0; i < c.statuses.size(); ++i) {
            const std::string uuid = "P" + std::to_string(i);
            host.song(uuid, 1);
            if (c.statuses[i] != 200) host.fake.forceStatus("v1/presentation/" + uuid, c.statuses[i]);
            items.emplace_back(uuid, "");
        }
        host.fake.addPlaylist("L", "Gottesdienst", items);
        if (c.fails) {
            // The same failing list throws when imported alone, while the import of everything
            // catches the error and leaves the list out.
            EXPECT_ANY_THROW(host.importPlaylist("L")) << c.what;
            EXPECT_TRUE(host.importAll(false).playlists.empty()) << c.what;
        } else {
            EXPECT_EQ(host.importPlaylist("L").presentations.size(), c.presentations) << c.what;
        }
        // Each entry is asked for once per import, however it ends.
        EXPECT_GE(host.fake.requestCount("v1/presentation/P" + std::to_string(c.fails ? 2 : c.statuses.size() - 1)), 1u)
            << c.what;
    }
}

TEST(SlideContextImport, SlideAndRecognitionBudgetsPerList)
{
    Host host;
    // Five slides, two of them disabled. Disabled ones must not use up the budget, otherwise A
    // alone would exhaust the 5 set below.
    host.fake.addPresentation("A", "A", {{"", {{"a0"}, {"x", "", false}, {"a1"}, {"x", "", false}, {"a2"}}}});
    host.song("B", 4);
    host.song("C", 1);
    host.fake.addPlaylist("L-1", "Eins", {{"A", ""}, {"B", ""}, {"C", ""}});
    host.fake.addPlaylist("L-2", "Zwei", {{"C", ""}});
    const auto context = host.importAll(false, true, 5);
    // A takes three of the five, leaving two for B, whose other two slides are cut off. Nothing
    // remains for C in this playlist.
    EXPECT_EQ(textsOf(context.playlists[0]), (std::vector<std::string>{"a0", "a1", "a2", "B.0", "B.1"}));
    EXPECT_EQ(host.fake.requestCount("v1/presentation/C"), 1u) << "only for the second playlist, which starts again";
    EXPECT_EQ(textsOf(context.playlists[1]), (std::vector<std::string>{"C.0"}));

    // With a budget of 0 no presentation is requested, so the count for A stays at the 1 from the
    // import before.
    host.importAll(false, true, 0);
    EXPECT_EQ(host.fake.requestCount("v1/presentation/A"), 1u);

    // Picture-only slides: two recognitions per list, none without a recogniser; an enabled
    // slide that gives no record still counts toward the slide budget.
    Host pictures;
    pictures.fake.addPresentation("P", "Bilder", {{"", {{""}, {""}, {""}}}});
    for (int s = 0; s < 3; ++s) pictures.fake.setThumbnail("P", s, "BILD Text " + std::to_string(s));
    pictures.fake.addPlaylist("L-1", "Eins", {{"P", ""}});
    pictures.fake.addPlaylist("L-2", "Zwei", {{"P", ""}});
    // At most two recognitions per list: the third picture is left unread in both playlists, and 2
    // + 2 gives the 4 counted below. The second playlist reads the same pictures anew.
    const auto read = pictures.importAll(false, true, 300, 2);
    EXPECT_EQ(textsOf(read.playlists[0]), (std::vector<std::string>{"Text 0", "Text 1"}));
    EXPECT_EQ(textsOf(read.playlists[1]), (std::vector<std::string>{"Text 0", "Text 1"}));
    EXPECT_EQ(read.playlists[0].presentations[0].slides[0].source, SlideTextSource::ocr);
    EXPECT_EQ(pictures.recognitions, 4);
    // Remembered because the import above already fetched thumbnails. Without a recogniser the
    // number must not grow.
    const auto before = pictures.fake.requestCount("v1/presentation/P/thumbnail");
    EXPECT_EQ(textsOf(pictures.importAll(false, false).playlists[0]), std::vector<std::string>{});
    EXPECT_EQ(pictures.fake.requestCount("v1/presentation/P/thumbnail"), before);
    EXPECT_EQ(pictures.importAll(false, false, 2).slideCount(), 0);
}

TEST(SlideContextImport, ReferencesFromTextLabelsAndEntryNames)
{
    Host host;
    // Each slide is given as text, then label. The second has no text and is kept because of its
    // label; the third gets its passage from the label, since "Amen" names none.
    host.fake.addPresentation(
        "R", "Lesung", {{"", {{"Johannes 3,16", "Johannes_3_16"}, {"", "Römer_8_28"}, {"Amen", "Johannes_3_17"}}}});
    host.fake.addPresentation("E", "Ohne Text", {{"", {{""}}}});
    host.fake.addPresentation("N", "Eigener Name", {{"", {{"Halleluja"}}}});
    // The entry name has two uses here: "Psalm_23_1" supplies a passage for a presentation without
    // text, and an empty name is replaced by the presentation's own. A name of spaces is not empty
    // and stays as it is.
    host.fake.addPlaylist("L", "Lesungen", {{"R", "Lesung"}, {"E", "Psalm_23_1"}, {"N", ""}, {"N", "   "}});
    const auto playlist = host.importPlaylist("L");
    // Ends the test on a wrong size, because the fixed indices below would otherwise reach past
    // the vector.
    ASSERT_EQ(playlist.presentations.size(), 4u);

    const auto& slides = playlist.presentations[0].slides;
    ASSERT_EQ(slides.size(), 3u);
    ASSERT_EQ(slides[0].references.size(), 1u) << "the text's and the label's John 3:16 are one";
    EXPECT_EQ(slides[1].text, "");
    EXPECT_EQ(slides[1].source, SlideTextSource::api);
    EXPECT_EQ(slides[1].confidence, 1.0);
    ASSERT_EQ(slides[1].references.size(), 1u);
    EXPECT_EQ(slides[1].references[0].chapter, 8);
    ASSERT_EQ(slides[2].references.size(), 1u);
    EXPECT_EQ(slides[2].references[0].verseStart, 17);

    const auto& named = playlist.presentations[1];
    ASSERT_EQ(named.slides.size(), 1u) << "a passage named by the entry stands for a slide";
    EXPECT_EQ(named.slides[0].index, 0);
    EXPECT_EQ(named.slides[0].text, "");
    // at() throws if no reference was found, where [] would be undefined behaviour; the size is
    // not checked beforehand here.
    EXPECT_EQ(named.slides[0].references.at(0).chapter, 23);

    EXPECT_EQ(playlist.presentations[2].name, "Eigener Name");
    EXPECT_EQ(playlist.presentations[3].name, "   ");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

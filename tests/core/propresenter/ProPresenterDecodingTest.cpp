/*
 * Checks how the text of a ProPresenter reply is turned into the program's records. Each test
 * hands literal replies to functions of ProPresenterDecoding and compares what comes back, so no
 * host or connection is involved and the tests share no state. Three outcomes are kept apart: a
 * value, an empty result (std::nullopt or an empty container) when the reply has nothing to offer,
 * and a ProPresenterError of kind badResponse when its shape is wrong. Which irregularity leads to
 * which outcome differs from function to function, and those differences are what a change to the
 * decoder must preserve.
 */
#include "core/propresenter/ProPresenterDecoding.hpp"

#include <gtest/gtest.h>

#include "core/propresenter/ProPresenterError.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// Keeps the order of the lists, so one vector comparison checks both which playlists were picked
// and in what sequence.
std::vector<std::string> names(const std::vector<ProPresenterPlaylist>& lists)
{
    std::vector<std::string> out;
    for (const auto& l : lists) out.push_back(l.name);
    return out;
}

// Takes a callable so that the decoding runs inside the try block. Only ProPresenterError is
// caught here; an exception of another type leaves the function and fails the calling test.
void expectBadResponse(const std::function<void()>& read)
{
    try {
        read();
        ADD_FAILURE() << "no failure";
    } catch (const ProPresenterError& e) {
        EXPECT_EQ(e.kind(), ProPresenterError::Kind::badResponse);
    }
}

TEST(ProPresenterDecoding, PlaylistTreeInPreOrder)
{
    // Groups are walked but not returned: F leads to B, then through G to D, before C follows at
    // the top level. E is dropped because "Playlist" does not match "playlist" in case. The last
    // node has neither id nor field_type, yet its children are still visited, which yields H.
    const auto tree = R"([
        {"id":{"uuid":"F","name":"Ordner"},"field_type":"group","children":[
            {"id":{"uuid":"B","name":"B"},"field_type":"playlist"},
            {"id":{"uuid":"G","name":"Unterordner"},"field_type":"group","children":[
                {"id":{"uuid":"D","name":"D"},"field_type":"playlist"}]}]},
        {"id":{"uuid":"C","name":"C"},"field_type":"playlist","children":[]},
        {"id":{"uuid":"E","name":"E"},"field_type":"Playlist"},
        {"children":[{"id":{"uuid":"H","name":"H"},"field_type":"playlist"}]}])";
    EXPECT_EQ(names(ProPresenterDecoding::playlists(tree)), (std::vector<std::string>{"B", "D", "C", "H"}));
}

TEST(ProPresenterDecoding, OneMalformedNodeFailsTheTree)
{
    // A playlist without a name is an error rather than a skipped entry. The same goes for an
    // object at the top level instead of an array, and for text that is not JSON.
    expectBadResponse([] { ProPresenterDecoding::playlists(R"([{"id":{"uuid":"A"},"field_type":"playlist"}])"); });
    expectBadResponse([] { ProPresenterDecoding::playlists(R"({"id":{"uuid":"A","name":"A"}})"); });
    expectBadResponse([] { ProPresenterDecoding::playlists("kein JSON"); });
    EXPECT_TRUE(ProPresenterDecoding::playlists("[]").empty());
}

TEST(ProPresenterDecoding, PlaylistItemsKeepOnlyPresentations)
{
    // The entry's uuid comes from presentation_info, not from the item's own id, so the first item
    // gives "P1" and not "1". Items 2 and 3 call themselves presentations but carry no
    // presentation_uuid; they are dropped without an error.
    const auto items = ProPresenterDecoding::playlistEntries(R"({"items":[
        {"id":{"uuid":"1","name":"Lied"},"type":"presentation","presentation_info":{"presentation_uuid":"P1"}},
        {"id":{"uuid":"2","name":"Ohne Info"},"type":"presentation"},
        {"id":{"uuid":"3","name":"Leere Info"},"type":"presentation","presentation_info":{}},
        {"id":{"uuid":"4","name":"Kopf"},"type":"header"},
        {"id":{"uuid":"5","name":"Predigt"},"type":"presentation","presentation_info":{"presentation_uuid":"P2"}}]})");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], (ProPresenterPlaylistEntry{"P1", "Lied"}));
    EXPECT_EQ(items[1], (ProPresenterPlaylistEntry{"P2", "Predigt"}));
    EXPECT_TRUE(ProPresenterDecoding::playlistEntries("{}").empty());
}

TEST(ProPresenterDecoding, SlidesAreNumberedAcrossGroups)
{
    // The index runs on from group to group: a is 0, b is 1, the empty group uses up no number,
    // and c is 2. The disabled slide b stays in the list, so the numbers after it do not shift.
    const auto p = ProPresenterDecoding::presentation(R"({"presentation":{"id":{"uuid":"U","name":"Lied"},"groups":[
        {"name":"Strophe","slides":[{"text":"a"},{"text":"b","enabled":false}]},
        {"name":"Leer","slides":[]},
        {"name":"Refrain","slides":[{"text":"c","label":"L"}]}]}})");
    ASSERT_TRUE(p);
    ASSERT_EQ(p->slides.size(), 3u);
    // A missing label becomes "", and a slide without "enabled" counts as enabled, as the next
    // comparison shows.
    EXPECT_EQ(p->slides[1], (ProPresenterSlide{1, "", "b", false, "Strophe"}));
    EXPECT_EQ(p->slides[2], (ProPresenterSlide{2, "L", "c", true, "Refrain"}));
    EXPECT_EQ(p->name, "Lied");
}

TEST(ProPresenterDecoding, SlideTextLineBreaks)
{
    // Line breaks at both ends are cut off, while leading spaces survive. A lone \r counts as a
    // break too and becomes \n.
    EXPECT_EQ(ProPresenterDecoding::slideText("\r\nAmen\r\n"), "Amen");
    EXPECT_EQ(ProPresenterDecoding::slideText("  Amen"), "  Amen");
    EXPECT_EQ(ProPresenterDecoding::slideText("Amen\rHalleluja"), "Amen\nHalleluja");
    // Each \r\n pair turns into one \n, so the blank line between a and b is kept as exactly two
    // breaks instead of four.
    EXPECT_EQ(ProPresenterDecoding::slideText("a\r\n\r\nb\n"), "a\n\nb");
}

TEST(ProPresenterDecoding, PresentationNoneIsNoError)
{
    // A missing presentation, a null one and one without an id all mean that there is none. A uuid
    // of the wrong type is a bad reply instead.
    EXPECT_EQ(ProPresenterDecoding::presentation(R"({})"), std::nullopt);
    EXPECT_EQ(ProPresenterDecoding::presentation(R"({"presentation":null})"), std::nullopt);
    EXPECT_EQ(ProPresenterDecoding::presentation(R"({"presentation":{"groups":[]}})"), std::nullopt);
    expectBadResponse([] { ProPresenterDecoding::presentation(R"({"presentation":{"id":{"uuid":5}}})"); });
}

TEST(ProPresenterDecoding, SlideIndexPrefersPresentationIndex)
{
    // With both objects present, index and uuid are taken together from presentation_index, giving
    // 4 and "B". The presentation object serves when presentation_index is absent.
    const auto both = ProPresenterDecoding::slideIndex(R"({"presentation":{"index":1,"presentation_id":{"uuid":"A"}},
        "presentation_index":{"index":4,"presentation_id":{"uuid":"B"}}})");
    EXPECT_EQ(both, (ProPresenterSlideIndex{4, "B"}));
    const auto one = ProPresenterDecoding::slideIndex(R"({"presentation":{"index":1,"presentation_id":{"uuid":"A"}}})");
    EXPECT_EQ(one, (ProPresenterSlideIndex{1, "A"}));
    EXPECT_EQ(ProPresenterDecoding::slideIndex("{}"), std::nullopt);
    expectBadResponse([] { ProPresenterDecoding::slideIndex(R"({"presentation_index":{"index":"x"}})"); });
}

TEST(ProPresenterDecoding, ActiveAndFocusedPlaylist)
{
    // The playlist's uuid decides whether there is a result: a missing name becomes "", a missing
    // item leaves the item name unset, but an item without a playlist gives nothing. The focused
    // playlist sits at the top level of its reply, not below "presentation".
    EXPECT_EQ(ProPresenterDecoding::activePlaylist(R"({"presentation":{"playlist":{"uuid":"U","name":"N"}}})"),
              (ProPresenterActivePlaylist{"U", "N", std::nullopt}));
    EXPECT_EQ(ProPresenterDecoding::activePlaylist(
                  R"({"presentation":{"playlist":{"uuid":"U"},"item":{"uuid":"I","name":"Predigt"}}})"),
              (ProPresenterActivePlaylist{"U", "", "Predigt"}));
    EXPECT_EQ(ProPresenterDecoding::activePlaylist(R"({"presentation":{"item":{"name":"x"}}})"), std::nullopt);
    EXPECT_EQ(ProPresenterDecoding::focusedPlaylist(R"({"playlist":{"uuid":"F","name":"Fokus"}})"),
              (ProPresenterActivePlaylist{"F", "Fokus", std::nullopt}));
    EXPECT_EQ(ProPresenterDecoding::focusedPlaylist(R"({})"), std::nullopt);
}

TEST(ProPresenterDecoding, LibrariesAndTheirItems)
{
    // A library needs its uuid, while the name may be missing. Library items hold uuid and name
    // directly, without the id and presentation_info objects of playlist items, yet end up in the
    // same entry record.
    EXPECT_EQ(ProPresenterDecoding::libraries(R"([{"uuid":"L1"},{"uuid":"L2","name":"Lieder"}])"),
              (std::vector<ProPresenterLibrary>{{"L1", ""}, {"L2", "Lieder"}}));
    expectBadResponse([] { ProPresenterDecoding::libraries(R"([{"name":"ohne"}])"); });
    EXPECT_EQ(ProPresenterDecoding::libraryItems(R"({"items":[{"uuid":"P","name":"Lied"},{"uuid":"Q"}]})"),
              (std::vector<ProPresenterPlaylistEntry>{{"P", "Lied"}, {"Q", ""}}));
}

TEST(ProPresenterDecoding, TimeValues)
{
    struct Case {
        const char* json;
        std::optional<double> seconds;
    };
    // Parts are weighted from the right: 1:02:03 is 3600 + 120 + 3 = 3723. The minus in "-0:30"
    // applies to the whole value, a comma works as decimal point, and the empty part in "1::2" is
    // skipped, giving 60 + 2 rather than 3602. Surrounding spaces are accepted, a line break is
    // not.
    const Case cases[] = {
        {R"("1:02:03")", 3723}, {R"("-0:30")", -30}, {R"("+5")", 5},   {R"("1,5")", 1.5}, {R"("1::2")", 62},
        {R"("1:2:3:4")", {}},   {R"("")", {}},       {R"("abc")", {}}, {"12.5", 12.5},    {"true", {}},
        {R"(" 7 ")", 7},        {R"("7 s")", {}},    {"null", {}},     {R"("\n7")", {}},
    };
    for (const auto& c : cases) {
        const JSON value = JSON::parse(c.json);
        EXPECT_EQ(ProPresenterDecoding::seconds(&value), c.seconds) << c.json;
    }
    // A null pointer gives no value, just like a JSON null.
    EXPECT_EQ(ProPresenterDecoding::seconds(nullptr), std::nullopt);
}

TEST(ProPresenterDecoding, TimerElementsAreReadTolerantly)
{
    // The second element has neither id nor name and the third is no object, so both are dropped.
    // The fourth shows that the uuid may also stand outside "id", and that a state or time of the
    // wrong type is blanked without losing the timer.
    const auto timers = ProPresenterDecoding::timers(R"({"timers":[
        {"id":{"uuid":"u1"},"name":"Countdown","time":"0:59","state":"Running"},
        {"state":"running"},
        5,
        {"uuid":"u3","name":"Predigt","state":7,"time":true}]})");
    ASSERT_EQ(timers.size(), 2u);
    EXPECT_EQ(timers[0], (ProPresenterTimer{"u1", "Countdown", 59.0, "Running", std::nullopt}));
    EXPECT_EQ(timers[1], (ProPresenterTimer{"u3", "Predigt", std::nullopt, "", std::nullopt}));
    // A bare array is accepted as well, and a name alone is enough to keep a timer. Valid JSON
    // without a list gives no timers; broken JSON is an error.
    EXPECT_EQ(ProPresenterDecoding::timers(R"([{"name":"A"}])").size(), 1u);
    EXPECT_TRUE(ProPresenterDecoding::timers("3").empty());
    expectBadResponse([] { ProPresenterDecoding::timers("{"); });
}

TEST(ProPresenterDecoding, TimerKinds)
{
    // The uuid is upper-cased to form the key, so lookups must use the same form. The presence of
    // a field decides the kind, whatever its value: "elapsed" counts although it is null. Timer f
    // names no kind and g has its uuid outside "id", so neither appears.
    const auto kinds = ProPresenterDecoding::timerKinds(R"([
        {"id":{"uuid":"ab-c"},"countdown":{}},
        {"id":{"uuid":"d"},"elapsed":null},
        {"id":{"uuid":"e"},"count_down_to_time":1},
        {"id":{"uuid":"f"}},
        {"uuid":"g","countdown":{}}])");
    EXPECT_EQ(kinds, (std::map<std::string, bool>{{"AB-C", true}, {"D", false}, {"E", true}}));
    EXPECT_EQ(ProPresenterDecoding::timerKinds(R"({"timers":[{"id":{"uuid":"ab-c"},"countdown":{}}]})"),
              (std::map<std::string, bool>{{"AB-C", true}}));
    expectBadResponse([] { ProPresenterDecoding::timerKinds("5"); });
}

TEST(ProPresenterDecoding, Transport)
{
    EXPECT_EQ(ProPresenterDecoding::transport(""), std::nullopt);
    EXPECT_EQ(ProPresenterDecoding::transport(R"({"name":""})"), std::nullopt);
    EXPECT_EQ(ProPresenterDecoding::transport(R"({"name":"Countdown.mp4","duration":"3:00"})"),
              (ProPresenterTransport{"Countdown.mp4", 180.0, false}));
    // The body may be a bare number, a quoted time or an object. An unquoted 1:23 is not valid
    // JSON and gives no value instead of an error, whereas the quoted form is 60 + 23 = 83
    // seconds.
    EXPECT_EQ(ProPresenterDecoding::transportTime("12.5\n"), 12.5);
    EXPECT_EQ(ProPresenterDecoding::transportTime("1:23"), std::nullopt);
    EXPECT_EQ(ProPresenterDecoding::transportTime(R"("1:23")"), 83.0);
    EXPECT_EQ(ProPresenterDecoding::transportTime(R"({"current_time":7})"), 7.0);
    // A null "time" yields nothing; "position" does not step in for it.
    EXPECT_EQ(ProPresenterDecoding::transportTime(R"({"time":null,"position":3})"), std::nullopt);
}

TEST(ProPresenterDecoding, StatusStreamObjects)
{
    // An object cut off in the middle gives std::nullopt rather than an exception. The data of a
    // complete one is handed on as JSON text, to be decoded by whoever knows the url.
    EXPECT_EQ(ProPresenterDecoding::statusUpdate(R"({"url":"presentation/slide_index",)"), std::nullopt);
    EXPECT_EQ(ProPresenterDecoding::statusUpdate(R"({"url":"a","data":{"x":1}})"),
              (ProPresenterStatusUpdate{"a", R"({"x":1})"}));
    EXPECT_EQ(ProPresenterDecoding::statusUpdate(R"({"url":"a"})"), (ProPresenterStatusUpdate{"a", std::nullopt}));
    EXPECT_EQ(ProPresenterDecoding::statusUpdate(R"({"data":1})"), std::nullopt);
    // Two levels of absence are distinguished: the outer optional tells whether the object could
    // be read, the inner update whether it names a slide. A null index is therefore a valid
    // message without an update, while the truncated text below is no message at all.
    const auto none = ProPresenterDecoding::streamedSlideIndex(R"({"presentation_index":null})");
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->update);
    EXPECT_FALSE(ProPresenterDecoding::streamedSlideIndex(R"({"presentation_index":)"));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

/*
 * Checks how the text of a speaker answer becomes a list of PlatformSpeaker values, and how one
 * value derives its voice text and its details flag. The parsing tests hand JSON to the static
 * list function, which meets unusable input with an empty or shorter list. The other tests build a
 * speaker by hand and change one field after another, so their checks depend on the order of the
 * lines.
 */
#include "core/platform_client/PlatformSpeaker.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

std::vector<std::string> ids(std::string_view bytes)
{
    std::vector<std::string> out;
    for (const auto& s : PlatformSpeaker::list(bytes)) out.push_back(s.id);
    return out;
}

TEST(PlatformSpeaker, BrokenAnswersGiveNoSpeakers)
{
    for (std::string_view bytes : {"kein json", "[]", "{}", R"({"sprecher":[]})", R"({"sprecher":{"id":"a"}})", "null"})
        EXPECT_TRUE(PlatformSpeaker::list(bytes).empty()) << bytes;
}

TEST(PlatformSpeaker, ListWithOneBrokenProfile)
{
    // The x delimiter is needed because the clone's name ends in a bracket followed by a quote,
    // which would close a plain raw string. p2 is dropped for its missing name; the unknown key
    // "neu" is ignored.
    auto list = PlatformSpeaker::list(
        R"x({"sprecher":[{"id":"p1","name":"Anna","farbe":3,"stimmeName":"Rachel","klonName":"Anna (Klon)",)x"
        R"("klonAktiv":true,"sichtbar":true,"bild":"b/1.jpg","tempo":"ruhig","tempoBeschleunigen":false,)"
        R"("akzent":"gb","begriffe":"Gnade","herkunft":true,"neu":1},{"id":"p2"},{"id":"p3","name":"Bert"}]})");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], (PlatformSpeaker{"p1", "Anna", 3, "Rachel", "Anna (Klon)", true, true, "b/1.jpg", "ruhig", false,
                                        "gb", "Gnade", true}));
    EXPECT_EQ(list[1], (PlatformSpeaker{"p3", "Bert"}));
}

TEST(PlatformSpeaker, WrongKindsLeaveOneProfileOut)
{
    EXPECT_EQ(ids(R"({"sprecher":[{"id":"a","name":"A","klonAktiv":"ja"},{"id":"b","name":"B"}]})"),
              std::vector<std::string>{"b"});
    // A fraction is no colour and drops the profile, while null counts as not given.
    EXPECT_EQ(ids(R"({"sprecher":[{"id":"a","name":"A","farbe":3.5},{"id":"b","name":"B","farbe":null}]})"),
              std::vector<std::string>{"b"});
    EXPECT_FALSE(PlatformSpeaker::list(R"({"sprecher":[{"id":"b","name":"B","farbe":null}]})")[0].color);
    EXPECT_EQ(ids(R"({"sprecher":[null,7,"x",{"id":1,"name":"A"},{"id":"c","name":"C"}]})"),
              std::vector<std::string>{"c"});
    EXPECT_EQ(
        ids(R"({"sprecher":[{"id":"a","name":"A","sichtbar":false},{"id":"b","name":"B"},{"id":"c","name":"C","sichtbar":true}]})"),
        (std::vector<std::string>{"b", "c"}));
}

TEST(PlatformSpeaker, VoiceText)
{
    PlatformSpeaker s{"p", "P"};
    EXPECT_EQ(s.voiceText(), "");
    s.voiceName = "Rachel";
    EXPECT_EQ(s.voiceText(), "Rachel");
    // cloneActive has not been touched yet, so its initial value lets the clone's name win; false
    // turns that off.
    s.cloneName = "Klon";
    EXPECT_EQ(s.voiceText(), "Klon");
    s.cloneActive = false;
    EXPECT_EQ(s.voiceText(), "Rachel");
    s.cloneActive = true;
    s.cloneName = "";
    EXPECT_EQ(s.voiceText(), "Rachel");
}

TEST(PlatformSpeaker, Details)
{
    PlatformSpeaker s{"p", "P"};
    EXPECT_FALSE(s.hatDetails());
    // Automatic tempo, empty terms and the accent "us" do not count as details.
    s.tempo = "auto";
    s.terms = "";
    EXPECT_FALSE(s.hatDetails());
    s.accent = "us";
    EXPECT_FALSE(s.hatDetails());
    s.accent = "gb";
    EXPECT_TRUE(s.hatDetails());
    s.accent.reset();
    s.tempo = "zuegig";
    EXPECT_TRUE(s.hatDetails());
    s.tempo.reset();
    s.terms = "Abendmahl";
    EXPECT_TRUE(s.hatDetails());
    EXPECT_EQ(PlatformSpeaker::automatic, "auto");
    EXPECT_EQ(PlatformSpeaker::interpreter, "auto-dolmetscher");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

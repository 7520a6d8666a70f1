#include "core/platform_client/PlattformSprecher.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

std::vector<std::string> ids(std::string_view bytes)
{
    std::vector<std::string> out;
    for (const auto& s : PlattformSprecher::liste(bytes)) out.push_back(s.id);
    return out;
}

TEST(PlattformSprecher, BrokenAnswersGiveNoSpeakers)
{
    for (std::string_view bytes : {"kein json", "[]", "{}", R"({"sprecher":[]})", R"({"sprecher":{"id":"a"}})", "null"})
        EXPECT_TRUE(PlattformSprecher::liste(bytes).empty()) << bytes;
}

TEST(PlattformSprecher, ListWithOneBrokenProfile)
{
    auto liste = PlattformSprecher::liste(
        R"x({"sprecher":[{"id":"p1","name":"Anna","farbe":3,"stimmeName":"Rachel","klonName":"Anna (Klon)",)x"
        R"("klonAktiv":true,"sichtbar":true,"bild":"b/1.jpg","tempo":"ruhig","tempoBeschleunigen":false,)"
        R"("akzent":"gb","begriffe":"Gnade","herkunft":true,"neu":1},{"id":"p2"},{"id":"p3","name":"Bert"}]})");
    ASSERT_EQ(liste.size(), 2u);
    EXPECT_EQ(liste[0], (PlattformSprecher{"p1", "Anna", 3, "Rachel", "Anna (Klon)", true, true, "b/1.jpg", "ruhig",
                                           false, "gb", "Gnade", true}));
    EXPECT_EQ(liste[1], (PlattformSprecher{"p3", "Bert"}));
}

TEST(PlattformSprecher, WrongKindsLeaveOneProfileOut)
{
    EXPECT_EQ(ids(R"({"sprecher":[{"id":"a","name":"A","klonAktiv":"ja"},{"id":"b","name":"B"}]})"),
              std::vector<std::string>{"b"});
    EXPECT_EQ(ids(R"({"sprecher":[{"id":"a","name":"A","farbe":3.5},{"id":"b","name":"B","farbe":null}]})"),
              std::vector<std::string>{"b"});
    EXPECT_FALSE(PlattformSprecher::liste(R"({"sprecher":[{"id":"b","name":"B","farbe":null}]})")[0].farbe);
    EXPECT_EQ(ids(R"({"sprecher":[null,7,"x",{"id":1,"name":"A"},{"id":"c","name":"C"}]})"),
              std::vector<std::string>{"c"});
    EXPECT_EQ(
        ids(R"({"sprecher":[{"id":"a","name":"A","sichtbar":false},{"id":"b","name":"B"},{"id":"c","name":"C","sichtbar":true}]})"),
        (std::vector<std::string>{"b", "c"}));
}

TEST(PlattformSprecher, VoiceText)
{
    PlattformSprecher s{"p", "P"};
    EXPECT_EQ(s.stimmeText(), "");
    s.stimmeName = "Rachel";
    EXPECT_EQ(s.stimmeText(), "Rachel");
    s.klonName = "Klon";
    EXPECT_EQ(s.stimmeText(), "Klon");
    s.klonAktiv = false;
    EXPECT_EQ(s.stimmeText(), "Rachel");
    s.klonAktiv = true;
    s.klonName = "";
    EXPECT_EQ(s.stimmeText(), "Rachel");
}

TEST(PlattformSprecher, Details)
{
    PlattformSprecher s{"p", "P"};
    EXPECT_FALSE(s.hatDetails());
    s.tempo = "auto";
    s.begriffe = "";
    EXPECT_FALSE(s.hatDetails());
    s.akzent = "us";
    EXPECT_FALSE(s.hatDetails());
    s.akzent = "gb";
    EXPECT_TRUE(s.hatDetails());
    s.akzent.reset();
    s.tempo = "zuegig";
    EXPECT_TRUE(s.hatDetails());
    s.tempo.reset();
    s.begriffe = "Abendmahl";
    EXPECT_TRUE(s.hatDetails());
    EXPECT_EQ(PlattformSprecher::automatisch, "auto");
    EXPECT_EQ(PlattformSprecher::dolmetscher, "auto-dolmetscher");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

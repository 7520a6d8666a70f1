#include "core/speakers/SpeakerCardsChoice.hpp"

#include <gtest/gtest.h>

#include "core/speakers/VideoSpeakerStatus.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using SpeakerCardsChoice::card;
using Card = SpeakerCardsChoice::Card;

SpeakerHint hint(std::string name, double t = 1000) { return SpeakerHint{std::move(name), "unklar", "bauchbinde", t}; }

TEST(SpeakerCardsChoice, OnlyAnUnambiguousNameChooses)
{
    const std::vector<Card> cards{{"a", "Anna Vogt", "female"}, {"t", "Tom Berg", "male"}};
    EXPECT_FALSE(card({hint("Pastorin Anna Berg")}, cards, "unklar", 1000));
    EXPECT_EQ(card({hint("Anna")}, cards, "unklar", 1000), "a");
    const std::vector<Card> jonas{{"j", "Jonas Weber", "male"}};
    EXPECT_FALSE(card({hint("Pastor Jonas")}, jonas, "w", 1000));
    EXPECT_EQ(card({hint("Pastor Jonas")}, jonas, "unklar", 1000), "j");
    EXPECT_EQ(card({hint("Pastor Jonas")}, jonas, "m", 1000), "j");
    EXPECT_EQ(card({hint("Émile")}, {{"e", "Emile Roux", "male"}}, "m", 1000), "e");
    EXPECT_FALSE(card({hint("Der Pastor")}, {{"d", "Der Pastor", "male"}}, "m", 1000));
    EXPECT_EQ(card({hint("Lena")}, {{"l", "Lena Sommer", ""}}, "m", 1000), "l");
    EXPECT_EQ(card({hint("Lena")}, {{"l", "Lena Sommer", "divers"}}, "w", 1000), "l");
}

TEST(SpeakerCardsChoice, AgeOrderAndTheCardLeftOut)
{
    const std::vector<Card> cards{{"a", "Anna Vogt", "female"}, {"t", "Tom Berg", "male"}};
    EXPECT_FALSE(card({hint("Anna", 879)}, cards, "w", 1000));
    EXPECT_EQ(card({hint("Anna", 880)}, cards, "w", 1000), "a");
    // The newer hint names the card left out; the older one gives the other card.
    EXPECT_EQ(card({hint("Tom", 990), hint("Anna", 995)}, cards, "unklar", 1000, std::string("a")), "t");
    EXPECT_EQ(card({hint("Tom", 990), hint("Anna", 995)}, cards, "unklar", 1000), "a");
    EXPECT_EQ(SpeakerCardsChoice::namedWords("Müller-Lüdenscheidt, Jo & Ana"),
              (std::vector<std::string>{"muller", "ludenscheidt", "ana"}));
}

TEST(VideoSpeakerStatus, CodingOfTheInitialRecords)
{
    VideoSpeakerSwitchInfo w{1, 2, 3, 4, "Person 1 (m)", "Person 2 (w)", std::nullopt, std::nullopt, false};
    const JSON wj = json::encode(w);
    EXPECT_FALSE(wj.contains("satz"));
    EXPECT_FALSE(wj.contains("rechtzeitig"));
    EXPECT_EQ(wj["veto"], false);
    EXPECT_EQ(json::decode<VideoSpeakerSwitchInfo>(wj), w);

    const JSON sj = json::encode(VideoSpeakerStatus{});
    // 23 keys always, the 13 optional ones left out.
    EXPECT_EQ(sj.size(), 23u);
    EXPECT_EQ(sj["modus"], "auto");
    EXPECT_EQ(sj["bild"], "aus");
    EXPECT_EQ(sj["erkennung"], "aus");
    VideoSpeakerStatus full;
    full.speaker = "Person 1 (m)";
    full.latencyMedianMs = 300;
    full.switchover.push_back(w);
    full.faces.push_back(VideoFaceFrame{1, 2, 3, 4});
    full.verdictConfidence = 0.75;
    EXPECT_EQ(json::decode<VideoSpeakerStatus>(json::encode(full)), full);
    JSON missing = sj;
    missing.erase("jetzt");
    EXPECT_THROW(json::decode<VideoSpeakerStatus>(missing), DecodeError);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

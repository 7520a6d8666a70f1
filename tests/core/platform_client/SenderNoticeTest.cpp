/*
 * Feeds JSON bodies to SenderNotice::read and checks the optional notice that comes back: its kind
 * and its finished German text. The expected texts are put together from an opening, a sender name
 * and clock time where known, and one shared ending. Bodies that carry no matching notice, or are
 * not JSON, must give an empty result.
 */
#include "core/platform_client/SenderNotice.hpp"

#include <gtest/gtest.h>

#include "core/text/Text.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

const std::string tail = ". Pro Gemeinde kann nur ein Gerät gleichzeitig übersetzen \u2013 bitte dort zuerst stoppen.";

TEST(SenderNotice, TakeoverOnTheWebsite)
{
    auto m = SenderNotice::read(std::string_view(R"({"type":"ende","grund":"uebernommen"})"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->art, SenderNotice::Kind::adopted);
    EXPECT_EQ(m->text,
              "Die Übersetzung wurde auf der Website übernommen. Dieser Computer sendet nicht mehr. Erst wieder "
              "starten, wenn dort gestoppt wurde.");
    EXPECT_FALSE(SenderNotice::read(std::string_view(R"({"type":"ende","grund":"zeit"})")));
}

TEST(SenderNotice, ActiveSenderVariants)
{
    // The error sits in the second entry of "antworten"; the first has none and must not end the
    // search. For the kind "browser" the text says "die Website (Browser)" and leaves the name
    // "Empore" out.
    auto browser = SenderNotice::read(std::string_view(
        R"({"antworten":[{"x":1},{"fehler":{"code":"sender_aktiv","details":{"sender":{"art":"browser","name":"Empore"}}}}]})"));
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->art, SenderNotice::Kind::senderActive);
    EXPECT_EQ(browser->text, "Gerade sendet schon die Website (Browser)" + tail);

    auto other = SenderNotice::read(std::string_view(R"({"type":"fehler","code":"sender_aktiv"})"));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->text, "Gerade sendet schon ein anderes Gerät" + tail);

    const double when = 1765880000.0; // a whole second
    // Formatted from the same instant instead of written out, so the expectation does not hang on
    // the time zone the formatter uses.
    const std::string clock = text::formatGermanDate(when, "HH:mm");
    auto named = [](const std::string& since) {
        return SenderNotice::read(std::string_view(
            R"({"fehler":{"code":"sender_aktiv","details":{"sender":{"name":"Technik","seit":")" + since + R"("}}}})"));
    };
    // 10:13:20.250Z and 11:13:20+01:00 fall in the same second as `when`, so both must show the
    // same minute.
    EXPECT_EQ(named("2025-12-16T10:13:20.250Z")->text, "Gerade sendet schon \u201eTechnik\u201c seit " + clock + tail);
    EXPECT_EQ(named("2025-12-16T11:13:20+01:00")->text, "Gerade sendet schon \u201eTechnik\u201c seit " + clock + tail);
    // A time that cannot be read drops only the "seit" part; the name stays.
    EXPECT_EQ(named("gestern")->text, "Gerade sendet schon \u201eTechnik\u201c" + tail);
}

TEST(SenderNotice, AnythingElseGivesNothing)
{
    for (const char* body :
         {R"({"fehler":{"code":"anders"}})", R"({"fehler":"sender_aktiv"})", R"([{"a":1},{"b":2}])", "kein json",
          R"("uebernommen")", "42", R"({"antworten":5,"type":"ende","grund":"uebernommen"})"})
        EXPECT_FALSE(SenderNotice::read(std::string_view(body))) << body;
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

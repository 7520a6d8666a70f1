#include "core/platform_client/ScheduleEvent.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

const double local = *ScheduleEvent::datum("2026-12-20T09:00:00Z");

std::string response(std::string_view event, std::string_view now = "2026-12-20T09:02:00Z")
{
    return R"({"jetzt":")" + std::string(now) + R"(","sendung":{"laeuft":false},"termin":)" + std::string(event) + "}";
}

const std::string fullEvent =
    R"({"id":"t-9","name":"Gottesdienst","start":"2026-12-20T10:00:00.500+01:00","ende":"2026-12-20T10:30:00Z",)"
    R"("startUhrzeit":"10:00","endeUhrzeit":"11:30","begonnen":false,"sprecher":"sp_2","quelle":"de",)"
    R"("zielsprachen":["en","fr"],"audioSprachen":["en"],"modus":"pause"})";

TEST(ScheduleEvent, ReadsTheNextBroadcast)
{
    auto a = ScheduleEvent::read(response(fullEvent), local);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->offset, 120);
    EXPECT_FALSE(a->running);
    ASSERT_TRUE(a->event);
    const auto& t = *a->event;
    EXPECT_EQ(t.id, "t-9");
    EXPECT_EQ(t.name, "Gottesdienst");
    EXPECT_EQ(t.start, *ScheduleEvent::datum("2026-12-20T09:00:00.5Z"));
    EXPECT_EQ(t.startText, "2026-12-20T10:00:00.500+01:00");
    EXPECT_EQ(t.end, *ScheduleEvent::datum("2026-12-20T10:30:00Z"));
    EXPECT_EQ(t.startTimeOfDay, "10:00");
    EXPECT_EQ(t.endTimeOfDay, "11:30");
    EXPECT_EQ(t.speaker, "sp_2");
    EXPECT_EQ(t.source, "de");
    EXPECT_EQ(t.targetLanguages, (std::vector<std::string>{"en", "fr"}));
    EXPECT_EQ(t.audioLanguages, (std::vector<std::string>{"en"}));
    EXPECT_EQ(t.mode, GateMode::pause);
}

TEST(ScheduleEvent, AnswersWithoutBroadcast)
{
    EXPECT_FALSE(ScheduleEvent::read("[]", local));
    EXPECT_FALSE(ScheduleEvent::read("kein json", local));
    EXPECT_EQ(ScheduleEvent::read("{}", local), (ScheduleEvent::Reply{std::nullopt, 0, false}));
    EXPECT_EQ(ScheduleEvent::read(R"({"jetzt":"2026-12-20T08:59:30Z"})", local)->offset, -30);
    EXPECT_EQ(ScheduleEvent::read(R"({"jetzt":"gestern"})", local)->offset, 0);
    auto withoutEnd =
        ScheduleEvent::read(R"({"sendung":{"laeuft":true},"termin":{"id":"a","start":"2026-12-20T10:00:00Z"}})", local);
    ASSERT_TRUE(withoutEnd);
    EXPECT_TRUE(withoutEnd->running);
    EXPECT_FALSE(withoutEnd->event);
    EXPECT_FALSE(
        ScheduleEvent::read(response(R"({"id":"a","start":"10:00","ende":"2026-12-20T10:30:00Z"})"), local)->event);
    EXPECT_FALSE(
        ScheduleEvent::read(response(R"({"start":"2026-12-20T10:00:00Z","ende":"2026-12-20T10:30:00Z"})"), local)
            ->event);
}

TEST(ScheduleEvent, ModeAndLists)
{
    auto mode = [](std::string_view extra) {
        return ScheduleEvent::read(
                   response(R"({"id":"a","start":"2026-12-20T10:00:00Z","ende":"2026-12-20T11:00:00Z")" +
                            std::string(extra) + "}"),
                   local)
            ->event;
    };
    EXPECT_EQ(mode(R"(,"modus":"immer")")->mode, GateMode::always);
    EXPECT_EQ(mode(R"(,"modus":"Pause")")->mode, GateMode::auto_);
    EXPECT_EQ(mode("")->mode, GateMode::auto_);
    EXPECT_TRUE(mode(R"(,"zielsprachen":["en",3])")->targetLanguages.empty());
    auto leer = mode("");
    EXPECT_EQ(leer->name, "");
    EXPECT_FALSE(leer->speaker);
    EXPECT_FALSE(leer->begun);
}

TEST(ScheduleEvent, DueByThePlatformClock)
{
    ScheduleEvent t;
    t.start = 1000;
    t.end = 2000;
    EXPECT_FALSE(t.startDue(999, 0));
    EXPECT_TRUE(t.startDue(1000, 0));
    EXPECT_TRUE(t.startDue(1999.9, 0));
    EXPECT_FALSE(t.startDue(2000, 0));
    t.begun = true;
    EXPECT_TRUE(t.startDue(500, 0));
    EXPECT_FALSE(t.startDue(2000, 0));
    t.begun = false;
    // The platform's clock 120 s ahead: due two minutes earlier by the local clock.
    EXPECT_TRUE(t.startDue(880, 120));
    EXPECT_FALSE(t.startDue(879, 120));
    EXPECT_FALSE(t.startDue(880, 0));
    EXPECT_FALSE(t.startDue(1880, 120));
}

TEST(ScheduleEvent, ScheduleWithThePlatformClockAhead)
{
    // The answer arrives at 09:00 local; the platform says 09:02, and the broadcast begins 10:00+01:00.
    auto a = ScheduleEvent::read(response(fullEvent), local);
    ASSERT_TRUE(a && a->event);
    const double start = a->event->start;
    EXPECT_FALSE(a->event->startDue(start - 121, a->offset));
    EXPECT_TRUE(a->event->startDue(start - 120, a->offset));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

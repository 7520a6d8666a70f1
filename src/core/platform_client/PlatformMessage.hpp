#pragma once

// One message the platform sends on the sender link, read into a closed set of cases. Reading
// never fails: whatever cannot be read is `Unknown`, which the sending part ignores, and the
// platform is trusted for no size or path.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/platform_client/PlatformStatus.hpp"

namespace kelvane {

// A notice about the scheduled broadcast ("ende_bald", "verlaengert", ...).
struct ScheduleNotice {
    std::string art;
    std::optional<double> end;
    std::optional<std::string> endTimeOfDay;
    std::optional<std::string> text;
    // The extensions in minutes that may be asked for: only 15 and 30.
    std::vector<std::int64_t> extend;

    bool operator==(const ScheduleNotice&) const = default;
};

namespace platform_Message {

struct Ready {
    // A broadcast of this congregation is already running.
    bool running = false;
    // The interpreter voice is offered.
    bool interpreter = false;
    std::optional<std::string> congregation;
    bool operator==(const Ready&) const = default;
};
struct Status {
    PlatformStatus status;
    bool operator==(const Status&) const = default;
};
struct Sentence {
    std::string language;
    std::string text;
    bool operator==(const Sentence&) const = default;
};
struct Error {
    std::string code;
    std::string message;
    bool operator==(const Error&) const = default;
};
struct TakenOver {
    std::string message;
    bool operator==(const TakenOver&) const = default;
};
struct Watchdog {
    std::string art;
    std::string text;
    bool operator==(const Watchdog&) const = default;
};
struct Schedule {
    ScheduleNotice notice;
    bool operator==(const Schedule&) const = default;
};
struct Pong {
    bool operator==(const Pong&) const = default;
};
// The type text is not kept.
struct Unknown {
    bool operator==(const Unknown&) const = default;
};

} // namespace platform_Message

struct PlatformMessage {
    using Ready = platform_Message::Ready;
    using Status = platform_Message::Status;
    using Sentence = platform_Message::Sentence;
    using Error = platform_Message::Error;
    using TakenOver = platform_Message::TakenOver;
    using Watchdog = platform_Message::Watchdog;
    using Schedule = platform_Message::Schedule;
    using Pong = platform_Message::Pong;
    using Unknown = platform_Message::Unknown;

    std::variant<Ready, Status, Sentence, Error, TakenOver, Watchdog, Schedule, Pong, Unknown> fall = Unknown{};

    static constexpr std::string_view errorStandard = "Fehler auf der Plattform.";
    // The platform's texts go into the status and the log: longer ones are cut, in graphemes,
    // with "…" standing for the rest (which counts as one); a code is cut without it.
    static constexpr std::size_t textLimit = 300;
    static constexpr std::size_t codeLimit = 40;
    static constexpr std::string_view adoptedStandard = "Die Übersetzung wurde auf einem anderen Gerät übernommen.";

    // A text message as its UTF-8 bytes, a binary one as it is.
    static PlatformMessage read(std::string_view bytes);

    template <class T> const T* as() const { return std::get_if<T>(&fall); }
    template <class T> bool is() const { return std::holds_alternative<T>(fall); }

    bool operator==(const PlatformMessage&) const = default;
};

} // namespace kelvane

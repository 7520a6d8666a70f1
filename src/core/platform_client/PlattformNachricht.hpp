#pragma once

// One message the platform sends on the sender link, read into a closed set of cases. Reading
// never fails: whatever cannot be read is `Unbekannt`, which the sending part ignores, and the
// platform is trusted for no size or path.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/platform_client/PlattformStatus.hpp"

namespace kelvane {

// A notice about the scheduled broadcast ("ende_bald", "verlaengert", ...).
struct ZeitplanMeldung {
    std::string art;
    std::optional<double> ende;
    std::optional<std::string> endeUhrzeit;
    std::optional<std::string> text;
    // The extensions in minutes that may be asked for: only 15 and 30.
    std::vector<std::int64_t> verlaengern;

    bool operator==(const ZeitplanMeldung&) const = default;
};

namespace plattform_nachricht {

struct Bereit {
    // A broadcast of this congregation is already running.
    bool laeuft = false;
    // The interpreter voice is offered.
    bool dolmetscher = false;
    std::optional<std::string> gemeinde;
    bool operator==(const Bereit&) const = default;
};
struct Status {
    PlattformStatus status;
    bool operator==(const Status&) const = default;
};
struct Satz {
    std::string sprache;
    std::string text;
    bool operator==(const Satz&) const = default;
};
struct Fehler {
    std::string code;
    std::string nachricht;
    bool operator==(const Fehler&) const = default;
};
struct Uebernommen {
    std::string nachricht;
    bool operator==(const Uebernommen&) const = default;
};
struct Waechter {
    std::string art;
    std::string text;
    bool operator==(const Waechter&) const = default;
};
struct Zeitplan {
    ZeitplanMeldung meldung;
    bool operator==(const Zeitplan&) const = default;
};
struct Pong {
    bool operator==(const Pong&) const = default;
};
// The type text is not kept.
struct Unbekannt {
    bool operator==(const Unbekannt&) const = default;
};

} // namespace plattform_nachricht

struct PlattformNachricht {
    using Bereit = plattform_nachricht::Bereit;
    using Status = plattform_nachricht::Status;
    using Satz = plattform_nachricht::Satz;
    using Fehler = plattform_nachricht::Fehler;
    using Uebernommen = plattform_nachricht::Uebernommen;
    using Waechter = plattform_nachricht::Waechter;
    using Zeitplan = plattform_nachricht::Zeitplan;
    using Pong = plattform_nachricht::Pong;
    using Unbekannt = plattform_nachricht::Unbekannt;

    std::variant<Bereit, Status, Satz, Fehler, Uebernommen, Waechter, Zeitplan, Pong, Unbekannt> fall = Unbekannt{};

    static constexpr std::string_view fehlerStandard = "Fehler auf der Plattform.";
    // The platform's texts go into the status and the log: longer ones are cut, in graphemes,
    // with "…" standing for the rest (which counts as one); a code is cut without it.
    static constexpr std::size_t textGrenze = 300;
    static constexpr std::size_t codeGrenze = 40;
    static constexpr std::string_view uebernommenStandard = "Die Übersetzung wurde auf einem anderen Gerät übernommen.";

    // A text message as its UTF-8 bytes, a binary one as it is.
    static PlattformNachricht lesen(std::string_view bytes);

    template <class T> const T* als() const { return std::get_if<T>(&fall); }
    template <class T> bool ist() const { return std::holds_alternative<T>(fall); }

    bool operator==(const PlattformNachricht&) const = default;
};

} // namespace kelvane

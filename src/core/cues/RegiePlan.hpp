#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/records/TokenUsage.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

// One entry the director expects next, and when to put it on air.
struct RegieSchritt {
    enum class Wann {
        jetzt,          // on air now
        beiBeginnLesen, // a verse he is about to read: on air the moment he starts
        inS,            // in about inS seconds
        warten,         // coming, but not yet
    };

    std::string id;
    std::optional<std::string> teil;
    Wann wann = Wann::warten;
    // Only for Wann::inS.
    std::optional<double> inS;
    // 0 ... 1.
    double sicherheit = 0;
    std::string grund;

    RegieSchritt() = default;
    // Clamps the confidence into [0, 1]; not a number becomes 0.
    RegieSchritt(std::string id, std::optional<std::string> teil, Wann wann, std::optional<double> inS,
                 double sicherheit, std::string grund);

    bool operator==(const RegieSchritt&) const = default;
};

// The director's advice on which entry on air may go off.
struct RegieAusblenden {
    enum class Wann { jetzt, inS, nachLesen };

    std::string id;
    Wann wann = Wann::jetzt;
    // Only for Wann::inS.
    std::optional<double> inS;
    std::string grund;

    bool operator==(const RegieAusblenden&) const = default;
};

// The director's answer as the planner sees it.
struct RegiePlan {
    // Most likely first.
    std::vector<RegieSchritt> naechste;
    std::optional<RegieAusblenden> ausblenden;
    std::optional<TokenUsage> usage;
    std::optional<double> usd;
    std::optional<double> latency;
    // The answer was cut off: repaired JSON or the service's stop reason "max_tokens".
    bool abgeschnitten = false;
    std::optional<std::string> stopReason;
    std::optional<std::string> raw;
    // The model's summarized reasoning and the reasoning tokens the service reported.
    std::optional<std::string> denktext;
    std::optional<std::int64_t> denkTokens;

    static const RegiePlan leer;

    // Reads the object from the first "{" to the last "}", else the largest readable prefix
    // of a cut-off answer (abgeschnitten). At most five steps; values out of range are mended,
    // broken elements dropped. Nothing when no JSON object can be read.
    static std::optional<RegiePlan> parse(std::string_view text);

    bool operator==(const RegiePlan&) const = default;
};

template <> struct json::EnumNames<RegieSchritt::Wann> {
    static constexpr std::array<std::pair<RegieSchritt::Wann, std::string_view>, 4> table{{
        {RegieSchritt::Wann::jetzt, "jetzt"},
        {RegieSchritt::Wann::beiBeginnLesen, "bei_beginn_lesen"},
        {RegieSchritt::Wann::inS, "in_s"},
        {RegieSchritt::Wann::warten, "warten"},
    }};
};

template <> struct json::EnumNames<RegieAusblenden::Wann> {
    static constexpr std::array<std::pair<RegieAusblenden::Wann, std::string_view>, 3> table{{
        {RegieAusblenden::Wann::jetzt, "jetzt"},
        {RegieAusblenden::Wann::inS, "in_s"},
        {RegieAusblenden::Wann::nachLesen, "nach_lesen"},
    }};
};

} // namespace kelvane

#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/records/TokenUsage.hpp"

namespace kelvane {

// Whether the transcript announces a change of the person at the microphone.
struct SprecherTextErwartung {
    // "jetzt" (within about 5 s), "bald" (within about 60 s) or "keine".
    std::string erwartung = "keine";
    // "person", "video", "rueckgabe" or "keine".
    std::string art = "keine";
    // The next speaker's name, if said.
    std::string wer;
    std::string geschlecht = "unklar";
    // Not limited to a range.
    double sicherheit = 0;
    TokenUsage usage;
    double usd = 0;
    double latency = 0;

    static SprecherTextErwartung keine() { return {}; }
    static SprecherTextErwartung make(std::string erwartung, std::string art, std::string wer, std::string geschlecht,
                                      double sicherheit)
    {
        SprecherTextErwartung e;
        e.erwartung = std::move(erwartung);
        e.art = std::move(art);
        e.wer = std::move(wer);
        e.geschlecht = std::move(geschlecht);
        e.sicherheit = sicherheit;
        return e;
    }

    // The LLM's answer, prose around the JSON object allowed; absent without an "erwartung"
    // of the three values.
    static std::optional<SprecherTextErwartung> parse(std::string_view answer);

    bool operator==(const SprecherTextErwartung&) const = default;
};

// Fixed local phrase rules that read an expected change from one sentence, in order.
namespace SprecherTextRegeln {
// "jetzt", "bald" or "keine".
std::string erwartung(std::string_view satz);
} // namespace SprecherTextRegeln

} // namespace kelvane

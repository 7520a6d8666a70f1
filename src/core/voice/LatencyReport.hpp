#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kelvane {

// How long phones wait for a sentence, per target language: from the end of speech to the
// text, and to the first audio. Absent: nothing measured yet.
struct LatencyReport {
    struct Row {
        std::string code;
        std::optional<double> textLatency;
        std::optional<double> audioLatency;
        bool operator==(const Row&) const = default;
    };
    std::vector<Row> languages;

    bool operator==(const LatencyReport&) const = default;
};

} // namespace kelvane

#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

struct Sentence;

struct LatencyStat {
    double mean = 0;
    double median = 0;
    std::int64_t count = 0;
    bool operator==(const LatencyStat&) const = default;
};

struct LanguageLatency {
    std::optional<LatencyStat> translated;
    std::optional<LatencyStat> synthesized;
    std::optional<LatencyStat> firstAudio;
    bool operator==(const LanguageLatency&) const = default;
};

struct LatencyReport {
    std::optional<LatencyStat> recognized;
    std::map<std::string, LanguageLatency> languages;

    std::optional<double> textLatency(const std::string& language) const;
    std::optional<double> audioLatency(const std::string& language) const;
    bool operator==(const LatencyReport&) const = default;
};

void to_json(JSON& j, const LatencyStat& v);
void from_json(const JSON& j, LatencyStat& v);
void to_json(JSON& j, const LanguageLatency& v);
void from_json(const JSON& j, LanguageLatency& v);
void to_json(JSON& j, const LatencyReport& v);
void from_json(const JSON& j, LatencyReport& v);

// How far the outputs trail the preacher: delays from the end of speech to each stage over the
// newest `window` sentences. A plain value; its owner serialises access.
class LatencyTracker {
public:
    explicit LatencyTracker(int window = 20);

    // Adds or refreshes the sentence's samples; a sentence recorded again after a later stage
    // keeps its place and is never counted twice.
    void record(const Sentence& sentence);
    void reset();
    LatencyReport report() const;
    std::optional<double> textLatency(const std::string& language) const;
    std::optional<double> audioLatency(const std::string& language) const;
    int window() const { return window_; }

private:
    struct Sample {
        std::int64_t seq = 0;
        double value = 0;
    };
    using Series = std::vector<Sample>;

    void add(Series& series, std::int64_t seq, double value) const;
    static std::optional<LatencyStat> statistic(const Series& series);
    static std::optional<double> mean(const std::map<std::string, Series>& series, const std::string& language);

    int window_;
    Series recognized_;
    std::map<std::string, Series> translated_;
    std::map<std::string, Series> synthesized_;
    std::map<std::string, Series> firstAudio_;
};

} // namespace kelvane

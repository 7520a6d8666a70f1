/*
 * Turns the timestamps of sentences into delays measured from the end of speech, and summarizes
 * them per stage and language. Recording stores one sample per sentence in each stage's series,
 * trimmed to the window; mean and median are worked out from those samples only when asked for. A
 * report is a detached snapshot that can travel as JSON, and its latency lookups give the same
 * means as the tracker's own at the moment it was made.
 */
#include "core/voice/LatencyTracker.hpp"

#include <algorithm>
#include <set>

#include "core/records/Sentence.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// Writing and reading share these tables, so a key changed here changes in both directions at
// once.
constexpr auto latencyStatFields =
    std::make_tuple(json::field("mean", &LatencyStat::mean), json::field("median", &LatencyStat::median),
                    json::field("count", &LatencyStat::count));
constexpr auto languageLatencyFields = std::make_tuple(json::field("translated", &LanguageLatency::translated),
                                                       json::field("synthesized", &LanguageLatency::synthesized),
                                                       json::field("firstAudio", &LanguageLatency::firstAudio));
constexpr auto latencyReportFields = std::make_tuple(json::field("recognized", &LatencyReport::recognized),
                                                     json::field("languages", &LatencyReport::languages));

} // namespace

void to_json(JSON& j, const LatencyStat& v) { json::putFields(j, v, latencyStatFields); }
void from_json(const JSON& j, LatencyStat& v) { v = json::readFields(j, latencyStatFields); }
void to_json(JSON& j, const LanguageLatency& v) { json::putFields(j, v, languageLatencyFields); }
void from_json(const JSON& j, LanguageLatency& v) { v = json::readFields(j, languageLatencyFields); }
void to_json(JSON& j, const LatencyReport& v) { json::putFields(j, v, latencyReportFields); }
void from_json(const JSON& j, LatencyReport& v) { v = json::readFields(j, latencyReportFields); }

std::optional<double> LatencyReport::textLatency(const std::string& language) const
{
    auto it = languages.find(language);
    // A language can be present through another stage alone, so the entry and its statistic are
    // both checked.
    if (it == languages.end() || !it->second.translated) return std::nullopt;
    return it->second.translated->mean;
}

std::optional<double> LatencyReport::audioLatency(const std::string& language) const
{
    auto it = languages.find(language);
    if (it == languages.end() || !it->second.firstAudio) return std::nullopt;
    return it->second.firstAudio->mean;
}

// At least one sample is kept: a window of 0 or less becomes 1. A negative value would turn into a
// huge size in the cast in `add`, and the series would never be trimmed.
LatencyTracker::LatencyTracker(int window) : window_(std::max(1, window)) {}

void LatencyTracker::add(Series& series, std::int64_t seq, double value) const
{
    // A known sentence is overwritten where it stands, so refreshing it neither pushes out another
    // sample nor makes it count as newer.
    if (auto it = std::find_if(series.begin(), series.end(), [&](const Sample& s) { return s.seq == seq; });
        it != series.end()) {
        it->value = value;
        return;
    }
    series.push_back({seq, value});
    // The oldest samples sit at the front in order of first arrival, not of `seq`. With a window
    // of 20, the 21st sentence removes the first.
    if (series.size() > static_cast<std::size_t>(window_))
        series.erase(series.begin(), series.end() - static_cast<std::ptrdiff_t>(window_));
}

void LatencyTracker::record(const Sentence& sentence)
{
    const auto& stamps = sentence.timestamps;
    // Every delay is relative to the end of speech, so without that stamp nothing is stored. With
    // speech ending at 10.0 and a translation at 11.5, the sample is 1.5.
    if (!stamps.speechEnd) return;
    const double end = *stamps.speechEnd;
    if (stamps.recognized) add(recognized_, sentence.seq, *stamps.recognized - end);
    for (const auto& [language, at] : stamps.translated) add(translated_[language], sentence.seq, at - end);
    for (const auto& [language, at] : stamps.synthesized) add(synthesized_[language], sentence.seq, at - end);
    for (const auto& [language, at] : stamps.firstAudio) add(firstAudio_[language], sentence.seq, at - end);
}

void LatencyTracker::reset()
{
    recognized_.clear();
    translated_.clear();
    synthesized_.clear();
    firstAudio_.clear();
}

std::optional<LatencyStat> LatencyTracker::statistic(const Series& series)
{
    // Past this check n is at least 1, which the division and the median's indexing rely on.
    if (series.empty()) return std::nullopt;
    std::vector<double> values;
    values.reserve(series.size());
    double sum = 0;
    for (const auto& s : series) {
        values.push_back(s.value);
        sum += s.value;
    }
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    LatencyStat stat;
    stat.count = static_cast<std::int64_t>(n);
    stat.mean = sum / static_cast<double>(n);
    // An even count averages the two middle values: 1, 2, 4, 9 gives (2 + 4) / 2 = 3, while the
    // mean is 4.
    stat.median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return stat;
}

std::optional<double> LatencyTracker::mean(const std::map<std::string, Series>& series, const std::string& language)
{
    auto it = series.find(language);
    if (it == series.end()) return std::nullopt;
    auto stat = statistic(it->second);
    if (!stat) return std::nullopt;
    return stat->mean;
}

LatencyReport LatencyTracker::report() const
{
    LatencyReport r;
    r.recognized = statistic(recognized_);
    // The union of all three stages, so a language that has only been translated still gets a row,
    // with its other statistics absent.
    std::set<std::string> codes;
    for (const auto* series : {&translated_, &synthesized_, &firstAudio_})
        for (const auto& [code, values] : *series) codes.insert(code);
    auto stat = [](const std::map<std::string, Series>& series, const std::string& code) -> std::optional<LatencyStat> {
        auto it = series.find(code);
        return it == series.end() ? std::nullopt : statistic(it->second);
    };
    for (const auto& code : codes)
        r.languages[code] = LanguageLatency{stat(translated_, code), stat(synthesized_, code), stat(firstAudio_, code)};
    return r;
}

std::optional<double> LatencyTracker::textLatency(const std::string& language) const
{
    return mean(translated_, language);
}

std::optional<double> LatencyTracker::audioLatency(const std::string& language) const
{
    return mean(firstAudio_, language);
}

} // namespace kelvane

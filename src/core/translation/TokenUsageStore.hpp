#pragma once

// Adds up the token reports of one metered service per hour and in total, keeps them in one
// JSON file ("tokens.json" for the language model, "elevenlabs-usage.json" for voices, where
// `output` counts characters) and answers with a summary for the status pages.
//
// Thread safety: record, summary, totalUSD and prices may be called from any thread; mutex_
// guards every field but file_. The file is written after mutex_ is released, by one caller
// at a time: a report that arrives while a write is running only leaves its snapshot newer,
// and the running writer writes again before it stops, so the newest state ends up on disk
// and no report waits for the disk.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/records/TokenUsage.hpp"
#include "core/records/TokenUsageSummary.hpp"
#include "core/translation/MeterFile.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

class TokenUsageStore {
public:
    // Dollars per million tokens, used for reports without an amount and buckets without "c".
    struct Prices {
        double input = 2.0;
        double output = 10.0;
        double cacheRead = 0.1;
        double cacheWrite = 2.5;
        bool operator==(const Prices&) const = default;
    };

    struct Bucket {
        std::int64_t i = 0;
        std::int64_t o = 0;
        std::int64_t cr = 0;
        std::int64_t cw = 0;
        std::int64_t n = 0;
        // Dollars; absent when no amount is known.
        std::optional<double> c;
        bool operator==(const Bucket&) const = default;
    };

    // Hours kept behind the newest report (31 days).
    static constexpr std::int64_t keptHours = 744;

    // Without a file everything stays in memory. A missing or broken file starts empty.
    explicit TokenUsageStore(std::optional<std::filesystem::path> file = std::nullopt);

    // `at` in seconds since 1970; `usd` absent prices the usage at `prices()`.
    void record(const TokenUsage& usage, double at, std::optional<double> usd = std::nullopt);
    TokenUsageSummary summary(double now) const;
    double totalUSD() const;

    Prices prices() const;
    void setPrices(Prices prices);

    // Whole hours since 1970 UTC, truncated toward zero.
    static std::int64_t hourNumber(double seconds);

    // For tests and diagnostics.
    std::map<std::int64_t, Bucket> buckets() const;
    Bucket total() const;

private:
    double costOf(const Bucket& bucket) const;
    double dollarsOf(const Bucket& bucket) const { return bucket.c ? *bucket.c : costOf(bucket); }
    // What the file holds, copied under mutex_ and encoded after it is released.
    struct Snapshot {
        Bucket total;
        std::vector<std::pair<std::int64_t, Bucket>> hours;
    };
    Snapshot snapshot() const;
    static std::string encode(const Snapshot& snapshot);

    MeterFile file_;

    mutable std::mutex mutex_;
    std::map<std::int64_t, Bucket> buckets_;
    Bucket total_;
    Prices prices_;
    // Number of recorded changes, and whether some caller is writing them out.
    std::uint64_t version_ = 0;
    bool writing_ = false;
};

void to_json(JSON& j, const TokenUsageStore::Bucket& b);
void from_json(const JSON& j, TokenUsageStore::Bucket& b);

} // namespace kelvane

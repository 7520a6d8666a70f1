/*
 * Adds up tokens, requests and dollars in a running total and in one bucket per hour, and mirrors
 * both to a JSON file. `record` changes them under the mutex; one caller at a time then writes
 * snapshots outside the lock, repeating until the written version is the current one. The reading
 * methods take the same mutex and return copies.
 */
#include "core/translation/TokenUsageStore.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// A decimal integer with an optional sign and nothing else ("+12", "-3", "490000").
std::optional<std::int64_t> hourKey(std::string_view key)
{
    std::string_view digits = key;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    constexpr auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // The negative range reaches one further than the positive, so "-9223372036854775808" is valid
    // and the same digits without the sign are not. That one value is returned directly, because
    // its magnitude does not fit the signed type.
    if (magnitude > limit + (negative ? 1 : 0)) return std::nullopt;
    if (negative)
        return magnitude == limit + 1 ? std::numeric_limits<std::int64_t>::min()
                                      : -static_cast<std::int64_t>(magnitude);
    return static_cast<std::int64_t>(magnitude);
}

// appendBucket writes the file in this order, the one it has always had.
constexpr auto tokenBucketFields =
    std::make_tuple(json::field("i", &TokenUsageStore::Bucket::i), json::field("o", &TokenUsageStore::Bucket::o),
                    json::field("cr", &TokenUsageStore::Bucket::cr), json::field("cw", &TokenUsageStore::Bucket::cw),
                    json::field("n", &TokenUsageStore::Bucket::n), json::field("c", &TokenUsageStore::Bucket::c));

} // namespace

void to_json(JSON& j, const TokenUsageStore::Bucket& b) { json::putFields(j, b, tokenBucketFields); }
void from_json(const JSON& j, TokenUsageStore::Bucket& b) { b = json::readFields(j, tokenBucketFields); }

TokenUsageStore::TokenUsageStore(std::optional<std::filesystem::path> file) : file_(std::move(file), "Token-Zähler")
{
    auto saved = file_.load();
    if (!saved) return;
    try {
        // Both parts are decoded into locals and taken over only at the end, so a file with a
        // broken `hours` does not leave a total without its hours.
        auto total = json::require<Bucket>(*saved, "total");
        auto hours = json::require<std::map<std::string, Bucket>>(*saved, "hours");
        std::map<std::int64_t, Bucket> buckets;
        for (auto& [key, bucket] : hours)
            if (auto hour = hourKey(key)) buckets[*hour] = bucket;
        total_ = total;
        buckets_ = std::move(buckets);
    } catch (const DecodeError& e) {
        file_.markUnreadable(e.what());
    }
}

std::int64_t TokenUsageStore::hourNumber(double seconds)
{
    // Cuts toward zero: 7199 seconds are hour 1, 7200 are hour 2. The time must be finite and its
    // hour must fit the integer.
    return static_cast<std::int64_t>(std::trunc(seconds / 3600.0));
}

// Prices are per million tokens: 2000 input tokens at a price of 3 cost 0.006. Reads `prices_`
// without locking, so `record` calls it with the mutex held.
double TokenUsageStore::costOf(const Bucket& b) const
{
    return (static_cast<double>(b.i) * prices_.input + static_cast<double>(b.o) * prices_.output +
            static_cast<double>(b.cr) * prices_.cacheRead + static_cast<double>(b.cw) * prices_.cacheWrite) /
           1'000'000.0;
}

// Takes no lock itself; `record` calls it while holding the mutex.
TokenUsageStore::Snapshot TokenUsageStore::snapshot() const
{
    return Snapshot{total_, {buckets_.begin(), buckets_.end()}};
}

namespace {

void appendInt(std::string& out, std::int64_t value)
{
    // The longest value has 20 characters with its sign, so the conversion cannot run out of room.
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, end);
}

void appendBucketNumber(std::string& out, std::int64_t value) { appendInt(out, value); }

// Writes the shortest form that reads back as the same double, independent of the locale.
void appendBucketNumber(std::string& out, double value)
{
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, end);
}

// Returns the address of its argument, so it must be given a field of a living bucket, not a
// temporary. The overloads let appendField treat counts, which are always there, and the optional
// amount alike.
const std::int64_t* bucketValue(const std::int64_t& value) { return &value; }

// A non-finite amount is left out like an absent one; the codec would refuse to write it.
const double* bucketValue(const std::optional<double>& value)
{
    return value && std::isfinite(*value) ? &*value : nullptr;
}

// Compact JSON of one bucket, the keys of its codec in the table's order, without building a
// tree: the file is rewritten on every report.
void appendBucket(std::string& out, const TokenUsageStore::Bucket& b)
{
    out += '{';
    bool first = true;
    auto appendField = [&](const auto& field) {
        const auto* value = bucketValue(b.*field.member);
        if (!value) return;
        // The comma belongs to the next field written, so a bucket without an amount ends cleanly:
        // {"i":10,"o":5,"cr":0,"cw":0,"n":1}.
        if (!first) out += ',';
        first = false;
        out += '"';
        out += field.key;
        out += "\":";
        appendBucketNumber(out, *value);
    };
    std::apply([&](const auto&... fields) { (appendField(fields), ...); }, tokenBucketFields);
    out += '}';
}

} // namespace

std::string TokenUsageStore::encode(const Snapshot& snapshot)
{
    std::string out;
    out.reserve(64 + snapshot.hours.size() * 80);
    out += "{\"total\":";
    appendBucket(out, snapshot.total);
    out += ",\"hours\":{";
    for (std::size_t k = 0; k < snapshot.hours.size(); ++k) {
        if (k > 0) out += ',';
        // The hour is only digits and perhaps a minus sign, so the key needs no escaping.
        out += '"';
        appendInt(out, snapshot.hours[k].first);
        out += "\":";
        appendBucket(out, snapshot.hours[k].second);
    }
    out += "}}";
    return out;
}

void TokenUsageStore::record(const TokenUsage& usage, double at, std::optional<double> usd)
{
    // An amount that cannot be written would stop every later write of the file.
    if (usd && !std::isfinite(*usd)) usd.reset();
    Snapshot saved;
    std::uint64_t version = 0;
    {
        std::lock_guard lock(mutex_);
        const std::int64_t h = hourNumber(at);
        Bucket bucket = buckets_.count(h) ? buckets_[h] : Bucket{};
        // A reported amount takes precedence over the price table.
        const double amount =
            usd ? *usd : costOf(Bucket{usage.input, usage.output, usage.cacheRead, usage.cacheWrite, 0, {}});
        // The old amounts of the bucket and the total are taken before the new tokens are added,
        // so these cannot be counted into them as well.
        const double before = dollarsOf(bucket);
        total_.c = amount + dollarsOf(total_);

        bucket.i += usage.input;
        bucket.o += usage.output;
        bucket.cr += usage.cacheRead;
        bucket.cw += usage.cacheWrite;
        bucket.n += 1;
        bucket.c = amount + before;
        buckets_[h] = bucket;
        total_.i += usage.input;
        total_.o += usage.output;
        total_.cr += usage.cacheRead;
        total_.cw += usage.cacheWrite;
        total_.n += 1;

        // Drops the hours before `h - keptHours`, that hour itself stays. The total keeps what the
        // dropped buckets had added.
        buckets_.erase(buckets_.begin(), buckets_.lower_bound(h - keptHours));
        ++version_;
        // A caller that finds a write under way may leave: it has raised `version_`, and the
        // writer will see that and write again.
        if (!file_.path() || writing_) return;
        writing_ = true;
        saved = snapshot();
        version = version_;
    }
    for (;;) {
        file_.writeText(encode(saved), version);
        std::lock_guard lock(mutex_);
        // Checked and cleared under one lock, or a report arriving in between would stay
        // unwritten. If two reports come in while version 7 is written, the next round writes
        // version 9 and skips 8.
        if (version_ == version) {
            writing_ = false;
            return;
        }
        saved = snapshot();
        version = version_;
    }
}

TokenUsageSummary TokenUsageStore::summary(double now) const
{
    std::lock_guard lock(mutex_);
    const std::int64_t m = hourNumber(now);
    TokenUsageSummary out;
    // Starts after `m - 24`: at hour 100 it adds up hours 77 to 100, the current one and the 23
    // before it, and any later ones.
    for (auto it = buckets_.upper_bound(m - 24); it != buckets_.end(); ++it) {
        const Bucket& b = it->second;
        out.dayTokens += b.i + b.o + b.cr + b.cw;
        out.dayUSD += dollarsOf(b);
    }
    out.totalTokens = total_.i + total_.o + total_.cr + total_.cw;
    out.totalUSD = dollarsOf(total_);
    out.requests = total_.n;
    return out;
}

double TokenUsageStore::totalUSD() const
{
    std::lock_guard lock(mutex_);
    return dollarsOf(total_);
}

TokenUsageStore::Prices TokenUsageStore::prices() const
{
    std::lock_guard lock(mutex_);
    return prices_;
}

void TokenUsageStore::setPrices(Prices prices)
{
    std::lock_guard lock(mutex_);
    // Amounts already stored in the buckets are not recalculated here.
    prices_ = prices;
}

std::map<std::int64_t, TokenUsageStore::Bucket> TokenUsageStore::buckets() const
{
    std::lock_guard lock(mutex_);
    // Copied under the lock, so the caller can walk the map while reports go on.
    return buckets_;
}

TokenUsageStore::Bucket TokenUsageStore::total() const
{
    std::lock_guard lock(mutex_);
    return total_;
}

} // namespace kelvane

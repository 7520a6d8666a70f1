#pragma once

// What every benchmark that waits or leaves files behind shares, so that the suite runs to its
// end: a wait that runs out ends its benchmark with the reason instead of hanging the run, and
// a temporary folder that cannot be removed is reported instead of ending the program.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include <benchmark/benchmark.h>

namespace kelvane::bench {

// Removes a benchmark's folder; whatever stays behind is reported on stderr, never thrown:
// a late writer in the code under test is a finding, not a reason to lose the other figures.
inline bool removeFolder(const std::filesystem::path& folder) noexcept
{
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    if (!error) return true;
    std::fprintf(stderr, "bench: %s not removed: %s\n", folder.c_str(), error.message().c_str());
    return false;
}

// A wait that did not end in time: the benchmark is ended, with what was missing.
class Stuck final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The time a benchmark grants one wait. Generous: only a fault ever reaches it, the machine's
// load does not.
class Deadline {
public:
    explicit Deadline(std::string what, std::chrono::steady_clock::duration limit = std::chrono::seconds(120))
        : what_(std::move(what)), limit_(limit), end_(std::chrono::steady_clock::now() + limit)
    {
    }
    bool passed() const { return std::chrono::steady_clock::now() >= end_; }
    // Throws Stuck once the time is over; for loops that hold no thread of their own.
    void check() const
    {
        if (passed()) throw Stuck(message());
    }
    std::string message() const
    {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(limit_).count();
        return what_ + " not reached within " +
               (ms % 1000 ? std::to_string(ms) + " ms" : std::to_string(ms / 1000) + " s");
    }

private:
    std::string what_;
    std::chrono::steady_clock::duration limit_;
    std::chrono::steady_clock::time_point end_;
};

// A benchmark whose waits throw Stuck, or whose code under test throws, ends with that reason
// (SkipWithError) and the run goes on with the next one.
template <void (*Benchmark)(benchmark::State&)> void guarded(benchmark::State& state)
{
    try {
        Benchmark(state);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

} // namespace kelvane::bench

// BENCHMARK(name) with the guard around it; the benchmark keeps its name.
#define KELVANE_BENCHMARK(n)                                                                                           \
    static ::benchmark::internal::Benchmark* BENCHMARK_PRIVATE_NAME(n) BENCHMARK_UNUSED =                              \
        ::benchmark::RegisterBenchmark(#n, &::kelvane::bench::guarded<n>)

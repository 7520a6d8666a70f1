#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct SwrContext;

namespace kelvane {

// Mono 32-bit float at one rate to mono signed 16-bit at another, keeping its filter
// state from block to block so that a stream converted in pieces equals the stream
// converted at once (up to the filter's delay).
class MonoResampler {
public:
    // Nothing when a rate is not above 0 or the converter cannot be made.
    static std::unique_ptr<MonoResampler> create(double inputRate, double outputRate);
    ~MonoResampler();
    MonoResampler(const MonoResampler&) = delete;
    MonoResampler& operator=(const MonoResampler&) = delete;

    double inputRate() const { return inputRate_; }
    double outputRate() const { return outputRate_; }

    // Appends the converted samples of `count` input samples to `out`; false when the
    // conversion fails (nothing is appended then). Reuses its scratch space, so a steady
    // stream of equal blocks allocates nothing after the first.
    bool convert(const float* samples, std::size_t count, std::vector<std::int16_t>& out);

private:
    MonoResampler(SwrContext* swr, double inputRate, double outputRate);
    SwrContext* swr_;
    double inputRate_;
    double outputRate_;
    std::vector<std::int16_t> scratch_;
};

} // namespace kelvane

#pragma once

#include <cstdint>
#include <span>

namespace kelvane {

// Peak and RMS accumulator behind the level meters. No lock: its holder guards it.
struct LevelStats {
    struct Level {
        double peak = 0;
        double rms = 0;
        bool operator==(const Level&) const = default;
    };

    double peak = 0;
    double sumSquares = 0;
    std::int64_t count = 0;

    double rms() const;

    void add(float value);
    void add(std::span<const float> values);

    // Peak and RMS since the previous take, each capped at 1; resets the accumulator.
    Level take();

    bool operator==(const LevelStats&) const = default;
};

} // namespace kelvane

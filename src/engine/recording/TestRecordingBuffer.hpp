#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace kelvane {

// The audio of a test recording under way.
struct TestRecordingBuffer {
    std::vector<std::int16_t> samples;
    double sampleRate = 16000;
    // Seconds asked for.
    double wanted = 0;

    bool full() const { return sampleRate > 0 && wanted <= static_cast<double>(samples.size()) / sampleRate; }

    // The one file of the test recording in `dataFolder`.
    static std::filesystem::path fileURL(const std::filesystem::path& dataFolder);
    // Mono 16-bit PCM WAV, written atomically; the folder is created. Throws on failure.
    static void writeWAV(std::span<const std::int16_t> samples, double sampleRate, const std::filesystem::path& url);
};

} // namespace kelvane

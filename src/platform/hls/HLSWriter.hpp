#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/pipeline/AudioStreamWriter.hpp"
#include "core/records/Clock.hpp"

namespace kelvane {

class SegmentSink;

// Writes one language's audio as a live HLS stream: AAC in fragmented MPEG-4, `init.mp4`,
// `seg<N>.m4s` and the sliding playlist `stream.m3u8`. The stream's timeline is the count of
// written frames; a segment's tfdt and its #EXTINF both follow from the frames encoded into it.
//
// Thread safety: operations run one at a time (`mutex_`); the accessors marked below may be
// read from any thread.
class HLSWriter final : public AudioStreamWriter {
public:
    class WriterError : public std::runtime_error {
    public:
        enum class Kind { cannotStart, failed, conversion };
        WriterError(Kind kind, std::string detail);
        Kind kind() const { return kind_; }
        const std::string& detail() const { return detail_; }

    private:
        Kind kind_;
        std::string detail_;
    };

    // Empties `directory` of an earlier stream's files before anything is written. Throws
    // WriterError (cannotStart) or std::filesystem::filesystem_error when the folder cannot be made.
    HLSWriter(std::filesystem::path directory, double sampleRate, double segmentSeconds, int bitRate,
              std::int64_t windowSegments, std::optional<double> startOffset, ClockPtr clock = nullptr);
    ~HLSWriter() override;

    boost::asio::awaitable<void> append(AudioChunk chunk) override;
    boost::asio::awaitable<void> appendSilence(double seconds) override;
    boost::asio::awaitable<double> writtenSeconds() override;
    boost::asio::awaitable<void> stop() override;

    // The same operations for callers outside a coroutine; they block while encoding.
    void write(const AudioChunk& chunk);
    void writeSilence(double seconds);
    void finish();
    double secondsWritten() const;

    const std::filesystem::path& directory() const { return directory_; }
    double sampleRate() const { return sampleRate_; }
    double segmentSeconds() const { return segmentSeconds_; }
    double streamStart() const { return streamStart_; }
    // Any thread: media segments stored so far.
    std::int64_t segmentCount() const;
    // Any thread: files that could not be written.
    std::int64_t writeFailures() const;

private:
    struct Encoder;

    const std::filesystem::path directory_;
    const double sampleRate_;
    const double segmentSeconds_;
    double streamStart_ = 0;

    mutable std::mutex mutex_;
    std::shared_ptr<SegmentSink> sink_;
    std::unique_ptr<Encoder> encoder_;
    std::int64_t writtenFrames_ = 0;
    bool stopped_ = false;
};

using HLSWriterPtr = std::shared_ptr<HLSWriter>;

} // namespace kelvane

#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kelvane {

// Receives the finished segments of one HLS stream, stores them as files and keeps the
// sliding playlist `stream.m3u8` next to them. The web server reads the folder while we
// write: every file is written under a temporary name and renamed into place.
//
// Thread safety: every member function takes `mutex_`; files are written while it is held,
// so a reader of `segmentCount()` sees a segment only once its file exists.
class SegmentSink {
public:
    enum class SegmentType { initialization, separable, other };

    struct Segment {
        std::int64_t index = 0;
        double duration = 0;
        // Seconds since the start of the stream.
        double start = 0;
        bool operator==(const Segment&) const = default;
    };

    // Creates `directory` (a failure throws std::filesystem::filesystem_error) and deletes the
    // files of an earlier stream in it, only names this sink itself writes.
    // `streamStart` is wall time in seconds since 1970.
    SegmentSink(std::filesystem::path directory, std::int64_t windowSegments, double streamStart,
                double segmentSeconds);

    void setStartOffset(std::optional<double> offset);

    // `trackDurations` is the segment report, one media duration per track; empty when the
    // producer gave none. Never throws for file-system failures: they are counted.
    void receive(SegmentType type, std::span<const std::uint8_t> bytes, std::span<const double> trackDurations = {});

    // Marks the stream ended and rewrites the playlist with its end tag.
    void end();

    std::int64_t nextIndex() const;
    std::int64_t mediaSequence() const;
    bool hasInit() const;
    bool ended() const;
    std::vector<Segment> segments() const;
    // Files that could not be written (segments, init, playlist), for the lane's log.
    std::int64_t writeFailures() const;

    const std::filesystem::path& directory() const { return directory_; }

    // True for the names this sink writes: init.mp4, seg<digits>.m4s, stream.m3u8 and each
    // with ".tmp" appended.
    static bool ownsFileName(std::string_view name);

private:
    void writePlaylistLocked();
    bool writeFileLocked(const std::string& name, std::span<const std::uint8_t> bytes);
    std::string playlistTextLocked() const;

    const std::filesystem::path directory_;
    const double segmentSeconds_;
    const std::int64_t windowSegments_;
    const double streamStart_;

    mutable std::mutex mutex_;
    std::optional<double> startOffset_;
    std::vector<Segment> segments_;
    std::vector<std::int64_t> retired_;
    std::int64_t nextIndex_ = 1;
    std::int64_t mediaSequence_ = 1;
    bool hasInit_ = false;
    bool ended_ = false;
    // End of the stream's timeline, also counting segments whose file was lost, so that the
    // program dates stay true.
    double timelineEnd_ = 0;
    std::int64_t writeFailures_ = 0;
};

} // namespace kelvane

#include "platform/hls/SegmentSink.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <system_error>

namespace kelvane {

namespace {

bool isDigits(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string segmentName(std::int64_t index) { return "seg" + std::to_string(index) + ".m4s"; }

// Internet date-time in UTC with milliseconds, e.g. 2026-12-14T20:07:22.125Z.
std::string isoDate(double seconds)
{
    const long long totalMs = std::llround(seconds * 1000.0);
    long long wholeSeconds = totalMs / 1000;
    long long ms = totalMs % 1000;
    if (ms < 0) {
        ms += 1000;
        wholeSeconds -= 1;
    }
    std::time_t t = static_cast<std::time_t>(wholeSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03lldZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    return buffer;
}

bool writeAll(int fd, std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool SegmentSink::ownsFileName(std::string_view name)
{
    if (name.ends_with(".tmp")) name.remove_suffix(4);
    if (name == "init.mp4" || name == "stream.m3u8") return true;
    if (name.starts_with("seg") && name.ends_with(".m4s")) return isDigits(name.substr(3, name.size() - 7));
    return false;
}

SegmentSink::SegmentSink(std::filesystem::path directory, std::int64_t windowSegments, double streamStart,
                         double segmentSeconds)
    : directory_(std::move(directory)), segmentSeconds_(segmentSeconds),
      windowSegments_(std::max<std::int64_t>(windowSegments, 1)), streamStart_(streamStart)
{
    std::filesystem::create_directories(directory_);
    std::error_code ec;
    std::vector<std::filesystem::path> stale;
    for (std::filesystem::directory_iterator it(directory_, ec), end; !ec && it != end; it.increment(ec))
        if (ownsFileName(it->path().filename().string())) stale.push_back(it->path());
    for (const auto& path : stale) std::filesystem::remove(path, ec);
}

void SegmentSink::setStartOffset(std::optional<double> offset)
{
    std::lock_guard lock(mutex_);
    startOffset_ = offset;
}

void SegmentSink::receive(SegmentType type, std::span<const std::uint8_t> bytes, std::span<const double> trackDurations)
{
    std::lock_guard lock(mutex_);
    if (type == SegmentType::initialization) {
        if (writeFileLocked("init.mp4", bytes)) hasInit_ = true;
        return;
    }
    if (type != SegmentType::separable) return;

    const std::int64_t n = nextIndex_++;
    double duration = segmentSeconds_;
    if (!trackDurations.empty() && std::isfinite(trackDurations[0]) && trackDurations[0] > 0)
        duration = trackDurations[0];
    const double start = timelineEnd_;
    timelineEnd_ += duration;
    // A segment whose file is missing must not be listed: players would fail on it.
    if (!writeFileLocked(segmentName(n), bytes)) return;

    segments_.push_back(Segment{n, duration, start});
    while (static_cast<std::int64_t>(segments_.size()) > windowSegments_) {
        retired_.push_back(segments_.front().index);
        segments_.erase(segments_.begin());
        ++mediaSequence_;
    }
    std::error_code ec;
    while (!retired_.empty() && retired_.front() < n - 2 * windowSegments_ - 1) {
        std::filesystem::remove(directory_ / segmentName(retired_.front()), ec);
        retired_.erase(retired_.begin());
    }
    writePlaylistLocked();
}

void SegmentSink::end()
{
    std::lock_guard lock(mutex_);
    ended_ = true;
    writePlaylistLocked();
}

std::int64_t SegmentSink::nextIndex() const
{
    std::lock_guard lock(mutex_);
    return nextIndex_;
}

std::int64_t SegmentSink::mediaSequence() const
{
    std::lock_guard lock(mutex_);
    return mediaSequence_;
}

bool SegmentSink::hasInit() const
{
    std::lock_guard lock(mutex_);
    return hasInit_;
}

bool SegmentSink::ended() const
{
    std::lock_guard lock(mutex_);
    return ended_;
}

std::vector<SegmentSink::Segment> SegmentSink::segments() const
{
    std::lock_guard lock(mutex_);
    return segments_;
}

std::int64_t SegmentSink::writeFailures() const
{
    std::lock_guard lock(mutex_);
    return writeFailures_;
}

std::string SegmentSink::playlistTextLocked() const
{
    double largest = segmentSeconds_;
    if (!segments_.empty()) {
        largest = 0;
        for (const auto& s : segments_) largest = std::max(largest, s.duration);
    }
    const long long target = std::max(1LL, std::llround(largest));

    std::string text;
    char line[96];
    text += "#EXTM3U\n#EXT-X-VERSION:7\n";
    text += "#EXT-X-TARGETDURATION:" + std::to_string(target) + "\n";
    text += "#EXT-X-MEDIA-SEQUENCE:" + std::to_string(mediaSequence_) + "\n";
    text += "#EXT-X-INDEPENDENT-SEGMENTS\n";
    if (startOffset_) {
        std::snprintf(line, sizeof line, "#EXT-X-START:TIME-OFFSET=%.1f,PRECISE=YES\n", *startOffset_);
        text += line;
    }
    text += "#EXT-X-MAP:URI=\"init.mp4\"\n";
    if (!segments_.empty())
        text += "#EXT-X-PROGRAM-DATE-TIME:" + isoDate(streamStart_ + segments_.front().start) + "\n";
    for (const auto& s : segments_) {
        std::snprintf(line, sizeof line, "#EXTINF:%.5f,\n", s.duration);
        text += line;
        text += segmentName(s.index) + "\n";
    }
    if (ended_) text += "#EXT-X-ENDLIST\n";
    return text;
}

void SegmentSink::writePlaylistLocked()
{
    if (!hasInit_) return;
    const std::string text = playlistTextLocked();
    writeFileLocked("stream.m3u8", std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

bool SegmentSink::writeFileLocked(const std::string& name, std::span<const std::uint8_t> bytes)
{
    const std::filesystem::path target = directory_ / name;
    const std::filesystem::path temp = directory_ / (name + ".tmp");
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        ++writeFailures_;
        return false;
    }
    const bool written = writeAll(fd, bytes);
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        ++writeFailures_;
        return false;
    }
    return true;
}

} // namespace kelvane

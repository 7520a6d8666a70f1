#pragma once

// The audio file of a recorded session: mono AAC in an MPEG-4 file that stays readable up to
// its last complete fragment when the program dies while writing it. One owner, one thread at
// a time.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>

namespace kelvane {

class RecordingAudioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class RecordingAudioFile {
public:
    virtual ~RecordingAudioFile() = default;
    // Appends the samples (16-bit, mono, the file's rate); RecordingAudioError on failure.
    virtual void write(std::span<const std::int16_t> samples) = 0;
    // Writes what is pending and ends the file; later writes fail. The destructor closes too.
    virtual void close() = 0;
    // Seconds of audio from the file's start that reached the disk, whole; what a failure keeps.
    virtual double secondsOnDisk() const = 0;
};

// Creates the file for writing at this sample rate and encoder bit rate, or throws
// RecordingAudioError (an encoder that refuses the bit rate included).
using RecordingAudioOpener =
    std::function<std::unique_ptr<RecordingAudioFile>(const std::filesystem::path& path, int sampleRate, int bitRate)>;

} // namespace kelvane

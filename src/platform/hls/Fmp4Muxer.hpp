#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kelvane {

// Lays out the boxes of a fragmented MPEG-4 file with one AAC audio track, as HLS version 7
// expects them: an initialization segment and self-contained media segments (moof + mdat).
// Our own writer rather than libavformat's, so the priming edit and every tfdt are ours.
class Fmp4Muxer {
public:
    struct Track {
        std::uint32_t sampleRate = 48000;
        std::uint16_t channels = 1;
        std::uint32_t bitRate = 48000;
        // The encoder's AudioSpecificConfig.
        std::vector<std::uint8_t> decoderConfig;
        // Samples the encoder puts before the first input sample; hidden by an edit list so
        // that presentation time equals the count of input samples.
        std::uint32_t primingSamples = 0;
        std::uint32_t frameSamples = 1024;
    };

    explicit Fmp4Muxer(Track track);

    std::vector<std::uint8_t> initSegment() const;

    // One media segment of whole AAC frames; each frame lasts `frameSamples`. The decode time
    // of its first frame continues from the previous segment.
    std::vector<std::uint8_t> mediaSegment(std::span<const std::uint8_t> data,
                                           std::span<const std::uint32_t> frameSizes);

    std::uint64_t decodeTime() const { return decodeTime_; }
    const Track& track() const { return track_; }

private:
    Track track_;
    std::uint32_t sequence_ = 0;
    std::uint64_t decodeTime_ = 0;
};

} // namespace kelvane

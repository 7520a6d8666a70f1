#pragma once

// Audio held in memory (a cloned voice's listening sample as the service sends it: MP3, WAV,
// or whatever FFmpeg reads) decoded into float samples for playback: interleaved, at the
// file's own rate, mono staying mono and anything wider mixed to stereo. Nothing touches the
// disk. Bytes that hold no audio give no clip, without a message: the caller drops them.
//
// Thread safety: decode touches no shared state; it may run on any thread, several at once.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace kelvane {

struct AudioClip {
    // Interleaved, `channels` values per frame, full scale ±1.
    std::vector<float> samples;
    int channels = 0;
    int sampleRate = 0;

    std::size_t frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
    double seconds() const { return sampleRate > 0 ? static_cast<double>(frames()) / sampleRate : 0.0; }
};

struct AudioClipDecoder {
    AudioClipDecoder() = delete;

    // A listening sample lasts seconds; this only keeps a wrong answer from filling memory.
    static constexpr double longestSeconds = 300;

    // None when FFmpeg finds no decodable audio stream in the bytes, when its rate is none a
    // recording has, or when not one frame decodes. Audio past `maxSeconds` is cut.
    static std::optional<AudioClip> decode(std::string_view bytes, double maxSeconds = longestSeconds);
};

} // namespace kelvane

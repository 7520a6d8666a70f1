#pragma once

// The few parts of the NDI runtime library (version 6) that we call, declared from what
// our code needs. Layouts follow the library's C interface; the runtime is loaded with
// dlopen, never linked.

#include <cstdint>

namespace kelvane::ndi {

using FindInstance = void*;
using RecvInstance = void*;

struct Source {
    const char* name = nullptr;       // p_ndi_name
    const char* urlAddress = nullptr; // p_url_address
};

struct FindCreate {
    bool showLocalSources = true;
    const char* groups = nullptr;
    const char* extraIPs = nullptr;
};

struct RecvCreateV3 {
    Source sourceToConnectTo;
    std::int32_t colorFormat = 0;
    std::int32_t bandwidth = 10; // audio only
    bool allowVideoFields = false;
    const char* receiverName = nullptr;
};

struct AudioFrameV3 {
    int sampleRate = 0;
    int channels = 0;
    int samples = 0;
    std::int64_t timecode = 0;
    std::uint32_t fourCC = 0;
    std::uint8_t* data = nullptr;
    int channelStrideInBytes = 0;
    const char* metadata = nullptr;
    std::int64_t timestamp = 0;
};

// NDIlib_video_frame_v2_t.
struct VideoFrameV2 {
    int xres = 0;
    int yres = 0;
    std::uint32_t fourCC = 0;
    int frameRateN = 0;
    int frameRateD = 0;
    float pictureAspectRatio = 0;
    std::int32_t frameFormatType = 0;
    std::int64_t timecode = 0;
    std::uint8_t* data = nullptr;
    int lineStrideInBytes = 0; // a union with data_size_in_bytes in the library
    const char* metadata = nullptr;
    std::int64_t timestamp = 0;
};
struct MetadataFrame;

enum FrameType : std::int32_t { frameNone = 0, frameVideo = 1, frameAudio = 2, frameMetadata = 3, frameError = 4 };

constexpr std::uint32_t fourCC(char a, char b, char c, char d)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24;
}
// Planar 32-bit float, the only audio layout we accept.
constexpr std::uint32_t fourCCPlanarFloat = fourCC('F', 'L', 'T', 'p');
// The video layouts: the two we convert, and one we do not.
constexpr std::uint32_t fourCCBGRX = fourCC('B', 'G', 'R', 'X');
constexpr std::uint32_t fourCCBGRA = fourCC('B', 'G', 'R', 'A');
constexpr std::uint32_t fourCCUYVY = fourCC('U', 'Y', 'V', 'Y');
// RecvCreateV3::colorFormat: BGRX or BGRA pixels, as the sender has them.
constexpr std::int32_t recvColorBGRXBGRA = 0;
// RecvCreateV3::bandwidth for video.
constexpr std::int32_t recvBandwidthHighest = 100;

using InitializeFn = bool (*)();
using VersionFn = const char* (*)();
using FindCreateV2Fn = FindInstance (*)(const FindCreate*);
using FindDestroyFn = void (*)(FindInstance);
using FindGetCurrentSourcesFn = const Source* (*)(FindInstance, std::uint32_t*);
using FindWaitForSourcesFn = bool (*)(FindInstance, std::uint32_t);
using RecvCreateV3Fn = RecvInstance (*)(const RecvCreateV3*);
using RecvDestroyFn = void (*)(RecvInstance);
using RecvCaptureV3Fn = FrameType (*)(RecvInstance, VideoFrameV2*, AudioFrameV3*, MetadataFrame*, std::uint32_t);
using RecvFreeAudioV3Fn = void (*)(RecvInstance, const AudioFrameV3*);
using RecvGetNoConnectionsFn = int (*)(RecvInstance);
using RecvFreeVideoV2Fn = void (*)(RecvInstance, const VideoFrameV2*);

} // namespace kelvane::ndi

#pragma once

#include "platform/ndi/NDILib.hpp"

namespace kelvane {

// The function table of a loaded NDI runtime, every entry looked up by its symbol name.
struct NDIAPI {
    ndi::InitializeFn initialize = nullptr;                       // "NDIlib_initialize"
    ndi::VersionFn version = nullptr;                             // "NDIlib_version"
    ndi::FindCreateV2Fn findCreateV2 = nullptr;                   // "NDIlib_find_create_v2"
    ndi::FindDestroyFn findDestroy = nullptr;                     // "NDIlib_find_destroy"
    ndi::FindGetCurrentSourcesFn findGetCurrentSources = nullptr; // "NDIlib_find_get_current_sources"
    ndi::FindWaitForSourcesFn findWaitForSources = nullptr;       // "NDIlib_find_wait_for_sources"
    ndi::RecvCreateV3Fn recvCreateV3 = nullptr;                   // "NDIlib_recv_create_v3"
    ndi::RecvDestroyFn recvDestroy = nullptr;                     // "NDIlib_recv_destroy"
    ndi::RecvCaptureV3Fn recvCaptureV3 = nullptr;                 // "NDIlib_recv_capture_v3"
    ndi::RecvFreeAudioV3Fn recvFreeAudioV3 = nullptr;             // "NDIlib_recv_free_audio_v3"
    ndi::RecvGetNoConnectionsFn recvGetNoConnections = nullptr;   // "NDIlib_recv_get_no_connections"
    ndi::RecvFreeVideoV2Fn recvFreeVideoV2 = nullptr;             // "NDIlib_recv_free_video_v2", for the video input

    bool operator==(const NDIAPI&) const = default;
};

} // namespace kelvane

#pragma once

// FFmpeg's own text for one of its error codes, for the failures and log lines of the media steps.

#include <string>

extern "C" {
#include <libavutil/error.h>
}

namespace kelvane {

inline std::string ffmpegErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

} // namespace kelvane

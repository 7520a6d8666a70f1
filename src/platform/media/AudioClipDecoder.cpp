#include "platform/media/AudioClipDecoder.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

#include "core/pipeline/FileSampleRate.hpp"

namespace kelvane {

namespace {

constexpr int clipIOBlock = 4096;

// The bytes FFmpeg reads through its own I/O callbacks instead of a file.
struct ClipBytes {
    const std::uint8_t* data = nullptr;
    std::int64_t size = 0;
    std::int64_t position = 0;
};

int clipRead(void* opaque, std::uint8_t* buffer, int wanted)
{
    auto* source = static_cast<ClipBytes*>(opaque);
    const std::int64_t left = source->size - source->position;
    if (left <= 0 || wanted <= 0) return AVERROR_EOF;
    const auto count = static_cast<int>(std::min<std::int64_t>(left, wanted));
    std::memcpy(buffer, source->data + source->position, static_cast<std::size_t>(count));
    source->position += count;
    return count;
}

std::int64_t clipSeek(void* opaque, std::int64_t offset, int whence)
{
    auto* source = static_cast<ClipBytes*>(opaque);
    if (whence & AVSEEK_SIZE) return source->size;
    std::int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = source->position; break;
    case SEEK_END: base = source->size; break;
    default: return AVERROR(EINVAL);
    }
    const std::int64_t target = base + offset;
    if (target < 0 || target > source->size) return AVERROR(EINVAL);
    source->position = target;
    return target;
}

// The FFmpeg objects of one decode, freed on every way out. The I/O context is ours: closing
// the input leaves it alone.
struct ClipDecode {
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();

    ClipDecode() = default;
    ClipDecode(const ClipDecode&) = delete;
    ClipDecode& operator=(const ClipDecode&) = delete;
    ~ClipDecode()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&swr);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }
};

// The converter's input as the first frame brought it; a stream that changes it midway ends
// the clip there.
struct ClipInput {
    int format = -1;
    int channels = 0;
    int rate = 0;
};

} // namespace

std::optional<AudioClip> AudioClipDecoder::decode(std::string_view bytes, double maxSeconds)
{
    if (bytes.empty() || !(maxSeconds > 0)) return std::nullopt;
    // Probing bytes that are no audio makes FFmpeg warn on standard error; a dropped sample
    // is no news for the technician.
    if (av_log_get_level() == AV_LOG_INFO) av_log_set_level(AV_LOG_ERROR);
    ClipBytes source{reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::int64_t>(bytes.size()), 0};
    ClipDecode d;
    if (!d.packet || !d.frame) return std::nullopt;
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(clipIOBlock));
    if (!buffer) return std::nullopt;
    d.io = avio_alloc_context(buffer, clipIOBlock, 0, &source, &clipRead, nullptr, &clipSeek);
    if (!d.io) {
        av_free(buffer);
        return std::nullopt;
    }
    d.format = avformat_alloc_context();
    if (!d.format) return std::nullopt;
    d.format->pb = d.io;
    d.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // On failure FFmpeg frees the format context itself and clears the pointer.
    if (avformat_open_input(&d.format, nullptr, nullptr, nullptr) < 0) return std::nullopt;
    if (avformat_find_stream_info(d.format, nullptr) < 0) return std::nullopt;
    const AVCodec* decoder = nullptr;
    const int stream = av_find_best_stream(d.format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream < 0 || !decoder) return std::nullopt;
    d.codec = avcodec_alloc_context3(decoder);
    if (!d.codec || avcodec_parameters_to_context(d.codec, d.format->streams[stream]->codecpar) < 0 ||
        avcodec_open2(d.codec, decoder, nullptr) < 0)
        return std::nullopt;

    AudioClip clip;
    ClipInput input;
    std::int64_t maxFrames = 0;
    // Converts one frame (none: the converter's tail); false when the stream changed its format.
    auto convert = [&](const AVFrame* frame) {
        if (frame && !d.swr) {
            if (!FileSampleRate::accepted(frame->sample_rate) || frame->ch_layout.nb_channels < 1) return false;
            input = {frame->format, frame->ch_layout.nb_channels, frame->sample_rate};
            AVChannelLayout in{};
            if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
                av_channel_layout_default(&in, input.channels);
            else
                av_channel_layout_copy(&in, &frame->ch_layout);
            clip.channels = input.channels == 1 ? 1 : 2;
            clip.sampleRate = input.rate;
            AVChannelLayout out{};
            av_channel_layout_default(&out, clip.channels);
            const int made = swr_alloc_set_opts2(&d.swr, &out, AV_SAMPLE_FMT_FLT, input.rate, &in,
                                                 static_cast<AVSampleFormat>(input.format), input.rate, 0, nullptr);
            av_channel_layout_uninit(&in);
            av_channel_layout_uninit(&out);
            if (made < 0 || !d.swr || swr_init(d.swr) < 0) return false;
            maxFrames = static_cast<std::int64_t>(std::llround(maxSeconds * input.rate));
            const double expected =
                d.format->duration > 0 ? static_cast<double>(d.format->duration) / AV_TIME_BASE : maxSeconds;
            clip.samples.reserve(static_cast<std::size_t>(std::min(expected, maxSeconds) * input.rate + 4096) *
                                 static_cast<std::size_t>(clip.channels));
        }
        if (!d.swr) return false;
        if (frame && (frame->format != input.format || frame->ch_layout.nb_channels != input.channels ||
                      frame->sample_rate != input.rate))
            return false;
        const int count = frame ? frame->nb_samples : 0;
        const int room = swr_get_out_samples(d.swr, count);
        if (room <= 0) return true;
        const std::size_t at = clip.samples.size();
        const auto width = static_cast<std::size_t>(clip.channels);
        clip.samples.resize(at + static_cast<std::size_t>(room) * width);
        auto* target = reinterpret_cast<std::uint8_t*>(clip.samples.data() + at);
        const auto** data = frame ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr;
        const int produced = swr_convert(d.swr, &target, room, data, count);
        clip.samples.resize(at + static_cast<std::size_t>(std::max(produced, 0)) * width);
        return produced >= 0;
    };
    auto full = [&] { return d.swr && static_cast<std::int64_t>(clip.frames()) >= maxFrames; };

    bool flushing = false;
    bool ended = false;
    while (!ended && !full()) {
        if (!flushing) {
            if (av_read_frame(d.format, d.packet) < 0) {
                flushing = true;
                avcodec_send_packet(d.codec, nullptr);
            } else {
                if (d.packet->stream_index == stream) avcodec_send_packet(d.codec, d.packet);
                av_packet_unref(d.packet);
            }
        }
        for (;;) {
            const int received = avcodec_receive_frame(d.codec, d.frame);
            if (received == AVERROR(EAGAIN)) break;
            if (received < 0) {
                // Drained after the flush; any other error costs only this frame.
                if (flushing || received == AVERROR_EOF) ended = true;
                break;
            }
            const bool kept = convert(d.frame);
            av_frame_unref(d.frame);
            if (!kept) {
                ended = true;
                break;
            }
            if (full()) break;
        }
    }
    if (d.swr) convert(nullptr);
    if (full()) clip.samples.resize(static_cast<std::size_t>(maxFrames) * static_cast<std::size_t>(clip.channels));
    if (clip.frames() == 0) return std::nullopt;
    return clip;
}

} // namespace kelvane

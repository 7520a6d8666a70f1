#include "platform/recording/AACFileWriter.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "core/util/AtomicFile.hpp"
#include "platform/media/FFmpegError.hpp"

namespace kelvane {

namespace {

// The rate the encoder takes that is nearest to the input's (the input's own when offered).
int aacEncoderRate(const AVCodec* codec, int wanted)
{
    const int* rates = codec->supported_samplerates;
    if (!rates) return wanted;
    int best = 0;
    for (; *rates; ++rates) {
        if (*rates == wanted) return wanted;
        if (best == 0 || std::abs(*rates - wanted) < std::abs(best - wanted)) best = *rates;
    }
    return best == 0 ? wanted : best;
}

} // namespace

struct AACFileWriter::State {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwrContext* converter = nullptr;
    AVStream* stream = nullptr;
    int inputRate = 0;
    int frameSize = 1024;
    std::int64_t samplesSent = 0;
    // Converted samples waiting for a whole encoder frame.
    std::vector<float> pending;
    std::vector<float> converted;
    bool headerWritten = false;
    bool closed = false;
    // The muxer holds a fragment in memory until the next one begins, so the file grows only
    // when a fragment goes out: what lay before the packet that made it grow is on disk once
    // the flush after it succeeds.
    std::int64_t fileSize = 0;
    double onDisk = 0;

    ~State()
    {
        if (format) {
            if (format->pb) avio_closep(&format->pb);
            avformat_free_context(format);
        }
        avcodec_free_context(&codec);
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&converter);
    }

    [[noreturn]] static void fail(const std::string& what, int code)
    {
        // A full or read-only disk in the words the stores use; the library's own faults as it
        // names them.
        for (const int system : {ENOSPC, EDQUOT, EROFS, EACCES, EPERM, EIO})
            if (code == AVERROR(system)) throw RecordingAudioError(what + ": " + writeFailureReason(system));
        throw RecordingAudioError(what + ": " + ffmpegErrorText(code));
    }

    void drainPackets()
    {
        std::optional<double> written;
        for (;;) {
            const int rc = avcodec_receive_packet(codec, packet);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) break;
            if (rc < 0) fail("AAC-Kodierung", rc);
            packet->stream_index = stream->index;
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            const double start = std::max(0.0, static_cast<double>(packet->pts) * av_q2d(stream->time_base));
            const int muxed = av_write_frame(format, packet);
            av_packet_unref(packet);
            if (muxed < 0) fail("Schreiben", muxed);
            if (const std::int64_t size = avio_tell(format->pb); size > fileSize) {
                fileSize = size;
                written = start;
            }
        }
        // A finished fragment goes to disk at once, not when the I/O buffer fills.
        avio_flush(format->pb);
        if (format->pb->error < 0) fail("Schreiben", format->pb->error);
        if (written) onDisk = *written;
    }

    void sendFrame(int count)
    {
        if (const int rc = av_frame_make_writable(frame); rc < 0) fail("AAC-Kodierung", rc);
        frame->nb_samples = count;
        std::memcpy(frame->data[0], pending.data(), sizeof(float) * static_cast<std::size_t>(count));
        frame->pts = samplesSent;
        samplesSent += count;
        if (const int rc = avcodec_send_frame(codec, frame); rc < 0) fail("AAC-Kodierung", rc);
        pending.erase(pending.begin(), pending.begin() + count);
        drainPackets();
    }

    // `samples` null with `count` 0 flushes the converter.
    void convert(const std::int16_t* samples, int count)
    {
        const int room = swr_get_out_samples(converter, count);
        if (room < 0) fail("Umrechnung", room);
        converted.resize(static_cast<std::size_t>(room) + 16);
        const std::uint8_t* in[] = {reinterpret_cast<const std::uint8_t*>(samples)};
        std::uint8_t* out[] = {reinterpret_cast<std::uint8_t*>(converted.data())};
        const int got = swr_convert(converter, out, static_cast<int>(converted.size()), samples ? in : nullptr, count);
        if (got < 0) fail("Umrechnung", got);
        pending.insert(pending.end(), converted.begin(), converted.begin() + got);
        while (pending.size() >= static_cast<std::size_t>(frameSize)) sendFrame(frameSize);
    }
};

std::unique_ptr<RecordingAudioFile> AACFileWriter::open(const std::filesystem::path& path, int sampleRate, int bitRate)
{
    // The encoder's statistics lines would fill the service's output; a level someone chose on
    // purpose is left alone.
    static std::once_flag quiet;
    std::call_once(quiet, [] {
        if (av_log_get_level() == AV_LOG_INFO) av_log_set_level(AV_LOG_ERROR);
    });
    if (sampleRate < 8000 || sampleRate > 192000) throw RecordingAudioError("Abtastrate " + std::to_string(sampleRate));
    auto s = std::make_unique<State>();
    s->inputRate = sampleRate;
    const AVCodec* encoder = avcodec_find_encoder_by_name("aac");
    if (!encoder) throw RecordingAudioError("kein AAC-Kodierer");
    const std::string file = path.string();
    if (const int rc = avformat_alloc_output_context2(&s->format, nullptr, "mp4", file.c_str()); rc < 0 || !s->format)
        State::fail("MP4-Datei", rc < 0 ? rc : AVERROR(ENOMEM));
    s->codec = avcodec_alloc_context3(encoder);
    s->frame = av_frame_alloc();
    s->packet = av_packet_alloc();
    if (!s->codec || !s->frame || !s->packet) throw RecordingAudioError("kein Speicher");

    const int encoderRate = aacEncoderRate(encoder, sampleRate);
    AVCodecContext* c = s->codec;
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->sample_rate = encoderRate;
    c->bit_rate = bitRate;
    c->time_base = AVRational{1, encoderRate};
    av_channel_layout_default(&c->ch_layout, 1);
    if (s->format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Speech at 64 kbit/s mono needs no search for the best quantisation; the fast coder costs a
    // fraction of the default's CPU over a whole service.
    av_opt_set(c->priv_data, "aac_coder", "fast", 0);
    if (const int rc = avcodec_open2(c, encoder, nullptr); rc < 0) State::fail("AAC-Kodierer", rc);
    s->frameSize = c->frame_size > 0 ? c->frame_size : 1024;

    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    if (const int rc = swr_alloc_set_opts2(&s->converter, &mono, AV_SAMPLE_FMT_FLTP, encoderRate, &mono,
                                           AV_SAMPLE_FMT_S16, sampleRate, 0, nullptr);
        rc < 0)
        State::fail("Umrechnung", rc);
    if (const int rc = swr_init(s->converter); rc < 0) State::fail("Umrechnung", rc);

    AVFrame* f = s->frame;
    f->format = AV_SAMPLE_FMT_FLTP;
    f->sample_rate = encoderRate;
    f->nb_samples = s->frameSize;
    if (av_channel_layout_copy(&f->ch_layout, &c->ch_layout) < 0) throw RecordingAudioError("kein Speicher");
    if (const int rc = av_frame_get_buffer(f, 0); rc < 0) State::fail("AAC-Kodierer", rc);

    s->stream = avformat_new_stream(s->format, nullptr);
    if (!s->stream) throw RecordingAudioError("kein Speicher");
    s->stream->time_base = AVRational{1, encoderRate};
    if (const int rc = avcodec_parameters_from_context(s->stream->codecpar, c); rc < 0) State::fail("MP4-Datei", rc);

    if (const int rc = avio_open(&s->format->pb, file.c_str(), AVIO_FLAG_WRITE); rc < 0) State::fail(file, rc);
    AVDictionary* options = nullptr;
    // No moov index at the end to wait for: the header describes the track, and every
    // fragment carries its own sample table. The header waits for the first fragment, so its
    // edit list can hide the encoder's priming and position 0 is the first input sample.
    av_dict_set(&options, "movflags", "empty_moov+default_base_moof+delay_moov", 0);
    av_dict_set_int(&options, "frag_duration", static_cast<std::int64_t>(fragmentSeconds * 1'000'000), 0);
    const int rc = avformat_write_header(s->format, &options);
    av_dict_free(&options);
    if (rc < 0) State::fail("MP4-Kopf", rc);
    s->headerWritten = true;
    avio_flush(s->format->pb);
    s->fileSize = avio_tell(s->format->pb);
    return std::unique_ptr<RecordingAudioFile>(new AACFileWriter(std::move(s)));
}

AACFileWriter::AACFileWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}

AACFileWriter::~AACFileWriter()
{
    try {
        close();
    } catch (const RecordingAudioError&) {
        // The owner saw the file fail already or is going away; what reached the disk stays.
    }
}

void AACFileWriter::write(std::span<const std::int16_t> samples)
{
    if (state_->closed) throw RecordingAudioError("Datei geschlossen");
    if (samples.empty()) return;
    state_->convert(samples.data(), static_cast<int>(samples.size()));
}

void AACFileWriter::close()
{
    State& s = *state_;
    if (s.closed) return;
    s.closed = true;
    s.convert(nullptr, 0);
    if (!s.pending.empty()) s.sendFrame(static_cast<int>(s.pending.size()));
    if (const int rc = avcodec_send_frame(s.codec, nullptr); rc < 0) State::fail("AAC-Kodierung", rc);
    s.drainPackets();
    if (const int rc = av_write_trailer(s.format); rc < 0) State::fail("MP4-Abschluss", rc);
    if (const int rc = avio_closep(&s.format->pb); rc < 0) State::fail("Schließen", rc);
    s.onDisk = static_cast<double>(s.samplesSent) / s.codec->sample_rate;
}

double AACFileWriter::secondsOnDisk() const { return state_->onDisk; }

} // namespace kelvane

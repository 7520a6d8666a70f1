/*
 * Encodes mono 16-bit audio to AAC and cuts it into segments that go to a sink. Samples at another
 * rate are converted first, then gathered into full encoder frames; finished packets collect until
 * their presentation time reaches the next cut, when the muxer wraps them and the sink receives
 * them. The init segment is handed over during construction, ahead of the media segments. Writing,
 * silence and finishing share one mutex, and finishing is final: later writes are ignored.
 */
#include "platform/hls/HLSWriter.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <span>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "platform/hls/Fmp4Muxer.hpp"
#include "platform/hls/SegmentSink.hpp"
#include "platform/media/FFmpegError.hpp"

namespace kelvane {

namespace {

std::string kindName(HLSWriter::WriterError::Kind kind)
{
    switch (kind) {
    case HLSWriter::WriterError::Kind::cannotStart: return "cannotStart";
    case HLSWriter::WriterError::Kind::failed: return "failed";
    case HLSWriter::WriterError::Kind::conversion: return "conversion";
    }
    return "failed";
}

using Kind = HLSWriter::WriterError::Kind;

// The FFmpeg free functions take the address of a pointer and null it; here that is the deleter's
// own copy.
struct CodecContextFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwrFree {
    void operator()(SwrContext* s) const { swr_free(&s); }
};

// Longest block of silence produced at once, so a huge pause never needs a huge buffer.
constexpr double silenceBlockSeconds = 1.0;

} // namespace

// The base class is initialized before the members, so detail is read for the message before it is
// moved from.
HLSWriter::WriterError::WriterError(Kind kind, std::string detail)
    : std::runtime_error(kindName(kind) + ": " + detail), kind_(kind), detail_(std::move(detail))
{
}

// AAC encoder, segment cutter and rate converters. Guarded by the writer's mutex.
struct HLSWriter::Encoder {
    std::unique_ptr<AVCodecContext, CodecContextFree> codec;
    std::unique_ptr<AVFrame, FrameFree> frame;
    std::unique_ptr<AVPacket, PacketFree> packet;
    std::unique_ptr<Fmp4Muxer> muxer;
    // One converter per exact input rate, kept for reuse because building its filter costs more
    // than a reset.
    std::map<double, std::unique_ptr<SwrContext, SwrFree>> converters;

    int sampleRate = 0;
    int frameSize = 1024;
    std::int64_t priming = 0;
    double segmentSeconds = 2;
    // Input samples already in `frame`, waiting for it to fill.
    int pending = 0;
    std::int64_t samplesSent = 0;
    // Encoded frames of the segment being collected.
    std::vector<std::uint8_t> segmentData;
    std::vector<std::uint32_t> segmentSizes;
    // Packets since the start of the stream, not of the segment; the presentation time is derived
    // from it.
    std::int64_t packetsOut = 0;
    // Presentation time (samples, priming hidden) where the current segment began.
    std::int64_t segmentStart = 0;
    // Number of the next cut, counted from the stream's start.
    std::int64_t cutNumber = 1;
    // Set once by fail() and never cleared; write() and writeSilence() then throw it again instead
    // of using the encoder.
    std::optional<std::string> failure;

    // Worked out from the stream's start, so segments cut a little late do not add up to a drift.
    // At 48000 Hz and 2 s the cuts aim at 96000, 192000, 288000 and so on.
    std::int64_t nextCut() const { return std::llround(static_cast<double>(cutNumber) * segmentSeconds * sampleRate); }
    // With frames of 1024 and a priming of 1024, 95 packets end at 96256, the first value past a
    // cut at 96000. While only priming has come out, the result is held at 0.
    std::int64_t presentationEnd() const { return std::max<std::int64_t>(0, packetsOut * frameSize - priming); }

    void emitSegment(SegmentSink& sink)
    {
        if (segmentSizes.empty()) return;
        const std::int64_t end = presentationEnd();
        // Real length rather than the target: in the example above the first segment lasts 96256 /
        // 48000 = 2.005 s, and the fourth, ending exactly at 384000, lasts 1.984 s.
        const double durations[] = {static_cast<double>(end - segmentStart) / sampleRate};
        const auto bytes = muxer->mediaSegment(segmentData, segmentSizes);
        sink.receive(SegmentSink::SegmentType::separable, bytes, durations);
        segmentData.clear();
        segmentSizes.clear();
        // The next segment begins exactly where this one ended. The loop then passes over cuts
        // already reached, which matters when a segment is shorter than one AAC frame.
        segmentStart = end;
        while (nextCut() <= end) ++cutNumber;
    }

    void fail(std::string text)
    {
        failure = text;
        throw WriterError(Kind::failed, std::move(text));
    }

    void drain(SegmentSink& sink)
    {
        for (;;) {
            int rc = avcodec_receive_packet(codec.get(), packet.get());
            // EAGAIN means the encoder wants more input; EOF comes once flush() has emptied it.
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
            if (rc < 0) fail(ffmpegErrorText(rc));
            // The bytes are copied because av_packet_unref releases them for the next round.
            segmentData.insert(segmentData.end(), packet->data, packet->data + packet->size);
            segmentSizes.push_back(static_cast<std::uint32_t>(packet->size));
            av_packet_unref(packet.get());
            ++packetsOut;
            // Tested after every packet, so a segment holds whole frames and ends with the first
            // one that reaches the cut.
            if (presentationEnd() >= nextCut()) emitSegment(sink);
        }
    }

    // Sends the first `count` samples of `frame`.
    void sendFrame(int count, SegmentSink& sink)
    {
        // A count below frameSize comes only from flush(), after which the frame is not filled
        // again.
        frame->nb_samples = count;
        // The codec's time base is one sample, so the sample count serves directly as timestamp.
        frame->pts = samplesSent;
        if (int rc = avcodec_send_frame(codec.get(), frame.get()); rc < 0) fail(ffmpegErrorText(rc));
        samplesSent += count;
        drain(sink);
    }

    // `samples` null means n zeros. The samples go straight into the encoder's frame: no
    // buffer of our own to fill and copy once per frame.
    void encode(const std::int16_t* samples, std::size_t n, SegmentSink& sink)
    {
        // Input need not match the frame size. With frames of 1024 and nothing pending, 2500
        // samples send two frames and leave 452 waiting for the next call.
        std::size_t used = 0;
        while (used < n) {
            // The encoder may still hold the frame's buffer; it is ours again once writable.
            if (pending == 0)
                if (int rc = av_frame_make_writable(frame.get()); rc < 0) fail(ffmpegErrorText(rc));
            const std::size_t take = std::min(n - used, static_cast<std::size_t>(frameSize - pending));
            // Mono planar float has a single plane, so data[0] holds all samples. The division by
            // 32768 maps the 16-bit range to -1.0 up to just below 1.0.
            float* out = reinterpret_cast<float*>(frame->data[0]) + pending;
            if (samples)
                for (std::size_t i = 0; i < take; ++i) out[i] = static_cast<float>(samples[used + i]) / 32768.0f;
            else
                std::fill(out, out + take, 0.0f);
            used += take;
            pending += static_cast<int>(take);
            if (pending == frameSize) {
                sendFrame(frameSize, sink);
                pending = 0;
            }
        }
    }

    void flush(SegmentSink& sink)
    {
        // The order matters: the partly filled frame goes first, then the null frame that tells
        // the encoder no input follows. Only then does it release the packets it held back, and
        // what remains becomes a last, usually shorter segment.
        if (pending > 0) {
            sendFrame(pending, sink);
            pending = 0;
        }
        if (int rc = avcodec_send_frame(codec.get(), nullptr); rc < 0) fail(ffmpegErrorText(rc));
        drain(sink);
        emitSegment(sink);
    }

    std::vector<std::int16_t> convert(const AudioChunk& chunk)
    {
        const double r = chunk.sampleRate;
        const std::size_t n = chunk.samples.size();
        // Checked before the map is touched: a NaN key would break the map's ordering, and the
        // rate must fit an int.
        if (!std::isfinite(r) || std::llround(r) < 1 || std::llround(r) > 10'000'000)
            throw WriterError(Kind::conversion, "Format");
        // This inserts an empty entry for a new rate, so the failure paths erase it again. The
        // reference must not be used after that.
        auto& converter = converters[r];
        if (!converter) {
            AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
            SwrContext* raw = nullptr;
            if (swr_alloc_set_opts2(&raw, &mono, AV_SAMPLE_FMT_S16, sampleRate, &mono, AV_SAMPLE_FMT_S16,
                                    static_cast<int>(std::llround(r)), 0, nullptr) < 0 ||
                swr_init(raw) < 0) {
                swr_free(&raw);
                converters.erase(r);
                throw WriterError(Kind::conversion, "Converter");
            }
            converter.reset(raw);
        }
        // Length the chunk should have at the stream's rate: 1000 samples at 44100 Hz become
        // 1088.4 at 48000 Hz, so the target is 1088. The buffer gets spare room on top, so that
        // the converter's surplus fits.
        const double expected = static_cast<double>(sampleRate) * static_cast<double>(n) / r;
        const std::size_t target = static_cast<std::size_t>(std::llround(expected));
        std::vector<std::int16_t> out(static_cast<std::size_t>(std::floor(expected)) + 64 +
                                      static_cast<std::size_t>(swr_get_out_samples(converter.get(), 0)));
        const std::uint8_t* in[] = {reinterpret_cast<const std::uint8_t*>(chunk.samples.data())};
        std::uint8_t* outPlanes[] = {reinterpret_cast<std::uint8_t*>(out.data())};
        int got = swr_convert(converter.get(), outPlanes, static_cast<int>(out.size()), in, static_cast<int>(n));
        if (got >= 0) {
            // A null input makes the converter give up the samples still held in its filter;
            // without this the end of the chunk would be missing.
            std::uint8_t* rest[] = {reinterpret_cast<std::uint8_t*>(out.data() + got)};
            int tail = swr_convert(converter.get(), rest, static_cast<int>(out.size()) - got, nullptr, 0);
            got = tail < 0 ? tail : got + tail;
        }
        // Each chunk is converted on its own, as one finished block; the converter starts
        // fresh for the next one.
        const int reset = swr_init(converter.get());
        // Reported only after the reset above, so a failed chunk leaves no state behind for the
        // next one. Conversion errors do not set `failure`, and the stream can go on.
        if (got < 0) throw WriterError(Kind::conversion, ffmpegErrorText(got));
        if (reset < 0) {
            converters.erase(r);
            throw WriterError(Kind::conversion, "convert");
        }
        out.resize(static_cast<std::size_t>(got));
        // Cuts or pads to the exact target, so the timeline does not shift with the converter's
        // rounding. Padding repeats the last sample, which avoids a jump to zero.
        const std::int16_t last = out.empty() ? 0 : out.back();
        out.resize(target, last);
        return out;
    }
};

HLSWriter::HLSWriter(std::filesystem::path directory, double sampleRate, double segmentSeconds, int bitRate,
                     std::int64_t windowSegments, std::optional<double> startOffset, ClockPtr clock)
    : directory_(std::move(directory)), sampleRate_(sampleRate), segmentSeconds_(segmentSeconds)
{
    streamStart_ = clock ? clock->now() : WallClock().now();
    sink_ = std::make_shared<SegmentSink>(directory_, windowSegments, streamStart_, segmentSeconds_);
    sink_->setStartOffset(startOffset);

    // The rate must be a whole number, since it becomes the integer time base of the codec and the
    // timescale of the file.
    if (!std::isfinite(sampleRate) || sampleRate < 8000 || sampleRate > 96000 || std::floor(sampleRate) != sampleRate)
        throw WriterError(Kind::cannotStart, "Formatbeschreibung " + std::to_string(AVERROR(EINVAL)));
    if (!std::isfinite(segmentSeconds) || segmentSeconds <= 0) throw WriterError(Kind::cannotStart, "startWriting");

    // The encoder's statistics lines (info and warning level) would fill the service's output
    // once per stream; a level someone chose on purpose is left alone.
    static std::once_flag quiet;
    // The log level belongs to the whole process, so it is changed at most once, however many
    // writers exist.
    std::call_once(quiet, [] {
        if (av_log_get_level() == AV_LOG_INFO) av_log_set_level(AV_LOG_ERROR);
    });

    auto e = std::make_unique<Encoder>();
    e->sampleRate = static_cast<int>(sampleRate);
    e->segmentSeconds = segmentSeconds;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) throw WriterError(Kind::cannotStart, "Audio-Input abgelehnt");
    e->codec.reset(avcodec_alloc_context3(codec));
    e->frame.reset(av_frame_alloc());
    e->packet.reset(av_packet_alloc());
    if (!e->codec || !e->frame || !e->packet) throw WriterError(Kind::cannotStart, "Audio-Input abgelehnt");
    AVCodecContext* c = e->codec.get();
    c->sample_rate = e->sampleRate;
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->bit_rate = bitRate;
    c->time_base = AVRational{1, e->sampleRate};
    // Puts the AudioSpecificConfig into extradata, where the init segment takes it from; hence the
    // check for empty extradata after opening.
    c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_channel_layout_default(&c->ch_layout, 1);
    // The encoder is nearly all the CPU a lane uses, and the default two-loop search costs about
    // five times the fast one; for speech the recorder's fast search serves as well.
    av_opt_set(c->priv_data, "aac_coder", "fast", 0);
    if (avcodec_open2(c, codec, nullptr) < 0 || c->extradata_size <= 0)
        throw WriterError(Kind::cannotStart, "Audio-Input abgelehnt");
    // Frame size and priming are known only after avcodec_open2.
    e->frameSize = c->frame_size > 0 ? c->frame_size : 1024;
    e->priming = c->initial_padding;

    AVFrame* f = e->frame.get();
    f->format = AV_SAMPLE_FMT_FLTP;
    f->sample_rate = e->sampleRate;
    // Format, sample count and channel layout must be set before av_frame_get_buffer, which sizes
    // the buffer from them.
    f->nb_samples = e->frameSize;
    if (av_channel_layout_copy(&f->ch_layout, &c->ch_layout) < 0 || av_frame_get_buffer(f, 0) < 0)
        throw WriterError(Kind::cannotStart, "startWriting");

    Fmp4Muxer::Track track;
    track.sampleRate = static_cast<std::uint32_t>(e->sampleRate);
    track.channels = 1;
    track.bitRate = static_cast<std::uint32_t>(std::max(bitRate, 0));
    track.decoderConfig.assign(c->extradata, c->extradata + c->extradata_size);
    // The muxer gets the same priming and frame size that the encoder's own sums use; otherwise
    // tfdt and the playlist durations would drift apart.
    track.primingSamples = static_cast<std::uint32_t>(std::max<std::int64_t>(e->priming, 0));
    track.frameSamples = static_cast<std::uint32_t>(e->frameSize);
    e->muxer = std::make_unique<Fmp4Muxer>(std::move(track));
    sink_->receive(SegmentSink::SegmentType::initialization, e->muxer->initSegment());
    encoder_ = std::move(e);
}

// Defined here, where Encoder is complete, as unique_ptr needs for deleting it. It does not flush:
// samples still waiting reach a segment only through finish().
HLSWriter::~HLSWriter() = default;

void HLSWriter::write(const AudioChunk& chunk)
{
    std::lock_guard lock(mutex_);
    if (stopped_ || chunk.samples.empty()) return;
    if (encoder_->failure) throw WriterError(Kind::failed, *encoder_->failure);
    // An exact match skips conversion, and the samples go to the encoder directly.
    if (chunk.sampleRate == sampleRate_) {
        encoder_->encode(chunk.samples.data(), chunk.samples.size(), *sink_);
        writtenFrames_ += static_cast<std::int64_t>(chunk.samples.size());
        return;
    }
    const std::vector<std::int16_t> converted = encoder_->convert(chunk);
    encoder_->encode(converted.data(), converted.size(), *sink_);
    // Counts samples at the stream's rate, not the chunk's, and only after encoding has succeeded.
    // Part of them may still wait for a full frame or an unfinished segment.
    writtenFrames_ += static_cast<std::int64_t>(converted.size());
}

void HLSWriter::writeSilence(double seconds)
{
    std::lock_guard lock(mutex_);
    if (stopped_ || !std::isfinite(seconds) || seconds <= 0) return;
    if (encoder_->failure) throw WriterError(Kind::failed, *encoder_->failure);
    // Rounded to whole samples; less than half a sample gives 0 and writes nothing. At 48000 Hz,
    // 2.5 s is 120000 samples, sent as 48000, 48000 and 24000.
    std::int64_t left = std::llround(seconds * sampleRate_);
    const auto block = static_cast<std::int64_t>(silenceBlockSeconds * sampleRate_);
    while (left > 0) {
        const std::int64_t n = std::min(left, block);
        encoder_->encode(nullptr, static_cast<std::size_t>(n), *sink_);
        left -= n;
        // Counted block by block, so an error midway keeps the blocks already encoded in the
        // total.
        writtenFrames_ += n;
    }
}

void HLSWriter::finish()
{
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    // Set before flushing, so even after an error a second call does nothing and no write can
    // follow the end of the encoder's input.
    stopped_ = true;
    if (encoder_->failure) return;
    try {
        encoder_->flush(*sink_);
    } catch (const WriterError&) {
        // The stream's last segment is lost; the playlist still gets its end tag.
    }
    sink_->end();
}

double HLSWriter::secondsWritten() const
{
    std::lock_guard lock(mutex_);
    return static_cast<double>(writtenFrames_) / sampleRate_;
}

// Asks the sink without taking `mutex_`, so the caller does not wait for encoding in progress,
// unlike secondsWritten().
std::int64_t HLSWriter::segmentCount() const { return sink_->nextIndex() - 1; }

std::int64_t HLSWriter::writeFailures() const { return sink_->writeFailures(); }

// There is no suspension inside: the encoding runs on, and blocks, the thread that resumes the
// coroutine. Errors from write() reach whoever awaits it.
boost::asio::awaitable<void> HLSWriter::append(AudioChunk chunk)
{
    write(chunk);
    co_return;
}

boost::asio::awaitable<void> HLSWriter::appendSilence(double seconds)
{
    writeSilence(seconds);
    co_return;
}

boost::asio::awaitable<double> HLSWriter::writtenSeconds() { co_return secondsWritten(); }

boost::asio::awaitable<void> HLSWriter::stop()
{
    finish();
    co_return;
}

} // namespace kelvane

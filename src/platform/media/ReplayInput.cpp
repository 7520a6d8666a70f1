#include "platform/media/ReplayInput.hpp"

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "core/pipeline/FileSampleRate.hpp"
#include "platform/media/FFmpegError.hpp"

namespace kelvane {

namespace {

using Continuation = AsyncStream<AudioChunk>::Continuation;

// The opened file: container, its best audio stream and a decoder for it.
struct MediaFile {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    int stream = -1;

    MediaFile() = default;
    MediaFile(const MediaFile&) = delete;
    MediaFile& operator=(const MediaFile&) = delete;
    ~MediaFile()
    {
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    // False when the file is no readable audio, also for a sample rate no recording has: the
    // converter to 16 kHz would size its buffers by the ratio of the rates.
    bool open(const std::filesystem::path& path)
    {
        if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return false;
        if (avformat_find_stream_info(format, nullptr) < 0) return false;
        const AVCodec* decoder = nullptr;
        stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
        if (stream < 0 || !decoder) return false;
        codec = avcodec_alloc_context3(decoder);
        if (!codec) return false;
        if (avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) < 0) return false;
        if (avcodec_open2(codec, decoder, nullptr) < 0) return false;
        return FileSampleRate::accepted(codec->sample_rate) && codec->ch_layout.nb_channels > 0;
    }

    double rate() const { return codec->sample_rate; }

    // Frames of the audio stream, or nothing when the file does not say.
    std::optional<std::int64_t> lengthInFrames() const
    {
        const AVStream* s = format->streams[stream];
        if (s->duration != AV_NOPTS_VALUE && s->duration > 0)
            return av_rescale_q(s->duration, s->time_base, AVRational{1, codec->sample_rate});
        if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
            return av_rescale_q(format->duration, AVRational{1, AV_TIME_BASE}, AVRational{1, codec->sample_rate});
        return std::nullopt;
    }
};

constexpr int replayConvertBlock = 4096;

// A frame position r × seconds, truncated; saturates instead of overflowing.
std::int64_t framesAt(double rate, double seconds)
{
    double frames = std::trunc(rate * seconds);
    if (!(frames < 9.0e18)) return std::numeric_limits<std::int64_t>::max();
    if (!(frames > 0)) return 0;
    return static_cast<std::int64_t>(frames);
}

struct Settings {
    std::filesystem::path url;
    double speed;
    double from;
    std::optional<double> to;
    ReplayInput::OnLog onLog;
    std::shared_ptr<ReplayPacer> pacer;
};

class Replay {
public:
    Replay(Settings settings, std::shared_ptr<ReplayCancel> cancel, Continuation continuation)
        : s_(std::move(settings)), cancel_(std::move(cancel)), out_(std::move(continuation))
    {
    }
    ~Replay() { swr_free(&swr_); }

    void run()
    {
        try {
            play();
        } catch (const std::exception& error) {
            std::string line = std::string("Replay-Fehler: ") + error.what();
            std::cerr << line << std::endl;
            if (s_.onLog) s_.onLog(line);
        }
        out_.finish();
    }

private:
    void play()
    {
        MediaFile file;
        if (!file.open(s_.url)) throw ReplayError::unreadable(s_.url.filename().string());
        double r = file.rate();
        std::int64_t startFrame = framesAt(r, s_.from);
        std::int64_t endFrame = file.lengthInFrames().value_or(std::numeric_limits<std::int64_t>::max());
        if (s_.to) endFrame = std::min(endFrame, framesAt(r, *s_.to));
        if (startFrame >= endFrame) return;

        std::int64_t position = 0; // frame of the file where the next decoded frame starts
        if (startFrame > 0) {
            const AVStream* stream = file.format->streams[file.stream];
            auto ts = av_rescale_q(startFrame, AVRational{1, file.codec->sample_rate}, stream->time_base);
            if (av_seek_frame(file.format, file.stream, ts, AVSEEK_FLAG_BACKWARD) >= 0) {
                avcodec_flush_buffers(file.codec);
                position = -1; // known again from the next frame's time stamp
            }
        }

        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        if (!packet || !frame) {
            av_packet_free(&packet);
            av_frame_free(&frame);
            throw ReplayError::conversion("Lesepuffer");
        }
        struct Free {
            AVPacket*& p;
            AVFrame*& f;
            ~Free()
            {
                av_packet_free(&p);
                av_frame_free(&f);
            }
        } release{packet, frame};

        start_ = s_.pacer->now();
        bool reading = true;
        bool flushed = false;
        while (!cancel_->cancelled() && reading) {
            int got = flushed ? AVERROR_EOF : av_read_frame(file.format, packet);
            if (got == AVERROR_EOF) {
                if (!flushed) avcodec_send_packet(file.codec, nullptr);
                flushed = true;
            } else if (got < 0) {
                throw std::runtime_error("Lesefehler: " + ffmpegErrorText(got));
            } else {
                bool ours = packet->stream_index == file.stream;
                int sent = ours ? avcodec_send_packet(file.codec, packet) : 0;
                av_packet_unref(packet);
                // Damaged packets are skipped, as players do; anything else ends the replay.
                if (sent < 0 && sent != AVERROR_INVALIDDATA)
                    throw std::runtime_error("Dekodierfehler: " + ffmpegErrorText(sent));
                if (!ours) continue;
            }
            for (;;) {
                int received = avcodec_receive_frame(file.codec, frame);
                if (received == AVERROR(EAGAIN)) {
                    reading = !flushed;
                    break;
                }
                if (received == AVERROR_EOF) {
                    reading = false;
                    break;
                }
                if (received < 0) throw std::runtime_error("Dekodierfehler: " + ffmpegErrorText(received));
                if (position < 0) {
                    position = frame->pts != AV_NOPTS_VALUE
                                   ? av_rescale_q(frame->pts, file.format->streams[file.stream]->time_base,
                                                  AVRational{1, file.codec->sample_rate})
                                   : startFrame;
                }
                std::int64_t first = position;
                std::int64_t last = position + frame->nb_samples;
                position = last;
                std::int64_t from = std::max(first, startFrame);
                std::int64_t to = std::min(last, endFrame);
                if (from < to) convert(*frame, static_cast<int>(from - first), static_cast<int>(to - from), r);
                av_frame_unref(frame);
                if (position >= endFrame) {
                    reading = false;
                    break;
                }
                if (!deliverWhole()) return;
            }
        }
        if (cancel_->cancelled()) return;
        drain();
        if (!deliverWhole()) return;
        if (!pending_.empty()) {
            std::vector<std::int16_t> last(pending_.begin(), pending_.end());
            pending_.clear();
            deliver(std::move(last));
        }
    }

    // Appends `count` frames of `frame` from `offset` on, as 16 kHz mono.
    void convert(const AVFrame& frame, int offset, int count, double rate)
    {
        auto format = static_cast<AVSampleFormat>(frame.format);
        bool direct = rate == sampleRate && frame.ch_layout.nb_channels == 1 &&
                      (format == AV_SAMPLE_FMT_S16 || format == AV_SAMPLE_FMT_S16P);
        if (direct) {
            const auto* samples = reinterpret_cast<const std::int16_t*>(frame.extended_data[0]) + offset;
            pending_.insert(pending_.end(), samples, samples + count);
            return;
        }
        ensureConverter(frame, rate);
        const int planes = av_sample_fmt_is_planar(format) ? frame.ch_layout.nb_channels : 1;
        const int step =
            av_get_bytes_per_sample(format) * (av_sample_fmt_is_planar(format) ? 1 : frame.ch_layout.nb_channels);
        std::vector<const std::uint8_t*> in(static_cast<std::size_t>(planes));
        // In blocks, so the scratch space stays small however many frames one decoded frame holds.
        for (int done = 0; done < count;) {
            const int block = std::min(count - done, replayConvertBlock);
            for (int p = 0; p < planes; ++p)
                in[static_cast<std::size_t>(p)] =
                    frame.extended_data[p] + static_cast<std::ptrdiff_t>(offset + done) * step;
            run(in.data(), block);
            done += block;
        }
    }

    void ensureConverter(const AVFrame& frame, double rate)
    {
        auto format = static_cast<AVSampleFormat>(frame.format);
        if (swr_ && swrFormat_ == format && swrChannels_ == frame.ch_layout.nb_channels) return;
        // A change of format mid-file starts a new converter; its predecessor's tail is kept.
        if (swr_) drain();
        swr_free(&swr_);
        AVChannelLayout in{};
        if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&in, frame.ch_layout.nb_channels);
        else
            av_channel_layout_copy(&in, &frame.ch_layout);
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        int made = swr_alloc_set_opts2(&swr_, &mono, AV_SAMPLE_FMT_S16, static_cast<int>(sampleRate), &in, format,
                                       static_cast<int>(rate), 0, nullptr);
        av_channel_layout_uninit(&in);
        if (made < 0 || !swr_ || swr_init(swr_) < 0) {
            swr_free(&swr_);
            char text[64];
            std::snprintf(text, sizeof text, "%.1f Hz, %d Kanäle", rate, frame.ch_layout.nb_channels);
            throw ReplayError::conversion(text);
        }
        swrFormat_ = format;
        swrChannels_ = frame.ch_layout.nb_channels;
    }

    void run(const std::uint8_t** in, int count)
    {
        int capacity = swr_get_out_samples(swr_, count) + 64;
        if (capacity <= 0) throw ReplayError::conversion("Zielpuffer");
        if (scratch_.size() < static_cast<std::size_t>(capacity)) scratch_.resize(static_cast<std::size_t>(capacity));
        auto* out = reinterpret_cast<std::uint8_t*>(scratch_.data());
        int produced = swr_convert(swr_, &out, capacity, in, count);
        if (produced < 0)
            throw ReplayError::conversion(ffmpegErrorText(produced).empty() ? "convert" : ffmpegErrorText(produced));
        pending_.insert(pending_.end(), scratch_.begin(), scratch_.begin() + produced);
    }

    // The converter's held-back tail; a failure here only loses that tail.
    void drain()
    {
        if (!swr_) return;
        int capacity = swr_get_out_samples(swr_, 0) + 64;
        if (scratch_.size() < static_cast<std::size_t>(capacity)) scratch_.resize(static_cast<std::size_t>(capacity));
        auto* out = reinterpret_cast<std::uint8_t*>(scratch_.data());
        int produced = swr_convert(swr_, &out, capacity, nullptr, 0);
        if (produced > 0) pending_.insert(pending_.end(), scratch_.begin(), scratch_.begin() + produced);
    }

    // False once cancelled.
    bool deliverWhole()
    {
        std::size_t offset = 0;
        while (pending_.size() - offset >= ReplayInput::chunkFrames) {
            auto first = pending_.begin() + static_cast<std::ptrdiff_t>(offset);
            if (!deliver(std::vector<std::int16_t>(first, first + ReplayInput::chunkFrames))) return false;
            offset += ReplayInput::chunkFrames;
        }
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(offset));
        return true;
    }

    bool deliver(std::vector<std::int16_t> samples)
    {
        double due = start_ + static_cast<double>(delivered_) / sampleRate / s_.speed;
        if (due > s_.pacer->now()) {
            if (!s_.pacer->sleepUntil(due, *cancel_)) return false;
        } else if (cancel_->cancelled()) {
            return false;
        }
        double time = static_cast<double>(delivered_) / sampleRate;
        delivered_ += samples.size();
        out_.yield(AudioChunk{std::move(samples), sampleRate, time});
        return true;
    }

    static constexpr double sampleRate = ReplayInput::sampleRate;

    Settings s_;
    std::shared_ptr<ReplayCancel> cancel_;
    Continuation out_;
    SwrContext* swr_ = nullptr;
    AVSampleFormat swrFormat_ = AV_SAMPLE_FMT_NONE;
    int swrChannels_ = 0;
    std::vector<std::int16_t> scratch_;
    std::vector<std::int16_t> pending_;
    std::uint64_t delivered_ = 0;
    double start_ = 0;
};

double sanitizedSpeed(double speed) { return speed > ReplayInput::minimumSpeed ? speed : ReplayInput::minimumSpeed; }

} // namespace

ReplayInput::State::~State()
{
    std::lock_guard guard(lock);
    cancelAndJoin();
}

void ReplayInput::State::cancelAndJoin()
{
    if (cancel) cancel->cancel();
    cancel.reset();
    if (!thread.joinable()) return;
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach();
    else
        thread.join();
}

ReplayInput::ReplayInput(std::filesystem::path url, double speed, std::optional<double> from, std::optional<double> to,
                         OnLog onLog, std::shared_ptr<ReplayPacer> pacer)
    : name_("Replay " + url.filename().string()), url_(std::move(url)), speed_(sanitizedSpeed(speed)),
      onLog_(std::move(onLog)), pacer_(pacer ? std::move(pacer) : std::make_shared<SteadyReplayPacer>()),
      state_(std::make_shared<State>())
{
    setFrom(from);
    setTo(to);
}

void ReplayInput::setSpeed(double speed) { speed_ = sanitizedSpeed(speed); }

void ReplayInput::setFrom(std::optional<double> from)
{
    from_ = from && std::isfinite(*from) && *from > 0 ? from : (from ? std::optional<double>(0.0) : std::nullopt);
}

void ReplayInput::setTo(std::optional<double> to) { to_ = to && std::isfinite(*to) ? to : std::nullopt; }

AsyncStream<AudioChunk> ReplayInput::start()
{
    auto [stream, continuation] = AsyncStream<AudioChunk>::makeStream();
    auto cancel = std::make_shared<ReplayCancel>();
    continuation.onTermination([weak = std::weak_ptr<ReplayCancel>(cancel)](auto) {
        if (auto c = weak.lock()) c->cancel();
    });
    Settings settings{url_, speed_, from_.value_or(0.0), to_, onLog_, pacer_};
    std::lock_guard guard(state_->lock);
    state_->cancelAndJoin();
    state_->cancel = cancel;
    state_->thread = std::thread([settings = std::move(settings), cancel, continuation]() mutable {
        pthread_setname_np(pthread_self(), "kl-replay");
        Replay(std::move(settings), std::move(cancel), std::move(continuation)).run();
    });
    return std::move(stream);
}

void ReplayInput::stop()
{
    std::lock_guard guard(state_->lock);
    state_->cancelAndJoin();
}

double ReplayInput::duration() const
{
    MediaFile file;
    if (!file.open(url_)) return 0;
    auto frames = file.lengthInFrames();
    return frames ? static_cast<double>(*frames) / file.rate() : 0;
}

} // namespace kelvane

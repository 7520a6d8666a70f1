/*
 * Guards a speaker model behind one mutex and turns audio files into the samples it needs. The
 * model is built by the stored factory on the first load, not in the constructor. enroll() loads
 * it on demand, while embedding() and diarize() only use a model that is already there. Vectors
 * leave this class normalised, whatever the model returns. Decoding and resampling share no state
 * with the model: FFmpeg demuxes and decodes, the converter changes rate and sample format, and
 * the channels are averaged last.
 */
#include "speakers/SpeakerEmbedder.hpp"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include "core/pipeline/FileSampleRate.hpp"
#include "speakers/LogMelSpeakerModel.hpp"
#include "speakers/SpeakerMath.hpp"

namespace kelvane {

namespace {

// This text covers a file that cannot be opened or has no decodable audio stream; unsupportedAudio
// covers audio that was found but whose rate, channels or format the converter cannot take.
const char* const unreadableAudio = "Datei nicht lesbar (WAV, M4A oder MP3 nehmen)";
const char* const tooLittleSpeech = "Zu wenig Sprache: bitte 30–120 s, in denen nur dieser Sprecher spricht.";
const char* const unsupportedAudio = "Format nicht unterstützt";

// Input frames per call of the converter, so its buffers stay small whatever a decoded frame
// holds and whatever the ratio of the rates.
constexpr int embedderConvertBlock = 4096;

std::string ffmpegText(int code)
{
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buffer, sizeof buffer);
    return buffer;
}

// The FFmpeg objects of one decode, freed on every way out.
struct EmbedderDecode {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Each of these calls accepts a pointer that is still null, so an exception at any step of the
    // setup may leave the later members unset.
    ~EmbedderDecode()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&swr);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

} // namespace

// Only the factory is kept here, so constructing the embedder is cheap and cannot fail because of
// the model.
SpeakerEmbedder::SpeakerEmbedder(SpeakerModelEngineFactory factory)
    : factory_(factory ? std::move(factory)
                       : [] { return std::unique_ptr<SpeakerModelEngine>(new LogMelSpeakerModel); })
{
}

SpeakerEmbedder::State SpeakerEmbedder::state() const
{
    std::lock_guard lock(mutex_);
    return state_;
}

std::optional<std::string> SpeakerEmbedder::lastError() const
{
    std::lock_guard lock(mutex_);
    return lastError_;
}

// The caller must hold mutex_, which is not recursive. Only `ready` returns early, so after a
// failure the next startLoading(), ensureReady() or enroll() tries again with a new model. Once
// ready, the state never goes back.
void SpeakerEmbedder::loadLocked()
{
    if (state_ == State::ready) return;
    state_ = State::loading;
    try {
        auto model = factory_();
        if (!model) throw std::runtime_error("kein Modell");
        // Loaded while still local: if this throws, model_ stays empty and the half-made model is
        // destroyed.
        model->load();
        model_ = std::move(model);
        state_ = State::ready;
        lastError_.reset();
    } catch (const std::exception& e) {
        state_ = State::failed;
        lastError_ = std::string("Erkennungsmodell nicht geladen: ") + e.what();
    }
}

void SpeakerEmbedder::startLoading()
{
    std::lock_guard lock(mutex_);
    loadLocked();
}

void SpeakerEmbedder::ensureReady()
{
    std::lock_guard lock(mutex_);
    loadLocked();
    if (state_ != State::ready)
        throw SpeakerError(SpeakerError::Kind::model, lastError_.value_or("Erkennungsmodell nicht geladen"));
}

std::optional<std::vector<float>> SpeakerEmbedder::embedding(std::span<const float> samples)
{
    std::lock_guard lock(mutex_);
    if (state_ != State::ready || !model_) return std::nullopt;
    return SpeakerMath::normalized(model_->embedding(samples));
}

std::vector<SpeakerEmbedder::Segment> SpeakerEmbedder::diarize(std::span<const float> samples)
{
    std::lock_guard lock(mutex_);
    if (state_ != State::ready || !model_) throw SpeakerError(SpeakerError::Kind::model, "Erkennungsmodell fehlt");
    std::vector<Segment> out;
    for (auto& s : model_->diarize(samples))
        out.push_back({s.start, s.end, s.speaker, SpeakerMath::normalized(s.embedding),
                       static_cast<float>(s.end) - static_cast<float>(s.start)});
    return out;
}

std::pair<std::vector<float>, double> SpeakerEmbedder::enroll(std::span<const float> samples)
{
    // This takes and releases mutex_ itself, so it has to come before the lock below; the other
    // way round the thread would deadlock. In the gap between the two the model cannot vanish,
    // because nothing resets model_.
    ensureReady();
    std::lock_guard lock(mutex_);
    if (!model_) throw SpeakerError(SpeakerError::Kind::model, "Erkennungsmodell fehlt");
    // At 16 kHz these are windows of 10 s every 5 s, at most 300 s of audio, and 15 s as the least
    // for the fallback. A recording of 30 s gives starts at 0, 5, 10, 15 and 20 s, thus five
    // windows.
    constexpr std::size_t windowSize = 160'000, hopSize = 80'000, limit = 4'800'000, fallbackMin = 240'000;
    const std::size_t count = samples.size();
    const std::size_t n = std::min(count, limit);
    std::vector<std::vector<float>> kept;
    if (count >= windowSize) {
        for (std::size_t start = 0; start + windowSize <= n; start += hopSize) {
            auto window = samples.subspan(start, windowSize);
            if (SpeakerMath::rms(window) < SpeakerEnrollment::minRMS) continue;
            kept.push_back(model_->embedding(window));
        }
    }
    // Windows can all be too quiet although the stretch as a whole is loud enough, for example
    // when 18 s of audio has its speech in the last 3 s: the windows end at 15 s. The whole
    // stretch then serves as one window.
    if (n >= fallbackMin && kept.empty() && SpeakerMath::rms(samples.first(n)) >= SpeakerEnrollment::minRMS)
        kept.push_back(model_->embedding(samples.first(n)));
    // Counts all audio considered, including the windows skipped as too quiet.
    const double seconds = static_cast<double>(n) / 16000.0;
    if (kept.empty()) throw SpeakerError(SpeakerError::Kind::audio, tooLittleSpeech);
    return {SpeakerMath::mean(kept), seconds};
}

std::vector<float> SpeakerEmbedder::decodeAudioFile(const std::filesystem::path& file, double maxSeconds,
                                                    double sampleRate)
{
    EmbedderDecode d;
    if (!d.packet || !d.frame) throw SpeakerError(SpeakerError::Kind::audio, unsupportedAudio);
    if (avformat_open_input(&d.format, file.c_str(), nullptr, nullptr) < 0)
        throw SpeakerError(SpeakerError::Kind::audio, unreadableAudio);
    if (avformat_find_stream_info(d.format, nullptr) < 0)
        throw SpeakerError(SpeakerError::Kind::audio, unreadableAudio);
    const AVCodec* decoder = nullptr;
    const int stream = av_find_best_stream(d.format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream < 0 || !decoder) throw SpeakerError(SpeakerError::Kind::audio, unreadableAudio);
    d.codec = avcodec_alloc_context3(decoder);
    if (!d.codec || avcodec_parameters_to_context(d.codec, d.format->streams[stream]->codecpar) < 0 ||
        avcodec_open2(d.codec, decoder, nullptr) < 0)
        throw SpeakerError(SpeakerError::Kind::audio, unreadableAudio);
    const int inRate = d.codec->sample_rate;
    // Refused before the converter exists: its buffers follow the ratio of the rates.
    if (!FileSampleRate::accepted(inRate) || !(sampleRate >= 1 && sampleRate <= FileSampleRate::highest) ||
        d.codec->ch_layout.nb_channels < 1)
        throw SpeakerError(SpeakerError::Kind::audio, unsupportedAudio);

    // The channels are resampled as they are and averaged here: FFmpeg's own downmix would
    // raise two equal channels by 3 dB (and clip a loud file).
    AVChannelLayout in{};
    // Some files give only a channel count; the converter needs a real layout, so the usual one
    // for that count is used.
    if (d.codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&in, d.codec->ch_layout.nb_channels);
    else
        av_channel_layout_copy(&in, &d.codec->ch_layout);
    const int channels = in.nb_channels;
    // Input and output have the same layout, so only the rate and the sample format change; planar
    // float gives one buffer per channel for the averaging.
    const int made = swr_alloc_set_opts2(&d.swr, &in, AV_SAMPLE_FMT_FLTP, static_cast<int>(std::lround(sampleRate)),
                                         &in, d.codec->sample_fmt, inRate, 0, nullptr);
    // The converter has its own copy by now. Releasing the layout before the check means the throw
    // below cannot leak it.
    av_channel_layout_uninit(&in);
    if (made < 0 || !d.swr || swr_init(d.swr) < 0) throw SpeakerError(SpeakerError::Kind::audio, unsupportedAudio);

    // The budget is counted in input frames, before resampling: 300 s at 44100 Hz are 13,230,000
    // frames. A negative maxSeconds counts as 0.
    const auto maxFrames = static_cast<std::int64_t>(std::max(0.0, maxSeconds) * inRate);
    std::vector<float> out;
    // The file's own length where the container tells it, so a short upload reserves little.
    double expected = static_cast<double>(maxFrames);
    if (d.format->duration > 0)
        expected = std::min(expected, static_cast<double>(d.format->duration) / AV_TIME_BASE * inRate);
    // Input frames scaled to the output rate: 10 s at 44100 Hz are 441,000 frames and 160,000
    // samples at 16 kHz. This is only a reservation; the vector still grows if the container's
    // length was too short.
    out.reserve(static_cast<std::size_t>(expected * sampleRate / inRate) + 1024);
    std::int64_t read = 0;
    std::vector<std::vector<float>> planes(static_cast<std::size_t>(channels));
    std::vector<std::uint8_t*> targets(static_cast<std::size_t>(channels));
    // Room for what one input block can yield, plus a margin. An estimate of zero or an error code
    // leaves at most 64 and is refused.
    const int capacity = swr_get_out_samples(d.swr, embedderConvertBlock) + 64;
    if (capacity <= 64) throw SpeakerError(SpeakerError::Kind::audio, unsupportedAudio);
    for (int c = 0; c < channels; ++c) {
        // The planes are never resized after this, so the pointers in targets stay valid for every
        // block.
        planes[c].resize(static_cast<std::size_t>(capacity));
        targets[c] = reinterpret_cast<std::uint8_t*>(planes[c].data());
    }
    // Null data with count 0 asks the converter for the samples it still holds.
    auto convertBlock = [&](const std::uint8_t** data, int count) {
        const int produced = swr_convert(d.swr, targets.data(), capacity, data, count);
        if (produced < 0)
            throw SpeakerError(SpeakerError::Kind::audio, "Umwandlung fehlgeschlagen: " + ffmpegText(produced));
        for (int i = 0; i < produced; ++i) {
            float sum = 0;
            for (int c = 0; c < channels; ++c) sum += planes[c][static_cast<std::size_t>(i)];
            out.push_back(sum / static_cast<float>(channels));
        }
    };
    // Only the frames still within the budget are converted, in blocks.
    const auto format = static_cast<AVSampleFormat>(d.codec->sample_fmt);
    const bool planar = av_sample_fmt_is_planar(format) != 0;
    const int planeCount = planar ? channels : 1;
    // Bytes from one frame to the next within a plane. Packed 16-bit stereo has one plane and 2 *
    // 2 = 4 bytes, so the second block starts at byte 16,384; planar float has 4 bytes in each
    // channel's own plane.
    const std::ptrdiff_t frameBytes =
        static_cast<std::ptrdiff_t>(av_get_bytes_per_sample(format)) * (planar ? 1 : channels);
    std::vector<const std::uint8_t*> sources(static_cast<std::size_t>(planeCount));
    auto convert = [&](const AVFrame& frame) {
        // With 1000 frames of budget left, a frame of 1024 is cut to 1000 and both read loops end.
        // A frame of 10,000 goes through as blocks of 4096, 4096 and 1808.
        const auto wanted = std::min<std::int64_t>(frame.nb_samples, maxFrames - read);
        for (std::int64_t done = 0; done < wanted;) {
            const int count = static_cast<int>(std::min<std::int64_t>(embedderConvertBlock, wanted - done));
            for (int p = 0; p < planeCount; ++p)
                sources[static_cast<std::size_t>(p)] = frame.extended_data[p] + done * frameBytes;
            convertBlock(sources.data(), count);
            done += count;
        }
        read += wanted;
    };
    bool flushing = false;
    while (read < maxFrames) {
        if (!flushing) {
            // Any negative result, end of file or read error, ends the reading. The null packet
            // then tells the decoder to hand out the frames it has delayed.
            const int got = av_read_frame(d.format, d.packet);
            if (got < 0) {
                flushing = true;
                avcodec_send_packet(d.codec, nullptr);
            } else {
                if (d.packet->stream_index == stream) avcodec_send_packet(d.codec, d.packet);
                av_packet_unref(d.packet);
            }
        }
        // One packet can yield no frame or several, so the decoder is emptied before the next
        // packet is sent. EAGAIN means it wants more input; another negative code ends the decode
        // only while flushing, otherwise the next packet is read.
        bool drained = false;
        while (read < maxFrames) {
            const int received = avcodec_receive_frame(d.codec, d.frame);
            if (received == AVERROR(EAGAIN)) break;
            if (received < 0) {
                drained = true;
                break;
            }
            // A stream may change its format midway; the converter was made for the first.
            if (d.frame->format != format || d.frame->ch_layout.nb_channels != channels) {
                av_frame_unref(d.frame);
                throw SpeakerError(SpeakerError::Kind::audio, unsupportedAudio);
            }
            convert(*d.frame);
            av_frame_unref(d.frame);
        }
        if (flushing && drained) break;
    }
    // The converter's held-back tail, one block at a time.
    for (int tail = swr_get_out_samples(d.swr, 0); tail > 0; tail -= capacity) convertBlock(nullptr, 0);
    return out;
}

// Resamples a whole mono buffer in one go. Empty input, a rate that is not positive (or is NaN)
// and a converter that cannot be set up all give an empty result, not an exception. Rates equal
// after rounding give a plain copy.
std::vector<float> SpeakerResampler::convert(std::span<const float> samples, double from, double to)
{
    if (samples.empty() || !(from > 0) || !(to > 0)) return {};
    if (std::lround(from) == std::lround(to)) return {samples.begin(), samples.end()};
    SwrContext* swr = nullptr;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    if (swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_FLT, static_cast<int>(std::lround(to)), &mono, AV_SAMPLE_FMT_FLT,
                            static_cast<int>(std::lround(from)), 0, nullptr) < 0 ||
        !swr || swr_init(swr) < 0) {
        // Also needed when only swr_init failed, since the context exists by then.
        swr_free(&swr);
        return {};
    }
    const int count = static_cast<int>(samples.size());
    // Sized for the estimate plus a margin, because the flush below writes into the same buffer.
    std::vector<float> out(static_cast<std::size_t>(swr_get_out_samples(swr, count)) + 256);
    auto* dst = reinterpret_cast<std::uint8_t*>(out.data());
    const auto* src = reinterpret_cast<const std::uint8_t*>(samples.data());
    int produced = swr_convert(swr, &dst, static_cast<int>(out.size()), &src, count);
    if (produced < 0) produced = 0;
    // The resampling filter holds back the last samples until it is called without input. They go
    // right behind the first part, and only the space left is offered.
    auto* tail = reinterpret_cast<std::uint8_t*>(out.data() + produced);
    const int more = swr_convert(swr, &tail, static_cast<int>(out.size()) - produced, nullptr, 0);
    if (more > 0) produced += more;
    out.resize(static_cast<std::size_t>(produced));
    swr_free(&swr);
    return out;
}

} // namespace kelvane

/*
 * Opens a playback stream on a PulseAudio sink and keeps it fed from a render function. The
 * constructor checks the format, connects the stream and blocks until it is ready. The main loop
 * then calls onWrite(), which lets render_ write straight into PulseAudio's buffer. The
 * constructor, the destructor and the query methods take the context's lock, while onWrite() runs
 * with it already held.
 */
#include "platform/audio/PulsePlayback.hpp"

#include <cmath>

#include <pulse/pulseaudio.h>

namespace kelvane {

namespace {

// Returns -1 while there is no timing data yet, so that callers can tell unknown from zero. A
// negative latency is clamped to 0; 23000 µs gives 0.023.
double seconds(pa_stream* stream)
{
    pa_usec_t usec = 0;
    int negative = 0;
    if (pa_stream_get_latency(stream, &usec, &negative) != 0) return -1;
    return negative ? 0.0 : static_cast<double>(usec) / 1e6;
}

} // namespace

PulsePlayback::Error::Error(std::string step, int status)
    : std::runtime_error("Audio-Ausgabe: " + step + " fehlgeschlagen (" + std::to_string(status) + ")"),
      step_(std::move(step)), status_(status)
{
}

PulsePlayback::PulsePlayback(PulseContextPtr context, Options options, Render render, void* user)
    : context_(std::move(context)), render_(render), user_(user), channels_(options.channels)
{
    PulseContext::Lock lock(*context_);
    pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, options.sampleRate, static_cast<std::uint8_t>(options.channels)};
    pa_channel_map map{};
    // The channel count is tested as an int because the cast above wraps: 257 channels would pass
    // as 1.
    if (options.channels < 1 || options.channels > static_cast<int>(PA_CHANNELS_MAX) || !pa_sample_spec_valid(&spec))
        throw Error("Format setzen", -PA_ERR_INVALID);
    if (options.channelNames.empty()) {
        pa_channel_map_init_extend(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT);
    } else if (options.channelNames.size() != spec.channels || !PulseContext::channelMap(options.channelNames, map)) {
        throw Error("Format setzen", -PA_ERR_INVALID);
    }
    if (!pa_channel_map_valid(&map)) throw Error("Format setzen", -PA_ERR_INVALID);

    stream_ = pa_stream_new(context_->context(), options.streamName.c_str(), &spec, &map);
    if (!stream_) throw Error("AUHAL anlegen", -pa_context_errno(context_->context()));
    pa_stream_set_state_callback(
        stream_, [](pa_stream*, void* self) { static_cast<PulsePlayback*>(self)->context_->signal(); }, this);
    pa_stream_set_write_callback(stream_, &PulsePlayback::onWrite, this);

    const auto frameBytes = static_cast<std::uint32_t>(sizeof(float) * static_cast<std::size_t>(options.channels));
    // With 0.02 s at 48000 Hz and two channels this is 960 frames of 8 bytes, so tlength is 7680
    // and minreq is 240 frames or 1920 bytes. The lower bounds keep tiny latencies from giving 0.
    const auto latencyFrames = static_cast<std::uint32_t>(std::max(1.0, options.targetLatency * options.sampleRate));
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = latencyFrames * frameBytes;
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = std::max<std::uint32_t>(1, latencyFrames / 4) * frameBytes;
    attr.fragsize = static_cast<std::uint32_t>(-1);
    // ADJUST_LATENCY makes tlength cover the sink's own buffer too. The last two flags pass
    // channels on by index, without mixing.
    auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE |
                                                PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_NO_REMAP_CHANNELS |
                                                PA_STREAM_NO_REMIX_CHANNELS);
    // A chosen device is the device: when it goes, the stream ends instead of playing elsewhere.
    if (options.sinkName) flags = static_cast<pa_stream_flags_t>(flags | PA_STREAM_DONT_MOVE);

    // A constructor that throws gets no destructor call, so the stream is taken down here,
    // callbacks first because they hold `this`.
    auto fail = [&](const char* step, int status) {
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_set_write_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
        throw Error(step, status);
    };
    if (int rc = pa_stream_connect_playback(stream_, options.sinkName ? options.sinkName->c_str() : nullptr, &attr,
                                            flags, nullptr, nullptr);
        rc < 0)
        fail("AUHAL starten", rc);
    // The wait gives up the lock so that the main loop can deliver the state change. Other signals
    // on the shared context can end it too, hence the loop. render_ may already run before the
    // constructor returns.
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(stream_);
        if (state == PA_STREAM_READY) break;
        if (!PA_STREAM_IS_GOOD(state)) fail("Ausgabe starten", -pa_context_errno(context_->context()));
        pa_threaded_mainloop_wait(context_->mainloop());
    }
    if (pa_operation* op = pa_stream_update_timing_info(
            stream_, [](pa_stream*, int, void* self) { static_cast<PulsePlayback*>(self)->context_->signal(); }, this))
        context_->await(op);
}

PulsePlayback::~PulsePlayback()
{
    if (!stream_) return;
    PulseContext::Lock lock(*context_);
    // Detaching the callbacks under the lock ensures that none reaches the object once it is gone.
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
}

void PulsePlayback::onWrite(pa_stream* stream, std::size_t bytes, void* user)
{
    auto* self = static_cast<PulsePlayback*>(user);
    void* data = nullptr;
    std::size_t size = bytes;
    // size comes back as the room in the buffer, which can differ from the request, so frames are
    // counted from it.
    if (pa_stream_begin_write(stream, &data, &size) < 0 || !data) return;
    const std::size_t frameBytes = sizeof(float) * static_cast<std::size_t>(self->channels_);
    const std::size_t frames = size / frameBytes;
    // A begun write has to be ended, either by writing or by cancelling.
    if (frames == 0) {
        pa_stream_cancel_write(stream);
        return;
    }
    // The latency is read before the write, so it applies to the first frame of this block.
    self->render_(self->user_, static_cast<float*>(data), frames, seconds(stream));
    pa_stream_write(stream, data, frames * frameBytes, nullptr, 0, PA_SEEK_RELATIVE);
}

double PulsePlayback::latency() const
{
    PulseContext::Lock lock(*context_);
    const double value = seconds(stream_);
    return value > 0 ? value : 0.0;
}

bool PulsePlayback::alive() const
{
    PulseContext::Lock lock(*context_);
    return pa_context_get_state(context_->context()) == PA_CONTEXT_READY &&
           pa_stream_get_state(stream_) == PA_STREAM_READY;
}

std::string PulsePlayback::sinkName() const
{
    PulseContext::Lock lock(*context_);
    const char* name = pa_stream_get_device_name(stream_);
    return name ? name : "";
}

} // namespace kelvane

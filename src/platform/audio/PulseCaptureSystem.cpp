#include "platform/audio/PulseCaptureSystem.hpp"

#include <atomic>

#include <pulse/pulseaudio.h>

#include "platform/audio/DeviceInputError.hpp"

namespace kelvane {

namespace {

constexpr const char* applicationName = "Kelvane Live";

class PulseCapture final : public AudioCaptureSystem::Capture {
public:
    PulseCapture(PulseContextPtr context, const PulseContext::Device& source, AudioCaptureSystem::Callbacks callbacks)
        : context_(std::move(context)), callbacks_(std::move(callbacks))
    {
        format_.sampleRate = source.sampleRate;
        format_.channels = source.channels;
        if (source.channels <= 0 || source.sampleRate <= 0) throw DeviceInputError::noFormat();

        pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, static_cast<std::uint32_t>(source.sampleRate),
                            static_cast<std::uint8_t>(source.channels)};
        // The device's own channel map, taken by index. Without a map libpulse takes the
        // default one for the channel count, which does not exist beyond six channels (the
        // stream cannot be made: "Invalid argument") and elsewhere differs from most devices'
        // (a sound card's 7.1 order), so the server would move audio between channels by name
        // and "channel 3" would be another one.
        pa_channel_map map{};
        if (!PulseContext::channelMap(source.channelNames, map) || map.channels != spec.channels)
            pa_channel_map_init_extend(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT);
        PulseContext::Lock lock(*context_);
        stream_ = pa_stream_new(context_->context(), "Eingang", &spec, &map);
        if (!stream_) throw DeviceInputError::other("PulseAudio: " + context_->lastError());
        pa_stream_set_state_callback(stream_, &PulseCapture::onState, this);
        pa_stream_set_read_callback(stream_, &PulseCapture::onRead, this);

        // About 20 ms per callback keeps latency low without waking the queue too often.
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(20'000, &spec));
        auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE |
                                                    PA_STREAM_NO_REMAP_CHANNELS | PA_STREAM_NO_REMIX_CHANNELS);
        if (pa_stream_connect_record(stream_, source.name.c_str(), &attr, flags) < 0) {
            auto status = pa_context_errno(context_->context());
            release();
            throw DeviceInputError::selectFailed(status);
        }
        for (;;) {
            auto state = pa_stream_get_state(stream_);
            if (state == PA_STREAM_READY) break;
            if (!PA_STREAM_IS_GOOD(state)) {
                auto status = pa_context_errno(context_->context());
                release();
                throw DeviceInputError::selectFailed(status);
            }
            pa_threaded_mainloop_wait(context_->mainloop());
        }
        ready_ = true;
    }

    ~PulseCapture() override
    {
        PulseContext::Lock lock(*context_);
        release();
    }

    AudioCaptureSystem::Format format() const override { return format_; }

private:
    // With the main loop's lock held: no callback of this stream runs afterwards.
    void release()
    {
        if (!stream_) return;
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_set_read_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }

    static void onState(pa_stream* stream, void* user)
    {
        auto* self = static_cast<PulseCapture*>(user);
        self->context_->signal();
        if (self->ready_ && !PA_STREAM_IS_GOOD(pa_stream_get_state(stream)) && !self->lostReported_.exchange(true))
            self->callbacks_.lost();
    }

    // The real-time path: hands the fragment over and gives it back, nothing else.
    static void onRead(pa_stream* stream, std::size_t, void* user)
    {
        auto* self = static_cast<PulseCapture*>(user);
        const void* data = nullptr;
        std::size_t bytes = 0;
        while (pa_stream_readable_size(stream) > 0) {
            if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) return;
            // A hole (data null) is a gap the server could not fill; it carries no samples.
            if (data) {
                std::size_t frameBytes = sizeof(float) * static_cast<std::size_t>(self->format_.channels);
                self->callbacks_.audio(static_cast<const float*>(data), bytes / frameBytes);
            }
            pa_stream_drop(stream);
        }
    }

    PulseContextPtr context_;
    AudioCaptureSystem::Callbacks callbacks_;
    AudioCaptureSystem::Format format_;
    pa_stream* stream_ = nullptr;
    bool ready_ = false;
    std::atomic<bool> lostReported_{false};
};

} // namespace

std::shared_ptr<PulseCaptureSystem> PulseCaptureSystem::shared()
{
    static auto instance = std::make_shared<PulseCaptureSystem>();
    return instance;
}

PulseContextPtr PulseCaptureSystem::context()
{
    std::lock_guard lock(mutex_);
    if (!context_ || !context_->ready()) {
        context_.reset();
        context_ = PulseContext::connect(applicationName);
    }
    return context_;
}

std::vector<AudioDeviceInfo> PulseCaptureSystem::inputDevices()
{
    std::vector<AudioDeviceInfo> devices;
    try {
        for (const auto& source : context()->sources()) {
            if (source.channels <= 0) continue;
            std::string name =
                source.description.empty() ? "Gerät " + std::to_string(source.index) : source.description;
            std::string uid = source.name.empty() ? std::to_string(source.index) : source.name;
            devices.push_back({uid, name, source.channels});
        }
    } catch (const PulseError&) {
        return {};
    }
    return devices;
}

std::optional<std::string> PulseCaptureSystem::defaultInputUID()
{
    try {
        auto context = this->context();
        auto name = context->serverInfo().defaultSourceName;
        if (name.empty() || !context->sourceByName(name)) return std::nullopt;
        return name;
    } catch (const PulseError&) {
        return std::nullopt;
    }
}

std::shared_ptr<void> PulseCaptureSystem::watchDevices(std::function<void()> changed)
{
    PulseContextPtr context;
    try {
        context = this->context();
    } catch (const PulseError&) {
        return nullptr; // no server yet: the retries every 2 s still find the device
    }
    auto id = context->addListener(
        [changed = std::move(changed)](PulseContext::Facility facility, PulseContext::Change change, std::uint32_t) {
            if (facility == PulseContext::Facility::source && change != PulseContext::Change::changed) changed();
        });
    struct Token {
        PulseContextPtr context;
        std::uint64_t id;
        ~Token() { context->removeListener(id); }
    };
    return std::make_shared<Token>(Token{std::move(context), id});
}

std::unique_ptr<AudioCaptureSystem::Capture> PulseCaptureSystem::open(const std::optional<std::string>& uid,
                                                                      Callbacks callbacks)
{
    PulseContextPtr context;
    std::optional<PulseContext::Device> source;
    try {
        context = this->context();
        std::string name = uid ? *uid : context->serverInfo().defaultSourceName;
        if (!name.empty()) source = context->sourceByName(name);
    } catch (const PulseError& error) {
        throw DeviceInputError::other(error.what());
    }
    if (!source) throw DeviceInputError::noDevice();
    return std::make_unique<PulseCapture>(context, *source, std::move(callbacks));
}

} // namespace kelvane

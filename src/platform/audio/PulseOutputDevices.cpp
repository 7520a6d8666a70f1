/*
 * Lists PulseAudio sinks as output devices and sorts them into transport classes. outputDevices()
 * gets a connection from connect_, reads the default sink's name and calls sinkDetails(), which
 * requests the list under the context's lock. onOutputSink() then runs per sink, fills a Query on
 * the caller's stack and signals when the listing ends. transportClass() works on a plain property
 * map and needs no server.
 */
#include "platform/audio/PulseOutputDevices.hpp"

#include <pulse/pulseaudio.h>

#include "platform/audio/PulseCaptureSystem.hpp"

namespace kelvane {

namespace {

bool contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

struct Query {
    PulseContext* context;
    std::vector<PulseOutputDevices::SinkDetails> sinks;
};

void onOutputSink(pa_context*, const pa_sink_info* info, int eol, void* user)
{
    auto* query = static_cast<Query*>(user);
    // PulseAudio passes a positive eol at the end of the list and a negative one on an error;
    // either way there is no sink to read, just a waiting thread to wake.
    if (eol || !info) {
        query->context->signal();
        return;
    }
    PulseOutputDevices::SinkDetails details;
    details.info.uid = info->name ? info->name : "";
    // A missing and an empty description both fall back to the index, so sink 3 becomes "Gerät 3".
    details.info.name =
        info->description && *info->description ? info->description : "Gerät " + std::to_string(info->index);
    details.info.channels = info->channel_map.channels;
    for (unsigned i = 0; i < info->channel_map.channels; ++i)
        details.channelNames.emplace_back(pa_channel_position_to_string(info->channel_map.map[i]));
    if (info->proplist) {
        std::map<std::string, std::string> properties;
        void* state = nullptr;
        // pa_proplist_gets returns null for values that are not text, and those keys are left out.
        while (const char* key = pa_proplist_iterate(info->proplist, &state))
            if (const char* value = pa_proplist_gets(info->proplist, key)) properties[key] = value;
        details.info.transport = PulseOutputDevices::transportClass(properties, (info->flags & PA_SINK_HARDWARE) != 0);
    }
    if (info->active_port) {
        const std::string port = info->active_port->name ? info->active_port->name : "";
        // The name test also catches ports whose type is not set, such as
        // "analog-output-headphones".
        details.headphones = info->active_port->type == PA_DEVICE_PORT_TYPE_HEADPHONES ||
                             info->active_port->type == PA_DEVICE_PORT_TYPE_HEADSET || contains(port, "headphone");
    }
    query->sinks.push_back(std::move(details));
}

} // namespace

PulseOutputDevices::PulseOutputDevices(Connect connect) : connect_(std::move(connect))
{
    if (!connect_) connect_ = &PulseOutputDevices::sharedContext;
}

PulseContextPtr PulseOutputDevices::sharedContext() { return PulseCaptureSystem::shared()->context(); }

std::string PulseOutputDevices::transportClass(const std::map<std::string, std::string>& properties, bool hardware)
{
    const auto get = [&](const char* key) {
        const auto it = properties.find(key);
        return it == properties.end() ? std::string() : it->second;
    };
    const std::string bus = get("device.bus");
    const std::string api = get("device.api");
    const std::string form = get("device.form_factor");
    const std::string profile = get("device.profile.name");
    const std::string driver = get("alsa.driver_name");
    // PipeWire names its Bluetooth API "bluez5", PulseAudio "bluez".
    if (bus == "bluetooth" || api.starts_with("bluez")) return "bluetooth";
    if (api == "raop" || contains(get("device.description"), "AirPlay")) return "airplay";
    // Order matters, as the first match wins: an HDMI output of an snd_hda card sits on "pci" and
    // would come out as "builtin" further down.
    if (contains(profile, "hdmi") || contains(profile, "iec958-hdmi") || contains(profile, "displayport") ||
        form == "tv")
        return "display";
    if (form == "internal") return "builtin";
    // A sink that names a bus or a form factor is a device, even when its server (PipeWire, a
    // module) does not flag it as hardware; only one that says nothing of either is virtual.
    const bool device = hardware || !bus.empty() || !form.empty();
    // An unflagged sink on bus "usb" passes as a device, but class "filter" makes it virtual
    // whatever its bus.
    if (!device || get("device.class") == "abstract" || get("device.class") == "filter") return "virtual";
    if (bus == "usb" || bus == "firewire" || bus == "thunderbolt") return "usb";
    // On-board sound sits on PCI too; a PCI card with another driver is an audio interface.
    if (bus == "pci") return contains(driver, "snd_hda") || contains(driver, "snd_sof") ? "builtin" : "usb";
    return "other";
}

std::vector<PulseOutputDevices::SinkDetails> PulseOutputDevices::sinkDetails(PulseContext& context)
{
    // The callback gets a pointer to this local, so the function must not return while the request
    // is pending.
    Query query{&context, {}};
    PulseContext::Lock lock(context);
    context.await(pa_context_get_sink_info_list(context.context(), &onOutputSink, &query));
    return query.sinks;
}

std::vector<OutputDeviceInfo> PulseOutputDevices::outputDevices()
{
    std::vector<OutputDeviceInfo> out;
    try {
        const PulseContextPtr context = connect_();
        // Read before the list, so a default that changes afterwards goes unnoticed until the next
        // call.
        const std::string defaultSink = context->serverInfo().defaultSinkName;
        for (auto& sink : sinkDetails(*context)) {
            if (sink.info.channels < 1 || sink.info.uid.empty()) continue;
            sink.info.isDefault = sink.info.uid == defaultSink;
            // Takes just the device record; channel names and the headphone flag are dropped here.
            out.push_back(std::move(sink.info));
        }
    } catch (const PulseError&) {
        // No server: no devices, which the setup pages show as such.
    }
    return out;
}

} // namespace kelvane
